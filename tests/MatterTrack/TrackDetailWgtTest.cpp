// The tracking details grid built directly, offscreen: enabling signals,
// rows and columns, new, deleted and moved components, the tracker editor
// and a picture with the drop-down list open.
#include "ProjectFixture.h"
#include "Sim4DFixture.h"

#include <MatterTrackPersonSelectorDelegate.h>
#include <TrackDetailWgt.h>
#include <TrackingData.h>

#include <ContextMenuTableView.h>
#include <KRVAbstractButtonEdit.h>
#include <MirelProject.h>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QVTDataSourceModel.h>
#include <QVTGridDataSource.h>
#include <QVTGridTypes.h>
#include <QVTRecordList.h>
#include <TestPaths.h>

#include <memory>

namespace {

// Takes the first argument of the newest emission. A spy that caught nothing also gives false, so
// a test that must tell "emitted false" from "not emitted" checks isEmpty() as well.
bool lastValue(const QSignalSpy &spy)
{
    return !spy.isEmpty() && spy.last().at(0).toBool();
}

} // namespace

// Fixture that opens a fresh project with the standard tracking set before each test body, so a
// widget built in the test finds its tables filled. The helpers turn ids and field names into grid
// cells, which spares the tests from fixed row and column numbers.
class TrackDetailWgtTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first and the project is opened before the set is built.
        // Afterwards data holds the ids that plan() and the tests look up: planId, componentIds,
        // procedureIds and columnIds.
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("grid"));
        data.buildStandardSet();
    }
    QVTTable table(const char *name) { return project()->table(QLatin1String(name)); }
    QVTRecord plan() { return table("matter_track").findByID64(data.planId); }
    // Searches the settings of the grid's first table for the edit field name and returns its
    // position, or -1 when no column edits that field. The settings are read at each call because
    // resetTrackPlan() changes the set of columns.
    int columnOf(TrackDetailWgt &w, const QString &field)
    {
        const KRVTableSetting *t = w.grid()->gridSource()->gridSetting()->tableSettings(0);
        for (int i = 0; i < t->fieldSettingCount(); ++i)
            if (t->fieldSettings(i)->editFieldName() == field)
                return i;
        return -1;
    }
    // The row comes from the widget's own details table, not from the project table, so
    // resetTrackPlan() has to run before a cell is asked for. A later reset calls for a new index.
    QModelIndex cell(TrackDetailWgt &w, quint64 component, const QString &field)
    {
        return w.grid()->dataSourceModel()->indexOf(w.details().table().findByID64(component), columnOf(w, field));
    }
    testsupport::TrackingData data;
};

TEST_F(TrackDetailWgtTest, ANullPlanShowsTheFixedColumnsAndDisablesTheButtons)
{
    TrackDetailWgt w;
    QSignalSpy create(&w, &TrackDetailWgt::sigSetBtnCreateElementEnabled);
    QSignalSpy batch(&w, &TrackDetailWgt::sigSetBtnBatchWriteDataEnabled);
    QSignalSpy remove(&w, &TrackDetailWgt::sigSetBtnDeleteDetailEnabled);
    // The spies are attached before this call, since the enabling signals under test are sent
    // while the plan is being set.
    w.resetTrackPlan(QVTRecord());
    EXPECT_FALSE(lastValue(create));
    // Proves that the signal was really sent; the line above would also hold for an empty spy.
    EXPECT_FALSE(create.isEmpty());
    EXPECT_FALSE(lastValue(batch));
    EXPECT_FALSE(lastValue(remove));
    EXPECT_EQ(w.grid()->model()->columnCount(), 7);
    EXPECT_EQ(w.grid()->model()->rowCount(), 0);
    EXPECT_EQ(w.objectName(), "TrackDetailWgt");
}

TEST_F(TrackDetailWgtTest, APlanShowsItsComponentsAndTheMoveStates)
{
    TrackDetailWgt w;
    QSignalSpy create(&w, &TrackDetailWgt::sigSetBtnCreateElementEnabled);
    QSignalSpy up(&w, &TrackDetailWgt::sigCanMoveUp);
    QSignalSpy down(&w, &TrackDetailWgt::sigCanMoveDown);
    w.resetTrackPlan(plan());
    EXPECT_TRUE(lastValue(create));
    // Seven fixed columns, three expand columns (E__ fields) and two for each procedure, its P__
    // and U__ fields. Three procedures would give 7 + 3 + 6 = 16.
    EXPECT_EQ(w.grid()->model()->columnCount(), 7 + 3 + 2 * data.procedureIds.size());
    EXPECT_EQ(w.grid()->model()->rowCount(), 2);
    // Rows but no current row: down yes, up no.
    EXPECT_FALSE(lastValue(up));
    EXPECT_TRUE(lastValue(down));

    w.createDetail();
    EXPECT_EQ(w.grid()->model()->rowCount(), 3);
    // The new component has to become the current record. Its id is then looked up in the project
    // table, which shows that the row was stored there with type "None" and not just added to the
    // grid.
    const QVTRecord current = w.grid()->gridSource()->currentRecord();
    ASSERT_FALSE(current.isNull());
    EXPECT_EQ(table("matter_track_detail").findByID64(current.id64()).asString("type"), "None");
}

