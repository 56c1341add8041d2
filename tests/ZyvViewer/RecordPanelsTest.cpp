/*
 * Tests the disclosure, form, quality and safety record panels against tables held in a test
 * model, without a cloud service. PanelTables builds the tables and hands them out by name through
 * setIntegrationTableSource; a test then adds records, sizes and shows a panel, and calls init. It
 * then works the lists, dates and radio buttons and reads back the grid's filter text, row count
 * and link buttons. Grid refreshes are queued, so checks on buttons or resets after a change come
 * after settle. The table source and the panel registry are global and outlive a test, so TearDown
 * resets them.
 */
#include "ControlShot.h"
#include "CustomComboBox.h"
#include "CustomLabel.h"
#include "CustomDateWidget.h"
#include "DisclosureManagerWgt.h"
#include "FormManagerWgt.h"
#include "Global.h"
#include "HeaderSector.h"
#include "IntegrationTables.h"
#include "MessageBoxes.h"
#include "QualitySafetyManagerWgt.h"
#include "RecordFilters.h"
#include "SyncServer.h"
#include "TableFixture.h"
#include "TransBackgroundTableView.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QVTCustomRowNode.h>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using tabletest::Field;

// The integration tables of the panels, filled with a few records each.
class PanelTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program puts its header sectors over the grids' sections.
        HeaderSector::registerWithGrids();
        setMessageBoxesUnattended(true);
        Global::instance()->cloudDomain = QStringLiteral("https://cloud.example.test");
        Global::instance()->tenantID = QStringLiteral("t9");
        // The "&" would split a query string if the panel put the token into a link unescaped.
        // DisclosureLinks relies on this value, and also expects the "Bearer " prefix to be gone
        // from the link.
        Global::instance()->token = QStringLiteral("Bearer secret&token");
        disclosure = m.addTable("virtual_disclosure_integration",
                                {{"code", qdtString}, {"status", qdtInteger}, {"category_id", qdtInteger},
                                 {"category_name", qdtString}, {"name", qdtString}, {"sys_create_time", qdtString},
                                 {"plan_time", qdtString}, {"real_time", qdtString}, {"sys_creator_name", qdtString},
                                 {"remark", qdtString}, {"edo_name", qdtString}, {"target_id", qdtInteger},
                                 {"edo_id", qdtString}});
        categories = m.addTable("disclosure_category", {{"name", qdtString}});
        forms = m.addTable("virtual_zyv_integrate",
                           {{"sign_status", qdtInteger}, {"category_name", qdtString}, {"major_name", qdtString},
                            {"sys_creator_name", qdtString}, {"code", qdtString}, {"name", qdtString},
                            {"remark", qdtString}, {"sys_create_time", qdtString}, {"edo_name", qdtString},
                            {"target_id", qdtInteger}, {"edo_id", qdtString}});
        // The name lists of the form panel have one text field apiece, so they are built in a loop
        // and found again through the lists map by table name.
        for (const char *t : {"blueprint_category", "blueprint_major", "t_yeskar_user"})
            lists[QString::fromLatin1(t)] = m.addTable(t, {{"name", qdtString}});
        quality = m.addTable("quality_safety",
                             {{"type", qdtInteger}, {"status", qdtInteger}, {"update_time", qdtString},
                              {"region_name", qdtString}, {"danger_type_full_name", qdtString},
                              {"danger_item_content", qdtString}, {"danger_desc", qdtString}, {"remark", qdtString},
                              {"change_name", qdtString}, {"change_limit_time", qdtString},
                              {"change_time", qdtString}, {"team_name", qdtString}, {"edo_id", qdtString}});
        // Comes after the last addTable. The tests add their records later, on the finished
        // tables.
        m.ready();
        // The panels get their tables by name from here. A name outside the four members falls
        // through to the lists map, which gives a default-made QVTTable when it has no such entry.
        // The lambda holds this, so it must be taken out again before the fixture is destroyed.
        setIntegrationTableSource([this](const QString &name) {
            for (QVTTable t : {disclosure, categories, forms, quality})
                if (t.name() == name)
                    return t;
            return lists.value(name);
        });
    }
    // Undoes the global state a test leaves behind. The panels are locals of the test bodies and
    // are already destroyed here, and the table source still points at this fixture, so neither
    // the map nor the source may reach the next test.
    void TearDown() override
    {
        SortableHeaderWidget::setMaker(nullptr);
        setIntegrationTableSource({});
        ComponentWidgetBase::s_mapWidgets.clear();
    }
    // Adds records 1 to n whose values follow from i, so that expected counts can be worked out.
    // Status runs 1, 2, 0, 1 and so on; odd i has category 5000000001 and even i 5000000000;
    // creation is one day later per record, so i = 1 is 2024-05-01 and i = 20 is 2024-05-20, at
    // 10:00. The category and target ids do not fit in 32 bits, so a panel that narrows them fails
    // the filter and link checks.
    void addDisclosures(int n)
    {
        for (int i = 1; i <= n; ++i)
            m.add(disclosure, quint64(i),
                  {{"code", QStringLiteral("JD-%1").arg(i)}, {"status", i % 3}, {"category_id", 5000000000LL + i % 2},
                   {"category_name", i % 2 ? "模板" : "钢筋"}, {"name", QStringLiteral("交底 %1").arg(i)},
                   {"sys_create_time", QDate(2024, 5, 1).addDays(i - 1).toString(Qt::ISODate) + " 10:00:00"},
                   {"sys_creator_name", "张三"}, {"edo_name", "柱"}, {"target_id", 9000000000LL + i},
                   {"edo_id", QString::number(i)}});
    }
    // The panels are drawn over the dark 3D view: give the pictures that ground.
    static void shot(QWidget &panel, const QString &name)
    {
        // The captions show: the header lies inside the grid above the rows,
        // and each section's header sector is shown within it.
        if (auto *grid = panel.findChild<TransBackgroundTableView *>()) {
            // The header and the viewport are both children of the grid, so their geometries share
            // one coordinate system and can be compared directly.
            const QRect header = grid->header()->geometry();
            EXPECT_GE(header.top(), 0) << name.toStdString();
            EXPECT_GT(header.height(), 0) << name.toStdString();
            // QRect::bottom() is top + height - 1: a header 30 high at 0 ends at 29, and rows that
            // start at 30 pass.
            EXPECT_LE(header.bottom(), grid->viewport()->geometry().top()) << name.toStdString();
            const QList<HeaderSector *> sectors = grid->header()->findChildren<HeaderSector *>();
            EXPECT_EQ(sectors.size(), grid->model()->columnCount()) << name.toStdString();
            for (HeaderSector *s : sectors) {
                EXPECT_TRUE(s->isVisible());
                EXPECT_FALSE(s->captionLabel()->text().trimmed().isEmpty());
            }
        }
        QPalette pal = panel.palette();
        pal.setColor(QPalette::Window, QColor(45, 48, 56));
        pal.setColor(QPalette::Base, QColor(45, 48, 56));
        panel.setPalette(pal);
        if (auto *grid = panel.findChild<TransBackgroundTableView *>())
            grid->setStyleSheet(grid->styleSheet() + QStringLiteral("QAbstractScrollArea{background-color: rgb(45, 48, 56);}"));
        // The palette and style changes and the grid's own refresh may still be waiting as events;
        // they run before the picture is taken.
        settle();
        saveControlShot(&panel, name);
    }
    // Lets the grid's queued refresh run.
    static void settle() { QCoreApplication::processEvents(); }
    // The filter text exactly as the panel handed it to the grid's first view. Tests compare it
    // word for word, so the order of the terms and their quoting are part of what is checked.
    static QString filterOf(DateRecordPanel &p) { return p.tableView()->viewAt(0).filter(); }
    // Counts the records that pass the filter, whether or not they are scrolled into sight.
    // linkButtons() is smaller when the grid is too low to show them.
    static int shownRows(DateRecordPanel &p) { return p.tableView()->viewAt(0).recordCount(); }

    tabletest::Model m;
    QVTTable disclosure, categories, forms, quality;
    QMap<QString, QVTTable> lists;
};

