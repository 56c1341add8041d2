// Item tracking from the page's own buttons under Xvfb: a new plan, elements
// related through the scripted relation dialog (and through its own relate
// and OK buttons), codes, trackers and planned
// dates typed into the grid, the site's finish dates,
// the tick in the query's plan list, the query rows, the model coloured by
// procedure, the spreadsheet read back by ssconvert, a condition filter
// a QR label read back by zbarimg and a craft report to PDF read back by
// pdftotext.
#include "BoxNodes.h"
#include "OnModal.h"
#include "ProjectFixture.h"
#include "QrDecode.h"
#include "Sim4DFixture.h"

#include <ContextMenuTableView.h>
#include <CraftReportDataMgr.h>
#include <DisplayModelWidget.h>
#include <Global.h>
#include <JKQMetaData.h>
#include <KRVAbstractButtonEdit.h>
#include <MatterPrintReportDlg.h>
#include <MatterReportTree.h>
#include <PXMReportWidget.h>
#include <ReportTools.h>
#include <Edo.h>
#include <EdoManager.h>
#include <EdoNode.h>
#include <MaterialLibrary.h>
#include <MatterFilterData.h>
#include <MatterFilterDialog.h>
#include <MatterTrack.h>
#include <MirelProject.h>
#include <ModelRelateDlg.h>
#include <ModelViewer.h>
#include <QVTDataSourceModel.h>
#include <QVTGridDataSourceModel.h>
#include <QVTGridSetting.h>
#include <QVTTableView.h>
#include <QueryTrackDetail.h>
#include <QueryTrackDetailActions.h>
#include <QueryTrackDetailDataMgr.h>
#include <QueryTrackPlan.h>
#include <PrintEdoInfoDialog.h>
#include <QVTGridDataSource.h>
#include <QVTView.h>
#include <SelectionSet.h>
#include <SimModelViewer.h>
#include <QVTViewNode.h>
#include <TestPaths.h>
#include <TrackDetailTable.h>
#include <TrackDetailWgt.h>
#include <TrackPlan.h>
#include <TrackingData.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The same floor id is used for the floor row, the elements, the viewer's node map and the
// expected floor_id values, so these have to stay in step.
constexpr quint64 kFloor = 10;

} // namespace

// Gives each test an open project with one tracking item, two procedures, one member and two
// elements on one floor. It puts its own EdoManager in the global slot for the length of the test.
class MatterTrackEndToEndTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("trackflow"));
        // The old global pointer is kept so that TearDown can put it back; manager is a member and
        // dies with the fixture.
        previous = EdoManager::s_pSelf;
        EdoManager::s_pSelf = &manager;
        item = data.addCraft("桩基跟踪", "TrackItem", 0, 1).id64();
        QVTRecord p1 = data.addCraft("浇筑", "Procedure", item, 1);
        // The colour is packed as 0xRRGGBB: 0x2060d0 is checked later as red 0x20, green 0x60,
        // blue 0xd0. The second procedure is given no colour here.
        p1.setAsVariant("finish_color", qint64(0x2060d0));
        first = p1.id64();
        second = data.addCraft("验收", "Procedure", item, 2).id64();
        data.addMember("张三", "u1");
        data.addFloorTables();
        data.addBuilding(1, "A");
        data.addFloor(kFloor, 1, "1F");
        // The names follow the ids, giving 桩201 and 桩202, which the relation dialog test expects
        // on the components.
        for (quint64 id : {201, 202}) {
            edos.push_back(std::make_unique<Edo>(id, kFloor));
            edos.back()->setName(QStringLiteral("桩%1").arg(id));
        }
    }
    void TearDown() override
    {
        // These hooks are static and outlive a test. The ones set below capture local variables by
        // reference, so leaving them in place would let a later call read variables that are gone.
        // Clearing them here also covers a test that stops early on a failed ASSERT or a skip.
        QueryTrackDetail::setSaveFileChooser({});
        MatterPrintReportDlg::setSaveFileChooser({});
        QueryTrackDetailActions::setFolderChooser({});
        QueryTrackDetailActions::setLabelDialogRunner({});
        // Without this the global would keep pointing at manager after the fixture is destroyed.
        EdoManager::s_pSelf = previous;
        ProjectFixture::TearDown();
    }
    QVTTable table(const char *name) { return project()->table(QLatin1String(name)); }
    // The procedure row of a component, made when the page made none.
    QVTRecord procedureRow(quint64 component, quint64 procedure)
    {
        // Both ids must match. A row is added only after the whole table was searched, so the pair
        // does not end up with a second row.
        QVTTable rows = table("matter_track_detail_procedure");
        for (int i = 0; i < rows.recordCount(); ++i) {
            const QVTRecord r = rows.records(i);
            if (r.asUInt64("matter_track_detail_id") == component && r.asUInt64("craft_procedure_id") == procedure)
                return r;
        }
        return data.addProcedureRow(component, procedure);
    }

    testsupport::TrackingData data;
    EdoManager manager;
    EdoManager *previous = nullptr;
    // Owns the elements; the dialogs and scene nodes are handed raw pointers, so the vector must
    // stay filled while they are in use.
    std::vector<std::unique_ptr<Edo>> edos;
    quint64 item = 0, first = 0, second = 0;
};

