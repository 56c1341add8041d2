// The report management dialog (buttons, new and deleted reports, the
// property dialog inside a transaction, the designer and change_version)
// and the report printing dialog (tree, preview, printing, exports read
// back by ssconvert and pdftotext, failures told with their reason).
#include "OnModal.h"
#include "ProjectFixture.h"
#include "Sim4DFixture.h"

#include <CraftReportDataMgr.h>
#include <CraftReportMessages.h>
#include <EdoManager.h>
#include <Global.h>
#include <JKQDesignerMainWindowEx.h>
#include <JKQMetaData.h>
#include <JKQReportWidget.h>
#include <KRVMessages.h>
#include <MatterAddReportPropDlg.h>
#include <MatterManageReportDialog.h>
#include <MatterPrintReportDlg.h>
#include <MatterReportTree.h>
#include <MatterSelReportPropDlg.h>
#include <MirelProject.h>
#include <PXMReportWidget.h>
#include <QvtFields.h>
#include <QVTTypes.h>
#include <QVTDatabase.h>
#include <QVTGridDataSource.h>
#include <QVTGridDataSourceModel.h>
#include <QVTModel.h>
#include <QVTTableView.h>
#include <QVTTables.h>
#include <ReportTools.h>
#include <TestPaths.h>
#include <TrackingData.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {


// What a message box showed; its first button is pressed.
struct BoxSeen
{
    QString title, text;
    QStringList buttons;
    // Stays false unless the box shows the warning icon, so it tells a failure box from a plain
    // notice.
    bool warning = false;
};

// The handler keeps a reference to seen, so that object must outlive every box it answers. Button
// texts are appended, not replaced: a second box recorded into the same object adds to the list.
std::function<void(QMessageBox *)> recordBox(BoxSeen &seen)
{
    return [&seen](QMessageBox *box) {
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.warning = box->icon() == QMessageBox::Warning;
        for (QAbstractButton *b : box->buttons())
            seen.buttons.append(b->text());
        // The click ends the modal loop of the box, which lets the code that opened it go on. The
        // box needs at least one button, since value(0) gives null for an empty list.
        box->buttons().value(0)->click();
    };
}

// With the default parent this reads the top rows, here the tracking items. Given the index of an
// item it reads that item's reports.
QStringList column(QAbstractItemModel *model, int column, const QModelIndex &parent = QModelIndex())
{
    QStringList out;
    for (int r = 0; r < model->rowCount(parent); ++r)
        out.append(model->index(r, column, parent).data().toString());
    return out;
}

// The enabled state of the four buttons as one value. The tests fill it by position, so the member
// order new, delete, properties, design must stay: {false, true, true, true} is the state for a
// report row.
struct Buttons
{
    bool add, remove, properties, design;
    bool operator==(const Buttons &o) const
    {
        return add == o.add && remove == o.remove && properties == o.properties && design == o.design;
    }
};

// GoogleTest uses this to print both values when a comparison fails. It has to stay in the same
// namespace as Buttons to be found.
std::ostream &operator<<(std::ostream &os, const Buttons &b)
{
    return os << "new " << b.add << ", delete " << b.remove << ", properties " << b.properties << ", design " << b.design;
}

Buttons buttonsOf(const MatterManageReportDialog &d)
{
    return {d.m_pBtnNewReport->isEnabled(), d.m_pBtnDeleteReport->isEnabled(), d.m_pBtnManageProp->isEnabled(),
            d.m_pBtnDesignReport->isEnabled()};
}

// The pages are built while the event loop runs, so waiting has to process events rather than
// sleep. After 60 seconds the loop gives up, and a stuck build shows as a failed check instead of
// a hanging test.
void waitWhileBuilding(PXMReportWidget *w)
{
    QElapsedTimer t;
    t.start();
    while (w->isBuilding() && t.elapsed() < 60000)
        QApplication::processEvents();
}

// Name, alias and owner of every row of both property tables.
QStringList propertyRows()
{
    // Turns both tables into text so that one comparison covers them completely. The row ids are
    // part of each line, so a row that was deleted and created anew with the same content would
    // not pass as unchanged.
    QStringList rows;
    const QVTRecordList props = MirelProject::instance()->table("craft_report_prop").createRecordList();
    for (int i = 0; i < props.count(); ++i) {
        const QVTRecord p = props.records(i);
        rows.append(QStringLiteral("prop %1 %2 %3 '%4'")
                        .arg(p.id64())
                        .arg(p.asUInt64("craft_report_id"))
                        .arg(p.asString("name"), p.asString("alias_name")));
    }
    const QVTRecordList values = MirelProject::instance()->table("craft_report_prop_value").createRecordList();
    for (int i = 0; i < values.count(); ++i) {
        const QVTRecord v = values.records(i);
        rows.append(QStringLiteral("value %1 %2 %3 %4")
                        .arg(v.id64())
                        .arg(v.asUInt64("craft_report_prop_id"))
                        .arg(v.asInt64("element_type_id"))
                        .arg(v.asUInt64("element_type_property_id")));
    }
    return rows;
}

} // namespace

