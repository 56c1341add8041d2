// Copying a task's relations to floors through the dialog: the candidate
// rows, the search, the copy over hidden rows, the floor dialog and the
// floor column's delegate.
#include "RelationFixture.h"

#include <ContextMenuTableView.h>
#include <CurrentSchedulePlan.h>
#include <Edo.h>
#include <QVTCustomRowNode.h>
#include <QVTGridDataSource.h>
#include <QVTGridTypes.h>
#include <QVTView.h>
#include <QueryLineEdit.h>
#include <ScheduleCopyRelate.h>
#include <ScheduleFloorDelegate.h>
#include <ScheduleFloorDlg.h>
#include <TestPaths.h>
#include <TreeWidget.h>

#include <QColor>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks the dialog that copies a source task's relations onto chosen floors of other tasks, and
// the floor picker it opens. SetUp builds a small world of two buildings, three floors, a task
// tree and one related source. The tests then write floor ids into the dialog's own task rows, or
// pick them through the button, and run accept(). Results are read back from the stored tasks and
// from the texts that ModalAnswers collects, so a ModalAnswers object has to exist before any call
// that opens a modal window.
class CopyRelateTest : public RelationFixture
{
protected:
    void SetUp() override
    {
        RelationFixture::SetUp();
        CurrentSchedulePlan::instance()->setKind(0);
        bA = building(QStringLiteral("A栋"), 1);
        bB = building(QStringLiteral("B栋"), 2);
        f11 = floor(bA, QStringLiteral("1F"), 1);
        f12 = floor(bA, QStringLiteral("2F"), 2);
        f13 = floor(bB, QStringLiteral("1F"), 1);
        // The tree has three levels: p1 and p2 at the top, src and t2 under p1, t3 under p2, and
        // t3a under t3. That gives the source a sibling, a task of equal depth in another branch,
        // a parent and a deeper task.
        p1 = plainTask(QStringLiteral("主体"), 0, 1);
        src = plainTask(QStringLiteral("一层墙"), p1.id64(), 2);
        t2 = plainTask(QStringLiteral("二层柱"), p1.id64(), 3);
        p2 = plainTask(QStringLiteral("装修"), 0, 4);
        t3 = plainTask(QStringLiteral("it's 三层"), p2.id64(), 5);
        t3a = plainTask(QStringLiteral("三层墙体"), t3.id64(), 6);
        src.setAsUInt64(QStringLiteral("simulate_display_plan_id"), 1);
        // Only element 1, on f11, is related to the source. Elements 2 and 3 share its 7 and "A"
        // but lie on f12 and f13, so a copy to f12 must find 2 and a copy to f13 must find 3.
        relation(src, segmentElement(1, f11, 7, 100, QStringLiteral("A")), 1);
        segmentElement(2, f12, 7, 101, QStringLiteral("A"));
        segmentElement(3, f13, 7, 102, QStringLiteral("A"));
    }
    QVTRecord row(ScheduleCopyRelate &dlg, const QVTRecord &task)
    {
        // The row comes from the dialog's task table, not from the schedule. Writing through the
        // returned record changes what the dialog will copy, which is how the tests set FloorIDs
        // without opening the floor picker.
        return dlg.taskTable().findByID64(task.id64());
    }
    static QSet<quint64> filterIds(const QString &filter)
    {
        // Takes every run of digits in the filter text, so the order of the ids does not matter.
        // Both "(false)" and an empty filter give an empty set, which is why callers also look at
        // how the filter starts.
        QSet<quint64> ids;
        const QRegularExpression number(QStringLiteral("\\d+"));
        for (auto it = number.globalMatch(filter); it.hasNext();)
            ids.insert(it.next().captured().toULongLong());
        return ids;
    }
    quint64 bA = 0, bB = 0, f11 = 0, f12 = 0, f13 = 0;
    QVTRecord p1, src, t2, p2, t3, t3a;
};

