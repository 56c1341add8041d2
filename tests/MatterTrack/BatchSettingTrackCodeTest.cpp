// The batch property picker, offscreen: one row per element type, the
// properties the elements carry, "ElementName" first, and the empty case.
#include "Sim4DFixture.h"

#include <BatchSettingTrackCode.h>
#include <TrackingData.h>

#include <TestPaths.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <memory>

namespace {

// Builds an element that carries the given property codes, all with the same flag. The map is
// keyed by code, so a repeated code would collapse into one entry.
std::unique_ptr<Edo> element(quint64 id, int type, const QStringList &codes, bool flag = true)
{
    auto e = std::make_unique<Edo>(id);
    e->setTypeId(type);
    QMap<QString, EdoProperty> properties;
    for (const QString &code : codes) {
        EdoProperty p;
        p.code = code;
        p.flag = flag;
        properties.insert(code, p);
    }
    e->setProperty(properties);
    return e;
}

QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out.append(combo->itemText(i));
    return out;
}

} // namespace

// Supplies one specialty with three element types. Elements and properties refer to a type by the
// last argument of addElementType (101 to 103), not by its first (11 to 13), so new test data has
// to use the former.
class BatchSettingTrackCodeTest : public Sim4DFixture
{
protected:
    void SetUp() override
    {
        Sim4DFixture::SetUp();
        addSpecialty(1, QStringLiteral("土建"));
        addElementType(11, 1, QStringLiteral("柱"), 101);
        addElementType(12, 1, QStringLiteral("梁"), 102);
        addElementType(13, 1, QStringLiteral("板"), 103);
        // "Length" is added before "ElementName", so a combo box that simply followed the order of
        // insertion would fail the test for "ElementName" first.
        lengthA = data.addElementTypeProperty(101, QStringLiteral("Length"), QStringLiteral("长度")).id64();
        // A blank code and the empty one below must not become choices, even when an element
        // carries the same code.
        data.addElementTypeProperty(101, QStringLiteral("  "), QStringLiteral("空白"));
        data.addElementTypeProperty(101, QString(), QStringLiteral("无码"));
        data.addElementTypeProperty(101, QStringLiteral("Width"), QStringLiteral("宽度"));
        data.addElementTypeProperty(101, QStringLiteral("Unset"), QStringLiteral("未设"));
        nameA = data.addElementTypeProperty(101, QStringLiteral("ElementName"), QStringLiteral("名称")).id64();
        // Same code and caption as for type 101 but a different id, which shows that the selection
        // is resolved within the row's own type.
        nameB = data.addElementTypeProperty(102, QStringLiteral("ElementName"), QStringLiteral("名称")).id64();
        data.addElementTypeProperty(102, QStringLiteral("Height"), QStringLiteral("高度"));
    }
    testsupport::TrackingData data;
    quint64 lengthA = 0, nameA = 0, nameB = 0;
};

TEST_F(BatchSettingTrackCodeTest, OneRowPerTypeWithThePropertiesItsElementsCarry)
{
    // "Width" is carried only by an element of the other type, "Unset" only
    // with the flag off, "Height" by nobody of type 102.
    auto a1 = element(1, 101, {"Length", "  ", ""});
    auto b = element(2, 102, {"ElementName", "Width"});
    auto a2 = element(3, 101, {"ElementName"});
    auto a3 = element(4, 101, {"Unset"}, false);
    // No element type 999 exists, so this element must not produce a row.
    auto unknown = element(5, 999, {"Length"});
    BatchSettingTrackCode dlg;
    // The dialog receives plain pointers while the unique_ptrs keep ownership. They are declared
    // before the dialog and so are destroyed after it.
    dlg.initData(QVTRecord(), {a1.get(), b.get(), a2.get(), a3.get(), unknown.get()});
    // Three elements of type 101 share one row, and their carried properties are merged: "Length"
    // from the first, "ElementName" from the third.
    ASSERT_EQ(dlg.rows().size(), 2);
    EXPECT_EQ(dlg.rows()[0].label->text(), QStringLiteral("土建-柱"));
    EXPECT_EQ(items(dlg.rows()[0].combo), (QStringList{QStringLiteral("名称"), QStringLiteral("长度")}));
    EXPECT_EQ(dlg.rows()[1].label->text(), QStringLiteral("土建-梁"));
    EXPECT_EQ(items(dlg.rows()[1].combo), QStringList{QStringLiteral("名称")});
    // The first entry of each combo box is preselected, so the ids are those of "ElementName"
    // until the user changes something.
    EXPECT_EQ(dlg.selectedPropertyIds(), (QVector<quint64>{nameA, nameB}));
    dlg.rows()[0].combo->setCurrentIndex(1);
    EXPECT_EQ(dlg.selectedPropertyIds(), (QVector<quint64>{lengthA, nameB}));
}