TEST_F(TrackDetailWgtTest, DeletingAsksAndTheLastRowsDisableDeleteAndMoves)
{
    TrackDetailWgt w;
    w.show();
    w.resetTrackPlan(plan());
    QSignalSpy remove(&w, &TrackDetailWgt::sigSetBtnDeleteDetailEnabled);
    QSignalSpy up(&w, &TrackDetailWgt::sigCanMoveUp);
    w.grid()->selectAll();
    {
        // The answer is queued before deleteDetail(), because that call does not return until its
        // question is closed. The block gives each attempt its own answers and its own list of
        // texts.
        ModalAnswers answers;
        answers.no();
        w.deleteDetail();
        EXPECT_EQ(answers.texts, QStringList{"是否删除选中的构件明细？"});
    }
    EXPECT_EQ(table("matter_track_detail").recordCount(), 2);
    // Selected anew, so the second attempt does not depend on what the refused one left selected.
    w.grid()->selectAll();
    {
        ModalAnswers answers;
        answers.yes();
        w.deleteDetail();
    }
    EXPECT_EQ(table("matter_track_detail").recordCount(), 0);
    // The widget keeps a details table of its own beside the project's, and a deletion has to
    // empty both.
    EXPECT_EQ(w.details().table().recordCount(), 0);
    EXPECT_FALSE(lastValue(remove));
    EXPECT_FALSE(lastValue(up));
}

TEST_F(TrackDetailWgtTest, SelectingCodeOrOneExpandColumnEnablesBatchFilling)
{
    TrackDetailWgt w;
    w.show();
    w.resetTrackPlan(plan());
    QSignalSpy batch(&w, &TrackDetailWgt::sigSetBtnBatchWriteDataEnabled);
    QItemSelectionModel *sel = w.grid()->selectionModel();
    // An expand column's field name is "E__" followed by the column id, so id 12 would give E__12.
    const QString expand = QStringLiteral("E__%1").arg(data.columnIds[1]);
    struct Case { QStringList fields; bool enabled; };
    // Batch filling needs exactly one fillable column: code alone or one expand column alone
    // enables it, the two together do not, and name is not fillable at all.
    for (const Case &c : {Case{{"code"}, true}, Case{{expand}, true}, Case{{"code", expand}, false}, Case{{"name"}, false}}) {
        // Select adds to what is already selected, so without this the cells of the previous case
        // would count as further columns.
        sel->clearSelection();
        for (const QString &f : c.fields)
            for (quint64 comp : data.componentIds)
                sel->select(cell(w, comp, f), QItemSelectionModel::Select);
        EXPECT_EQ(lastValue(batch), c.enabled) << c.fields.join(",").toStdString();
        if (c.enabled) {
            EXPECT_EQ(w.batchField(), c.fields[0]);
        }
    }
    // Only "None" components selected: the warning, nothing written.
    const quint64 none = data.addComponent(data.planId, "无", 9, "None").id64();
    // The component was added after the plan had been loaded, so the plan is set again to bring
    // its row into the grid. The selection model is then fetched again before use.
    w.resetTrackPlan(plan());
    sel = w.grid()->selectionModel();
    sel->select(cell(w, none, "code"), QItemSelectionModel::ClearAndSelect);
    ModalAnswers answers;
    answers.yes();
    w.batchWriteData();
    EXPECT_EQ(answers.texts, QStringList{"组合图元或无模型构件不能批量填报数据"});
}

TEST_F(TrackDetailWgtTest, RelatingWithoutAPlanDoesNothingAndLeavesRelatingPossible)
{
    TrackDetailWgt w;
    w.resetTrackPlan(QVTRecord());
    // With a null plan the call must return without entering the relating state; were isRelating()
    // left true, a later attempt could find the widget busy. The two components of the standard
    // set stay untouched.
    w.relateEdo(false);
    EXPECT_FALSE(w.isRelating());
    EXPECT_EQ(table("matter_track_detail").recordCount(), 2);
}