TEST_F(CopyRelateTest, CandidatesAreTheTasksUnderParentsUpToTheSourceLevel)
{
    ScheduleCopyRelate dlg;
    dlg.setSourceTask(src);
    QSet<quint64> listed;
    for (int i = 0; i < dlg.taskTable().recordCount(); ++i)
        listed.insert(dlg.taskTable().records(i).id64());
    // t3a lies below the source's level but is listed because its parent t3 is on that level.
    // Being listed and being selectable are separate things, and the cases below test the second.
    EXPECT_EQ(listed, (QSet<quint64>{p1.id64(), src.id64(), t2.id64(), p2.id64(), t3.id64(), t3a.id64()}));
    struct Case { const char *name; QVTRecord task; bool selectable; };
    const Case cases[] = {{"the source", src, false}, {"same level", t2, true}, {"same level elsewhere", t3, true},
                          {"a parent", p1, false}, {"a child", t3a, false}};
    // The number holds blue in its high byte and red in its low one: 221 * 65536 + 255 * 256 + 255
    // = 14548991.
    const QColor other = QColor(255, 255, 221); // 14548991 as a layout colour
    QVTGridDataSource *source = dlg.grid()->gridSource();
    for (const Case &k : cases) {
        const QVTRecord r = row(dlg, k.task);
        ASSERT_FALSE(r.isNull()) << k.name;
        EXPECT_EQ(r.asBoolean(QStringLiteral("CanSelect")), k.selectable) << k.name;
        const QModelIndex cell = dlg.grid()->treeIndex(r, 2);
        ASSERT_TRUE(cell.isValid()) << k.name;
        const QVariant back = dlg.grid()->model()->data(cell, Qt::BackgroundRole);
        // The comparison works both ways: rows that cannot be selected must have this colour and
        // selectable rows must not. A cell without any background gives an invalid QColor, which
        // also counts as different.
        EXPECT_EQ(back.value<QColor>() == other, !k.selectable) << k.name;
        EXPECT_EQ(source->isCellEditable(source->findRowNode(r), 2), k.selectable) << k.name;
    }
}

TEST_F(CopyRelateTest, SearchShowsMatchesWithTheirAncestorsAndKeepsQuotesLiteral)
{
    ScheduleCopyRelate dlg;
    dlg.setSourceTask(src);
    struct Case { QString text; QString filterStart; QSet<quint64> ids; };
    // "墙" is found in src and t3a; p1, t3 and p2 come in as ancestors, while t2 stays out. " it's
    // " is trimmed and finds t3, which brings its parent p2 but not its child t3a. The text with
    // brackets matches no name, so it must end as "(false)" and not as a condition that holds for
    // all rows.
    const Case cases[] = {
        {QStringLiteral("墙"), QStringLiteral("id in ["), {src.id64(), p1.id64(), t3a.id64(), t3.id64(), p2.id64()}},
        {QStringLiteral(" it's "), QStringLiteral("id in ["), {t3.id64(), p2.id64()}},
        {QStringLiteral("x') or (1=1"), QStringLiteral("(false)"), {}},
        {QStringLiteral("none"), QStringLiteral("(false)"), {}},
        {QString(), QString(), {}},
    };
    for (const Case &k : cases) {
        dlg.searchEdit()->setText(k.text);
        dlg.slotFilter();
        const QString filter = dlg.grid()->viewAt(0).filter();
        EXPECT_TRUE(filter.startsWith(k.filterStart)) << filter.toStdString();
        EXPECT_EQ(filterIds(filter), k.ids) << k.text.toStdString();
    }
    // The last case left the filter empty, so a real search is set first; otherwise clearing would
    // have nothing to remove.
    dlg.searchEdit()->setText(QStringLiteral("墙"));
    dlg.slotFilter();
    dlg.slotClearFilter();
    EXPECT_TRUE(dlg.grid()->viewAt(0).filter().isEmpty());
}

TEST_F(CopyRelateTest, RowsHiddenBySearchStillReceiveRelations)
{
    ScheduleCopyRelate dlg;
    dlg.setSourceTask(src);
    row(dlg, t2).setAsString(QStringLiteral("FloorIDs"), QString::number(f12));
    row(dlg, t3).setAsString(QStringLiteral("FloorIDs"), QString::number(f13));
    // "二层" matches t2 only, so t3 is hidden when accept() runs. Its row still carries f13, and the
    // copy must go by the rows of the table and not by those on view.
    dlg.searchEdit()->setText(QStringLiteral("二层"));
    dlg.slotFilter();
    ModalAnswers answers;
    dlg.accept();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("复制成功!")});
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(relatedIds(t2), QList<quint64>{2});
    EXPECT_EQ(relatedIds(t3), QList<quint64>{3});
    ASSERT_EQ(dlg.changedTasks().size(), 2);
    // Read through the fixture's own t3, so the state must have reached the stored task and not
    // just the dialog's row.
    EXPECT_EQ(t3.asInteger(QStringLiteral("relate_state")), 1);
}