// A panel enters itself in s_mapWidgets when it is constructed, as no init is called here. With
// two panels of one name the second replaces the first. The quality and safety panels share a base
// class yet register under names of their own.
TEST_F(PanelTables, RegistryKeepsTheLaterPanelOfAName)
{
    DisclosureManagerWgt first;
    DisclosureManagerWgt second;
    EXPECT_EQ(ComponentWidgetBase::s_mapWidgets.value(QStringLiteral("交底管理")), &second);
    EXPECT_EQ(second.widgetName(), QStringLiteral("交底管理"));
    QualityManagerWgt q;
    SafetyManagerWgt s;
    EXPECT_EQ(ComponentWidgetBase::s_mapWidgets.value(QStringLiteral("质量管理")), &q);
    EXPECT_EQ(ComponentWidgetBase::s_mapWidgets.value(QStringLiteral("安全管理")), &s);
}

// Follows the current record and the selected rows through selection by record id and by element
// id, including ids that match nothing, several records, or a record the filter hides.
TEST_F(PanelTables, SelectionByIdAndByElement)
{
    // The element ids are chosen around 12: it stands alone in record 1 and as one part of a
    // semicolon list in record 4, while in 1234 and 512 it is just a run of digits. A plain text
    // search would wrongly take records 2 and 3.
    const struct {
        quint64 id;
        const char *edo;
    } rows[] = {{1, "12"}, {2, "1234"}, {3, "512"}, {4, "12;34"}, {5, "7"}};
    // Record 4 is dated a month after the others, so that an end date can hide it further down
    // while record 1 stays.
    for (const auto &r : rows)
        m.add(disclosure, r.id, {{"code", QStringLiteral("C%1").arg(r.id)}, {"edo_id", r.edo},
                                 {"sys_create_time", r.id == 4 ? "2024-06-01" : "2024-05-01"}});
    DisclosureManagerWgt panel;
    panel.resize(900, 400);
    panel.show();
    panel.init();
    QSignalSpy spy(&panel, &ComponentWidgetBase::sigSelectionChanged);
    EXPECT_EQ(panel.currentRecordId(), 0u);

    panel.selectRecordById(3);
    EXPECT_EQ(panel.currentRecordId(), 3u);
    EXPECT_GE(spy.count(), 1);
    // Id 0 stands for no record: it drops the selection and the current index. The unknown id 99
    // below ends in the same state.
    panel.selectRecordById(0);
    EXPECT_EQ(panel.currentRecordId(), 0u);
    EXPECT_FALSE(panel.tableView()->selectionModel()->currentIndex().isValid());
    panel.selectRecordById(99);
    EXPECT_EQ(panel.currentRecordId(), 0u);

    panel.selectRecordsByEdoId(12);
    QSet<quint64> selected;
    for (const QModelIndex &i : panel.tableView()->selectionModel()->selectedRows())
        selected << panel.tableView()->rowNode(i)->record().id64();
    EXPECT_EQ(selected, (QSet<quint64>{1, 4})) << "12 selects neither 1234 nor 512";
    EXPECT_EQ(panel.currentRecordId(), 0u) << "two matches make none current";
    // selectedIndexes() counts cells, so two fully selected rows give twice the column count. A
    // smaller number would mean that just some cells of a row were selected.
    const int columns = panel.tableView()->model()->columnCount(QModelIndex());
    EXPECT_EQ(panel.tableView()->selectionModel()->selectedIndexes().size(), 2 * columns) << "whole rows";

    // A record the view filters out is not selected.
    panel.tableView()->clearSelection();
    // The end date turns into "before 2024-06-01". Record 4 holds exactly "2024-06-01" and drops
    // out, which leaves four of the five rows.
    panel.endDate()->pickDate(QDate(2024, 5, 31));
    ASSERT_EQ(shownRows(panel), 4);
    panel.selectRecordsByEdoId(12);
    EXPECT_EQ(panel.currentRecordId(), 0u) << "two matches in the table, one shown: none current";
    EXPECT_EQ(panel.tableView()->selectionModel()->selectedRows().size(), 1);

    // init again: no second connection.
    panel.init();
    // Forgets the signals so far. The next selection then counts 1; with a second connection made
    // by the repeated init it would count 2.
    spy.clear();
    panel.selectRecordById(2);
    EXPECT_EQ(spy.count(), 1);
}