TEST_F(TrackDetailWgtTest, TheTrackerEditorListsMembersByIdAndWritesEveryTick)
{
    // A second stage for the picture.
    const quint64 stage = data.addCraft("验收", "Stage", data.itemId, 3).id64();
    data.addCraft("自检", "Procedure", stage, 1);
    data.addMember("赵六", "u0");
    data.addMember("张三丰", "u1"); // the same id again: the later name
    TrackDetailWgt w;
    w.show();
    w.resetTrackPlan(plan());
    auto *delegate = qobject_cast<MatterTrackPersonSelectorDelegate *>(w.grid()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // The choices are sorted by id, not by order of entry: u0 was added late and still comes
    // first. The id u1 was entered twice and gives one entry, with the name added last.
    const QList<QPair<QString, QString>> members = MatterTrackPersonSelectorDelegate::memberChoices();
    EXPECT_EQ(members, (QList<QPair<QString, QString>>{{"u0", "赵六"}, {"u1", "张三丰"}, {"u2", "李四"}}));

    const quint64 procedure = data.procedureIds[1];
    const QString tracker = QStringLiteral("U__%1").arg(procedure);
    // The plan date of the same procedure, an expand column and the code must not offer the
    // ellipsis; it belongs to the U__ tracker column.
    for (const QString &f : {QStringLiteral("P__%1").arg(procedure), QStringLiteral("E__%1").arg(data.columnIds[0]), QStringLiteral("code")})
        EXPECT_NE(delegate->editStyle(cell(w, data.componentIds[0], f)), esEllipsisButton) << f.toStdString();
    const QModelIndex index = cell(w, data.componentIds[0], tracker);
    EXPECT_EQ(delegate->editStyle(index), esEllipsisButton);

    // A removed member's id leaves the choice when the list opens.
    table("matter_track_detail_procedure")
        .locate("matter_track_detail_id;craft_procedure_id", QVariantList{data.componentIds[0], procedure})
        .setAsString("track_user", "u1,u3");
    // The editor is a child of the grid's viewport but is owned here. It is declared after w and
    // so is destroyed before it; the other way round the viewport would delete it first and the
    // unique_ptr a second time.
    std::unique_ptr<QWidget> editor(delegate->createEditor(w.grid()->viewport(), QStyleOptionViewItem(), index));
    auto *edit = qobject_cast<KRVAbstractButtonEdit *>(editor.get());
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->hasDropDown());
    // The stored text was "u1,u3". No member has the id u3, so u1 alone remains chosen.
    EXPECT_EQ(delegate->chosen(), QSet<QString>{"u1"});
    auto *list = qobject_cast<QListWidget *>(edit->dropDown()->view());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    QStringList shown;
    // The names sit in check boxes set as item widgets, so the text is read from the box and not
    // from the list item.
    for (int i = 0; i < list->count(); ++i)
        shown.append(qobject_cast<QCheckBox *>(list->itemWidget(list->item(i)))->text());
    EXPECT_EQ(shown, (QStringList{"赵六", "张三丰", "李四"}));

    auto box = [&](int i) { return qobject_cast<QCheckBox *>(list->itemWidget(list->item(i))); };
    const QVTRecord row = w.details().table().findByID64(data.componentIds[0]);
    // Reads the project row afresh at each call and compares as a set, because the order of the
    // ids in the text does not matter. SkipEmptyParts turns an empty text into an empty set
    // instead of a set holding "".
    auto stored = [&] {
        const QStringList ids = table("matter_track_detail_procedure")
                                    .locate("matter_track_detail_id;craft_procedure_id", QVariantList{data.componentIds[0], procedure})
                                    .asString("track_user").split(',', Qt::SkipEmptyParts);
        return QSet<QString>(ids.begin(), ids.end());
    };
    // Each tick is written at once, without closing the list. From {u1}, ticking row 2 gives {u1,
    // u2}, unticking row 1 leaves {u2}, and ticking row 0 gives {u0, u2}.
    box(2)->setChecked(true);
    EXPECT_EQ(stored(), (QSet<QString>{"u1", "u2"}));
    box(1)->setChecked(false);
    EXPECT_EQ(stored(), QSet<QString>{"u2"});
    // The project table stores ids, while the widget's own row holds the names that the grid
    // shows.
    EXPECT_EQ(row.asString(tracker), "李四");
    box(0)->setChecked(true);
    EXPECT_EQ(stored(), (QSet<QString>{"u0", "u2"}));

    // Picture: two stages, three expand columns, the drop-down open.
    w.resize(1700, 400);
    QTest::qWait(20);
    // The test created the editor itself, so the view has not placed it; it is put over its cell
    // by hand before it is shown.
    edit->setGeometry(w.grid()->visualRect(index));
    edit->show();
    edit->dropDown()->showPopup();
    QTest::qWait(20);
    QImage picture = w.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The list is a window of its own (placed within the offscreen screen,
    // which is narrower than the grid): drawn in under its box.
    QWidget *popup = edit->dropDown()->view()->window();
    ASSERT_TRUE(popup->isVisible());
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved. mapTo() turns the lower left corner of the drop-down into coordinates of
        // w, where the popup's picture is drawn.
        QPainter p(&picture);
        p.drawImage(edit->dropDown()->mapTo(&w, QPoint(0, edit->dropDown()->height())), popup->grab().toImage());
    }
    EXPECT_TRUE(picture.save(testsupport::artifactPath(QStringLiteral("mattertrack-details.png"))));
    edit->dropDown()->hidePopup();
}