TEST_F(CopyRelateTest, NothingToCopyReportsTheFailureAndASourceWithoutSegmentsStaysOpen)
{
    {
        ScheduleCopyRelate dlg;
        dlg.setSourceTask(src);
        row(dlg, t2).setAsString(QStringLiteral("FloorIDs"), QString::number(f11)); // only the source's own element
        ModalAnswers answers;
        // -1 is neither Accepted (1) nor Rejected (0), so the result afterwards shows whether
        // accept() closed the dialog. Here it closes even though nothing was copied; for the bare
        // task below it must leave -1 untouched.
        dlg.setResult(-1);
        dlg.accept();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("复制失败,可能的原因:目标楼层没有该流水段或目标任务已关联该流水段")});
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(dlg.changedTasks().isEmpty());
    }
    QVTRecord bare = plainTask(QStringLiteral("bare"), p1.id64(), 7);
    // Unlike the elements from SetUp, this one has 0 and an empty string in its last two
    // arguments. The source therefore has a relation but no segment to look for on f12, and
    // accept() stops without a message.
    relation(bare, segmentElement(9, f11, 7, 0, QString()), 1);
    ScheduleCopyRelate dlg;
    dlg.setSourceTask(bare);
    row(dlg, t2).setAsString(QStringLiteral("FloorIDs"), QString::number(f12));
    ModalAnswers answers;
    dlg.setResult(-1);
    dlg.accept();
    EXPECT_TRUE(answers.texts.isEmpty());
    EXPECT_EQ(dlg.result(), -1);
    EXPECT_TRUE(relatedIds(t2).isEmpty());
}

TEST_F(CopyRelateTest, TheFloorColumnIsEditedThroughItsButtonOnly)
{
    ScheduleCopyRelate dlg;
    dlg.setSourceTask(src);
    QVTCustomRowNode *node = dlg.grid()->gridSource()->findRowNode(row(dlg, t2));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(dlg.floorDelegate()->editStyle(node, ScheduleFloorDelegate::kFloorColumn, false), int(esEllipsisButton));
    EXPECT_NE(dlg.floorDelegate()->editStyle(node, 0, false), int(esEllipsisButton));
    dlg.resize(404, 428);
    dlg.show();
    QTest::qWait(20);
    EXPECT_TRUE(dlg.grab().save(testsupport::artifactPath(QStringLiteral("schedule-copy-relate.png"))));
}

TEST_F(CopyRelateTest, FloorDialogGivesIdsAndNamesAndKeepsChecksThroughItsSearch)
{
    ScheduleFloorDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("楼层选择"));
    dlg.searchEdit()->setText(QStringLiteral("' or name like '"));
    dlg.slotFilter();
    EXPECT_EQ(dlg.tree()->topLevelItemCount(), 0) << "the search text is a literal";
    dlg.slotClearFilter();
    EXPECT_EQ(dlg.tree()->topLevelItemCount(), 2);
    dlg.tree()->setCheckedIds({f11, f12, f13}, nullptr, Qt::Checked);
    dlg.searchEdit()->setText(QStringLiteral("F"));
    dlg.slotFilter();
    QSet<quint64> checked;
    dlg.tree()->collectLeafIds(checked, 1);
    EXPECT_EQ(checked, (QSet<quint64>{f11, f12, f13}));
    // f11 is unchecked while "F" still shows every floor, leaving f12 and f13 checked before the
    // narrower search.
    dlg.tree()->setCheckedIds({f11}, nullptr, Qt::Unchecked);
    dlg.searchEdit()->setText(QStringLiteral("2F"));
    dlg.slotFilter();
    ASSERT_EQ(dlg.tree()->topLevelItemCount(), 1) << "buildings without a match are left out";
    checked.clear();
    dlg.tree()->collectLeafIds(checked, 1);
    EXPECT_EQ(checked, QSet<quint64>{f12});
    // The shown floor's check is kept when the full tree comes back.
    dlg.slotClearFilter();
    EXPECT_EQ(dlg.tree()->topLevelItemCount(), 2);
    checked.clear();
    dlg.tree()->collectLeafIds(checked, 1);
    // f13 was checked before the "2F" search but hidden by it, and it comes back unchecked. Only
    // checks on shown floors survive a rebuild, so f13 has to be checked again below.
    EXPECT_EQ(checked, QSet<quint64>{f12});
    dlg.tree()->setCheckedIds({f13}, nullptr, Qt::Checked);
    dlg.show();
    EXPECT_TRUE(dlg.grab().save(testsupport::artifactPath(QStringLiteral("schedule-floor-dialog.png"))));
    dlg.accept();
    // Ids come in ascending order and the names follow the same order. With f12 = 5 and f13 = 6
    // the results would be "5,6" and "A栋-2F,B栋-1F".
    EXPECT_EQ(dlg.floorIds(), QStringLiteral("%1,%2").arg(qMin(f12, f13)).arg(qMax(f12, f13)));
    EXPECT_EQ(dlg.floorNames(), f12 < f13 ? QStringLiteral("A栋-2F,B栋-1F") : QStringLiteral("B栋-1F,A栋-2F"));
}