// Opens a project with two tracking items and collects what the code reports: messages and prompts
// land in two lists through static hooks. It also puts its own element manager in the place of the
// global one. Tests check the lists to see whether a failure was told, or that nothing was said.
class ReportDialogsTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("reportdialogs"));
        testsupport::TrackingData::addPlaceTables();
        // The previous manager is remembered so that TearDown can put it back. The one used here
        // is a member and ends with the fixture.
        previous = EdoManager::s_pSelf;
        EdoManager::s_pSelf = &manager;
        CraftReportMessages::setHook([this](const QString &title, const QString &text) {
            messages.append(title + QLatin1Char(':') + text);
        });
        setPromptHook([this](const QString &text, bool, QWidget *) { prompts.append(text); });
        // The first item owns the procedure and the plan, the second owns neither, so a mix-up of
        // the two items shows up in the results.
        item = data.addCraft("桩基跟踪", "TrackItem").id64();
        other = data.addCraft("钢筋跟踪", "TrackItem", 0, 2).id64();
        data.addCraft("成孔", "Procedure", item);
        plan = data.addPlan("plan", item).id64();
    }
    void TearDown() override
    {
        // The hooks are static while their handlers refer to this fixture or to locals of a test.
        // If one stayed installed, a later test would call into objects that no longer exist.
        MatterPrintReportDlg::setSaveFileChooser({});
        MatterAddReportPropDlg::setSelectionRunner({});
        JKQReportWidget::setPrintDialogHook({});
        setPromptHook({});
        CraftReportMessages::setHook({});
        EdoManager::s_pSelf = previous;
        ProjectFixture::TearDown();
    }
    // Asks the open project on each call, so a table replaced by breakPropertyTable() is picked up
    // by the next lookup.
    QVTTable table(const char *name) { return project()->table(QLatin1String(name)); }
    QString reportFile(quint64 reportId) const
    {
        // The template is named after the report's id, so report 7 has craft_report/7.jkq. The
        // folder is joined without a separator and must therefore end with one.
        return Global::instance()->projectAppDir + QStringLiteral("craft_report/%1.jkq").arg(reportId);
    }
    QVTRecord craft(quint64 id) { return table("craft_library").findByID64(id); }
    // A property table that no longer links to its report: reading a
    // report's properties fails in the table engine.
    void breakPropertyTable()
    {
        // The table is replaced rather than just removed: one with the same name but no field
        // other than the id takes its place. Call this after the test has created its reports and
        // properties, because their property rows go with the old table.
        QVTTables tables = project()->mainModel().databases(0).tables();
        tables.remove(table("craft_report_prop"));
        testsupport::addTable(project()->mainModel(), QStringLiteral("craft_report_prop"),
                              [](QVTTable t) { testsupport::addField(t, qfkPrimaryKey, "id", qdtUInt64); });
    }

    testsupport::TrackingData data;
    EdoManager manager;
    EdoManager *previous = nullptr;
    QStringList messages, prompts;
    quint64 item = 0, other = 0, plan = 0;
};

// ---------------------------------------------------------------------------
// Report management

