// The condition filter dialog: the filter texts its widgets make, each run
// by the table engine on a small query table, its checks, dates and trackers.
#include "MatterFilterFixture.h"

#include <KRVMessages.h>
#include <KRVCustomComboBox.h>
#include <KRVDateTimeEditEx.h>
#include <MatterFilterData.h>
#include <MatterFilterDialog.h>
#include <TestPaths.h>
#include <TrackTables.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <functional>
#include <memory>

// The tests drive the dialog through its widgets and compare the filter text it makes. Where rows
// matter, they also run that text on a query table from the base fixture.
class MatterFilterDialogTest : public MatterFilterFixture
{
protected:
    // Building the dialog takes two steps, the constructor and then initUI(). The tests get their
    // dialogs here so that the second step is not forgotten.
    std::unique_ptr<MatterFilterDialog> dialog(const QVTRecord &trackItem)
    {
        auto dlg = std::make_unique<MatterFilterDialog>(trackItem);
        dlg->initUI();
        return dlg;
    }
};

TEST_F(MatterFilterDialogTest, ConditionsFollowTheCraftTreeAndTheExpandColumns)
{
    auto dlg = dialog(item);
    QStringList captions, columns;
    for (MatterFilterData *d : dlg->conditions()) {
        captions.append(dlg->checkBox(d)->text());
        // A condition may cover several columns. The tracking conditions name one column for each
        // of the procedures p1 and p2, joined here by a comma, while the component conditions name
        // a single one.
        columns.append(d->columnNames().join(QLatin1Char(',')));
    }
    EXPECT_EQ(captions, QStringList({QStringLiteral("跟踪编号"), QStringLiteral("跟踪名称"), QStringLiteral("楼层"),
                                     QStringLiteral("流水段"), QStringLiteral("计划完成时间"),
                                     QStringLiteral("实际完成时间"), QStringLiteral("跟踪人"), QStringLiteral("备注")}));
    EXPECT_EQ(columns, QStringList({QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("floor"),
                                    QStringLiteral("segment"),
                                    col(p1, "plan_end_date") + QLatin1Char(',') + col(p2, "plan_end_date"),
                                    col(p1, "real_end_date") + QLatin1Char(',') + col(p2, "real_end_date"),
                                    col(p1, "tracker") + QLatin1Char(',') + col(p2, "tracker"),
                                    QStringLiteral("_%1").arg(remark)}));
    // Conditions that are present but unchecked add nothing to the filter.
    EXPECT_TRUE(dlg->filterText().isEmpty());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("条件过滤"));
}