TEST_F(CopyRelateTest, ABuildingWithoutFloorsNamesNoFloor)
{
    building(QStringLiteral("C栋"), 3);
    ScheduleFloorDlg dlg;
    dlg.tree()->setAllCheckState(Qt::Checked);
    dlg.accept();
    // The three entries are f11, f12 and f13. The new building has no children and so ends its
    // branch just as a floor does, yet it must not be taken for one.
    EXPECT_EQ(dlg.floorIds().split(QLatin1Char(',')).size(), 3);
    EXPECT_FALSE(dlg.floorNames().contains(QStringLiteral("C栋")));
}

TEST_F(CopyRelateTest, TheFloorButtonWritesTheChosenFloorsIntoTheRowAndCancelKeepsThem)
{
    ScheduleCopyRelate dlg;
    dlg.setSourceTask(src);
    QVTRecord target = row(dlg, t2);
    dlg.grid()->setCurrentRecord(target);
    const QModelIndex floorCell = dlg.grid()->treeIndex(target, 2);
    ASSERT_TRUE(floorCell.isValid());
    struct Case { bool accept; QString ids; QString names; };
    // The order matters: the cancelled run works on the row that the accepted run filled, so both
    // expect f13.
    const Case cases[] = {{true, QString::number(f13), QStringLiteral("B栋-1F")},
                          {false, QString::number(f13), QStringLiteral("B栋-1F")}};
    for (const Case &k : cases) {
        // Starts as false so that the check after the call also fails if no floor dialog was
        // opened.
        bool startedEmpty = false;
        ModalAnswers answers;
        answers.push([&](QWidget *w) {
            auto *floors = qobject_cast<ScheduleFloorDlg *>(w);
            ASSERT_NE(floors, nullptr);
            QSet<quint64> checked;
            floors->tree()->collectLeafIds(checked, 1);
            startedEmpty = checked.isEmpty();
            // f11 is checked in both runs. On cancel it is still checked when the dialog closes,
            // so a wrongly written row would show f11 in place of f13.
            floors->tree()->setCheckedIds({f11}, nullptr, Qt::Checked);
            if (k.accept) {
                floors->tree()->setCheckedIds({f11}, nullptr, Qt::Unchecked);
                floors->tree()->setCheckedIds({f13}, nullptr, Qt::Checked);
                floors->accept();
            } else {
                floors->reject();
            }
        });
        dlg.doSlotEllipsisButtonClicked(floorCell);
        EXPECT_TRUE(startedEmpty) << "every opening starts with no floor checked";
        EXPECT_EQ(target.asString(QStringLiteral("FloorIDs")), k.ids);
        EXPECT_EQ(target.asString(QStringLiteral("FloorNames")), k.names);
    }
    // Another column opens nothing.
    bool opened = false;
    ModalAnswers none;
    none.push([&](QWidget *w) {
        opened = true;
        // Closes a dialog that should not have opened, so that a failure is reported instead of
        // the test waiting in a modal loop.
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
    });
    dlg.doSlotEllipsisButtonClicked(dlg.grid()->treeIndex(target, 1));
    EXPECT_FALSE(opened);
}

} // namespace