TEST_F(ReportDialogsTest, ManagementListsItemsWithReportsAndEnablesByTheCurrentRow)
{
    const QVTRecord report = data.addReport(item, "桩基报表");
    data.addReportProperty(report.id64(), "长度");
    data.addReportProperty(report.id64(), "直径");
    const QVTRecord bare = data.addReport(other, "钢筋报表");
    // This row is in the craft library under the first item, so the list below also shows that the
    // dialog picks by type and does not list every row.
    data.addCraft("成孔记录", "Remark", item, 3); // not a tracking item

    MatterManageReportDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("管理报表"));
    EXPECT_EQ(dialog.size(), QSize(668, 388));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog.m_pBtnNewReport->focusPolicy(), Qt::NoFocus);
    QAbstractItemModel *model = dialog.m_tableView->model();
    // The view works directly on the grid model, so rows read through this model are the rows on
    // screen.
    ASSERT_EQ(model, dialog.gridModel());
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("工艺"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("报表名称"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("属性名称"));
    EXPECT_EQ(column(model, 0), (QStringList{"桩基跟踪", "钢筋跟踪"}));
    EXPECT_EQ(column(model, 1, model->index(0, 0)), QStringList{"桩基报表"});
    // Both properties share the one cell of their report, joined by a comma. A report without
    // properties gives an empty text, checked below.
    EXPECT_EQ(column(model, 2, model->index(0, 0)), QStringList{"长度,直径"});
    EXPECT_EQ(column(model, 1, model->index(1, 0)), QStringList{"钢筋报表"});
    EXPECT_EQ(column(model, 2, model->index(1, 0)), QStringList{""});

    EXPECT_EQ(buttonsOf(dialog), (Buttons{false, false, false, false})); // no current row yet
    // Item rows and report rows alternate, so each step has to change the buttons and none passes
    // on the state left by the one before. A row without a record turns everything off again.
    const struct
    {
        const char *name;
        QVTRecord current;
        Buttons expected;
    } cases[] = {
        {"a tracking item", craft(item), {true, false, false, false}},
        {"a report", report, {false, true, true, true}},
        {"another item", craft(other), {true, false, false, false}},
        {"another report", bare, {false, true, true, true}},
        {"none", QVTRecord(), {false, false, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialog.dataSource()->setCurrentRecord(c.current);
        // Lets updates that wait in the event queue run before the buttons are read.
        QApplication::processEvents();
        EXPECT_EQ(buttonsOf(dialog), c.expected);
    }
    // Without a current row the four slots do nothing.
    dialog.slotNewMatterReport();
    dialog.slotDelMatterReport();
    dialog.slotManageProp();
    dialog.slotDesignReport();
    // The slots were called directly, past the disabled buttons, so they must check for a row
    // themselves. The two reports from the start are still there, and no property dialog left a
    // transaction open.
    EXPECT_EQ(table("craft_report").recordCount(), 2);
    EXPECT_FALSE(project()->mainModel().inTransaction());

    dialog.dataSource()->setCurrentRecord(report);
    dialog.show();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().toImage().save(testsupport::artifactPath(QStringLiteral("mattertrack-manage-reports.png"))));
}

TEST_F(ReportDialogsTest, AProjectWithoutTrackingItemsShowsAnEmptyGrid)
{
    // The items are removed before the dialog is built, so this tests the first load of an empty
    // list and not an update of a filled one.
    table("craft_library").remove(craft(other));
    table("craft_library").remove(craft(item));
    MatterManageReportDialog dialog;
    EXPECT_EQ(dialog.m_tableView->model()->rowCount(), 0);
    EXPECT_EQ(buttonsOf(dialog), (Buttons{false, false, false, false}));
}

TEST_F(ReportDialogsTest, NewReportsShareTheirNameAndDeletingTakesRowAndFile)
{
    MatterManageReportDialog dialog;
    QAbstractItemModel *model = dialog.m_tableView->model();
    dialog.dataSource()->setCurrentRecord(craft(item));
    dialog.m_pBtnNewReport->click();
    // The item is made current again because the first click may have moved to the new report,
    // where the button is disabled and a click does nothing.
    dialog.dataSource()->setCurrentRecord(craft(item));
    dialog.m_pBtnNewReport->click();
    QApplication::processEvents();
    // Names are not made unique, so the checks below have to tell the two reports apart by id.
    EXPECT_EQ(column(model, 1, model->index(0, 0)), (QStringList{"新建报表", "新建报表"}));
    const QVTRecordList reports = table("craft_report").createRecordList();
    ASSERT_EQ(reports.count(), 2);
    const QVTRecord first = reports.records(0), second = reports.records(1);
    EXPECT_NE(first.id64(), second.id64());
    for (const QVTRecord &r : {first, second}) {
        EXPECT_EQ(r.asUInt64("craft_id"), item);
        // Creating a report writes its template file as well as its row.
        EXPECT_TRUE(QFileInfo::exists(reportFile(r.id64())));
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // Deleting asks nothing: the row and its file go at once.
    const quint64 gone = first.id64();
    dialog.dataSource()->setCurrentRecord(first);
    QApplication::processEvents();
    dialog.m_pBtnDeleteReport->click();
    QApplication::processEvents();
    EXPECT_TRUE(table("craft_report").findByID64(gone).isNull());
    EXPECT_FALSE(QFileInfo::exists(reportFile(gone)));
    // The other report has the same name, so its file must survive: deletion goes by id.
    EXPECT_TRUE(QFileInfo::exists(reportFile(second.id64())));
    EXPECT_EQ(column(model, 1, model->index(0, 0)), QStringList{"新建报表"});
    // Leaves open whether a neighbouring row becomes current after the deletion. It just rules out
    // an enabled button with no record behind it.
    EXPECT_FALSE(dialog.m_pBtnDesignReport->isEnabled() && dialog.dataSource()->currentRecord().isNull());
}

TEST_F(ReportDialogsTest, ThePropertyDialogRunsInOneTransactionThatOnlyOkKeeps)
{
    const QVTRecord report = data.addReport(item, "r");
    // This property gets two mappings below, which gives the deletion in the dialog something to
    // take along.
    const QVTRecord kept = data.addReportProperty(report.id64(), "长度");
    data.addElementTypeProperty(11, "Len", "p");
    data.addReportPropertyValue(kept.id64(), 11, 1);
    data.addReportPropertyValue(kept.id64(), 12, 2);
    // The alias is stored before the snapshot is taken, so a cancelled dialog must also leave the
    // alias as it was.
    CraftReportDataMgr::updatePropAliasName(kept);
    const QStringList before = propertyRows();

    MatterManageReportDialog dialog;
    QAbstractItemModel *model = dialog.m_tableView->model();
    // In the dialog: one property added, the mapped one deleted with its
    // mappings, then the dialog is left by the given button.
    const auto edit = [&](MatterAddReportPropDlg *props, QPushButton *leave) {
        props->m_pBtnNewProp->click();
        // Chosen explicitly, because the property just added may have become the current one and
        // would be deleted in its place.
        props->dataSource()->setCurrentRecord(kept);
        props->m_pBtnDelProp->click();
        // Checked while the dialog is still open. After either button the transaction must be
        // gone, which is checked once the click on the management dialog returns.
        EXPECT_TRUE(project()->mainModel().inTransaction());
        leave->click();
    };
    const struct
    {
        const char *name;
        std::function<QPushButton *(MatterAddReportPropDlg *)> leave;
        bool keeps;
    } cases[] = {
        {"cancel", [](MatterAddReportPropDlg *d) { return d->m_pBtnCancel; }, false},
        {"ok", [](MatterAddReportPropDlg *d) { return d->m_pBtnOk; }, true},
    };
    // Cancel has to come first: it leaves the data as it was, while Ok deletes the property that
    // both cases start from.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialog.dataSource()->setCurrentRecord(report);
        QApplication::processEvents();
        // The answer must be set up before the click, since the click does not return until the
        // property dialog is closed.
        OnModal<MatterAddReportPropDlg> answer([&](MatterAddReportPropDlg *props) {
            EXPECT_EQ(props->parentWidget(), &dialog);
            edit(props, c.leave(props));
        });
        dialog.m_pBtnManageProp->click();
        // If the dialog never opened, none of the checks inside the answer would have run, so this
        // has to be asked separately.
        EXPECT_TRUE(answer.seen);
        EXPECT_FALSE(project()->mainModel().inTransaction());
        QApplication::processEvents();
        if (c.keeps) {
            const QVTRecordList props = table("craft_report_prop").createRecordList();
            // One property was added and one deleted, so a single one remains, with the name given
            // to new ones. The two mappings of the deleted property are gone as well.
            ASSERT_EQ(props.count(), 1);
            EXPECT_EQ(props.records(0).asString("name"), QStringLiteral("属性名"));
            EXPECT_EQ(table("craft_report_prop_value").recordCount(), 0);
            EXPECT_EQ(column(model, 2, model->index(0, 0)), QStringList{"属性名"});
        } else {
            // The text covers ids, names, aliases and mappings of both tables, so the rollback
            // must bring back every one of them. The grid has to follow too, checked next.
            EXPECT_EQ(propertyRows(), before);
            EXPECT_EQ(column(model, 2, model->index(0, 0)), QStringList{"长度"});
        }
    }
}

// Element types of the project for the property selection.
class ReportSelectionTest : public Sim4DFixture
{
protected:
    // Builds on the fixture with specialties and element types, as the property selection offers
    // the properties of those types. The report's one property starts without a mapping.
    void SetUp() override
    {
        Sim4DFixture::SetUp();
        addSpecialty(1, "结构");
        addElementType(100, 1, "结构专业", 1, 0);
        // Keeps the element_type_id field rather than the row's own id, because type properties
        // are attached through that number, as the two calls with wall below show.
        wall = addElementType(101, 1, "墙", 11, 100).asInt64("element_type_id");
        addElementType(102, 1, "柱", 12, 100);
        wallLength = data.addElementTypeProperty(wall, "Len", "长").id64();
        data.addElementTypeProperty(wall, "H", "高");
        data.addElementTypeProperty(12, "D", "直径");
        report = data.addReport(data.addCraft("item", "TrackItem").id64(), "r");
        property = data.addReportProperty(report.id64(), "长度");
    }
    void TearDown() override
    {
        MatterAddReportPropDlg::setSelectionRunner({});
        Sim4DFixture::TearDown();
    }

    testsupport::TrackingData data;
    qint64 wall = 0;
    quint64 wallLength = 0;
    QVTRecord report, property;
};

TEST_F(ReportSelectionTest, APropertyMappedFromTheManagementDialogStaysAfterOk)
{
    MatterManageReportDialog dialog;
    dialog.dataSource()->setCurrentRecord(report);
    QApplication::processEvents();
    bool selectionShown = false;
    // The runner is handed the selection dialog and acts in it as a user would: triggering the
    // action picks the wall's length. The dialog is shown just to take the picture.
    MatterAddReportPropDlg::setSelectionRunner([&](MatterSelReportPropDlg &selection) {
        selectionShown = true;
        selection.propertyAction(wallLength)->trigger();
        selection.show();
        QApplication::processEvents();
        selection.grab().toImage().save(testsupport::artifactPath(QStringLiteral("mattertrack-manage-report-property-select.png")));
    });
    OnModal<MatterAddReportPropDlg> answer([&](MatterAddReportPropDlg *props) {
        props->dataSource()->setCurrentRecord(property);
        props->m_pBtnPropSetting->click();
        QApplication::processEvents();
        props->grab().toImage().save(testsupport::artifactPath(QStringLiteral("mattertrack-manage-report-properties.png")));
        // The mapping was made inside the dialog's transaction, so without Ok it would be rolled
        // back.
        props->m_pBtnOk->click();
    });
    dialog.m_pBtnManageProp->click();
    EXPECT_TRUE(answer.seen);
    EXPECT_TRUE(selectionShown);
    EXPECT_FALSE(project()->mainModel().inTransaction());
    // The alias joins the element type's name and the property's name with " : ", which shows that
    // both the mapping and the text derived from it were kept.
    EXPECT_EQ(property.asString("alias_name"), QStringLiteral("墙 : 长"));
}

TEST_F(ReportDialogsTest, EachOpeningOfTheDesignerRaisesTheChangeVersionOnce)
{
    // The plan gets two components, so the data for one component and the data for the whole
    // report differ in size when they are counted below.
    QVTRecord chosen = data.addComponent(plan, "d1");
    chosen.setAsString("code", "GJ-1");
    data.addComponent(plan, "d2", 2);
    // Unlike a bare row added by the test data, a report made this way has a template file, which
    // the designer needs to open.
    const QVTRecord report = CraftReportDataMgr::createCraftReport(item);
    ASSERT_FALSE(report.isNull());
    MatterManageReportDialog dialog;
    dialog.setTrackDetail(chosen);
    dialog.dataSource()->setCurrentRecord(report);
    QApplication::processEvents();

    // The loop counter is also the expected version: it starts at 0, is 1 after the first opening
    // and 2 after the second.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        dialog.m_pBtnDesignReport->click();
        // Asked for again on each pass, so the test does not rely on the window of the previous
        // opening.
        JKQDesignerMainWindowEx *designer = dialog.reportWidget()->designerWindow();
        ASSERT_NE(designer, nullptr);
        EXPECT_TRUE(designer->isVisible());
        EXPECT_EQ(designer->fileName(), reportFile(report.id64()));
        EXPECT_EQ(report.asInteger("change_version"), opening);
        designer->close();
    }
    // The sample data is the chosen component.
    const QVTRecordList one = dialog.dataMgr()->table("CraftReportOneItem").createRecordList();
    ASSERT_EQ(one.count(), 1);
    EXPECT_EQ(one.records(0).asString("Code"), QStringLiteral("GJ-1"));
    // The whole-report table holds both components of the plan, while the table above holds the
    // chosen one alone.
    EXPECT_EQ(dialog.dataMgr()->table("CraftReport").recordCount(), 2);

    // No designer, no raise.
    delete dialog.reportWidget()->reportWidget();
    dialog.m_pBtnDesignReport->click();
    EXPECT_EQ(report.asInteger("change_version"), 2);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join('\n').toStdString();
}