TEST_F(BatchSettingTrackCodeTest, ATypeWithoutCarriedPropertiesGivesAnEmptyRowAndZero)
{
    // Type 103 has no properties defined, so the code carried by the element matches nothing.
    auto c = element(1, 103, {"Length"});
    BatchSettingTrackCode dlg;
    dlg.initData(QVTRecord(), {c.get()});
    ASSERT_EQ(dlg.rows().size(), 1);
    EXPECT_EQ(dlg.rows()[0].combo->count(), 0);
    // The 0 holds the place of the row without a choice, keeping the ids aligned with the rows by
    // index.
    EXPECT_EQ(dlg.selectedPropertyIds(), QVector<quint64>{0});
}

TEST_F(BatchSettingTrackCodeTest, NoElementsGivesHeadersButtonsTheRedNoteAndAnEmptyResult)
{
    BatchSettingTrackCode dlg;
    dlg.initData(QVTRecord(), {});
    EXPECT_TRUE(dlg.rows().isEmpty());
    EXPECT_TRUE(dlg.selectedPropertyIds().isEmpty());
    QStringList texts;
    // Collects the texts of all labels in the dialog, so the check does not depend on where the
    // layout puts them.
    for (const QLabel *l : dlg.findChildren<QLabel *>())
        texts.append(l->text());
    for (const char *t : {"构件类型", "属性", "关联组合图元不能批量填报数据"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    const QLabel *note = dlg.findChild<QLabel *>(QStringLiteral("note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->palette().color(QPalette::WindowText), QColor(Qt::red));
    const QDialogButtonBox *box = dlg.findChild<QDialogButtonBox *>();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->buttons().size(), 2);
    EXPECT_EQ(dlg.findChildren<QComboBox *>().size(), 0);
    // Cancel rejects.
    for (QAbstractButton *b : box->buttons())
        if (box->buttonRole(b) == QDialogButtonBox::RejectRole)
            b->click();
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
}

TEST_F(BatchSettingTrackCodeTest, Screenshot)
{
    auto a = element(1, 101, {"Length", "ElementName"});
    auto b = element(2, 102, {"ElementName", "Height"});
    BatchSettingTrackCode dlg;
    dlg.setWindowTitle(QStringLiteral("批量填报数据"));
    dlg.initData(QVTRecord(), {a.get(), b.get()});
    dlg.show();
    // Lets the pending show and layout events run before the picture is taken.
    QApplication::processEvents();
    const QImage picture = dlg.grab().toImage();
    // The image is measured in device pixels, so a display scale factor would change this number
    // as well as a layout change.
    EXPECT_EQ(picture.width(), 372);
    EXPECT_EQ(dlg.rows().size(), 2);
    EXPECT_EQ(items(dlg.rows()[1].combo), (QStringList{QStringLiteral("名称"), QStringLiteral("高度")}));
    EXPECT_TRUE(picture.save(testsupport::artifactPath(QStringLiteral("mattertrack-batch-property.png"))));
}