// One continuous run in which each stage uses what the earlier ones left behind. The component
// called done gets code K1, a planned date and a finish date, and the colouring, filter, label and
// report stages all look for it, so reordering or dropping a stage affects those after it.
TEST_F(MatterTrackEndToEndTest, APlanFromTheButtonsToColoursSpreadsheetFilterLabelsAndReport)
{
    MatterTrack w;
    w.resize(1400, 900);
    w.show();
    // The clicks and visibility checks below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // A new plan from "新建计划".
    auto *create = w.findChild<QToolButton *>(QStringLiteral("m_btnCratePlan"));
    ASSERT_NE(create, nullptr);
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_EQ(table("matter_track").recordCount(), 1);
    const QVTRecord plan = table("matter_track").records(0);
    EXPECT_EQ(plan.asUInt64("craft_id"), item);
    // The new plan must also be the current one, as the steps below work on the plan page without
    // choosing a plan.
    ASSERT_EQ(w.trackPlan()->currentPlan(), plan);

    // "新建构件": the relation dialog collects the two elements.
    {
        // The handler has to be in place before the menu action is triggered, because the modal
        // dialog holds up that call until it closes. It fills the new set directly; the second
        // test goes through the viewer selection and the buttons.
        OnModal<ModelRelateDlg> relate([&](ModelRelateDlg *dlg) {
            for (const auto &e : edos)
                dlg->newEdos().insert(e->id(), e.get());
            dlg->accept();
        });
        w.createElementMenu()->actions().at(0)->trigger();
        EXPECT_TRUE(relate.seen);
    }
    const QVTRecordList components = plan.detailRecords("matter_track_detail");
    ASSERT_EQ(components.count(), 2);

    // Codes, trackers and planned dates typed into the plan page's grid:
    // each cell's editor opened by a double-click, the value entered and
    // committed with Return.
    TrackDetailWgt *details = w.trackPlan()->detailWidget();
    ContextMenuTableView *grid = details->grid();
    // The grid's table may fill after the dialog has closed, and cell can find a component only
    // once its row is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return details->details().table().recordCount() == 2; }, 5000));
    // Which element stands behind each component is not assumed here; it is looked up before the
    // colours are checked.
    const quint64 done = components.items(0).id64(), open = components.items(1).id64();
    // Finds the column by the field it edits, using the index of the field setting as the model
    // column. An unknown field gives an invalid index, which openEditor turns into a null editor,
    // so the caller's ASSERT fails instead of a click landing elsewhere.
    const auto cell = [&](quint64 component, const QString &field) {
        const KRVTableSetting *t = grid->gridSource()->gridSetting()->tableSettings(0);
        for (int c = 0; c < t->fieldSettingCount(); ++c)
            if (t->fieldSettings(c)->editFieldName() == field)
                return grid->dataSourceModel()->indexOf(details->details().table().findByID64(component), c);
        return QModelIndex();
    };
    // The editor the grid opened: a visible child of its viewport.
    const auto openedEditor = [&]() -> QWidget * {
        // Looking at direct children only keeps a line edit nested inside a composite editor from
        // being taken for the editor itself. Hidden editors are passed over, since one may linger
        // after it was closed.
        for (QWidget *child : grid->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible() && (qobject_cast<QLineEdit *>(child) || qobject_cast<KRVAbstractButtonEdit *>(child) ||
                                       qobject_cast<QDateEdit *>(child)))
                return child;
        return nullptr;
    };
    const auto openEditor = [&](const QModelIndex &index) -> QWidget * {
        if (!index.isValid())
            return nullptr;
        // The cell has to be scrolled into view and pending events handled before its rectangle is
        // read, or the click could miss the viewport.
        grid->scrollTo(index);
        QApplication::processEvents();
        const QPoint at = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QWidget *editor = nullptr;
        // The wait's condition also stores the editor it finds, so success returns that widget and
        // a five second timeout returns null.
        return QTest::qWaitFor([&] { return (editor = openedEditor()) != nullptr; }, 5000) ? editor : nullptr;
    };
    const auto commit = [&](QWidget *editor) {
        QTest::keyClick(editor, Qt::Key_Return);
        // The next openEditor takes the first visible editor it meets, so the old one must be gone
        // before another cell is opened.
        EXPECT_TRUE(QTest::qWaitFor([&] { return openedEditor() == nullptr; }, 5000)) << "the editor closes";
    };
    // Reads the value from the procedure table itself, not from the grid, to show that the edit
    // was written through. The two key values must stand in the same order as the two field names.
    const auto stored = [&](quint64 component, quint64 procedure, const char *field) {
        return table("matter_track_detail_procedure")
            .locate("matter_track_detail_id;craft_procedure_id", QVariantList{component, procedure})
            .asString(field);
    };
    // The codes must differ: K1 on the finished component is what the condition filter and the
    // report look for later.
    for (const auto &code : {std::make_pair(done, QStringLiteral("K1")), std::make_pair(open, QStringLiteral("K2"))}) {
        auto *edit = qobject_cast<QLineEdit *>(openEditor(cell(code.first, QStringLiteral("code"))));
        ASSERT_NE(edit, nullptr);
        // Typing replaces a selection, so any code already in the cell does not end up mixed with
        // the new one.
        edit->selectAll();
        QTest::keyClicks(edit, code.second);
        commit(edit);
        EXPECT_EQ(table("matter_track_detail").findByID64(code.first).asString("code"), code.second);
    }
    // The tracker's drop-down: 张三 ticked in the list.
    for (const auto &tracked : {std::make_pair(done, first), std::make_pair(open, second)}) {
        auto *edit = qobject_cast<KRVAbstractButtonEdit *>(
            openEditor(cell(tracked.first, QStringLiteral("U__%1").arg(tracked.second))));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->hasDropDown());
        edit->dropDown()->showPopup();
        auto *list = qobject_cast<QListWidget *>(edit->dropDown()->view());
        ASSERT_NE(list, nullptr);
        // SetUp added a single member, so a single entry is expected.
        ASSERT_EQ(list->count(), 1);
        auto *member = qobject_cast<QCheckBox *>(list->itemWidget(list->item(0)));
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->text(), "张三");
        // The click goes near the left edge, on the tick box, because the middle of a wide check
        // box can lie outside the area that reacts.
        QTest::mouseClick(member, Qt::LeftButton, {}, QPoint(8, member->height() / 2));
        EXPECT_TRUE(member->isChecked());
        edit->dropDown()->hidePopup();
        commit(edit);
        // The procedure row holds the member's code u1, while the grid's own table holds the name
        // 张三 for display.
        EXPECT_EQ(stored(tracked.first, tracked.second, "track_user"), "u1");
        EXPECT_EQ(details->details().table().findByID64(tracked.first).asString(QStringLiteral("U__%1").arg(tracked.second)),
                  "张三");
    }
    // A planned finish date typed into the date editor: each full section
    // moves on to the next.
    {
        auto *edit = qobject_cast<QDateEdit *>(openEditor(cell(done, QStringLiteral("P__%1").arg(first))));
        ASSERT_NE(edit, nullptr);
        // Typing has to start in the year section: 2024 fills the year, 04 the month and 20 the
        // day. Started elsewhere, the same digits would give another date.
        edit->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(edit, QStringLiteral("20240420"));
        EXPECT_EQ(edit->date(), QDate(2024, 4, 20)) << edit->text().toStdString();
        commit(edit);
        // The first ten characters are the yyyy-MM-dd part, so a time of day after it does not
        // matter.
        EXPECT_EQ(stored(done, first, "plan_finish_time").left(10), "2024-04-20");
        EXPECT_EQ(cell(done, QStringLiteral("P__%1").arg(first)).data().toString(), "2024-04-20") << "the cell shows it";
    }
    // The finish itself is recorded on site by the scan, not in this grid:
    // the first component finished its coloured procedure.
    procedureRow(done, first).setAsString("real_finish_time", "2024-05-01");
    // The plan is put in the unticked state, so the table is expected to be hidden until the tick
    // below.
    table("matter_track").findByID64(plan.id64()).setAsBoolean("is_checked", false);

    // The query: choose the item, tick the plan in its list.
    auto *queryTab = w.findChild<QToolButton *>(QStringLiteral("m_pBtnQueryStatics"));
    QTest::mouseClick(queryTab, Qt::LeftButton);
    // The entry is found by the item's name from SetUp; no match leaves the pointer null and stops
    // the test before it is used.
    QAction *choice = nullptr;
    for (QAction *a : w.craftMenu()->actions())
        if (a->text() == "桩基跟踪")
            choice = a;
    ASSERT_NE(choice, nullptr);
    choice->trigger();
    EXPECT_TRUE(w.queryTrackDetail()->tableView()->isHidden()) << "nothing ticked yet";
    QVTDataSourceModel *plans = w.queryTrackPlan()->dataModel();
    // Setting the check state through the model stands in for a click on the tick box. The table
    // is checked straight after, so showing it must happen within this call.
    ASSERT_TRUE(plans->setData(plans->indexOf(plan, 1), Qt::Checked, Qt::CheckStateRole));
    ASSERT_FALSE(w.queryTrackDetail()->tableView()->isHidden());
    EXPECT_EQ(w.queryTrackDetail()->dataMgr()->tempTable().recordCount(), 2);
    // Both components have the same tracker, yet the name is expected once.
    EXPECT_EQ(w.queryTrackDetail()->trackerNames(), QStringList{"张三"});

    // The model coloured by procedure: only the finished component.
    QHash<QString, ViewerBase::EdoNodeHash> nodes;
    // The boxes span x from -3 to -1 and from 1 to 3, leaving a gap of 2 so that both can be seen
    // in the picture.
    float x = -3;
    for (const auto &e : edos) {
        auto *node = new EdoNode(e.get());
        node->AddChild(testscene::boxNode({x, -1, -1}, {x + 2, 1, 1}, vgx::CColor(128, 128, 128, 255)));
        nodes[QStringLiteral("chunk")].insert(e->id(), node);
        x += 4;
    }
    w.modelDisplayWidget()->viewer()->loadNode(nodes);
    w.findChild<QCheckBox *>(QStringLiteral("m_pShowModelCBx"))->setChecked(true);
    w.findChild<QCheckBox *>(QStringLiteral("m_chkShowEdoByProcedureColor"))->setChecked(true);
    // The relation row tells which element belongs to the finished component; with just two
    // elements, the other one is the unfinished one.
    const quint64 doneEdo = table("matter_track_detail_edo").locate("matter_track_detail_id", done).asUInt64("edo_id");
    const quint64 openEdo = doneEdo == 201 ? 202 : 201;
    // The override on the node is compared with the material the library returns for the finish
    // colour. The unfinished element is expected to have no override at all.
    EXPECT_EQ(nodes["chunk"].value(doneEdo)->tempStateSet(),
              MaterialLibrary::instance()->GetColorMaterial(vgx::CColor(0x20, 0x60, 0xd0, 255)));
    EXPECT_EQ(nodes["chunk"].value(openEdo)->tempStateSet(), nullptr);
    // Gives the viewer time to paint before the grab. The picture is kept for looking at; the test
    // checks just that it could be saved.
    QTest::qWait(100);
    EXPECT_TRUE(w.grab().save(testsupport::artifactPath(QStringLiteral("mattertrack-flow-coloured.png"))));

    // "导出Excel", read back by ssconvert.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("构件跟踪.xls"));
    // The hook returns the path in place of a file dialog, which would otherwise wait for a user.
    QueryTrackDetail::setSaveFileChooser([&] { return file; });
    {
        QString said;
        // If no message box appears, said stays empty and the text check fails, so this also
        // proves that the export reported back.
        OnModal<QMessageBox> box([&](QMessageBox *b) {
            said = b->text();
            b->accept();
        });
        w.findChild<QToolButton *>(QStringLiteral("m_pBtnExportExl"))->click();
        EXPECT_EQ(said, "导出成功！");
    }
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    QProcess convert;
    convert.start(QStringLiteral("ssconvert"), {file, csv});
    // If ssconvert cannot be started the wait returns false and the test fails here; unlike
    // zbarimg further down, it is not optional.
    ASSERT_TRUE(convert.waitForFinished(60000));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    QFile in(csv);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(in.readAll());
    // The sheet is searched as plain text, so the check holds wherever the columns are placed.
    for (int i = 0; i < components.count(); ++i)
        EXPECT_TRUE(sheet.contains(components.items(i).asString("name"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("张三")) << sheet.toStdString();

    // "条件过滤" on the code leaves the finished component.
    {
        OnModal<MatterFilterDialog> answer([&](MatterFilterDialog *d) {
            // The condition is both ticked and given its text before the dialog is confirmed. With
            // K1 the done component stays and the open one, coded K2, drops out.
            d->checkBox(d->condition(QStringLiteral("code")))->setChecked(true);
            d->textEdit(d->condition(QStringLiteral("code")))->setText(QStringLiteral("K1"));
            d->slotOK();
        });
        w.findChild<QToolButton *>(QStringLiteral("m_pBtnConditionFilter"))->click();
        EXPECT_TRUE(answer.seen);
    }
    // The filter result is read from the grid's view, which is what the user sees: one row, where
    // the query table held two before.
    const QVTView shown = w.queryTrackDetail()->detailSource()->viewNode(0)->view();
    ASSERT_EQ(shown.recordCount(), 1);
    EXPECT_EQ(shown.records(0).asUInt64("id"), done);

    // "批量导出二维码" of the selected rows: one label, read back by zbarimg.
    auto *labels = w.findChild<QToolButton *>(QStringLiteral("m_pBtnExportQRCode"));
    EXPECT_FALSE(labels->isEnabled()) << "nothing selected";
    // Selecting everything after the filter means one row, which is why a single picture is
    // expected below.
    w.queryTrackDetail()->tableView()->selectAll();
    ASSERT_TRUE(labels->isEnabled());
    QTemporaryDir labelDir;
    ASSERT_TRUE(labelDir.isValid());
    QueryTrackDetailActions::setFolderChooser([&] { return labelDir.path(); });
    // The runner answers for the label dialog without showing it, as if the user had accepted its
    // settings.
    QueryTrackDetailActions::setLabelDialogRunner([](PrintEdoInfoDialog &) { return int(QDialog::Accepted); });
    {
        OnModal<QMessageBox> box([](QMessageBox *b) { b->accept(); });
        labels->click();
    }
    const QStringList pictures = QDir(labelDir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(pictures.size(), 1) << pictures.join(',').toStdString();
    // A skip leaves the whole test at this point, so the report stage below runs only where
    // zbarimg is available.
    if (!qrdecode::available())
        GTEST_SKIP() << "zbarimg not installed";
    const QString code = qrdecode::decodeImage(labelDir.filePath(pictures.first()));
    // The label is expected to contain the plan id and the component id joined by a semicolon, so
    // plan 5 with component 9 would read 5;9.
    EXPECT_TRUE(code.contains(QStringLiteral("%1;%2").arg(plan.id64()).arg(done))) << code.toStdString();

    // A craft report of the shown component to PDF, read back by pdftotext.
    QVTRecord report = CraftReportDataMgr::createCraftReport(item);
    ASSERT_FALSE(report.isNull());
    report.setAsString("name", QStringLiteral("桩基报表"));
    // The layout file is named after the report's id and must already exist once the report was
    // created, as the next step loads it.
    const QString reportFile = Global::instance()->projectAppDir + QStringLiteral("craft_report/%1.jkq").arg(report.id64());
    auto meta = JKQMetaData::fromFile(reportFile);
    ASSERT_TRUE(meta);
    // One fixed text and two field placeholders are written into the layout. The fixed text shows
    // up as it is, while the code placeholder must come out as K1, proving that the data was
    // filled in. The file has to be saved before the report dialog is opened.
    meta->header.grid.cell(0, 0).text = QStringLiteral("桩基检查表");
    meta->detail.grid.cell(1, 0).text = QStringLiteral("[CraftReport.Code]");
    meta->detail.grid.cell(1, 1).text = QStringLiteral("[CraftReport.Name]");
    ASSERT_TRUE(meta->save(reportFile));
    // The report is made for the current component, so the filtered row is made current first and
    // then confirmed.
    w.queryTrackDetail()->detailSource()->setCurrentRecord(shown.records(0));
    ASSERT_EQ(w.queryTrackDetail()->currentDetail().id64(), done);
    const QString pdf = dir.filePath(QStringLiteral("桩基报表.pdf"));
    MatterPrintReportDlg::setSaveFileChooser([&](QWidget *, const QString &, const QString &, const QString &) { return pdf; });
    {
        // Both handlers have to be alive together: a message box raised by the export appears
        // while the print dialog's handler is still running.
        OnModal<QMessageBox> told([](QMessageBox *b) { b->accept(); });
        OnModal<MatterPrintReportDlg> print([&](MatterPrintReportDlg *d) {
            d->reportTree()->dataSource()->setCurrentRecord(report);
            QApplication::processEvents();
            // The preview is built in the background of the event loop, so the export waits until
            // it is finished. The dialog is rejected afterwards just to close it and let
            // slotPrintReport return.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !d->reportWidget()->isBuilding(); }, 60000));
            d->expToPdf();
            d->reject();
        });
        w.queryTrackDetail()->slotPrintReport();
        EXPECT_TRUE(print.seen);
    }
    const QString text = reporttest::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("桩基检查表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("K1"))) << text.toStdString();
}

// "新建构件" through the relation dialog's own buttons: the two elements
// selected in its viewer, "选中图元关联" pressed (its "关联成功(2)" box
// answered) and "确定" pressed. Each element becomes a "Single" component
// with its relation row and a procedure row per procedure, and the change
// log holds one "inserted" row for each new record.
TEST_F(MatterTrackEndToEndTest, TheRelationDialogsRelateButtonWritesSingleComponentsAndTheirRows)
{
    MatterTrack w;
    w.resize(1400, 900);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseClick(w.findChild<QToolButton *>(QStringLiteral("m_btnCratePlan")), Qt::LeftButton);
    ASSERT_EQ(table("matter_track").recordCount(), 1);
    const QVTRecord plan = table("matter_track").records(0);
    // Creating the plan may already have logged rows, so the check at the end starts from this
    // count.
    const int loggedBefore = table("change_log").recordCount();

    ModalAnswers answers; // the relate button's box, closed with OK
    // Kept outside the handler so that the nodes stay referenced until the test ends, not merely
    // for one pass of the loop.
    std::vector<vgx::CRefPtr<EdoNode>> nodes;
    // Stays false if a button is missing or the relation count is wrong, so either case is
    // reported after the dialog has closed.
    bool pressed = false;
    OnModal<ModelRelateDlg> relate([&](ModelRelateDlg *dlg) {
        auto &viewerNodes = dlg->modelViewer()->getAllEdoNode();
        SelectionSet *selection = dlg->modelViewer()->getSelectionSet();
        selection->Clear(false);
        for (const auto &e : edos) {
            vgx::CRefPtr<EdoNode> node(new EdoNode(e.get()));
            node->Tag().SetObjID(e->id());
            // Each node is entered in the viewer's map under floor and element id as well as in
            // the selection, standing in for a loaded model in which the user picked both
            // elements.
            viewerNodes[kFloor][e->id()] = node.get();
            selection->AddNode(node.get(), false);
            nodes.push_back(node);
        }
        auto *relateButton = dlg->findChild<QToolButton *>(QStringLiteral("m_relateModel"));
        auto *okButton = dlg->findChild<QToolButton *>(QStringLiteral("m_save"));
        // Rejecting closes the modal dialog; returning without it would leave the menu action
        // waiting.
        if (!relateButton || !okButton)
            return dlg->reject();
        QTest::mouseClick(relateButton, Qt::LeftButton);
        // The set is read between the two clicks, while the dialog is still open and before OK
        // acts on it.
        pressed = dlg->newEdos().size() == 2;
        QTest::mouseClick(okButton, Qt::LeftButton);
    });
    w.createElementMenu()->actions().at(0)->trigger();
    ASSERT_TRUE(relate.seen);
    EXPECT_TRUE(pressed) << "the relate button put both elements in the new set";
    // Comparing the whole list also shows that no second box appeared.
    EXPECT_EQ(answers.texts, QStringList{QStringLiteral("关联成功(2)")});

    const QVTRecordList components = plan.detailRecords("matter_track_detail");
    ASSERT_EQ(components.count(), 2);
    // Collects the ids of all the records expected in the log: per component one for itself, one
    // relation and two procedures, so 2 × 4 = 8.
    QSet<quint64> written;
    for (int i = 0; i < components.count(); ++i) {
        const QVTRecord c = components.records(i);
        SCOPED_TRACE(qPrintable(c.asString("name")));
        written.insert(c.id64());
        EXPECT_EQ(c.asString("type"), QStringLiteral("Single"));
        EXPECT_EQ(c.asUInt64("floor_id"), kFloor);
        // The two numbers are compared with each other, so the test does not depend on how
        // numbering starts.
        EXPECT_EQ(c.asInteger("plan_no"), c.asInteger("real_no"));
        const QVTRecordList rels = c.detailRecords("matter_track_detail_edo");
        ASSERT_EQ(rels.count(), 1);
        const quint64 edo = rels.records(0).asUInt64("edo_id");
        // The expected name is built from the related element, so a component paired with the
        // wrong element would fail even if both names exist.
        EXPECT_EQ(c.asString("name"), QStringLiteral("桩%1").arg(edo));
        EXPECT_EQ(rels.records(0).asUInt64("floor_id"), kFloor);
        EXPECT_EQ(rels.records(0).asString("edo_name"), QStringLiteral("桩%1").arg(edo));
        written.insert(rels.records(0).id64());
        QList<quint64> procedures;
        for (const QVTRecord &p : c.detailRecords("matter_track_detail_procedure")) {
            procedures << p.asUInt64("craft_procedure_id");
            written.insert(p.id64());
        }
        // Both lists are sorted because neither the order of the rows nor that of the ids is part
        // of what is tested. A missing or doubled procedure still makes them differ.
        std::sort(procedures.begin(), procedures.end());
        QList<quint64> expected{first, second};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(procedures, expected);
    }
    QStringList names;
    for (int i = 0; i < components.count(); ++i)
        names << components.records(i).asString("name");
    // Checking both names together rules out that one element was written twice.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("桩201"), QStringLiteral("桩202")}));

    // One "inserted" row per new record, none twice.
    const QVTTable log = table("change_log");
    QSet<quint64> logged;
    for (int i = loggedBefore; i < log.recordCount(); ++i) {
        const QVTRecord r = log.records(i);
        const quint64 id = r.asUInt64("record_id");
        // Log rows about other records are passed over, so the check covers just the ids collected
        // above.
        if (!written.contains(id))
            continue;
        EXPECT_FALSE(logged.contains(id)) << id;
        logged.insert(id);
        EXPECT_EQ(r.asInteger("action"), 1) << qPrintable(r.asString("name"));
    }
    // The sets must match exactly, so a new record without a log row is caught here, while a
    // doubled one is caught inside the loop.
    EXPECT_EQ(logged, written);
}