TEST_F(ReportDialogsTest, AFailureWhileDesigningIsShownAndRaisesNothing)
{
    const QVTRecord report = CraftReportDataMgr::createCraftReport(item);
    ASSERT_FALSE(report.isNull());
    MatterManageReportDialog dialog;
    dialog.dataSource()->setCurrentRecord(report);
    QApplication::processEvents();
    // The table is broken after the dialog has loaded and the report is current, so the failure
    // arises in the design step and not while the dialog is built.
    breakPropertyTable();
    dialog.m_pBtnDesignReport->click();
    EXPECT_EQ(prompts.size(), 1);
    // The version is raised just when the designer really opens, so a failure on the way there
    // leaves it at 0.
    EXPECT_EQ(report.asInteger("change_version"), 0);
    EXPECT_EQ(dialog.reportWidget()->designerWindow(), nullptr);
    dialog.grab(); // the property-name cells survive the missing table
}

TEST_F(ReportDialogsTest, AFailingPropertyDialogIsShownAndItsTransactionRolledBack)
{
    const QVTRecord report = data.addReport(item, "r");
    MatterManageReportDialog dialog;
    dialog.dataSource()->setCurrentRecord(report);
    QApplication::processEvents();
    breakPropertyTable();
    // This answer is not meant to run. If the property dialog opened after all, the rejection
    // would close it, and the test would fail at the check of seen instead of hanging.
    OnModal<MatterAddReportPropDlg> answer([](MatterAddReportPropDlg *props) { props->reject(); });
    dialog.m_pBtnManageProp->click();
    EXPECT_FALSE(answer.seen);
    EXPECT_EQ(prompts.size(), 1);
    // An open transaction would take in all later edits of the project, so the failing path has to
    // end it too.
    EXPECT_FALSE(project()->mainModel().inTransaction());
    EXPECT_TRUE(dialog.m_pBtnManageProp->isEnabled());
}

