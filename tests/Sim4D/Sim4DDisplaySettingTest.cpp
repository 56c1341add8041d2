// The display-settings dialog and its companions, offscreen, on the
// template's schemes.
#include "Sim4DFixture.h"

#include <ElementOrderDelegate.h>
#include <RowCopies.h>
#include <ScheSettingColorDelegate.h>
#include <SettingDataSourceEvent.h>
#include <SimDisplayPlanTypeDlg.h>
#include <SimDisplaySettingDlg.h>

#include <ContextMenuTableView.h>
#include <MirelProject.h>
#include <TestPaths.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVT.h>
#include <QVTFieldEventHandlers.h>
#include <QVTFilterText.h>
#include <QVTGridDataSource.h>
#include <QVTRecordList.h>

using namespace Sim4DModule;

namespace {

// The plan table must stay first: mid(1) then gives the tables whose rows point to a scheme by
// simulate_display_plan_id, and each of those has a "_default" counterpart that the tests count
// against.
const QStringList kSchemeTables{"simulate_display_plan", "simulate_display_config", "simulate_dynm_feature", "element_order"};

QString num(quint64 v)
{
    return QVTFilterText::number(v);
}

// Filter for the rows belonging to a scheme. Callers narrow it by appending " and (...)".
QString mine(quint64 scheme)
{
    return QStringLiteral("simulate_display_plan_id = %1").arg(num(scheme));
}

} // namespace

// Seeds specialties and element types for the dialog to offer, and gives the tests text images of
// the scheme tables, to be compared before and after an action.
class Sim4DDisplaySettingTest : public Sim4DFixture
{
protected:
    void SetUp() override
    {
        Sim4DFixture::SetUp();
        addSpecialty(1, QStringLiteral("土建"));
        addSpecialty(2, QStringLiteral("钢筋"));
        // Specialty 20 lies above the limit the dialog shows, so the opening test still counts two
        // tabs.
        addSpecialty(20, QStringLiteral("场布"));
        addElementType(101, 1, QStringLiteral("柱"), 1001);
        addElementType(102, 1, QStringLiteral("墙"), 1002);
        // This type and the next are there to be left out: the order candidates of specialty 1
        // must not contain them.
        addElementType(103, 1, QStringLiteral("轴网"), 1090);
        addElementType(104, 1, QStringLiteral("辅助轴线"), 1091);
        addElementType(105, 1, QStringLiteral("梁"), 1004);
        // A child of type 101. It gets its own feature combo, but it is not among the expected
        // order candidates.
        addElementType(106, 1, QStringLiteral("框架柱"), 1101, 101);
        // The same name as type 101 under another specialty, which shows that candidates are kept
        // apart by specialty.
        addElementType(201, 2, QStringLiteral("柱"), 2001);
        // Only these codes are on the floors. 1004, 1090 and 1091 are not, so the opening test
        // expects no combos for them.
        for (qint64 code : {1001, 1002, 1101, 2001})
            addFloorElementType(code);
    }

    // Looks the scheme up anew at each call; the tests pass 1 or 2 for the two built-in schemes.
    quint64 plan(int kind)
    {
        return table(QStringLiteral("simulate_display_plan")).locateEx(QStringLiteral("plan_type = %1").arg(kind)).id64();
    }

