// The tracking settings, offscreen: the transaction (OK keeps, closing and
// destruction with the parent roll back), naming and ordering of new expand
// columns, the delete question, the changed items, the colour column and
// the keys; and the guard that keeps a failing slot from leaving the event loop.
#include "ProjectFixture.h"
#include "Sim4DFixture.h"

#include <GuardedSlot.h>
#include <KRVException.h>
#include <MatterTrackSetting.h>
#include <TrackingData.h>

#include <MirelProject.h>
#include <TestPaths.h>

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QKeyEvent>
#include <QTest>
#include <QVTDefaultItemDelegate.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTGridTypes.h>
#include <QVTModel.h>
#include <QVTMoveDownAction.h>
#include <QVTMoveUpAction.h>
#include <QVTRecordList.h>
#include <QVTTableView.h>

#include <functional>
#include <stdexcept>
#include <memory>

namespace {

// The grid columns after the row number.
constexpr int kNameColumn = 1;
// Counts in the colour grid only; kNameColumn is used with both grids.
constexpr int kColorColumn = 2;

} // namespace

// Each test runs on a freshly created project filled through `data`. What the dialog did is judged
// from the tables by rows() and state(), and from the grids by cell() and expandNames().
class MatterTrackSettingTest : public ProjectFixture
{
protected:
    // trackSettingChanged is a global that outlives the dialog, and OK sets it. Without the reset,
    // one test's accepted dialog would show up as a change in the next test.
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("settings"));
        trackSettingChanged = false;
    }
    QVTTable table(const char *name) { return project()->table(QLatin1String(name)); }
    // Every record of the table, field by field, in table order.
    QStringList rows(const char *name, const QStringList &fields)
    {
        QStringList out;
        const QVTRecordList list = table(name).createRecordList(QString());
        for (int i = 0; i < list.count(); ++i) {
            // The id leads each line, so a record deleted and created again with the same fields
            // still compares as different.
            QStringList values{QString::number(list.records(i).id64())};
            // Null gets its own mark, so a field that was emptied cannot pass for one holding an
            // empty text or a zero.
            for (const QString &f : fields)
                values << (list.records(i).dataIsNull(f) ? QStringLiteral("<null>") : list.records(i).asString(f));
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    // A snapshot to compare before and after a dialog. From change_log only the record count goes
    // in, which is enough to notice log entries that a rollback left behind.
    QStringList state()
    {
        return rows("craft_library", {"name", "finish_color", "order_no"})
               + rows("matter_track_expand_column", {"name", "type", "order_no", "craft_id"})
               + rows("matter_track_detail_expand_data", {"value"}) + QStringList{QString::number(table("change_log").recordCount())};
    }
    static QModelIndex cell(QVTTableView *grid, const QVTRecord &record, int column)
    {
        // The source is refreshed first so that the index is looked up among the current rows.
        // Callers fetch a new index for each access instead of keeping one across an edit.
        grid->dataSource()->ensureFresh();
        return grid->dataSourceModel()->indexOf(record, column);
    }
    static QStringList expandNames(const MatterTrackSetting &dlg)
    {
        // Gives the names in the order of the grid's rows, which is what the ordering checks need;
        // rows() follows the table instead.
        QStringList out;
        dlg.expandSource()->ensureFresh();
        for (QVTCustomRowNode *node : dlg.expandSource()->rowNodes())
            out << node->record().asString(QStringLiteral("name"));
        return out;
    }
    // The item is part of the condition because names are unique only within an item: the naming
    // test gives 名称1 to two items at once. The name goes into the condition unescaped, so it must
    // hold no quote.
    QVTRecord expandColumn(quint64 item, const QString &name)
    {
        return table("matter_track_expand_column")
            .locateEx(QStringLiteral("(craft_id = %1) and (name = '%2')").arg(item).arg(name));
    }
    testsupport::TrackingData data;
};

TEST_F(MatterTrackSettingTest, OkKeepsTheEditsAndClosingOrDestructionRollsThemBack)
{
    data.buildStandardSet();
    // Added before the snapshot, so the two cases that roll back must still have x1. Only after OK
    // may it be gone.
    data.addExpandValue(data.componentIds[0], data.columnIds[1], QStringLiteral("x1"));
    const QStringList before = state();
    const QVTRecord procedure = table("craft_library").findByID64(data.procedureIds[1]);
    const QVTRecord renamed = table("matter_track_expand_column").findByID64(data.columnIds[2]);
    // Colour, rename, add and delete.
    const auto edit = [&](MatterTrackSetting &dlg) {
        dlg.colorView()->model()->setData(cell(dlg.colorView(), procedure, kColorColumn), QColor(0x10, 0x20, 0x30));
        dlg.expandView()->model()->setData(cell(dlg.expandView(), renamed, kNameColumn), QStringLiteral("说明"));
        // The item starts with 名称1, 名称2 and 备注. The rename turns 备注 into 说明; 名称1 and 名称2 are
        // taken, so the new column becomes 名称3 and goes to the end. Deleting 名称1 then leaves 名称2,
        // 说明, 名称3.
        dlg.addAction()->trigger();
        // Has to exist before the trigger: the question is a modal box, and it would wait for a
        // user if no answer were prepared.
        ModalAnswers answers;
        answers.yes();
        dlg.deleteAction()->trigger();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("是否删除选中记录？")});
        // The first column (the date column) was current and is gone with its values.
        EXPECT_EQ(expandNames(dlg), (QStringList{"名称2", "说明", "名称3"}));
    };
    // `end` gets the parent's owning pointer besides the dialog, since one case ends the dialog by
    // destroying its parent. `kept` is both the expected trackSettingChanged and whether the edits
    // survive.
    struct Case { const char *name; std::function<void(MatterTrackSetting *, std::unique_ptr<QWidget> &)> end; bool kept; };
    // OK has to come last. The other two must leave the tables as they were, so each case starts
    // from the same data, and nothing resets trackSettingChanged between the cases.
    const Case cases[] = {
        {"close button", [](MatterTrackSetting *dlg, std::unique_ptr<QWidget> &) { dlg->close(); }, false},
        {"destroyed with its parent", [](MatterTrackSetting *, std::unique_ptr<QWidget> &parent) { parent.reset(); }, false},
        {"OK", [](MatterTrackSetting *dlg, std::unique_ptr<QWidget> &) { dlg->slotOk(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = std::make_unique<QWidget>();
        // The parent owns the dialog. After parent.reset() this pointer dangles, so nothing below
        // `c.end` may use it.
        auto *dlg = new MatterTrackSetting(data.itemId, parent.get());
        // The constructor opens the transaction, before the dialog is shown. Edits made at any
        // time in its life can therefore be rolled back.
        EXPECT_TRUE(project()->mainModel().inTransaction());
        dlg->show();
        edit(*dlg);
        c.end(dlg, parent);
        // Holds for all three endings. When the parent is destroyed, no button and no close() is
        // involved, so the dialog's destruction has to end the transaction.
        EXPECT_FALSE(project()->mainModel().inTransaction());
        EXPECT_EQ(trackSettingChanged, c.kept);
        if (!c.kept) {
            EXPECT_EQ(state(), before);
        }
    }
    // OK kept the edits and emptied the value that is no number; text stays.
    EXPECT_EQ(table("craft_library").findByID64(data.procedureIds[1]).asInteger(QStringLiteral("finish_color")), 0x102030);
    EXPECT_EQ(table("matter_track_expand_column").findByID64(data.columnIds[2]).asString(QStringLiteral("name")), QStringLiteral("说明"));
    // locateEx gives a null record when nothing matches. The next two checks guard the other side:
    // OK must not empty values that are fit for their column.
    EXPECT_TRUE(table("matter_track_detail_expand_data").locateEx(QStringLiteral("value = 'x1'")).isNull());
    EXPECT_FALSE(table("matter_track_detail_expand_data").locateEx(QStringLiteral("value = '3.5'")).isNull());
    EXPECT_FALSE(table("matter_track_detail_expand_data").locateEx(QStringLiteral("value = 'abc'")).isNull());
}

TEST_F(MatterTrackSettingTest, NewColumnsTakeTheFirstFreeNameOfTheirItemAndTheNextOrder)
{
    const quint64 item = data.addCraft(QStringLiteral("item"), QStringLiteral("TrackItem")).id64();
    const quint64 other = data.addCraft(QStringLiteral("other"), QStringLiteral("TrackItem")).id64();
    // `existing` are the item's names in order, `adds` is how often the add action is triggered,
    // and `added` holds the names expected from it, in the order they were made.
    struct Case { QStringList existing; int adds; QStringList added; };
    // The name fills the first gap while the order always goes to the end. With 名称1 and 名称3
    // present, the first add finds 名称2 free and gets order 3; the second finds 1 to 3 taken,
    // becomes 名称4 and gets order 4.
    const Case cases[] = {
        {{}, 3, {"名称1", "名称2", "名称3"}},
        {{"名称1", "名称2"}, 1, {"名称3"}},
        {{"名称1", "名称3"}, 2, {"名称2", "名称4"}},
        {{"名称2"}, 2, {"名称1", "名称3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.existing.join(QLatin1Char(',')).toStdString());
        table("matter_track_expand_column").clear();
        // Another item's names do not count.
        data.addExpandColumn(other, QStringLiteral("名称1"), 1, 0);
        // The existing columns take the orders 1 to n, so the added column with index i must get n
        // + i + 1.
        for (int i = 0; i < c.existing.size(); ++i)
            data.addExpandColumn(item, c.existing[i], 1, i + 1);
        MatterTrackSetting dlg(item);
        for (int i = 0; i < c.adds; ++i)
            dlg.addAction()->trigger();
        EXPECT_EQ(expandNames(dlg), c.existing + c.added);
        for (int i = 0; i < c.added.size(); ++i) {
            // Read straight from the table while the dialog is still open: the new records are
            // there before OK, inside the transaction.
            const QVTRecord added = expandColumn(item, c.added[i]);
            EXPECT_EQ(added.asInteger(QStringLiteral("order_no")), c.existing.size() + i + 1);
            EXPECT_EQ(added.asInteger(QStringLiteral("type")), 1);
        }
        // A set, so several adds to one item still give a single id.
        EXPECT_EQ(dlg.changedCraftIds(), QSet<quint64>{item});
        // Ends this dialog, and its edits with it, before the next round clears the table and
        // fills it anew.
        dlg.close();
    }
    // The very first column of the table: its own 0 is the largest order.
    table("matter_track_expand_column").clear();
    // Differs from the case with no existing names above, where the other item's column was still
    // in the table. Here the table is empty when the add looks for the largest order.
    MatterTrackSetting dlg(item);
    dlg.addAction()->trigger();
    EXPECT_EQ(expandColumn(item, QStringLiteral("名称1")).asInteger(QStringLiteral("order_no")), 1);
    EXPECT_TRUE(dlg.deleteAction()->isEnabled());
}

TEST_F(MatterTrackSettingTest, DeleteAsksAndNoDeletesNothing)
{
    const quint64 item = data.addCraft(QStringLiteral("item"), QStringLiteral("TrackItem")).id64();
    data.addExpandColumn(item, QStringLiteral("日期"), 2, 1);
    MatterTrackSetting dlg(item);
    dlg.show();
    ASSERT_TRUE(dlg.deleteAction()->isEnabled());
    ModalAnswers answers;
    // The same object serves both rounds, and its texts add up. That is why the second question is
    // checked as a size of 2.
    answers.no();
    dlg.deleteAction()->trigger();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("是否删除选中记录？")});
    EXPECT_EQ(table("matter_track_expand_column").recordCount(), 1);
    EXPECT_TRUE(dlg.changedCraftIds().isEmpty());
    // Refusing must leave the column current, so that the delete can be tried again without a new
    // selection.
    EXPECT_TRUE(dlg.deleteAction()->isEnabled());

    answers.yes();
    dlg.deleteAction()->trigger();
    EXPECT_EQ(answers.texts.size(), 2);
    EXPECT_EQ(table("matter_track_expand_column").recordCount(), 0);
    EXPECT_EQ(dlg.changedCraftIds(), QSet<quint64>{item});
    EXPECT_FALSE(dlg.deleteAction()->isEnabled());
    // Nothing current: no question.
    dlg.slotRecDel();
    // The slot was called directly because the action is disabled by now. The count staying at 2
    // shows that it returned before asking.
    EXPECT_EQ(answers.texts.size(), 2);
    dlg.close();
}

TEST_F(MatterTrackSettingTest, RenamingAddingAndDeletingChangeTheItemAColourDoesNot)
{
    data.buildStandardSet();
    const QVTRecord procedure = table("craft_library").findByID64(data.procedureIds[0]);
    const QVTRecord column = table("matter_track_expand_column").findByID64(data.columnIds[0]);
    // `changed` tells whether the item must be reported. A colour belongs to the procedure's
    // record in craft_library, not to the item's expand columns, so it reports nothing.
    struct Case { const char *name; std::function<void(MatterTrackSetting &)> act; bool changed; };
    const Case cases[] = {
        {"nothing", [](MatterTrackSetting &) {}, false},
        {"colour", [&](MatterTrackSetting &d) {
             d.colorView()->model()->setData(cell(d.colorView(), procedure, kColorColumn), QColor(Qt::red));
         }, false},
        {"rename", [&](MatterTrackSetting &d) {
             d.expandView()->model()->setData(cell(d.expandView(), column, kNameColumn), QStringLiteral("开工"));
         }, true},
        {"add", [](MatterTrackSetting &d) { d.addAction()->trigger(); }, true},
        {"delete", [](MatterTrackSetting &d) {
             ModalAnswers answers;
             answers.yes();
             d.deleteAction()->trigger();
         }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MatterTrackSetting dlg(data.itemId);
        dlg.show();
        c.act(dlg);
        EXPECT_EQ(dlg.changedCraftIds(), c.changed ? QSet<quint64>{data.itemId} : QSet<quint64>());
        // Closing rolls the edit back, so the records fetched before the loop still fit the next
        // case, and the delete does not meet a column left over from the add.
        dlg.close();
    }
}

TEST_F(MatterTrackSettingTest, TheColourColumnEditsProcedureRowsOnlyAndStoresBlackAsEmpty)
{
    data.buildStandardSet();
    MatterTrackSetting dlg(data.itemId);
    QVTTableView *grid = dlg.colorView();
    auto *delegate = qobject_cast<QVTDefaultItemDelegate *>(grid->itemDelegate());
    // Fatal, because the loop below calls editStyle through this pointer.
    ASSERT_TRUE(delegate);
    dlg.colorSource()->ensureFresh();
    QStringList shown;
    for (QVTCustomRowNode *node : dlg.colorSource()->rowNodes()) {
        const QVTRecord r = node->record();
        shown << r.asString(QStringLiteral("name"));
        const bool procedure = r.asString(QStringLiteral("craft_type")) == QLatin1String("Procedure");
        // editStyle gives an int, hence the casts of the enum values. The message names the row
        // that failed.
        EXPECT_EQ(delegate->editStyle(cell(grid, r, kColorColumn)), procedure ? int(esColor) : int(esNone)) << qPrintable(shown.last());
        EXPECT_EQ(delegate->editStyle(cell(grid, r, kNameColumn)), int(esNone));
    }
    // The item's stage and procedures; another item's are not shown.
    EXPECT_EQ(shown, (QStringList{"放样", "施工", "钻孔", "灌注"}));

    const QVTRecord procedure = table("craft_library").findByID64(data.procedureIds[2]);
    // An invalid QVariant in `stored` means a null field, and in `shown` a cell without a colour.
    struct Case { QVariant edited; QVariant stored; QVariant shown; };
    // Red is the highest byte: 0x10, 0x20, 0x30 become 0x102030. Alpha is dropped, so the second
    // case stores the same number. Black would be 0, which is stored as null and then shows
    // nothing. A text counts if it can be read as a colour: "#ff0000" does, "no colour" ends up as
    // null.
    const Case cases[] = {
        {QColor(0x10, 0x20, 0x30), 0x102030, QColor(0x10, 0x20, 0x30)},
        {QColor(0x10, 0x20, 0x30, 0x40), 0x102030, QColor(0x10, 0x20, 0x30)},
        {QColor(Qt::black), QVariant(), QVariant()},
        {QStringLiteral("no colour"), QVariant(), QVariant()},
        {QStringLiteral("#ff0000"), 0xff0000, QColor(Qt::red)},
    };
    // The cases share one record. Black therefore has to clear the 0x102030 left by the case
    // before it, and does not merely find the field empty.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edited.toString().toStdString());
        const QModelIndex index = cell(grid, procedure, kColorColumn);
        ASSERT_TRUE(index.isValid());
        grid->model()->setData(index, c.edited);
        // Null is asked for separately, so that a stored 0 and an empty field give different
        // results.
        const QVariant stored = procedure.dataIsNull(QStringLiteral("finish_color")) ? QVariant()
                                                                                     : QVariant(procedure.asInteger(QStringLiteral("finish_color")));
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(cell(grid, procedure, kColorColumn).data(Qt::DisplayRole), c.shown);
    }
    dlg.close();
}

TEST_F(MatterTrackSettingTest, EscapeIsSwallowedAndWithoutAnItemAddingWaitsForAChoice)
{
    data.buildStandardSet();
    // Item id 0 opens the dialog with no item chosen. The combo box still offers both items, but
    // the column grid stays empty and its four actions are off.
    MatterTrackSetting dlg(0);
    dlg.show();
    EXPECT_EQ(dlg.craftCombo()->currentIndex(), -1);
    EXPECT_EQ(dlg.craftCombo()->count(), 2);
    EXPECT_FALSE(dlg.addAction()->isEnabled());
    EXPECT_FALSE(dlg.deleteAction()->isEnabled());
    EXPECT_FALSE(dlg.moveUpAction()->isEnabled());
    EXPECT_FALSE(dlg.moveDownAction()->isEnabled());
    dlg.expandSource()->ensureFresh();
    EXPECT_TRUE(dlg.expandSource()->rowNodes().empty());

    // QDialog answers Escape with reject(), which would hide it and lose the edits. That the
    // dialog is still visible and the transaction still open shows that the key went no further.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dlg, &escape);
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(project()->mainModel().inTransaction());

    // Choosing an item is what turns adding on, and it fills the grid with that item's columns.
    dlg.craftCombo()->setCurrentIndex(0);
    EXPECT_EQ(dlg.currentCraftId(), data.itemId);
    EXPECT_TRUE(dlg.addAction()->isEnabled());
    EXPECT_EQ(expandNames(dlg), (QStringList{"名称1", "名称2", "备注"}));
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(MatterTrackSettingTest, Screenshot)
{
    data.buildStandardSet();
    // Written to the table before the dialog exists, so it lies outside the dialog's transaction
    // and the picture has a coloured cell to show.
    project()->table(QStringLiteral("craft_library")).findByID64(data.procedureIds[1]).setAsInteger(QStringLiteral("finish_color"), 0x3080c0);
    MatterTrackSetting dlg(data.itemId);
    dlg.show();
    QApplication::processEvents();
    const QImage picture = dlg.grab().toImage();
    // Lower bounds only. The picture is saved for people to look at and is not compared with a
    // stored one.
    EXPECT_GE(picture.width(), 660);
    EXPECT_GE(picture.height(), 500);
    EXPECT_EQ(dlg.craftCombo()->currentText(), QStringLiteral("桩基跟踪"));
    EXPECT_EQ(expandNames(dlg), (QStringList{"名称1", "名称2", "备注"}));
    EXPECT_TRUE(picture.save(testsupport::artifactPath(QStringLiteral("mattertrack-settings.png"))));
    dlg.close();
}

TEST(GuardedSlotTest, AFailingSlotShowsItsMessageAndReturns)
{
    // `ok` is the expected return value of guarded(), and `shown` lists the texts of the message
    // boxes.
    struct Case { const char *name; std::function<void()> body; bool ok; QStringList shown; };
    const Case cases[] = {
        {"no failure", [] {}, true, {}},
        {"engine", [] { throw KRVException(QStringLiteral("字段不存在"), KRVException::UnknownName); }, false, {"字段不存在"}},
        {"standard", [] { throw std::runtime_error("out of range"); }, false, {"out of range"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModalAnswers answers;
        answers.yes();
        // An exception that escaped would end this test as a failure, so getting a return value is
        // part of the check. The engine's exception type and a standard one are both turned into a
        // box with just their message.
        EXPECT_EQ(MatterTrackSlots::guarded(nullptr, c.body), c.ok);
        EXPECT_EQ(answers.texts, c.shown);
    }
}

TEST(MatterTrackSettingWithoutProject, ShowsEmptyGridsAndClosesCleanly)
{
    // Needs a process in which no project is loaded, so it does not use ProjectFixture. With a
    // project left open, the checks below would say nothing.
    ASSERT_FALSE(MirelProject::instance()->isLoaded());
    MatterTrackSetting dlg(7);
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.craftCombo()->count(), 0);
    EXPECT_FALSE(dlg.deleteAction()->isEnabled());
    // Adding, deleting and OK are called although there is nothing to work on. Each must return
    // without reaching for a table, and OK must still end the dialog as accepted.
    dlg.addAction()->trigger();
    dlg.slotRecDel();
    dlg.slotOk();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
}