// ---------------------------------------------------------------------------
// Report printing and export

class PrintReportTest : public ReportDialogsTest
{
protected:
    // Adds enough components to fill more than one page, one report with a template and one
    // without. The cells of the template are set so that the output can be searched for a header
    // text and for the components' codes.
    void SetUp() override
    {
        ReportDialogsTest::SetUp();
        for (int i = 1; i <= kRows; ++i) {
            QVTRecord d = data.addComponent(plan, QStringLiteral("d%1").arg(i), i);
            // Pads the number to three digits, so component 5 gets GJ-005. All codes have the same
            // form and the expected list can be built from the records.
            d.setAsString("code", QStringLiteral("GJ-%1").arg(i, 3, 10, QLatin1Char('0')));
            components.append(d);
        }
        report = CraftReportDataMgr::createCraftReport(item);
        ASSERT_FALSE(report.isNull());
        report.setAsString("name", QStringLiteral("桩基报表"));
        // This report is just a row without a template file, which the tests use to see a failing
        // load.
        second = data.addReport(other, "钢筋报表");
        // Header text, code and name per component.
        auto meta = JKQMetaData::fromFile(reportFile(report.id64()));
        ASSERT_TRUE(meta);
        // The header text is plain and repeats with the header, so counting it in an export tells
        // how often the header was written. The two detail cells are bound to fields and change
        // with each component.
        meta->header.grid.cell(0, 0).text = QStringLiteral("桩基检查表");
        meta->detail.grid.cell(1, 0).text = QStringLiteral("[CraftReport.Code]");
        meta->detail.grid.cell(1, 1).text = QStringLiteral("[CraftReport.Name]");
        // Saved before any dialog exists, so each dialog loads the changed template.
        ASSERT_TRUE(meta->save(reportFile(report.id64())));
    }
    // The report chosen in the tree and its preview built.
    void choose(MatterPrintReportDlg &dialog, const QVTRecord &record)
    {
        // Making the record current drives the dialog through its tree, as a click would. Pending
        // events run first so that the build has started before the wait for its end.
        dialog.reportTree()->dataSource()->setCurrentRecord(record);
        QApplication::processEvents();
        waitWhileBuilding(dialog.reportWidget());
    }
    QStringList codesIn(const QString &text) const
    {
        QStringList out;
        // Splitting at spaces and commas serves both kinds of output: a CSV line such as
        // "GJ-001,d1" and a PDF line with the same words give GJ-001. Codes are collected in
        // reading order, so a comparison also finds missing, doubled or misplaced rows.
        for (const QString &line : reporttest::textLines(text))
            for (const QString &word : line.split(QRegularExpression(QStringLiteral("[ ,]+"))))
                if (word.startsWith(QLatin1String("GJ-")))
                    out.append(word);
        return out;
    }
    QStringList allCodes() const
    {
        // The expected codes in the order the components were created, which is also the order of
        // the report's rows.
        QStringList out;
        for (const QVTRecord &d : components)
            out.append(d.asString("code"));
        return out;
    }