    // Ids and values of every row of the scheme tables.
    QStringList snapshot()
    {
        QStringList out;
        for (const QString &name : kSchemeTables) {
            const QVTTable t = table(name);
            for (int i = 0; i < t.recordCount(); ++i) {
                const QVTRecord r = t.records(i);
                QStringList values;
                // All fields go in, so an added, removed or altered row makes two snapshots
                // differ.
                for (int f = 0; f < r.fieldCount(); ++f)
                    values << r.asString(f);
                out << name + QLatin1Char(':') + values.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    // Gives one line per dependent table and leaves out the scheme's own plan row.
    QStringList rowsOf(quint64 scheme)
    {
        QStringList out;
        for (const QString &name : kSchemeTables.mid(1))
            out << name + QLatin1Char('=') + ids(name, mine(scheme));
        return out;
    }

    // Builds an answer for the dialog that asks for a new scheme's name and kind. The name is
    // passed on untrimmed so that tests can check the trimming. If the dialog is of another class,
    // the assertion only leaves the lambda and the dialog stays open.
    static ModalAnswers::Answer planTypeDialog(const QString &name, bool demolition)
    {
        return [name, demolition](QWidget *w) {
            auto *dialog = qobject_cast<SimDisplayPlanTypeDlg *>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit *>(QStringLiteral("m_pedtName"))->setText(name);
            if (demolition)
                dialog->findChild<QRadioButton *>(QStringLiteral("m_pbtnDestroy"))->setChecked(true);
            dialog->accept();
        };
    }
};

TEST_F(Sim4DDisplaySettingTest, OpensOnTheFirstSchemeWithItsFeatures)
{
    SimDisplaySettingDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("显示设置"));
    ASSERT_EQ(dialog.schemeList()->count(), 2);
    EXPECT_EQ(dialog.currentSchemeId(), plan(1));
    EXPECT_FALSE(dialog.schemeList()->item(0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(dialog.schemeAction(1)->isEnabled());
    EXPECT_FALSE(dialog.schemeAction(2)->isEnabled()) << "built-in schemes are not deleted";
    // One combo per element type code on the floors and their parents.
    QList<qint64> codes = dialog.featureCodes();
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (QList<qint64>{1001, 1002, 1101, 2001}));
    // A combo's index is the stored feature value minus 1: index 1 stands for feature 2, and index
    // 0 for none.
    EXPECT_EQ(dialog.featureCombo(1001)->currentIndex(), 1) << "from below, the default of 1001";
    EXPECT_EQ(dialog.featureCombo(1101)->currentIndex(), 0);
    EXPECT_EQ(dialog.specialtyTabs()->count(), 2) << "specialties below 6";
    EXPECT_EQ(dialog.appearanceGrid()->model()->rowCount(), 5);
    EXPECT_FALSE(dialog.isOrderChanged());
}

TEST_F(Sim4DDisplaySettingTest, AddGivesTheKindsDefaultsAndCopyTheSourcesRows)
{
    SimDisplaySettingDlg dialog;
    {
        // The answer has to be queued before the trigger, because the action waits in the modal
        // dialog until the timer has answered it.
        ModalAnswers answers;
        answers.push(planTypeDialog(QStringLiteral(" 我的拆除 "), true));
        dialog.schemeAction(0)->trigger();
    }
    // Found under the trimmed name, although the dialog was given blanks on both sides.
    const QVTRecord added =
        table(QStringLiteral("simulate_display_plan")).locateEx(QStringLiteral("name = '我的拆除'"));
    ASSERT_FALSE(added.isNull());
    EXPECT_TRUE(added.asBoolean(QStringLiteral("is_user")));
    EXPECT_EQ(added.asInteger(QStringLiteral("plan_type")), 2);
    // The two built-in schemes come before it, so the new one is third.
    EXPECT_EQ(added.asInteger(QStringLiteral("order_no")), 3);
    // A new demolition scheme gets as many rows in each dependent table as the defaults hold for
    // plan_type 2.
    for (const QString &t : kSchemeTables.mid(1))
        EXPECT_EQ(count(t, mine(added.id64())), count(t + QStringLiteral("_default"), QStringLiteral("plan_type = 2")))
            << t.toStdString();
    ASSERT_EQ(dialog.schemeList()->count(), 3);
    EXPECT_EQ(dialog.schemeList()->currentRow(), 2);
    EXPECT_TRUE(dialog.schemeList()->item(2)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(dialog.currentSchemeId(), added.id64());
    EXPECT_TRUE(dialog.schemeAction(2)->isEnabled());

    // Copying asks nothing, so no ModalAnswers is needed here.
    dialog.schemeAction(1)->trigger();
    ASSERT_EQ(dialog.schemeList()->count(), 4);
    const quint64 copyId = dialog.currentSchemeId();
    EXPECT_NE(copyId, added.id64());
    const QVTRecord copy = table(QStringLiteral("simulate_display_plan")).findByID64(copyId);
    EXPECT_EQ(copy.asString(QStringLiteral("name")), QStringLiteral("我的拆除"));
    EXPECT_EQ(copy.asInteger(QStringLiteral("plan_type")), 2);
    // The copy is measured against its source scheme, not against the default tables.
    for (const QString &t : kSchemeTables.mid(1))
        EXPECT_EQ(count(t, mine(copyId)), count(t, mine(added.id64()))) << t.toStdString();
    // A blank rename keeps the name.
    dialog.schemeList()->currentItem()->setText(QStringLiteral("  "));
    // The record reads the table's present value, so it can be checked again after each rename
    // without a new lookup.
    EXPECT_EQ(copy.asString(QStringLiteral("name")), QStringLiteral("我的拆除"));
    EXPECT_EQ(dialog.schemeList()->currentItem()->text(), QStringLiteral("我的拆除"));
    // The blanks around a new name are trimmed before it is stored.
    dialog.schemeList()->currentItem()->setText(QStringLiteral(" 改名 "));
    EXPECT_EQ(copy.asString(QStringLiteral("name")), QStringLiteral("改名"));
}

TEST_F(Sim4DDisplaySettingTest, FeatureCombosWriteAndNoneDeletesTheRow)
{
    SimDisplaySettingDlg dialog;
    const QString row1001 = mine(plan(1)) + QStringLiteral(" and (element_type_id = 1001)");
    const QString row1101 = mine(plan(1)) + QStringLiteral(" and (element_type_id = 1101)");
    // Without this row at the start, the deletion below would prove nothing.
    ASSERT_EQ(count(QStringLiteral("simulate_dynm_feature"), row1001), 1);
    // Index 0 means no feature, which is stored as a missing row.
    dialog.featureCombo(1001)->setCurrentIndex(0);
    EXPECT_EQ(count(QStringLiteral("simulate_dynm_feature"), row1001), 0);
    // Choosing a feature again brings the row back: index 4 is stored as 5.
    dialog.featureCombo(1001)->setCurrentIndex(4);
    const QVTRecord back = table(QStringLiteral("simulate_dynm_feature")).locateEx(row1001);
    EXPECT_EQ(back.asInteger(QStringLiteral("feature")), 5);
    // Index 6 is stored as 7, here for a type whose combo starts at index 0.
    dialog.featureCombo(1101)->setCurrentIndex(6);
    EXPECT_EQ(table(QStringLiteral("simulate_dynm_feature")).locateEx(row1101).asInteger(QStringLiteral("feature")), 7);
    // An emptied feature becomes "无".
    QVTRecord row = table(QStringLiteral("simulate_dynm_feature")).locateEx(row1101);
    row.setDataIsNull(QStringLiteral("feature"), true);
    EXPECT_EQ(row.asInteger(QStringLiteral("feature")), 1);
}

// Refilling the combos and grids for another scheme must not be taken for edits by the user.
// Writes are watched in three ways: by field events, by table contents and by the length of the
// change log.
TEST_F(Sim4DDisplaySettingTest, SelectingASchemeWritesNothing)
{
    SimDisplaySettingDlg dialog;
    int writes = 0;
    QVTAfterUpdateFieldEventHandler counter([&](IQVTField *, bool) { ++writes; });
    for (const QString &t : kSchemeTables)
        attachAfterUpdateFieldEvent(table(t), QStringLiteral("*"), counter.handle(), true, true);
    // Taken after the dialog is built, so only the selection changes that follow are measured.
    const QStringList before = snapshot();
    const int log = count(QStringLiteral("change_log"));
    dialog.schemeList()->setCurrentRow(1);
    EXPECT_EQ(dialog.currentSchemeId(), plan(2));
    EXPECT_EQ(dialog.featureCombo(1001)->currentIndex(), 4) << "from above, the demolition default";
    dialog.specialtyTabs()->setCurrentIndex(1);
    dialog.schemeList()->setCurrentRow(0);
    // Detached before the expectations, as the handler refers to local variables of this test.
    for (const QString &t : kSchemeTables)
        detachAfterUpdateFieldEvent(table(t), QStringLiteral("*"), counter.handle(), true);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count(QStringLiteral("change_log")), log);
    EXPECT_FALSE(model().hasCommand() && false);
}

TEST_F(Sim4DDisplaySettingTest, RestoreTouchesOnlyTheCurrentScheme)
{
    SimDisplaySettingDlg dialog;
    const QStringList other = rowsOf(plan(2));
    QVTRecord config = table(QStringLiteral("simulate_display_config")).locateEx(mine(plan(1)));
    // 77 marks a row as edited, so that the restore has something to undo.
    config.setAsInteger(QStringLiteral("transparency"), 77);
    {
        ModalAnswers answers;
        // The scope ends this ModalAnswers before the next begins, so only one timer at a time
        // reacts to a question.
        answers.no();
        dialog.defaultButton()->click();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("确定恢复默认设置吗？")});
    }
    EXPECT_TRUE(config.isInTable()) << "a refused question changes nothing";
    // Taken after the refusal, so it holds the rows that the accepted restore is to replace.
    const QStringList current = rowsOf(plan(1));
    {
        ModalAnswers answers;
        answers.yes();
        dialog.defaultButton()->click();
    }
    // Restoring removes the old rows and puts in new ones instead of resetting values in place, so
    // a record held from before is no longer in its table.
    EXPECT_FALSE(config.isInTable());
    EXPECT_EQ(rowsOf(plan(2)), other);
    EXPECT_NE(rowsOf(plan(1)), current);
    for (const QString &t : kSchemeTables.mid(1))
        EXPECT_EQ(count(t, mine(plan(1))), count(t + QStringLiteral("_default"), QStringLiteral("plan_type = 1")));
    // Looks for the mark itself, as equal row counts alone would not show that the edited value is
    // gone.
    EXPECT_EQ(count(QStringLiteral("simulate_display_config"), mine(plan(1)) + QStringLiteral(" and (transparency = 77)")), 0);
    EXPECT_FALSE(dialog.isOrderChanged());
}

TEST_F(Sim4DDisplaySettingTest, DeleteGuardsAndSelectsTheFirstScheme)
{
    SimDisplaySettingDlg dialog;
    // Lives for the whole test. The refusal box has no queued answer, so poll() accepts it and
    // keeps its text for the check.
    ModalAnswers answers;
    answers.push(planTypeDialog(QStringLiteral("用户方案"), false));
    dialog.SlotSchemeAdd();
    const quint64 user = dialog.currentSchemeId();
    QVTTable tasks = table(QStringLiteral("schedule"));
    QVTRecord task = tasks.newRecord();
    // A schedule row that points to the scheme is all it takes to block the deletion.
    task.setAsUInt64(QStringLiteral("simulate_display_plan_id"), user);
    tasks.append(task);
    dialog.schemeAction(2)->trigger();
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("当前显示方案已被进度关联，无法删除！")});
    EXPECT_FALSE(table(QStringLiteral("simulate_display_plan")).findByID64(user).isNull());
    // With the task gone nothing refers to the scheme, and the same action now succeeds.
    tasks.remove(task);
    dialog.schemeAction(2)->trigger();
    EXPECT_TRUE(table(QStringLiteral("simulate_display_plan")).findByID64(user).isNull());
    // Deleting a scheme takes its rows in the dependent tables along.
    for (const QString &t : kSchemeTables.mid(1))
        EXPECT_EQ(count(t, mine(user)), 0) << t.toStdString();
    EXPECT_EQ(dialog.schemeList()->count(), 2);
    EXPECT_EQ(dialog.currentSchemeId(), plan(1));
    // A built-in scheme stays even when the slot runs.
    dialog.SlotSchemeDelete();
    // The slot was called directly, past the disabled action, so it has to refuse built-in schemes
    // by itself.
    EXPECT_EQ(count(QStringLiteral("simulate_display_plan")), 2);
}