// Builds up the disclosure filter term by term, then tries reversed date ranges and a cloud
// refresh against it.
TEST_F(PanelTables, DisclosureFilters)
{
    addDisclosures(30);
    // The higher id is added first, and choose(0) below yields 5000000001. The position in the
    // list is therefore not the rank of the id.
    m.add(categories, 5000000001ULL, {{"name", "模板"}});
    m.add(categories, 5000000000ULL, {{"name", "钢筋"}});
    DisclosureManagerWgt panel;
    panel.resize(900, 1200);
    panel.show();
    panel.init();
    EXPECT_EQ(shownRows(panel), 30);
    EXPECT_EQ(panel.cateList()->listWidget()->count(), 2);

    panel.startDate()->pickDate(QDate(2024, 5, 1));
    panel.endDate()->pickDate(QDate(2024, 5, 20));
    // The end day is included by comparing with the day after it. Record 20 holds "2024-05-20
    // 10:00:00", which as text is greater than "2024-05-20", so a "<=" on the picked day would
    // lose it. With "<" on 2024-05-21 the records 1 to 20 remain.
    EXPECT_EQ(filterOf(panel), QStringLiteral("(sys_create_time >= \"2024-05-01\") and (sys_create_time < \"2024-05-21\")"));
    EXPECT_EQ(shownRows(panel), 20);
    // Status 1 and the odd category together leave records 1, 7, 13 and 19 of the twenty, so the
    // loop below has rows to look at.
    panel.stateList()->choose(1);
    panel.cateList()->choose(0);
    EXPECT_EQ(filterOf(panel), QStringLiteral("(sys_create_time >= \"2024-05-01\") and (sys_create_time < \"2024-05-21\")"
                                              " and (status = 1) and (category_id = 5000000001)"));
    for (int i = 0; i < shownRows(panel); ++i)
        EXPECT_EQ(panel.tableView()->viewAt(0).records(i).asInteger(QStringLiteral("status")), 1);

    // A reversed range puts back the widget that changed.
    const QString before = filterOf(panel);
    // The end would now lie before the start, 2024-05-01. The end date widget goes back to
    // 2024-05-20 and the start stays; the next pick does the same from the start side.
    panel.endDate()->pickDate(QDate(2024, 4, 1));
    EXPECT_EQ(panel.endDate()->dateText(), QStringLiteral("2024-05-20"));
    EXPECT_EQ(filterOf(panel), before);
    panel.startDate()->pickDate(QDate(2024, 6, 1));
    EXPECT_EQ(panel.startDate()->dateText(), QStringLiteral("2024-05-01"));
    EXPECT_EQ(filterOf(panel), before);

    // A cloud refresh resets the lists but keeps applying the shown dates.
    emit SyncServer::instance()->sigUpdateZyvViewerData();
    settle();
    EXPECT_FALSE(panel.stateList()->currentId().isValid());
    EXPECT_FALSE(panel.cateList()->currentId().isValid());
    EXPECT_EQ(panel.startDate()->dateText(), QStringLiteral("2024-05-01"));
    EXPECT_EQ(filterOf(panel), QStringLiteral("(sys_create_time >= \"2024-05-01\") and (sys_create_time < \"2024-05-21\")"));
    EXPECT_EQ(panel.linkButtons().size(), shownRows(panel));
}

