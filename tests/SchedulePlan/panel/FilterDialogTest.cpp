// The custom task filter: the stored row, its filter text, the segment
// tree and the summary; the panel's use of it.
#include "Sim4DFixture.h"

#include <CheckFilterDlg.h>
#include <ScheduleFilterDlg.h>
#include <SchedulePlan.h>
#include <SegmentWBSTree.h>
#include <TestPaths.h>

#include <CurrentSchedulePlan.h>
#include <MirelProject.h>
#include <QvtFields.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QVTDatabase.h>
#include <QVTTables.h>

using Sim4DModule::CheckFilterDlg;
using Sim4DModule::ScheduleFilterDlg;
using Sim4DModule::SegmentWBSTree;

// Checks the custom task filter from the stored schedule_filter row to the grid. The filter text
// is built from that row, while the dialog's widgets reach the row only through accept(). SetUp
// adds the segment tables that feed the segment tree, and the helpers write the row directly or
// imitate clicks in the tree. The last test runs the panel's filter action with a prepared answer
// for the modal dialog, then reads the grid filter, the check states of the actions and the row's
// is_filter flag.
class FilterDialogTest : public Sim4DFixture
{
protected:
    void SetUp() override
    {
        Sim4DFixture::SetUp();
        testsupport::addTable(model(), QStringLiteral("segment_group"), [](QVTTable t) {
            testsupport::addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
            // The key points back to the same table, which lets groups nest to any depth.
            testsupport::addField(t, qfkForeignKey, QStringLiteral("parent_id"), qdtUInt64, QStringLiteral("segment_group"));
            testsupport::addField(t, qfkData, QStringLiteral("name"), qdtString);
            testsupport::addField(t, qfkData, QStringLiteral("type"), qdtString);
            testsupport::addField(t, qfkData, QStringLiteral("specialty_id"), qdtInt64);
        });
        testsupport::addTable(model(), QStringLiteral("segment"), [](QVTTable t) {
            testsupport::addField(t, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
            testsupport::addField(t, qfkForeignKey, QStringLiteral("segment_group_id"), qdtUInt64, QStringLiteral("segment_group"));
            testsupport::addField(t, qfkData, QStringLiteral("name"), qdtString);
            testsupport::addField(t, qfkData, QStringLiteral("is_related_edo"), qdtBoolean);
        });
        // One top group holds a branch with two related segments and a branch with none. "主体" also
        // gets an unrelated segment, so hiding is tested both for a single segment and for a whole
        // group.
        building = group(QStringLiteral("一号楼"));
        floors = group(QStringLiteral("主体"), building.id64());
        empty = group(QStringLiteral("装修"), building.id64());
        s1 = segment(floors, QStringLiteral("一段"), true);
        s2 = segment(floors, QStringLiteral("二段"), true);
        segment(floors, QStringLiteral("无构件"), false);
        segment(empty, QStringLiteral("无构件2"), false);
    }
    void TearDown() override
    {
        // The shared plan object is dropped before the base fixture takes its data down, so its
        // state does not carry over into the next test.
        CurrentSchedulePlan::destory();
        Sim4DFixture::TearDown();
    }
    QVTRecord group(const QString &name, quint64 parent = 0)
    {
        QVariantMap v{{"name", name}};
        // A top group leaves parent_id unset instead of storing 0, so the foreign key never names
        // a group that does not exist.
        if (parent)
            v.insert(QStringLiteral("parent_id"), parent);
        return appendRow(table(QStringLiteral("segment_group")), v);
    }
    QVTRecord segment(const QVTRecord &g, const QString &name, bool related)
    {
        return appendRow(table(QStringLiteral("segment")), {{"segment_group_id", g.id64()}, {"name", name}, {"is_related_edo", related}});
    }
    // Takes the first record, so the table must already hold a row when this or store() is called.
    QVTRecord row() { return table(QStringLiteral("schedule_filter")).records(0); }
    void store(const QVariantMap &values)
    {
        // Only the named columns are written; all others keep their values from earlier calls on
        // the same row.
        QVTRecord r = row();
        for (auto it = values.begin(); it != values.end(); ++it)
            r.setAsVariant(it.key(), it.value());
    }
    static QStandardItem *itemOf(SegmentWBSTree &tree, const QString &text)
    {
        // The match is exact, so "无构件" does not find "无构件2", and it searches all levels. A missing
        // item gives nullptr, which the tests use to prove that something is hidden.
        const QList<QStandardItem *> found = tree.itemModel()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static void click(SegmentWBSTree &tree, QStandardItem *item, Qt::CheckState state)
    {
        // Setting the state in code does not make the view emit clicked(), so the signal is sent
        // by hand. The state comes first because the tree reacts to the signal and must already
        // see the new value. The item must not be null.
        item->setCheckState(state);
        emit tree.clicked(item->index());
    }
    QVTRecord building, floors, empty, s1, s2;
};

TEST_F(FilterDialogTest, NewRowGivesTheDefaults)
{
    appendRow(table(QStringLiteral("schedule_option")), {});
    QVTRecord option = table(QStringLiteral("schedule_option")).records(0);
    // The project's overall dates become the defaults of the date edits, with the time of day
    // dropped. They differ from the March range given to initFilter() to show that the time line
    // is not used while its box is unchecked.
    option.setAsString(QStringLiteral("grand_start_time"), QStringLiteral("2026-02-01T08:00:00"));
    option.setAsString(QStringLiteral("grand_end_time"), QStringLiteral("2026-09-30T17:00:00"));
    ScheduleFilterDlg dlg;
    dlg.initFilter(QDate(2026, 3, 1), QDate(2026, 3, 31));
    // "(true) " is the neutral start to which each active condition adds its own "and"; the
    // trailing space belongs to the compared text.
    EXPECT_EQ(dlg.filterText(), QStringLiteral("(true) "));
    EXPECT_EQ(dlg.m_pCbTimeType->currentIndex(), 0);
    EXPECT_FALSE(dlg.m_pckFilterByTimeLine->isChecked());
    EXPECT_FALSE(dlg.m_pckFilterByTimeLine->isEnabled());
    EXPECT_FALSE(dlg.m_pEdtStartTime->isEnabled());
    EXPECT_EQ(dlg.m_pEdtStartTime->date(), QDate(2026, 2, 1));
    EXPECT_EQ(dlg.m_pEdtEndTime->date(), QDate(2026, 9, 30));
    EXPECT_TRUE(dlg.m_pBtnNone->isChecked());
    EXPECT_TRUE(dlg.filterTexts().value(1).isEmpty());
}

TEST_F(FilterDialogTest, FilterTextClauses)
{
    ScheduleFilterDlg dlg;
    // Three alternatives keep a task: it lies inside the range, it spans the first day, or it
    // spans the last day. The tabs and uneven spaces are part of the expected text because the
    // comparison is exact.
    const QString plan = QStringLiteral(" and ((start_date_plan >= \"2026-03-01\") and (end_date_plan<= \"2026-03-31\") \t\t\t\t\t\t\t\t\tor "
                                        "((start_date_plan<= \"2026-03-01\") and (end_date_plan>= \"2026-03-01\")) \t\t\t\t\t\t\t\t\tor "
                                        "((start_date_plan<= \"2026-03-31\") and (end_date_plan>= \"2026-03-31\")))");
    const QString real = QStringLiteral(" and ((IsNull(start_date_real)=false) and (IsNull(end_date_real)=false)\t\t\t\t\t\t\t\t\tand "
                                        "(start_date_real>= \"2026-03-01\") and (end_date_real<= \"2026-03-31\") \t\t\t\t\t\t\t\t\tor "
                                        "((start_date_real<= \"2026-03-01\") and (end_date_real>= \"2026-03-01\")) \t\t\t\t\t\t\t\t\tor "
                                        "((start_date_real<= \"2026-03-31\") and (end_date_real>= \"2026-03-31\")))");
    struct Case { int type; const char *start; const char *state; int critical; const char *units; QString expected; };
    // "false or" lets each id add its term in the same way, so "2,5" gives two terms. Only the
    // leading number of each part counts: "5);drop" becomes 5 and " 9 or 1=1" becomes 9. "x,,"
    // yields no number and so no clause at all. For critical_path, 1 asks for true, 2 for false,
    // and 0 and 3 add nothing. A date type with an empty start date adds no date clause either.
    const Case cases[] = {
        {1, "2026-03-01", "", 0, "", QStringLiteral("(true) ") + plan},
        {2, "2026-03-01", "", 0, "", QStringLiteral("(true) ") + real},
        {0, "2026-03-01", "", 0, "", QStringLiteral("(true) ")},
        {1, "", "", 0, "", QStringLiteral("(true) ")},
        {0, "", "2,5", 0, "", QStringLiteral("(true) and (false or (schedule_status_dict_id=2)or (schedule_status_dict_id=5))")},
        {0, "", "2,5);drop", 0, "", QStringLiteral("(true) and (false or (schedule_status_dict_id=2)or (schedule_status_dict_id=5))")},
        {0, "", "x,,", 1, "", QStringLiteral("(true) and (is_critical_path=true)")},
        {0, "", "1", 2, "7, 9 or 1=1", QStringLiteral("(true) and (false or (schedule_status_dict_id=1))and (is_critical_path=false)"
                                                        "and (false or (project_stakeholders_id=7)or (project_stakeholders_id=9))")},
        {0, "", "", 3, "", QStringLiteral("(true) ")},
    };
    for (const Case &c : cases) {
        // Every column the cases vary is written each time, so nothing is left over from the case
        // before. The dialog is never reloaded, which shows that filterText() reads the row and
        // not the widgets.
        store({{"time_type", c.type}, {"start_date", QString::fromLatin1(c.start)}, {"end_date", QStringLiteral("2026-03-31")},
               {"work_state", QString::fromLatin1(c.state)}, {"critical_path", c.critical}, {"implement_unit", QString::fromLatin1(c.units)}});
        EXPECT_EQ(dlg.filterText(), c.expected) << c.type << " " << c.state << " " << c.units;
    }
}

TEST_F(FilterDialogTest, AcceptStoresTheWidgetsAndTheTimeLineOverridesTheEdits)
{
    store({{"segment_ids", QStringLiteral("%1,99999").arg(s2.id64())}, {"work_state", QStringLiteral("3")}});
    ScheduleFilterDlg dlg;
    dlg.initFilter(QDate(2026, 3, 1), QDate(2026, 3, 31));
    dlg.show();
    QCoreApplication::processEvents();
    // Boxes count from 0 and states from 1, so the stored state 3 is box 2, and box 4 checked
    // below is state 5.
    EXPECT_TRUE(dlg.m_stateBoxes.at(2)->isChecked());
    dlg.m_pCbTimeType->setCurrentIndex(1);
    dlg.m_pEdtStartTime->setDate(QDate(2026, 5, 1));
    dlg.m_pEdtEndTime->setDate(QDate(2026, 4, 1));
    // Setting an end before the start pulls the start back to the same day, so the range cannot be
    // reversed: 1 May becomes 1 April.
    EXPECT_EQ(dlg.m_pEdtStartTime->date(), QDate(2026, 4, 1));
    // From here the range given to initFilter() replaces the edited dates, both in the summary and
    // in what accept() stores.
    dlg.m_pckFilterByTimeLine->setChecked(true);
    EXPECT_FALSE(dlg.m_pEdtStartTime->isEnabled());
    dlg.m_stateBoxes.at(4)->setChecked(true);
    dlg.m_pBtnCriticalPath->click();
    // Only this segment appears in the summary and in the stored ids. The s2 and 99999 that the
    // row held before are replaced on accept().
    click(*dlg.m_pSegmentFilterWnd, itemOf(*dlg.m_pSegmentFilterWnd, QStringLiteral("一段")), Qt::Checked);
    EXPECT_EQ(dlg.filterTexts().value(1), QStringLiteral("计划时间  2026-03-01 至 2026-03-31"));
    EXPECT_EQ(dlg.filterTexts().value(2), QStringLiteral("延迟开始,正常完成"));
    EXPECT_EQ(dlg.filterTexts().value(3), QStringLiteral("关键任务"));
    EXPECT_EQ(dlg.filterTexts().value(4), QStringLiteral("一号楼 主体 一段"));
    EXPECT_TRUE(dlg.grab().save(testsupport::artifactPath(QStringLiteral("schedule-filter-dialog.png"))));

    // The read-only summary works from the texts alone: key 1 holds the time, 2 the states, 3 the
    // critical path choice and 4 the segments.
    CheckFilterDlg check(dlg.filterTexts());
    EXPECT_EQ(check.timeEdit()->text(), QStringLiteral("计划时间  2026-03-01 至 2026-03-31"));
    EXPECT_EQ(check.segmentEdit()->toPlainText(), QStringLiteral("一号楼 主体 一段"));
    EXPECT_TRUE(check.timeEdit()->isReadOnly());
    check.show();
    EXPECT_TRUE(check.grab().save(testsupport::artifactPath(QStringLiteral("schedule-check-filter.png"))));

    // Cancel writes nothing.
    dlg.reject();
    EXPECT_EQ(row().asInteger(QStringLiteral("time_type")), 0);
    EXPECT_EQ(row().asString(QStringLiteral("work_state")), QStringLiteral("3"));
    // reject() only hides the dialog, so the widgets still hold the choices and the same object
    // can be accepted afterwards.
    dlg.accept();
    const QVTRecord r = row();
    EXPECT_EQ(r.asInteger(QStringLiteral("time_type")), 1);
    EXPECT_TRUE(r.asBoolean(QStringLiteral("is_filter_by_time_line")));
    EXPECT_EQ(r.asString(QStringLiteral("start_date")), QStringLiteral("2026-03-01"));
    EXPECT_EQ(r.asString(QStringLiteral("end_date")), QStringLiteral("2026-03-31"));
    EXPECT_EQ(r.asString(QStringLiteral("work_state")), QStringLiteral("3,5"));
    EXPECT_EQ(r.asInteger(QStringLiteral("critical_path")), 1);
    EXPECT_EQ(r.asString(QStringLiteral("segment_ids")), QString::number(s1.id64()));
}

TEST_F(FilterDialogTest, SegmentTreeHidesGroupsWithoutElementsAndDerivesGroupStates)
{
    SegmentWBSTree tree;
    QStringList menu;
    for (const QAction *a : tree.menu()->actions())
        if (!a->isSeparator())
            menu << a->text();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("全部勾选"), QStringLiteral("全部取消"), QStringLiteral("全部展开"),
                                 QStringLiteral("全部折叠")}));
    tree.loadSegments(table(QStringLiteral("segment_group")), table(QStringLiteral("segment")), false);
    EXPECT_EQ(itemOf(tree, QStringLiteral("装修")), nullptr);
    EXPECT_EQ(itemOf(tree, QStringLiteral("无构件")), nullptr);
    // These pointers are good only until the next loadSegments(), which rebuilds the items; after
    // a reload the items are looked up again.
    QStandardItem *top = itemOf(tree, QStringLiteral("一号楼"));
    QStandardItem *mid = itemOf(tree, QStringLiteral("主体"));
    ASSERT_NE(mid, nullptr);
    QSignalSpy changed(&tree, &SegmentWBSTree::sigCheckChanged);
    click(tree, itemOf(tree, QStringLiteral("一段")), Qt::Checked);
    EXPECT_EQ(mid->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(top->checkState(), Qt::PartiallyChecked);
    // One click changes the segment and both groups above it, yet the signal must come just once.
    EXPECT_EQ(changed.count(), 1);
    // The text of a partly checked group: nothing changes.
    emit tree.clicked(mid->index());
    EXPECT_EQ(tree.checkedSegmentIds(), QList<quint64>{s1.id64()});
    // A checked group passes its state down to all segments below it, while a changed segment
    // passes its effect up; the next click shows the second direction again.
    click(tree, top, Qt::Checked);
    EXPECT_EQ(mid->checkState(), Qt::Checked);
    EXPECT_EQ(tree.checkedSegmentIds(), (QList<quint64>{s1.id64(), s2.id64()}));
    click(tree, itemOf(tree, QStringLiteral("二段")), Qt::Unchecked);
    EXPECT_EQ(top->checkState(), Qt::PartiallyChecked);
    // "Check all" is not a click: a reload goes back to the last click.
    tree.slotCheckAll();
    EXPECT_EQ(tree.checkedSegmentIds().size(), 2);
    QVTRecord renamed = floors;
    renamed.setAsString(QStringLiteral("name"), QStringLiteral("主体结构"));
    tree.loadSegments(table(QStringLiteral("segment_group")), table(QStringLiteral("segment")), false);
    EXPECT_NE(itemOf(tree, QStringLiteral("主体结构")), nullptr);
    // The last click left only s1 checked, and that is what returns, although both were checked
    // just before the reload. The group's new name does not disturb this, and its partial state is
    // worked out again from its segments.
    EXPECT_EQ(tree.checkedSegmentIds(), QList<quint64>{s1.id64()});
    EXPECT_EQ(itemOf(tree, QStringLiteral("主体结构"))->checkState(), Qt::PartiallyChecked);
    // Specialty 2 branches left out on request.
    QVTRecord spec = building;
    spec.setAsString(QStringLiteral("type"), QStringLiteral("Specialty"));
    spec.setAsInteger(QStringLiteral("specialty_id"), 2);
    // The building is the only top group, so leaving out its branch takes the nested groups and
    // segments with it and empties the tree.
    tree.loadSegments(table(QStringLiteral("segment_group")), table(QStringLiteral("segment")), true);
    EXPECT_EQ(tree.itemModel()->rowCount(), 0);
}