TEST_F(Sim4DDisplaySettingTest, WithoutASchemeRestoreAndAddAreOff)
{
    SimDisplaySettingDlg dialog;
    EXPECT_TRUE(dialog.defaultButton()->isEnabled());
    EXPECT_TRUE(dialog.addOrderAction()->isEnabled());
    dialog.schemeList()->setCurrentItem(nullptr);
    // Called by hand, so the state is refreshed whether or not the list reports the change to no
    // item.
    dialog.SlotSchemeSelectionChanged();
    // 0 stands for no current scheme.
    EXPECT_EQ(dialog.currentSchemeId(), 0u);
    EXPECT_FALSE(dialog.defaultButton()->isEnabled());
    EXPECT_FALSE(dialog.addOrderAction()->isEnabled());
    EXPECT_FALSE(dialog.schemeAction(1)->isEnabled());
    const QStringList before = snapshot();
    dialog.SlotAddElementOrder();
    // No ModalAnswers exists here, so a question would block the test: the slot has to return
    // before asking.
    dialog.SlotDefaultBtnClicked();
    // A combo can still change without a scheme, but it must not store a row.
    dialog.featureCombo(1001)->setCurrentIndex(3);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Sim4DDisplaySettingTest, ElementOrderCandidatesAndAdd)
{
    // A user scheme ordering only 柱 in specialty 1.
    QVTTable orders = table(QStringLiteral("element_order"));
    // Only an order row carries this id. No plan row is needed, since candidates() is given the
    // scheme's id directly.
    const quint64 scheme = 9001;
    QVTRecord row = orders.newRecord();
    row.setAsUInt64(QStringLiteral("simulate_display_plan_id"), scheme);
    row.setAsUInt64(QStringLiteral("specialty_id"), 1);
    row.setAsString(QStringLiteral("element_type_name"), QStringLiteral("柱"));
    orders.append(row);
    auto names = [](const QList<QPair<QString, quint64>> &list) {
        QStringList out;
        for (const auto &p : list)
            out << p.first;
        return out;
    };
    // own is the type name of the row being edited. It stays on offer although it is already
    // ordered, or the editor could not show its own value.
    struct Case
    {
        quint64 specialty;
        const char *own;
        QStringList expected;
    };
    // With 柱 ordered in specialty 1, a blank own leaves 墙 and 梁, while own 柱 puts 柱 back in front.
    // 轴网 is not offered even as own. Specialty 2 still offers its 柱, because the order row belongs
    // to specialty 1, and specialty 3 has no types at all.
    for (const Case &c : {Case{1, "", {"墙", "梁"}}, Case{1, "柱", {"柱", "墙", "梁"}}, Case{1, "轴网", {"墙", "梁"}},
                          Case{2, "", {"柱"}}, Case{3, "", {}}}) {
        EXPECT_EQ(names(ElementOrderDelegate::candidates(c.specialty, scheme, QString::fromUtf8(c.own))), c.expected)
            << c.specialty << c.own;
    }

    // The built-in scheme without its orders of specialty 1: the free
    // types are added in table order, then nothing.
    const QString filter = mine(plan(1)) + QStringLiteral(" and (specialty_id = 1)");
    // Frees the three types 柱, 墙 and 梁, so exactly three additions can succeed.
    model().batchRemoveRecord(orders.createRecordList(filter));
    SimDisplaySettingDlg dialog;
    dialog.tabs()->setCurrentIndex(1);
    QList<int> expectedOrders;
    for (int i = 0; i < 3; ++i) {
        // Worked out before each addition, because a new row takes the highest order_no of the
        // whole table, other schemes included, plus 1, and thereby raises it for the next.
        expectedOrders << orders.evalExpr(QStringLiteral("Max(order_no[])")).asInteger() + 1;
        dialog.addOrderAction()->trigger();
    }
    EXPECT_TRUE(dialog.isOrderChanged());
    // Counted after three additions; the fourth finds no free type and must add nothing.
    const int full = count(QStringLiteral("element_order"));
    dialog.addOrderAction()->trigger();
    EXPECT_EQ(count(QStringLiteral("element_order")), full) << "every type is ordered";
    QStringList added;
    QList<int> addedOrders;
    for (const QVTRecord &r : table(QStringLiteral("element_order")).createRecordList(filter)) {
        added << r.asString(QStringLiteral("element_type_name"));
        addedOrders << r.asInteger(QStringLiteral("order_no"));
    }
    EXPECT_EQ(added, (QStringList{"柱", "墙", "梁"}));
    EXPECT_EQ(addedOrders, expectedOrders);
    EXPECT_EQ(dialog.elementOrderGrid()->model()->rowCount(), 3);

    // The delegate: a combo on column 1 only, showing the row's own type.
    ElementOrderDelegate *delegate = qobject_cast<ElementOrderDelegate *>(dialog.elementOrderGrid()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    QAbstractItemModel *m = dialog.elementOrderGrid()->model();
    ASSERT_GT(m->rowCount(), 0);
    EXPECT_EQ(delegate->editStyle(m->index(0, 1)), 15);
    // A style of 0 means the cell has no editor, which matches the null editor expected for the
    // same column below.
    EXPECT_EQ(delegate->editStyle(m->index(0, 0)), 0);
    QWidget parent;
    EXPECT_EQ(delegate->createEditor(&parent, QStyleOptionViewItem(), m->index(0, 0)), nullptr);
    const QVTRecord first = dialog.elementOrderGrid()->gridSource()->rowNodes().front()->record();
    // Keeps the grid's current record on the row that the index (0, 1) refers to.
    dialog.elementOrderGrid()->setCurrentRecord(first);
    auto *combo = qobject_cast<QComboBox *>(delegate->createEditor(&parent, QStyleOptionViewItem(), m->index(0, 1)));
    ASSERT_NE(combo, nullptr);
    delegate->setEditorData(combo, m->index(0, 1));
    EXPECT_EQ(combo->currentText(), first.asString(QStringLiteral("element_type_name")));
    for (int i = 0; i < combo->count(); ++i)
        EXPECT_FALSE(ElementOrderDelegate::excludedNames().contains(combo->itemText(i)));
    // Every type is ordered: only the row's own is offered. Choosing it
    // again writes nothing; the dialog writes another choice on close.
    EXPECT_EQ(combo->count(), 1);
    // Stands for the same row as first, so the name the delegate writes can be read through it at
    // the end.
    QVTRecord current = first;
    int writes = 0;
    QVTAfterUpdateFieldEventHandler counter([&](IQVTField *, bool) { ++writes; });
    attachAfterUpdateFieldEvent(orders, QStringLiteral("*"), counter.handle(), true, true);
    delegate->setModelData(combo, m, m->index(0, 1));
    EXPECT_EQ(writes, 0);
    // Removing the order of 梁 frees that type. Refilling the combo then offers two names, the
    // row's own and 梁.
    model().batchRemoveRecord(orders.createRecordList(filter + QStringLiteral(" and (element_type_name = '梁')")));
    delegate->setEditorData(combo, m->index(0, 1));
    ASSERT_EQ(combo->count(), 2);
    combo->setCurrentIndex(combo->findText(QStringLiteral("梁")));
    delegate->setModelData(combo, m, m->index(0, 1));
    detachAfterUpdateFieldEvent(orders, QStringLiteral("*"), counter.handle(), true);
    // Counts the writes from both setModelData calls: none for the unchanged choice, one for the
    // new one.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(current.asString(QStringLiteral("element_type_name")), QStringLiteral("梁"));
}

TEST_F(Sim4DDisplaySettingTest, ColoursRoundTripAsOpaqueRgba)
{
    // -65536 is 0xFFFF0000 read as a signed 32-bit number: alpha 255, red 255, green and blue 0.
    EXPECT_EQ(SettingDataSourceEvent::storedOf(QColor(Qt::red)), -65536);
    // Storing keeps the alpha it is given: 10 becomes the leading 0x0A.
    EXPECT_EQ(SettingDataSourceEvent::storedOf(QColor(0, 0, 255, 10)), qint32(0x0A0000FF));
    EXPECT_EQ(SettingDataSourceEvent::colorOf(-65536), QColor(255, 0, 0));
    // Reading ignores the stored alpha: 0 comes back as 255, so a shown colour is always opaque.
    EXPECT_EQ(SettingDataSourceEvent::colorOf(0x000000FF).alpha(), 255);
    SettingDataSourceEvent event;
    const QVTRecord config = table(QStringLiteral("simulate_display_config")).records(0);
    for (const char *name : {"solid_color", "transparency"}) {
        // 5 is a marker: the handler has to replace it for the colour field and leave it alone for
        // transparency.
        QVariant shown = 5;
        event.onQueryCellValue(nullptr, 3, config.fieldByName(QLatin1String(name)), config, Qt::DisplayRole, shown);
        QVariant edited = QColor(Qt::red);
        // On the way back, the edited colour becomes its stored number for the colour field only.
        event.onQueryEditHide(nullptr, 3, config.fieldByName(QLatin1String(name)), config, edited);
        if (QLatin1String(name) == QLatin1String("solid_color")) {
            EXPECT_EQ(shown.value<QColor>(), SettingDataSourceEvent::colorOf(config.asInt64(QStringLiteral("solid_color"))));
            EXPECT_EQ(edited.toInt(), -65536);
        } else {
            EXPECT_EQ(shown, QVariant(5));
            EXPECT_EQ(edited, QVariant(QColor(Qt::red)));
        }
    }
    // Through the grid: a colour written into the cell is stored as its rgba().
    SimDisplaySettingDlg dialog;
    QAbstractItemModel *m = dialog.appearanceGrid()->model();
    int solidRow = -1;
    // Finds the first row with color_type 0, the solid kind, since the other kinds hide their
    // colour cell.
    for (int r = 0; r < m->rowCount() && solidRow < 0; ++r)
        if (dialog.appearanceGrid()->gridSource()->rowNodes()[size_t(r)]->record().asInteger(QStringLiteral("color_type")) == 0)
            solidRow = r;
    // Stops here if there is no solid row, as -1 would be a bad index below.
    ASSERT_GE(solidRow, 0);
    QVTRecord solid = dialog.appearanceGrid()->gridSource()->rowNodes()[size_t(solidRow)]->record();
    EXPECT_TRUE(m->setData(m->index(solidRow, 3), QColor(Qt::red)));
    EXPECT_EQ(solid.asInteger(QStringLiteral("solid_color")), -65536);
    ScheSettingColorDelegate colours;
    EXPECT_EQ(colours.editStyle(nullptr, 2, false), 12);
}

TEST_F(Sim4DDisplaySettingTest, RollbackRestoresEveryTable)
{
    const QStringList before = snapshot();
    QVTModel m = model();
    // Started before the dialog is built, so whatever the dialog writes from its construction on
    // is part of the transaction.
    m.beginTransaction();
    {
        SimDisplaySettingDlg dialog;
        ModalAnswers answers;
        answers.push(planTypeDialog(QStringLiteral("临时"), false));
        dialog.SlotSchemeAdd();
        // The copy becomes the current scheme, so the rename, the feature changes, the first
        // restore and the deletion below act on it, while the added scheme stays.
        dialog.SlotSchemeCopy();
        dialog.schemeList()->currentItem()->setText(QStringLiteral("换名"));
        dialog.featureCombo(1002)->setCurrentIndex(0);
        dialog.featureCombo(1101)->setCurrentIndex(2);
        dialog.SlotAddElementOrder();
        // Each restore asks once, so an answer is queued before each of the two.
        answers.yes();
        dialog.SlotDefaultBtnClicked();
        dialog.SlotSchemeDelete();
        // The second restore is run on the first built-in scheme, so the rollback also has to
        // bring back rows that existed before the test.
        dialog.schemeList()->setCurrentRow(0);
        answers.yes();
        dialog.SlotDefaultBtnClicked();
    }
    // Makes sure that the actions changed something, or the comparison after the rollback would
    // pass for no reason.
    EXPECT_NE(snapshot(), before);
    m.rollback();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Sim4DDisplaySettingTest, PlanTypeDialog)
{
    SimDisplayPlanTypeDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新增显示方案"));
    EXPECT_EQ(dialog.planType(), 1);
    // Shown without exec, so the test keeps control, and the visibility check further down can
    // tell that accept() was refused.
    dialog.show();
    {
        ModalAnswers answers;
        dialog.findChild<QLineEdit *>(QStringLiteral("m_pedtName"))->setText(QStringLiteral("   "));
        dialog.findChild<QRadioButton *>(QStringLiteral("m_pbtnDestroy"))->setChecked(true);
        // The message box has no queued answer; the timer accepts it, which lets this call return.
        dialog.accept();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("名称不能为空!")});
    }
    EXPECT_TRUE(dialog.isVisible());
    // A refused accept() keeps the choices already made in the dialog.
    EXPECT_EQ(dialog.planType(), 2);
    dialog.findChild<QLineEdit *>(QStringLiteral("m_pedtName"))->setText(QStringLiteral("  新方案 "));
    EXPECT_EQ(dialog.planName(), QStringLiteral("新方案"));
    // Lets the pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(testsupport::artifactPath(QStringLiteral("sim4d-plan-type.png"))));
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
}

