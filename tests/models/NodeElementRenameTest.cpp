/*
 * Checks the batch rename dialog without executing it: the tests set its child widgets and compare
 * the preview labels or resultName. Two check boxes decide whether name and number take part, and
 * a row's position is added to the starting number. Positions near the top of the range must
 * therefore be summed in more than 32 bits.
 */
#include <NodeElementRename.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct RenameForm
{
    explicit RenameForm(const QString &name = QStringLiteral("构件名称"), int start = 1)
        : dialog(nullptr, name, true, true, start)
    {
    }
    template <class W>
    W *child(const char *name)
    {
        // Widgets are found by object name, so renaming one in the form has to be followed here.
        W *w = dialog.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QStringList preview()
    {
        // The labels show positions 0, 1, 2 and 99 with dots between them; a start of 8 gives 8,
        // 9, 10 and 107.
        QStringList texts;
        for (const char *name : {"m_previewResult0", "m_previewResult1", "m_previewResult2", "m_previewResultDot",
                                 "m_previewResult99"})
            texts << child<QLabel>(name)->text();
        return texts;
    }
    NodeElementRename dialog;
};

TEST(NodeElementRename, PreviewFollowsTheFields)
{
    RenameForm form(QStringLiteral("柱"));
    EXPECT_EQ(form.preview(), (QStringList{"柱1", "柱2", "柱3", " ...", "柱100"}));
    EXPECT_EQ(form.dialog.windowTitle(), QStringLiteral("批量重命名"));

    form.child<QLineEdit>("m_editElementName")->setText(QStringLiteral("梁"));
    form.child<QLineEdit>("m_editStartingNumber")->setText(QStringLiteral("8"));
    EXPECT_EQ(form.preview(), (QStringList{"梁8", "梁9", "梁10", " ...", "梁107"}));
}

TEST(NodeElementRename, ResultNamesByTheBoxes)
{
    struct Case
    {
        bool useName, useNumber;
        QString number;
        QStringList expected; // positions 0, 1, 99
    };
    // With both boxes off the name is empty. An empty number field counts as 0, so position 99
    // gives 99.
    const Case cases[] = {
        {true, true, "1", {"梁1", "梁2", "梁100"}},
        {false, true, "1", {"1", "2", "100"}},
        {true, false, "1", {"梁", "梁", "梁"}},
        {false, false, "1", {"", "", ""}},
        {true, true, "", {"梁0", "梁1", "梁99"}},
        // The last number the field takes, and the rows after it.
        {true, true, "2147483647", {"梁2147483647", "梁2147483648", "梁2147483746"}},
    };
    for (const Case &c : cases) {
        RenameForm form(QStringLiteral("梁"));
        form.child<QCheckBox>("m_checkElementName")->setChecked(c.useName);
        form.child<QCheckBox>("m_checkStartingNumber")->setChecked(c.useNumber);
        form.child<QLineEdit>("m_editStartingNumber")->setText(c.number);
        const QStringList got{form.dialog.resultName(0), form.dialog.resultName(1), form.dialog.resultName(99)};
        EXPECT_EQ(got, c.expected) << c.useName << c.useNumber << c.number.toStdString();
    }
}

TEST(NodeElementRename, StartingNumberAtTheConstructor)
{
    // The start may already be the largest int; position 2 then has to give 2147483649 and not
    // wrap to a negative number.
    NodeElementRename dialog(nullptr, QStringLiteral("a"), true, true, 2147483647);
    EXPECT_EQ(dialog.resultName(2), QStringLiteral("a2147483649"));
    NodeElementRename nameOnly(nullptr, QStringLiteral("b"), true, false, 5);
    EXPECT_EQ(nameOnly.resultName(3), QStringLiteral("b"));
}

TEST(NodeElementRename, NumberFieldTakesDigitsWithinRange)
{
    RenameForm form;
    QLineEdit *edit = form.child<QLineEdit>("m_editStartingNumber");
    edit->clear();
    // Typed keys pass the field's validator, which setText would bypass. The minus is dropped and
    // the digits stay.
    QTest::keyClicks(edit, QStringLiteral("-12"));
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    edit->clear();
    // Ten digits reach 2147483647, the largest value; the eleventh key would exceed it and is
    // ignored.
    QTest::keyClicks(edit, QStringLiteral("21474836479"));
    EXPECT_EQ(edit->text(), QStringLiteral("2147483647"));
    EXPECT_EQ(form.dialog.resultName(0), QStringLiteral("构件名称2147483647"));
}

} // namespace