    // Enough rows that the preview spans at least two pages, which the tests assert before they
    // rely on it.
    static constexpr int kRows = 60;
    QList<QVTRecord> components;
    QVTRecord report, second;
};

TEST_F(PrintReportTest, OutputWaitsForAReportAndFollowsTheTree)
{
    MatterPrintReportDlg dialog(QVTRecordList::create());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("打印报表"));
    EXPECT_EQ(dialog.size(), QSize(1000, 800));
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(dialog.printAction()->text(), QStringLiteral("打印报表"));
    EXPECT_EQ(dialog.exportButton()->text(), QStringLiteral("导出报表数据"));
    EXPECT_EQ(dialog.exportButton()->popupMode(), QToolButton::InstantPopup);
    QStringList menu;
    for (QAction *a : dialog.exportMenu()->actions())
        menu.append(a->text());
    EXPECT_EQ(menu, (QStringList{"导出为普通模式", "导出为单页模式", "导出为多页模式", "导出到pdf"}));
    EXPECT_EQ(dialog.splitter()->widget(0), dialog.reportTree());
    JKQReportWidget *engine = dialog.reportWidget()->reportWidget();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(dialog.splitter()->widget(1)->isAncestorOf(engine));

    // The component's tracking item goes to the tree.
    dialog.setTrackDetail(components.at(4));
    // The dialog is given just a component and has to find the tracking item through the
    // component's plan.
    EXPECT_EQ(dialog.reportTree()->trackItem().id64(), item);
    EXPECT_EQ(dialog.trackDetail(), components.at(4));

    dialog.show();
    QApplication::processEvents();
    int chooserRuns = 0;
    // An empty path means that the save dialog was cancelled, so the runs are counted and no file
    // is written.
    MatterPrintReportDlg::setSaveFileChooser([&](QWidget *, const QString &, const QString &, const QString &) {
        ++chooserRuns;
        return QString();
    });
    int prints = 0;
    // Returning false stands for a cancelled print dialog: the call is counted but nothing is
    // printed.
    JKQReportWidget::setPrintDialogHook([&](QPrinter *, QWidget *) {
        ++prints;
        return false;
    });
    // Each step builds on the state left by the one before. An item row takes the report away and
    // turns output off, while an empty record leaves the last report in place, so output stays on.
    const struct
    {
        const char *name;
        QVTRecord record;
        bool output;
        bool previewShown;
    } steps[] = {
        {"nothing chosen", QVTRecord(), false, false},
        {"a report", report, true, true},
        {"its tracking item", craft(item), false, false},
        {"the report again", report, true, true},
        {"nothing: no change", QVTRecord(), true, true},
        {"a report without a template", second, false, false},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        // The empty record goes straight to the slot, while real records take the way through the
        // tree.
        if (s.record.isNull())
            dialog.slotReportTreeChanged(QVTRecord());
        else
            choose(dialog, s.record);
        EXPECT_EQ(dialog.printAction()->isEnabled(), s.output);
        EXPECT_EQ(dialog.exportButton()->isEnabled(), s.output);
        EXPECT_EQ(engine->isVisible(), s.previewShown);
        // Called directly even where the action and the button are disabled, so the slots have to
        // refuse on their own.
        dialog.slotPrintReport();
        dialog.expGeneralExcel();
    }
    // Only the steps that kept a report shown printed and asked for a file.
    EXPECT_EQ(prints, 3);
    EXPECT_EQ(chooserRuns, 3);
    // The missing template was told, with the engine's reason.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.at(0).startsWith(QStringLiteral("报表模板无法读取："))) << prompts.at(0).toStdString();
    // A text longer than its fixed beginning means that a reason follows. The wording of the
    // reason is left open.
    EXPECT_GT(prompts.at(0).size(), QStringLiteral("报表模板无法读取：").size());
}

TEST_F(PrintReportTest, ThePreviewHoldsTheChosenComponentAndPrints)
{
    MatterPrintReportDlg dialog(QVTRecordList::create());
    dialog.setTrackDetail(components.at(2));
    dialog.show();
    choose(dialog, report);
    EXPECT_EQ(dialog.currentReport(), report);
    const QVTRecordList one = dialog.dataMgr()->table("CraftReportOneItem").createRecordList();
    ASSERT_EQ(one.count(), 1);
    // Index 2 is the third component, hence GJ-003. This shows that the single-item table follows
    // the component given to the dialog and not the first row of the report.
    EXPECT_EQ(one.records(0).asString("Code"), QStringLiteral("GJ-003"));
    EXPECT_GE(dialog.reportWidget()->reportWidget()->pageCount(), 2);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().toImage().save(testsupport::artifactPath(QStringLiteral("mattertrack-print-report.png"))));

    const QString pdf = m_dir.file(QStringLiteral("printed.pdf"));
    // Sends the print job to a PDF file, so the test needs no printer. Returning true lets the
    // printing go on as if the user had confirmed.
    JKQReportWidget::setPrintDialogHook([&](QPrinter *printer, QWidget *) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    });
    dialog.printAction()->trigger();
    // The printed report holds all 60 components in order, although just one was given to the
    // dialog.
    EXPECT_EQ(codesIn(reporttest::pdfText(pdf)), allCodes());
}