TEST_F(MatterFilterDialogTest, EachFilterTextSelectsWhatAHandFilterSelects)
{
    // The rows are chosen so that a wrong filter picks a wrong row. "B302" would match "B_0" if
    // the underscore were a wildcard, and one name holds text that would close the condition if it
    // were not quoted. The dates sit on and just outside the bounds of March 2020.
    const QList<Row> rows = {
        {QStringLiteral("A-01"), QStringLiteral("桩 ' 一"), QStringLiteral("2020-03-01"), QStringLiteral("2020-04-01"),
         QStringLiteral("张三"), QString(), QStringLiteral("急"), 3.5},
        {QString(), QStringLiteral("100% done"), QString(), QStringLiteral("2020-03-31"), QString(),
         QStringLiteral("李四"), QString(), QVariant()},
        {QStringLiteral("B_02"), QStringLiteral("x\") or (1=1"), QStringLiteral("2020-02-29"), QString(),
         QStringLiteral("张三,李四"), QString(), QStringLiteral("不急"), 2.0},
        {QStringLiteral("B302"), QStringLiteral("this or that"), QString(), QStringLiteral("2020-04-02"), QString(),
         QString(), QString(), 12.0},
    };
    const QVTTable t = queryTable(rows);
    const QString a = col(p1, "plan_end_date"), b = col(p2, "plan_end_date");
    const QString ta = col(p1, "tracker"), tb = col(p2, "tracker");
    const QString rm = QStringLiteral("_%1").arg(remark);

    // A null filter means that only the selected rows are compared. The codes are listed in sorted
    // order, where "B302" stands before "B_02" because digits sort before the underscore.
    struct Case
    {
        const char *what;
        std::function<void(MatterFilterDialog &)> set;
        QString filter;
        QStringList codes;
    };
    // Both steps are needed, because a text in an unchecked condition does not reach the filter.
    const auto text = [](MatterFilterDialog &d, const QString &key, const QString &value) {
        d.checkBox(d.condition(key))->setChecked(true);
        d.textEdit(d.condition(key))->setText(value);
    };
    // Only the row named "100% done" may match "%", and its code is empty, hence the single empty
    // code. The text " or " is trimmed to "or" and still matches both names that contain it. The
    // literals double each backslash, so the filter itself holds two before a percent sign or
    // underscore.
    const QList<Case> cases = {
        {"nothing checked", [](MatterFilterDialog &) {}, QString(),
         {QString(), QStringLiteral("A-01"), QStringLiteral("B302"), QStringLiteral("B_02")}},
        {"blank code is the empty text", [&](MatterFilterDialog &d) { text(d, QStringLiteral("code"), QStringLiteral("   ")); },
         QStringLiteral("((code = ''))"), {QString()}},
        {"text is trimmed, a quote matches itself",
         [&](MatterFilterDialog &d) { text(d, QStringLiteral("name"), QStringLiteral("  桩 ' 一 ")); },
         QStringLiteral("((name like '%桩 '' 一%'))"), {QStringLiteral("A-01")}},
        {"percent matches itself", [&](MatterFilterDialog &d) { text(d, QStringLiteral("name"), QStringLiteral("%")); },
         QStringLiteral("((name like '%\\\\%%'))"), {QString()}},
        {"underscore matches itself", [&](MatterFilterDialog &d) { text(d, QStringLiteral("code"), QStringLiteral("B_0")); },
         QStringLiteral("((code like '%B\\\\_0%'))"), {QStringLiteral("B_02")}},
        {"closing parenthesis and quote",
         [&](MatterFilterDialog &d) { text(d, QStringLiteral("name"), QStringLiteral("\") or (1=1")); }, QString(),
         {QStringLiteral("B_02")}},
        {"a text holding ' or '", [&](MatterFilterDialog &d) { text(d, QStringLiteral("name"), QStringLiteral(" or ")); },
         QString(), {QStringLiteral("B302"), QStringLiteral("B_02")}},
        // 2020-02-29 08:00 lies before the range, 2020-03-31 17:30 in it
        {"planned range over both procedures, both bounds in",
         [&](MatterFilterDialog &d) {
             MatterFilterData *c = d.condition(QStringLiteral("plan_end_date"));
             d.checkBox(c)->setChecked(true);
             // The end day counts in full: 31 March is written as "less than 1 April", so a time
             // late on that day still matches. One procedure in range is enough, and A-01 matches
             // by its first date of 1 March although its second, 1 April, lies outside.
             d.startEdit(c)->setDate(QDate(2020, 3, 1));
             d.endEdit(c)->setDate(QDate(2020, 3, 31));
         },
         QStringLiteral("(((%1 < \"2020-04-01\") and (%1 >= \"2020-03-01\")) or ((%2 < \"2020-04-01\") and (%2 >= \"2020-03-01\")))")
             .arg(a, b),
         {QString(), QStringLiteral("A-01")}},
        {"code and tracker",
         [&](MatterFilterDialog &d) {
             text(d, QStringLiteral("code"), QStringLiteral("B"));
             // The list has to be filled before an entry can be chosen, and index 1 is then the
             // second name.
             d.setTrackers({QStringLiteral("张三"), QStringLiteral("李四")});
             d.checkBox(d.condition(QStringLiteral("tracker")))->setChecked(true);
             // Different conditions are joined by "and", the two tracker columns by "or". B_02 and
             // B302 both match the code, but only B_02 lists the chosen tracker.
             d.trackerBox(d.condition(QStringLiteral("tracker")))->setCurrentIndex(1);
         },
         QStringLiteral("((code like '%B%')) and ((%1 like '%李四%') or (%2 like '%李四%'))").arg(ta, tb),
         {QStringLiteral("B_02")}},
        {"expand column", [&](MatterFilterDialog &d) { text(d, QStringLiteral("备注"), QStringLiteral("不")); },
         QStringLiteral("((%1 like '%不%'))").arg(rm), {QStringLiteral("B_02")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new dialog, so checks and texts do not carry over.
        auto dlg = dialog(item);
        c.set(*dlg);
        const QString filter = dlg->filterText();
        // The test is for null and not for empty, so a case could still demand an empty filter by
        // giving a text that is empty but not null.
        if (!c.filter.isNull()) {
            EXPECT_EQ(filter, c.filter);
        }
        // An empty filter selects all four rows, which is the first case.
        EXPECT_EQ(selectedCodes(t, filter), c.codes);
    }
}

TEST_F(MatterFilterDialogTest, DatesOutOfOrderAreToldAndSetBack)
{
    QStringList messages;
    // The hook collects the messages, and it refers to a local list, so it is removed at the end
    // of the test.
    setPromptHook([&](const QString &text, bool, QWidget *) { messages.append(text); });
    auto dlg = dialog(item);
    MatterFilterData *c = dlg->condition(QStringLiteral("real_end_date"));
    dlg->startEdit(c)->setDate(QDate(2020, 5, 1));
    dlg->endEdit(c)->setDate(QDate(2020, 4, 1));
    // Setting a date in code does not finish an edit, so the signal is sent by hand. The single
    // message below shows that the two setDate calls alone raised none.
    emit dlg->startEdit(c)->editingFinished();
    EXPECT_EQ(messages, QStringList{QStringLiteral("开始时间不能大于结束时间！")});
    // The field just edited gives way: the start moves from 1 May to the end date, 1 April.
    EXPECT_EQ(dlg->startEdit(c)->date(), QDate(2020, 4, 1));

    // The start is now 1 April, so an end of 1 March is too early and is set back to 1 April.
    dlg->endEdit(c)->setDate(QDate(2020, 3, 1));
    emit dlg->endEdit(c)->editingFinished();
    // value() gives an empty text when there is no second message, so the check fails without
    // reading past the list.
    EXPECT_EQ(messages.value(1), QStringLiteral("结束时间不能小于开始时间！"));
    EXPECT_EQ(dlg->endEdit(c)->date(), QDate(2020, 4, 1));

    // in order: nothing said
    dlg->endEdit(c)->setDate(QDate(2020, 6, 1));
    emit dlg->endEdit(c)->editingFinished();
    emit dlg->startEdit(c)->editingFinished();
    // Still two messages, so neither of the last two signals raised one.
    EXPECT_EQ(messages.size(), 2);
    setPromptHook({});
}

TEST_F(MatterFilterDialogTest, CancelRestoresChecksAndKeepsTexts)
{
    auto dlg = dialog(item);
    MatterFilterData *code = dlg->condition(QStringLiteral("code"));
    MatterFilterData *name = dlg->condition(QStringLiteral("name"));
    dlg->checkBox(name)->setChecked(true);
    // The saved state is "name" checked and "code" not. Both are then reversed, so the restore has
    // to work in each direction.
    dlg->saveCheckStates();
    dlg->checkBox(code)->setChecked(true);
    dlg->checkBox(name)->setChecked(false);
    dlg->textEdit(code)->setText(QStringLiteral("A"));
    dlg->restoreCheckStates();
    EXPECT_FALSE(dlg->checkBox(code)->isChecked());
    EXPECT_TRUE(dlg->checkBox(name)->isChecked());
    // Only the checks are saved and restored. A text typed since then stays in its field.
    EXPECT_EQ(dlg->textEdit(code)->text(), QStringLiteral("A"));
}

TEST_F(MatterFilterDialogTest, SelectAllOfOneGroupLeavesTheOther)
{
    auto dlg = dialog(item);
    // Gives the check states of one group in the order of conditions(). The component group has
    // five entries, the tracking group three with the tracker last.
    const auto checked = [&](bool component) {
        QList<bool> out;
        for (MatterFilterData *d : dlg->conditions())
            if (d->componentGroup == component)
                out.append(dlg->checkBox(d)->isChecked());
        return out;
    };
    // One tracking condition is checked beforehand, so the test sees both a changed check and a
    // cleared one if the component button touched the other group.
    dlg->checkBox(dlg->condition(QStringLiteral("tracker")))->setChecked(true);
    dlg->slotGJSelectAllPBtn_clicked();
    EXPECT_EQ(checked(true), QList<bool>({true, true, true, true, true}));
    EXPECT_EQ(checked(false), QList<bool>({false, false, true}));
    dlg->slotTrackInfoSelectAllPBtn_clicked();
    // With both groups fully checked, clearing the component group must leave the three tracking
    // checks set.
    dlg->slotGJCancelAllPBtn_clicked();
    EXPECT_EQ(checked(true), QList<bool>({false, false, false, false, false}));
    EXPECT_EQ(checked(false), QList<bool>({true, true, true}));
    dlg->slotTrackInfoCancelAllPBtn_clicked();
    EXPECT_EQ(checked(false), QList<bool>({false, false, false}));
}

TEST_F(MatterFilterDialogTest, TrackerRefillKeepsAStillListedChoice)
{
    auto dlg = dialog(item);
    KRVCustomComboBox *box = dlg->trackerBox(dlg->condition(QStringLiteral("tracker")));
    dlg->setTrackers({QStringLiteral("张三"), QStringLiteral("李四")});
    box->setCurrentIndex(1);
    dlg->setTrackers({QStringLiteral("王五"), QStringLiteral("李四")});
    EXPECT_EQ(box->currentText(), QStringLiteral("李四"));
    // The chosen name is no longer listed, so the box falls back to the first entry.
    dlg->setTrackers({QStringLiteral("Zhao"), QStringLiteral("王五")});
    EXPECT_EQ(box->currentText(), QStringLiteral("Zhao"));
    dlg->setTrackers({QStringLiteral("zhao")}); // case counts
    EXPECT_EQ(box->currentText(), QStringLiteral("zhao"));
    // An empty list must leave no entry behind, not even the earlier choice.
    dlg->setTrackers({});
    EXPECT_EQ(box->count(), 0);
}

TEST_F(MatterFilterDialogTest, AnItemWithoutProceduresHasNoTrackingConditions)
{
    // The item has no procedures below it, so only code, name, floor and segment remain.
    const QVTRecord bare = data.addCraft(QStringLiteral("空事项"), QStringLiteral("TrackItem"), 0, 2);
    auto dlg = dialog(bare);
    EXPECT_EQ(dlg->conditions().size(), 4);
    // Looking up an absent condition gives a null pointer, so callers must check before they use
    // the result.
    EXPECT_EQ(dlg->condition(QStringLiteral("tracker")), nullptr);
    // Filling the trackers and selecting all must both work without a tracker box. Since select
    // all finds nothing to check, the filter stays empty.
    dlg->setTrackers({QStringLiteral("张三")});
    dlg->slotTrackInfoSelectAllPBtn_clicked();
    EXPECT_TRUE(dlg->filterText().isEmpty());
}

TEST_F(MatterFilterDialogTest, Screenshot)
{
    auto dlg = dialog(item);
    dlg->setTrackers({QStringLiteral("张三"), QStringLiteral("李四")});
    dlg->checkBox(dlg->condition(QStringLiteral("code")))->setChecked(true);
    dlg->textEdit(dlg->condition(QStringLiteral("code")))->setText(QStringLiteral("ZJ-01"));
    dlg->checkBox(dlg->condition(QStringLiteral("plan_end_date")))->setChecked(true);
    dlg->show();
    // Pending layout and paint events are handled before the picture is taken.
    QApplication::processEvents();
    const QImage picture = dlg->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The size is counted in image pixels, so the expected 750 by 600 holds only at a device pixel
    // ratio of 1.
    EXPECT_EQ(picture.size(), QSize(750, 600));
    EXPECT_TRUE(picture.save(testsupport::artifactPath(QStringLiteral("mattertrack-condition-filter.png"))));
}