TEST_F(FilterDialogTest, PanelShowsMatchingTasksWithTheirAncestors)
{
    QVTTable schedule = table(QStringLiteral("schedule"));
    // Only the leaf is marked critical. Its two ancestors carry no mark and can appear in the
    // filter only because the leaf needs them; the fourth task has no matching descendant and must
    // stay out.
    const QVTRecord top = appendRow(schedule, {{"schedule_type", 0}, {"name", QStringLiteral("主体")}, {"gantt_row", 1}});
    const QVTRecord mid = appendRow(schedule, {{"schedule_type", 0}, {"name", QStringLiteral("三层")}, {"parent_id", top.id64()}, {"gantt_row", 2}});
    const QVTRecord leaf = appendRow(schedule, {{"schedule_type", 0}, {"name", QStringLiteral("柱")}, {"parent_id", mid.id64()},
                                                {"gantt_row", 3}, {"is_critical_path", true}});
    appendRow(schedule, {{"schedule_type", 0}, {"name", QStringLiteral("其他")}, {"gantt_row", 4}, {"is_critical_path", false}});
    SchedulePlan panel;
    panel.slotTimeLineScope(QDate(2026, 3, 1), QDate(2026, 3, 31));
    {
        ModalAnswers answers;
        // The answer has to be queued before the action is triggered, because trigger() does not
        // return until the modal dialog is closed.
        answers.push([](QWidget *dialog) {
            auto *dlg = qobject_cast<ScheduleFilterDlg *>(dialog);
            ASSERT_NE(dlg, nullptr);
            dlg->m_pBtnCriticalPath->click();
            dlg->accept();
        });
        panel.m_pacFilter->trigger();
    }
    // The match comes first, followed by its ancestors from the nearest upwards.
    EXPECT_EQ(panel.gridFilter(), QStringLiteral("id in [%1,%2,%3]").arg(leaf.id64()).arg(mid.id64()).arg(top.id64()));
    EXPECT_TRUE(panel.m_pacFilter->isChecked());
    EXPECT_FALSE(panel.m_pacNoFilter->isChecked());
    EXPECT_TRUE(row().asBoolean(QStringLiteral("is_filter")));
    // Nothing matching gives an empty selection.
    store({{"critical_path", 1}, {"work_state", QStringLiteral("6")}});
    panel.applyCustomFilter();
    EXPECT_EQ(panel.gridFilter(), QStringLiteral("(false)"));
    // Cancel keeps the filter and the check states.
    {
        ModalAnswers answers;
        answers.push([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
        panel.m_pacFilter->trigger();
    }
    EXPECT_EQ(panel.gridFilter(), QStringLiteral("(false)"));
    // Triggering a checkable action can flip its check mark before the dialog is answered, so a
    // cancel has to leave the mark as it was.
    EXPECT_TRUE(panel.m_pacFilter->isChecked());
    panel.m_pacNoFilter->trigger();
    // Without the custom filter the grid falls back to the plain condition on the schedule type,
    // not to an empty filter.
    EXPECT_EQ(panel.gridFilter(), QStringLiteral("schedule_type= 0"));
    EXPECT_FALSE(panel.m_pacFilter->isChecked());
    EXPECT_FALSE(row().asBoolean(QStringLiteral("is_filter")));
}