// Takes a link apart down to the address nested inside it, then clicks it with a replaced opener,
// and last checks that the buttons follow a filter change.
TEST_F(PanelTables, DisclosureLinks)
{
    addDisclosures(30);
    DisclosureManagerWgt panel;
    // Buttons are made for rows on screen, so the panel is high enough for the thirty rows.
    panel.resize(900, 1200);
    panel.show();
    panel.init();
    QList<QPushButton *> buttons = panel.linkButtons();
    ASSERT_EQ(buttons.size(), 30);
    EXPECT_EQ(buttons.first()->text(), QStringLiteral("JD-1"));
    const QUrl url(buttons.first()->property("url").toString());
    // The query is taken fully encoded so that an escaped "&" inside the token stays escaped until
    // the items are split. Decoding first would cut the token off after "secret".
    const QUrlQuery q(url.query(QUrl::FullyEncoded));
    EXPECT_EQ(q.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), QStringLiteral("secret&token"));
    // The product address is itself one query value, and its route sits in the fragment with a "?"
    // and an "&" of its own. If it were not escaped as a whole, "tenantId" would end up as an item
    // of the outer address. Record 1 has target id 9000000001.
    EXPECT_EQ(QUrl(q.queryItemValue(QStringLiteral("productUrl"), QUrl::FullyDecoded)).fragment(),
              QStringLiteral("/DisclosureDetail?id=9000000001&tenantId=t9"));
    shot(panel, QStringLiteral("zyvviewer_disclosure_panel.png"));

    QStringList opened;
    // Catches the address instead of starting a browser, and returns true as an opener that
    // worked. The lambda refers to the local list, so it is taken out right after the click, ahead
    // of the ASSERT that could leave the test early.
    recordfilters::setUrlOpener([&](const QString &, const QStringList &args) {
        opened << args;
        return true;
    });
    buttons.first()->click();
    recordfilters::setUrlOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().startsWith(QStringLiteral("https://cloud.example.test/")));

    panel.stateList()->choose(0);
    settle();
    EXPECT_EQ(panel.linkButtons().size(), shownRows(panel));
    EXPECT_LT(shownRows(panel), 30);
}