TEST_F(TrackDetailWgtTest, NoMembersShowsTheHintAndLeavesTheCell)
{
    const QVTTable members = table("project_member");
    // Removing record 0 until none is left avoids skipping rows, as the later ones move up after
    // each removal. The copy of the handle is there because members is const.
    while (members.recordCount() > 0)
        QVTTable(members).remove(members.records(0));
    TrackDetailWgt w;
    w.show();
    w.resetTrackPlan(plan());
    auto *delegate = qobject_cast<MatterTrackPersonSelectorDelegate *>(w.grid()->itemDelegate());
    const QModelIndex index = cell(w, data.componentIds[0], QStringLiteral("U__%1").arg(data.procedureIds[0]));
    ModalAnswers answers;
    answers.yes();
    // With no members to choose from, the request for an editor brings up the hint. Whatever comes
    // back is owned here.
    std::unique_ptr<QWidget> editor(delegate->createEditor(w.grid()->viewport(), QStyleOptionViewItem(), index));
    EXPECT_EQ(answers.texts, QStringList{"请在WEB端单位字典下添加单位成员！"});
}

TEST_F(TrackDetailWgtTest, TheEllipsisWritesTheDialogsChoiceOnlyAfterOk)
{
    TrackDetailWgt w;
    w.show();
    w.resetTrackPlan(plan());
    auto *delegate = qobject_cast<MatterTrackPersonSelectorDelegate *>(w.grid()->itemDelegate());
    const quint64 procedure = data.procedureIds[2];
    const QString tracker = QStringLiteral("U__%1").arg(procedure);
    QVTRecord procRow = table("matter_track_detail_procedure")
                            .locate("matter_track_detail_id;craft_procedure_id", QVariantList{data.componentIds[0], procedure});
    QVTRecord row = w.details().table().findByID64(data.componentIds[0]);
    // buttonClicked() takes no arguments, so the cell and the record it works on have to be made
    // current beforehand, in the view as well as in the data source.
    w.grid()->setCurrentIndex(cell(w, data.componentIds[0], tracker));
    w.grid()->gridSource()->setCurrentRecord(row);
    struct Case { bool accept; const char *shown; };
    for (const Case &c : {Case{false, ""}, Case{true, "李四"}}) {
        // Empties the shown name before each case, so a write can be recognised: after Cancel it
        // is still "", after OK it is the name of u2. The stored id stays u2 either way.
        row.setAsString(tracker, "");
        procRow.setAsString("track_user", "u2"); // the dialog starts from this choice
        ModalAnswers answers;
        answers.push([&](QWidget *dlg) {
            if (auto *d = qobject_cast<QDialog *>(dlg))
                c.accept ? d->accept() : d->reject();
        });
        delegate->buttonClicked();
        EXPECT_EQ(row.asString(tracker), QString::fromUtf8(c.shown)) << c.accept;
        EXPECT_EQ(procRow.asString("track_user"), "u2") << c.accept;
    }
}

TEST_F(TrackDetailWgtTest, MovingExchangesOrderNumbersAndElementsSelectTheirRows)
{
    TrackDetailWgt w;
    w.show();
    w.resetTrackPlan(plan());
    const QVTTable details = table("matter_track_detail");
    const quint64 first = data.componentIds[0], second = data.componentIds[1];
    w.grid()->setCurrentIndex(cell(w, first, "name"));
    w.grid()->gridSource()->setCurrentRecord(w.details().table().findByID64(first));
    w.moveDown();
    // Moving down exchanges the two order numbers, so both rows change: the first component now
    // has 2 and the second 1.
    EXPECT_EQ(details.findByID64(first).asInteger("order_no"), 2);
    EXPECT_EQ(details.findByID64(second).asInteger("order_no"), 1);

    // The node pointers are null, so the rows can be found by element id alone. Of the three ids
    // 1001 leads to the second component; 0 and 5555 match nothing and are passed over.
    w.selectNodes({{1001, nullptr}, {0, nullptr}, {5555, nullptr}});
    const QVTRecordList selected = w.selectedRecords();
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.records(0).id64(), second);
    // Ids without any match still replace the selection, which leaves it empty instead of keeping
    // the previous row.
    w.selectNodes({{5555, nullptr}});
    EXPECT_TRUE(w.selectedRecords().isEmpty());
}