TEST_F(PrintReportTest, ExportsProposeTheReportsNameAndWriteTheChosenKind)
{
    MatterPrintReportDlg dialog(QVTRecordList::create());
    dialog.setTrackDetail(components.at(0));
    choose(dialog, report);
    // The preview's page count is the measure for the exports below: sheets, headers and PDF pages
    // are compared with it.
    const int pages = dialog.reportWidget()->reportWidget()->pageCount();
    ASSERT_GE(pages, 2);
    const QString header = QStringLiteral("桩基检查表");

    struct Case
    {
        const char *name;
        void (MatterPrintReportDlg::*slot)();
        const char *action;
        QString proposed, filter;
        // What the written file must show.
        std::function<void(const QString &file)> check;
    };
    // Builds the check for one kind of spreadsheet from the expected number of sheets and of
    // headers. The general mode gives one sheet with a header for each page, the single mode one
    // sheet with one header, the multi mode a sheet with a header for each page. The inner lambda
    // copies both numbers, as they no longer exist when it runs.
    const auto sheetCheck = [&](int sheets, int headers) {
        return [=](const QString &file) {
            const QStringList csv = reporttest::sheetsAsCsv(file);
            EXPECT_EQ(csv.size(), sheets);
            EXPECT_EQ(codesIn(csv.join('\n')), allCodes());
            EXPECT_EQ(csv.join('\n').count(header), headers);
        };
    };
    const QList<Case> cases = {
        {"general", &MatterPrintReportDlg::expGeneralExcel, "导出为普通模式", "桩基报表.xls", "Excel Files (*.xls)",
         sheetCheck(1, pages)},
        {"single", &MatterPrintReportDlg::expSingleExcel, "导出为单页模式", "桩基报表.xls", "Excel Files (*.xls)",
         sheetCheck(1, 1)},
        {"multi", &MatterPrintReportDlg::expMultiExcel, "导出为多页模式", "桩基报表.xls", "Excel Files (*.xls)",
         sheetCheck(pages, pages)},
        {"pdf", &MatterPrintReportDlg::expToPdf, "导出到pdf", "桩基报表.pdf", "PDF Files (*.pdf)",
         [&](const QString &file) {
             const QString text = reporttest::pdfText(file);
             EXPECT_EQ(codesIn(text), allCodes());
             EXPECT_EQ(text.count(header), pages);
             EXPECT_EQ(reporttest::pdfPages(file), pages);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString caption, proposed, filter;
        // Each case gets a file of its own, such as out/general-桩基报表.xls, so a file left by an
        // earlier case cannot satisfy the check.
        const QString target = m_dir.file(QStringLiteral("out/%1-%2").arg(QLatin1String(c.name), c.proposed));
        // The folder must exist beforehand, because an export into a missing folder fails.
        QDir().mkpath(QFileInfo(target).path());
        MatterPrintReportDlg::setSaveFileChooser([&](QWidget *parent, const QString &cap, const QString &name, const QString &f) {
            EXPECT_EQ(parent, &dialog);
            caption = cap;
            proposed = name;
            filter = f;
            // A path as a save dialog may give it, with "." and "//".
            return QFileInfo(target).path() + QStringLiteral("/.//") + QFileInfo(target).fileName();
        });
        BoxSeen seen;
        // Set up before the action is triggered, since the success box keeps the export from
        // returning until it is answered.
        OnModal<QMessageBox> answer(recordBox(seen));
        QAction *action = nullptr;
        // Finds the action by its visible text, which also ties each menu entry to the kind of
        // file it must write.
        for (QAction *a : dialog.exportMenu()->actions())
            if (a->text() == QString::fromUtf8(c.action))
                action = a;
        ASSERT_NE(action, nullptr);
        action->trigger();
        EXPECT_EQ(caption, QStringLiteral("保存文件"));
        EXPECT_EQ(proposed, c.proposed);
        EXPECT_EQ(filter, c.filter);
        EXPECT_TRUE(answer.seen);
        EXPECT_EQ(seen.title, QStringLiteral("提示"));
        EXPECT_EQ(seen.text, QStringLiteral("导出成功"));
        EXPECT_EQ(seen.buttons, QStringList{"确定"});
        // The chooser returned the path with extra parts, so the file must turn up under the plain
        // path.
        ASSERT_TRUE(QFileInfo::exists(target));
        c.check(target);
        // The slot itself does the same.
        QFile::remove(target);
        OnModal<QMessageBox> again(recordBox(seen));
        (dialog.*c.slot)();
        EXPECT_TRUE(QFileInfo::exists(target));
    }
}

TEST_F(PrintReportTest, ACancelledOrFailedExportWritesNothingAndFailuresSayWhy)
{
    MatterPrintReportDlg dialog(QVTRecordList::create());
    choose(dialog, report);
    // An ordinary empty file. A path below it can never be created, which gives one of the failing
    // targets.
    QFile plain(m_dir.file(QStringLiteral("plain.txt")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The paths fail for different reasons. No file can be created directly in /proc even by root,
    // who would pass the permission bits of an ordinary read-only folder.
    const struct
    {
        const char *name;
        QString path; // empty: the save dialog is cancelled
        bool box;
    } cases[] = {
        {"cancelled", QString(), false},
        {"a read-only place", QStringLiteral("/proc/quillon-report.xls"), true},
        {"a folder that is a file", plain.fileName() + QStringLiteral("/r.xls"), true},
        {"a missing folder", m_dir.file(QStringLiteral("missing/r.xls")), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MatterPrintReportDlg::setSaveFileChooser([&](QWidget *, const QString &, const QString &, const QString &) { return c.path; });
        // Lists the top level of the test folder, so the comparison afterwards finds a stray
        // temporary file and also a missing folder that the export created on its own.
        const QStringList before = QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        BoxSeen seen;
        OnModal<QMessageBox> answer(recordBox(seen));
        dialog.expGeneralExcel(); // a box would run modally inside
        // A cancelled dialog must stay silent, so the answer has to remain unused in that case. In
        // the others a box is required.
        EXPECT_EQ(answer.seen, c.box);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
        if (!c.box)
            continue;
        // Reached just by the failing cases. A cancelled one has an empty path and nothing further
        // to check.
        EXPECT_FALSE(QFileInfo::exists(c.path));
        EXPECT_EQ(seen.title, QStringLiteral("提示"));
        EXPECT_TRUE(seen.warning);
        EXPECT_TRUE(seen.text.startsWith(QStringLiteral("导出失败："))) << seen.text.toStdString();
        // As with the template failure, the extra length shows that a reason follows the fixed
        // beginning.
        EXPECT_GT(seen.text.size(), QStringLiteral("导出失败：").size());
        EXPECT_EQ(seen.buttons, QStringList{"确定"});
    }
}

TEST_F(PrintReportTest, AFailingLoadIsShownAndLeavesOutputOff)
{
    MatterPrintReportDlg dialog(QVTRecordList::create());
    dialog.show();
    choose(dialog, report);
    // Output must be on first, otherwise finding it off after the failure would prove nothing.
    ASSERT_TRUE(dialog.printAction()->isEnabled());
    breakPropertyTable();
    dialog.slotReportTreeChanged(report); // as the tree announces it
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_FALSE(dialog.printAction()->isEnabled());
    EXPECT_FALSE(dialog.exportButton()->isEnabled());
    EXPECT_FALSE(dialog.reportWidget()->reportWidget()->isVisible());
    // The report is dropped as well, so a later call to print or export has nothing left over from
    // the earlier load.
    EXPECT_TRUE(dialog.currentReport().isNull());
}

TEST_F(PrintReportTest, PrintingOrExportingWhileThePagesBuildSaysSoAndDoesNothing)
{
    // Brings the plan to 3000 components, so that the build cannot end within the call that starts
    // it. They are not added to the components list, which therefore no longer matches the report
    // in this test.
    for (int i = kRows + 1; i <= 3000; ++i)
        data.addComponent(plan, QStringLiteral("d%1").arg(i), i);
    MatterPrintReportDlg dialog(QVTRecordList::create());
    const QString target = m_dir.file(QStringLiteral("early.xls"));
    MatterPrintReportDlg::setSaveFileChooser([&](QWidget *, const QString &, const QString &, const QString &) { return target; });
    int prints = 0;
    JKQReportWidget::setPrintDialogHook([&](QPrinter *, QWidget *) {
        ++prints;
        return false;
    });
    // Straight to the slot: no event runs between the choice and the export.
    dialog.slotReportTreeChanged(report);
    // The test depends on this state: if the build were already finished, the slot below would
    // print instead of refusing.
    ASSERT_TRUE(dialog.reportWidget()->isBuilding());
    {
        BoxSeen seen;
        OnModal<QMessageBox> answer(recordBox(seen));
        dialog.slotPrintReport();
        EXPECT_EQ(seen.text, QStringLiteral("报表仍在生成，请稍后再打印"));
        // The refusal has to come before the print dialog, so the hook must not have run at all.
        EXPECT_EQ(prints, 0);
    }
    // The box let the build go on; a new choice starts it again.
    dialog.slotReportTreeChanged(report);
    ASSERT_TRUE(dialog.reportWidget()->isBuilding());
    {
        BoxSeen seen;
        OnModal<QMessageBox> answer(recordBox(seen));
        // The chooser would return a usable path here, so a file that does not appear is due to
        // the running build and not to a cancelled dialog.
        dialog.expGeneralExcel();
        EXPECT_TRUE(seen.warning);
        EXPECT_EQ(seen.text, QStringLiteral("导出失败：报表仍在生成，请稍后再导出"));
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    // The same export succeeds once the pages are complete, which shows that the refusal was
    // temporary and left nothing blocked.
    waitWhileBuilding(dialog.reportWidget());
    BoxSeen seen;
    OnModal<QMessageBox> answer(recordBox(seen));
    dialog.expGeneralExcel();
    EXPECT_EQ(seen.text, QStringLiteral("导出成功"));
    EXPECT_TRUE(QFileInfo::exists(target));
}