// A low panel has buttons for its visible rows and none for the rest; scrolling makes the missing
// ones.
TEST_F(PanelTables, LinksForRowsOnScreenAndAsTheyScrollIn)
{
    addDisclosures(30);
    DisclosureManagerWgt panel;
    panel.resize(900, 300);
    panel.show();
    panel.init();
    settle();
    const int first = panel.linkButtons().size();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 30);
    // Records count from 0, so 29 is the last of the thirty. Its link belongs in column 1, and
    // indexWidget gives null where no button was made yet.
    const QVTRecord last = panel.tableView()->viewAt(0).records(29);
    EXPECT_EQ(panel.tableView()->indexWidget(panel.tableView()->treeIndex(last, 1)), nullptr);
    panel.tableView()->scrollToBottom();
    settle();
    EXPECT_NE(panel.tableView()->indexWidget(panel.tableView()->treeIndex(last, 1)), nullptr);
}

// Growing the panel shows more rows without a scroll event, so the resize alone has to bring the
// missing buttons.
TEST_F(PanelTables, LinksForRowsAGrowingGridBringsIntoView)
{
    addDisclosures(30);
    DisclosureManagerWgt panel;
    panel.resize(900, 300);
    panel.show();
    panel.init();
    settle();
    const int first = panel.linkButtons().size();
    // If the small panel already had thirty buttons, the growth below would prove nothing.
    ASSERT_LT(first, 30);
    // Taller: every row is on screen, and each has its button without a scroll.
    panel.resize(900, 1400);
    settle();
    EXPECT_EQ(panel.linkButtons().size(), 30);
    const QVTRecord last = panel.tableView()->viewAt(0).records(29);
    // visualRect is in viewport coordinates, hence the comparison with the viewport's rectangle. A
    // last row that lies wholly inside shows that the new height really has room for it.
    const QRect lastRow = panel.tableView()->visualRect(panel.tableView()->treeIndex(last, 1));
    EXPECT_TRUE(panel.tableView()->viewport()->rect().contains(lastRow));
    // A reset of the grown grid keeps one button per row.
    panel.stateList()->choose(1);
    settle();
    EXPECT_EQ(panel.linkButtons().size(), shownRows(panel));
}