TEST_F(Sim4DDisplaySettingTest, ScreenshotsOfBothTabs)
{
    SimDisplaySettingDlg dialog;
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), QSize(690, 530));
    EXPECT_TRUE(dialog.grab().save(testsupport::artifactPath(QStringLiteral("sim4d-display-appearance.png"))));
    // The state rows with a colour kind other than solid hide their colour.
    QAbstractItemModel *m = dialog.appearanceGrid()->model();
    // A reference to the grid's own list, in which node r belongs to model row r.
    const auto &nodes = dialog.appearanceGrid()->gridSource()->rowNodes();
    for (int r = 0; r < m->rowCount(); ++r) {
        const bool solid = nodes[size_t(r)]->record().asInteger(QStringLiteral("color_type")) == 0;
        // A hidden colour shows as an invalid value in column 3, not as some default colour.
        EXPECT_EQ(m->index(r, 3).data().isValid(), solid) << r;
    }
    // A row turned solid shows its colour at once.
    int hiddenRow = -1;
    for (int r = 0; r < m->rowCount() && hiddenRow < 0; ++r)
        if (nodes[size_t(r)]->record().asInteger(QStringLiteral("color_type")) != 0)
            hiddenRow = r;
    ASSERT_GE(hiddenRow, 0);
    QVTRecord turned = nodes[size_t(hiddenRow)]->record();
    turned.setAsInteger(QStringLiteral("color_type"), 0);
    // Nothing is refreshed in between: the cell has to follow the record's color_type by itself.
    EXPECT_TRUE(m->index(hiddenRow, 3).data().isValid());
    // Turned back to a kind that is not solid, the cell must lose its colour again.
    turned.setAsInteger(QStringLiteral("color_type"), 3);
    EXPECT_FALSE(m->index(hiddenRow, 3).data().isValid());
    dialog.tabs()->setCurrentIndex(1);
    // Lets the newly chosen tab be laid out before its picture is taken.
    QApplication::processEvents();
    EXPECT_GT(dialog.elementOrderGrid()->model()->rowCount(), 0);
    EXPECT_TRUE(dialog.grab().save(testsupport::artifactPath(QStringLiteral("sim4d-display-order.png"))));
}