// The status fields here are plain integers, so the captions must come from the panels' own state
// lists.
TEST_F(PanelTables, StateColumnsShowTheStateEntriesWhereTheFieldHasNoCaptions)
{
    addDisclosures(3); // states 1, 2, 0
    m.add(forms, 1, {{"sign_status", 3}, {"code", "F1"}, {"sys_create_time", "2024-05-01"}});
    m.add(quality, 1, {{"type", 0}, {"status", 7}, {"update_time", "2024-05-01"}, {"danger_item_content", "x"}});
    m.add(quality, 2, {{"type", 0}, {"status", 5}, {"update_time", "2024-05-02"}, {"danger_item_content", "y"}});
    DisclosureManagerWgt disclosures;
    FormManagerWgt formPanel;
    QualityManagerWgt qualityPanel;
    // The column is the place in the grid's layout and not in the table: the disclosure status is
    // the table's second field but is shown in column 2, counted from 0.
    const struct {
        DateRecordPanel *panel;
        int column;
        QStringList shown;
    } cases[] = {
        {&disclosures, 2, {"交底完成", "执行完成", "待交底"}},
        {&formPanel, 1, {"已执行"}},
        {&qualityPanel, 1, {"待核验", "5"}}, // a value without an entry stays as stored
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.panel->widgetName().toStdString());
        c.panel->resize(1200, 600);
        c.panel->show();
        c.panel->init();
        settle();
        QAbstractItemModel *model = c.panel->tableView()->model();
        ASSERT_EQ(model->rowCount(), c.shown.size());
        for (int row = 0; row < c.shown.size(); ++row)
            EXPECT_EQ(model->index(row, c.column).data().toString(), c.shown[row]) << row;
    }
}

// Stands outside PanelTables because it needs the same tables with other kinds of status field: an
// enumeration in one and text in the other. It therefore does its own setting up and its own
// cleaning at the end.
TEST(RecordPanelStates, TheTablesOwnCaptionsAndTextStates)
{
    setMessageBoxesUnattended(true);
    tabletest::Model m;
    // The fields the grid layouts show, with the state as an enumeration and as text.
    QVTTable disclosure = m.addTable("virtual_disclosure_integration",
                                     {{"code", qdtString}, {"status", qdtInteger, qfkEnum}, {"category_id", qdtInteger},
                                      {"category_name", qdtString}, {"name", qdtString}, {"sys_create_time", qdtString},
                                      {"plan_time", qdtString}, {"real_time", qdtString}, {"sys_creator_name", qdtString},
                                      {"remark", qdtString}, {"edo_name", qdtString}, {"target_id", qdtInteger},
                                      {"edo_id", qdtString}});
    QVTTable quality = m.addTable("quality_safety",
                                  {{"type", qdtInteger}, {"status", qdtString}, {"update_time", qdtString},
                                   {"region_name", qdtString}, {"danger_type_full_name", qdtString},
                                   {"danger_item_content", qdtString}, {"danger_desc", qdtString}, {"remark", qdtString},
                                   {"change_name", qdtString}, {"change_limit_time", qdtString},
                                   {"change_time", qdtString}, {"team_name", qdtString}, {"edo_id", qdtString}});
    QVTFieldSchemas fields = disclosure.tableSchema().fieldSchemas();
    // The captions are set before ready() and differ on purpose from the panel's own list. Status
    // 1 is "已交" here but "交底完成" in the panel's entries, so the text in the cell tells which of the
    // two was used.
    fields.items(fields.indexOf(QStringLiteral("status"))).setEnumNames(QStringLiteral("0=未交|1=已交|2=已执"));
    m.ready();
    m.add(disclosure, 1, {{"code", "JD-1"}, {"status", 1}, {"sys_create_time", "2024-05-01"}});
    m.add(quality, 1, {{"type", 0}, {"status", "3"}, {"update_time", "2024-05-01"}, {"danger_item_content", "x"}});
    // Names other than quality_safety get the disclosure table, so a lookup of the category list
    // ends there as well. The lambda refers to locals of this test and is removed before they go.
    setIntegrationTableSource([&](const QString &name) { return name == quality.name() ? quality : disclosure; });
    DisclosureManagerWgt disclosures;
    QualityManagerWgt qualityPanel;
    // The casts give the braced list one element type, since the two panel classes differ.
    for (DateRecordPanel *p : {static_cast<DateRecordPanel *>(&disclosures), static_cast<DateRecordPanel *>(&qualityPanel)}) {
        p->resize(1200, 600);
        p->show();
        p->init();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(disclosures.tableView()->model()->index(0, 2).data().toString(), QStringLiteral("已交"))
        << "the field's own captions";
    EXPECT_EQ(qualityPanel.tableView()->model()->index(0, 1).data().toString(), QStringLiteral("合格"))
        << "a state stored as text";
    setIntegrationTableSource({});
    ComponentWidgetBase::s_mapWidgets.clear();
}

// Covers filters made from names instead of ids: a name with a quote, a very long name, and terms
// chosen in another order than they appear in.
TEST_F(PanelTables, FormFilters)
{
    for (int i = 1; i <= 30; ++i)
        m.add(forms, quint64(i),
              {{"sign_status", 1 + i % 3}, {"category_name", i % 2 ? "A'B" : "C"}, {"major_name", i % 4 ? "结构" : "建筑"},
               {"sys_creator_name", i % 5 ? "张三" : "欧阳某某某某某某某某某某某某某某某某某"},
               {"code", QStringLiteral("BG-%1").arg(i)}, {"sys_create_time", "2024-05-10"}, {"target_id", i}});
    for (const char *n : {"A'B", "C"})
        m.add(lists[QStringLiteral("blueprint_category")], 0, {{"name", n}});
    for (const char *n : {"结构", "建筑"})
        m.add(lists[QStringLiteral("blueprint_major")], 0, {{"name", n}});
    for (const char *n : {"张三", "欧阳某某某某某某某某某某某某某某某某某"})
        m.add(lists[QStringLiteral("t_yeskar_user")], 0, {{"name", n}});
    FormManagerWgt panel;
    panel.resize(1200, 1200);
    panel.show();
    panel.init();
    EXPECT_TRUE(panel.createrList()->isSearchVisible());
    EXPECT_FALSE(panel.stateList()->isSearchVisible());
    EXPECT_EQ(panel.linkButtons().size(), 30);
    shot(panel, QStringLiteral("zyvviewer_form_panel.png"));

    // The position is not the stored value: entry 2 stands for sign_status 3.
    panel.stateList()->choose(2);
    panel.specList()->choose(0);
    EXPECT_EQ(filterOf(panel), QStringLiteral("(sign_status = 3) and (major_name = '结构')"));
    panel.cateList()->choose(0);
    // The quote in the name is doubled, as a quoted text value needs it; otherwise the text would
    // end after the A. The category term also stands before the specialty, though it was chosen
    // later, so the order is fixed by the panel. Records 5, 11, 17, 23 and 29 pass.
    EXPECT_EQ(filterOf(panel), QStringLiteral("(sign_status = 3) and (category_name = 'A''B') and (major_name = '结构')"));
    EXPECT_GT(shownRows(panel), 0);
    panel.createrList()->choose(1);
    // The long name must reach the filter uncut, or the comparison would find no record. Of the
    // five rows above, record 5 is the one with this creator.
    EXPECT_TRUE(filterOf(panel).endsWith(QStringLiteral("(sys_creator_name = '欧阳某某某某某某某某某某某某某某某某某')")));
    settle();
    EXPECT_EQ(panel.linkButtons().size(), shownRows(panel));
}

// Two panels share one table and tell their records apart by type. Even i are quality records and
// odd i safety records, thirty of each; the update dates run from 2024-04-02 to 2024-05-31.
TEST_F(PanelTables, QualityAndSafety)
{
    for (int i = 1; i <= 60; ++i)
        m.add(quality, quint64(i),
              {{"type", i % 2}, {"status", i % 5}, {"update_time", QDate(2024, 4, 1).addDays(i).toString(Qt::ISODate)},
               {"danger_item_content", QStringLiteral("问题 %1").arg(i)}, {"danger_desc", "第一行\n第二行"},
               {"remark", i % 3 ? QStringLiteral("安全 %1").arg(i) : QString()}, {"change_name", "李四"}});
    QualityManagerWgt q;
    SafetyManagerWgt s;
    for (QualitySafetyManagerWgt *p : {static_cast<QualitySafetyManagerWgt *>(&q), static_cast<QualitySafetyManagerWgt *>(&s)}) {
        // A fixed today makes the ranges of the two radio buttons the same on whatever day the
        // test runs.
        p->setToday([] { return QDate(2024, 5, 20); });
        p->resize(1200, 1200);
        p->show();
        p->init();
    }
    EXPECT_EQ(filterOf(q), QStringLiteral("(type = 0)"));
    EXPECT_EQ(shownRows(q), 30);
    EXPECT_EQ(q.linkButtons().size(), 30);
    // The records' danger_desc holds a line break, while the text of a link has to stay on one
    // line.
    EXPECT_FALSE(q.linkButtons().first()->text().contains(QLatin1Char('\n')));
    for (QPushButton *b : s.linkButtons()) EXPECT_FALSE(b->text().isEmpty());
    // Thirty records are odd, and the ten of them divisible by 3 (3, 9, up to 57) have an empty
    // remark, which leaves 20.
    EXPECT_EQ(s.linkButtons().size(), 20) << "safety rows without remark get no link";
    shot(q, QStringLiteral("zyvviewer_quality_panel.png"));
    shot(s, QStringLiteral("zyvviewer_safety_panel.png"));

    q.latest7Days()->click();
    // The start is today minus 7, and the end is today itself, included through "before
    // 2024-05-21".
    EXPECT_EQ(q.startDate()->dateText(), QStringLiteral("2024-05-13"));
    EXPECT_EQ(q.endDate()->dateText(), QStringLiteral("2024-05-20"));
    EXPECT_EQ(filterOf(q), QStringLiteral("(type = 0) and (update_time >= \"2024-05-13\") and (update_time < \"2024-05-21\")"));
    settle();
    // Made after settle, so that the refresh of the first click is over and is not counted with
    // the second.
    QSignalSpy resets(q.tableView(), &ContextMenuTableView::tableViewReset);
    q.latest7Days()->click();
    settle();
    EXPECT_EQ(resets.count(), 0) << "a second click changes nothing";
    EXPECT_TRUE(q.latest7Days()->isChecked());

    s.latest30Days()->click();
    EXPECT_EQ(filterOf(s), QStringLiteral("(type = 1) and (update_time >= \"2024-04-20\") and (update_time < \"2024-05-21\")"));
    s.startDate()->pickDate(QDate(2024, 5, 1));
    EXPECT_EQ(s.buttonGroup()->checkedButton(), nullptr) << "a hand-picked date unchecks the radio";
    // A reversed range made on the end date puts back the end date.
    s.endDate()->pickDate(QDate(2024, 4, 2));
    EXPECT_EQ(s.endDate()->dateText(), QStringLiteral("2024-05-20"));
    EXPECT_EQ(s.startDate()->dateText(), QStringLiteral("2024-05-01"));

    // Entry 5 of the list stands for the stored status 7, so position and value differ here too.
    q.statusList()->choose(5);
    EXPECT_TRUE(filterOf(q).endsWith(QStringLiteral("(status = 7)")));
    settle();
    resets.clear();
    // Clearing takes away both dates, the status and the radio button. Were the filter applied
    // after each of these steps, the grid would be reset several times instead of once. The type
    // term stays, or the panel would show safety records.
    q.clearButton()->click();
    settle();
    EXPECT_EQ(filterOf(q), QStringLiteral("(type = 0)"));
    EXPECT_EQ(resets.count(), 1) << "no intermediate filter";
    EXPECT_EQ(q.buttonGroup()->checkedButton(), nullptr);
    EXPECT_TRUE(q.startDate()->dateText().isEmpty());
    EXPECT_FALSE(q.statusList()->currentId().isValid());

    emit SyncServer::instance()->sigUpdateZyvViewerData();
    settle();
    for (int i = 0; i < shownRows(q); ++i)
        EXPECT_EQ(q.tableView()->viewAt(0).records(i).asInteger(QStringLiteral("type")), 0);
    EXPECT_EQ(s.startDate()->dateText(), QStringLiteral("2024-05-01"));
    // The expected number is counted from the rows now shown, as rows without a remark have no
    // link. From 2024-05-01 to 2024-05-20 these are the odd i from 31 to 49, and 33, 39 and 45
    // have no remark, so 7 remain.
    EXPECT_EQ(s.linkButtons().size(), [&] {
        int n = 0;
        for (int i = 0; i < shownRows(s); ++i)
            n += s.tableView()->viewAt(0).records(i).asString(QStringLiteral("remark")).isEmpty() ? 0 : 1;
        return n;
    }());
}

} // namespace
