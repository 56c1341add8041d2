/*
 * Exercises the drawing problem panel against tables held in memory. The fixture fills ten
 * records, routes the panel's table lookups to them through a process-wide source, and takes the
 * hooks down again after each test. A test opens a panel, works its date pickers, lists and
 * buttons as a user would, lets pending events run, and then reads the result back from the grid's
 * filter text, its shown rows or the link buttons in its cells. The last test stands apart from
 * the fixture and checks the table template that ships with the program.
 */
#include "BlueprintProblemWgt.h"
#include "ControlShot.h"
#include "CustomComboBox.h"
#include "CustomDateWidget.h"
#include "Global.h"
#include "HeaderSector.h"
#include "IntegrationTables.h"
#include "MessageBoxes.h"
#include "ModelFiles.h"
#include "RecordFilters.h"
#include "SyncServer.h"
#include "TableFixture.h"
#include "TestPaths.h"
#include "TransBackgroundTableView.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUrlQuery>
#include <QVTCustomRowNode.h>
#include <QVTDataSource.h>
#include <gtest/gtest.h>

namespace {

// Drawing problems over ten days of May 2024 in two categories and three states.
class BlueprintProblems : public ::testing::Test
{
protected:
    // Runs before each test on a fresh fixture, so the values that single tests overwrite in
    // Global, such as the token and the domain, are back at these settings for the next one. The
    // tables are declared first, then made ready, and only after that filled with records.
    void SetUp() override
    {
        HeaderSector::registerWithGrids();
        setMessageBoxesUnattended(true);
        Global::instance()->cloudDomain = QStringLiteral("https://cloud.example.test");
        Global::instance()->tenantID = QStringLiteral("t9");
        // The token carries the "Bearer " prefix as well as an ampersand and an equals sign, so a
        // link built without encoding it would gain a query parameter of its own.
        Global::instance()->token = QStringLiteral("Bearer secret&token=1");
        problems = m.addTable("blueprint_problem",
                              {{"status", qdtInteger}, {"category_id", qdtUInt64}, {"category_name", qdtString},
                               {"major_name", qdtString}, {"floor_no", qdtString}, {"originator_name", qdtString},
                               {"responsible_names", qdtMemo}, {"description", qdtMemo}, {"confirm", qdtMemo},
                               {"create_time", qdtDateTime}});
        categories = m.addTable("blueprint_category", {{"name", qdtString}});
        m.ready();
        // The source captures this, so it may only be used while the fixture lives; TearDown
        // replaces it. A name other than the two known ones yields a null table.
        setIntegrationTableSource([this](const QString &name) {
            return name == problems.name() ? problems : name == categories.name() ? categories : QVTTable();
        });
        m.add(categories, kCatA, {{"name", "碰撞"}});
        m.add(categories, kCatB, {{"name", "缺图"}});
        // Record i is created on day i of May at 15:30. Odd ids belong to kCatA and even ids to
        // kCatB. The status 1 + i % 3 gives 1 to records 3, 6 and 9, 2 to records 1, 4, 7 and 10,
        // and 3 to records 2, 5 and 8. A confirm text exists for multiples of three, so the
        // records with a solution are exactly those of status 1. The row counts expected in the
        // tests follow from this pattern.
        for (int i = 1; i <= 10; ++i)
            m.add(problems, quint64(i),
                  {{"status", 1 + i % 3}, {"category_id", QVariant::fromValue<quint64>(i % 2 ? kCatA : kCatB)},
                   {"category_name", i % 2 ? "碰撞" : "缺图"}, {"major_name", "结构"},
                   {"floor_no", "1#"}, {"originator_name", "张三"}, {"responsible_names", "李四"},
                   {"description", i == 3 ? QString() : QStringLiteral("问题 %1\n第二行").arg(i)},
                   {"confirm", i % 3 == 0 ? QStringLiteral("方案 %1").arg(i) : QString()},
                   {"create_time", QDateTime(QDate(2024, 5, i), QTime(15, 30))}});
    }
    // The hooks and the widget map are static and outlast the fixture. By now the panels, being
    // locals of the test bodies, are gone, so the map is emptied to keep their addresses from
    // reaching the next test.
    void TearDown() override
    {
        SortableHeaderWidget::setMaker(nullptr);
        setIntegrationTableSource({});
        recordfilters::setUrlOpener({});
        ComponentWidgetBase::s_mapWidgets.clear();
    }
    // Runs the events queued so far. The tests call it after opening a panel or changing a filter
    // so that deferred work is done before the grid is inspected.
    static void settle() { QCoreApplication::processEvents(); }
    // Reads the filter from the grid's first view, the same view whose records shownRows counts,
    // so text and row count describe one state.
    static QString filterOf(BlueprintProblemWgt &p) { return p.tableView()->viewAt(0).filter(); }
    static int shownRows(BlueprintProblemWgt &p) { return p.tableView()->viewAt(0).recordCount(); }
    static void open(BlueprintProblemWgt &p)
    {
        // The size is set and the panel shown before init, so the grid is filled while it is
        // already laid out and visible.
        p.resize(1200, 800);
        p.show();
        p.init();
        settle();
    }
    // The link button of a record's cell, or null.
    static QPushButton *linkAt(BlueprintProblemWgt &p, quint64 id, int column)
    {
        // Looks the record up among the shown rows by its id rather than by position, because
        // sorting and filtering move rows. A record that is filtered out gives null just like a
        // cell without a button.
        const QVTView view = p.tableView()->viewAt(0);
        for (int i = 0; i < view.recordCount(); ++i)
            if (view.records(i).id64() == id) {
                // The widget set on the cell is a container and the button is its child, hence the
                // second step. A cell with no widget must be caught before findChild is called on
                // it.
                QWidget *box = p.tableView()->indexWidget(p.tableView()->treeIndex(view.records(i), column));
                return box ? box->findChild<QPushButton *>() : nullptr;
            }
        return nullptr;
    }

    // Both ids lie above 4294967295, the largest 32-bit value, so a list or filter that narrowed
    // an id to 32 bits would fail to match its records.
    static constexpr quint64 kCatA = 6000000001ULL;
    static constexpr quint64 kCatB = 6000000002ULL;
    tabletest::Model m;
    QVTTable problems, categories;
};

TEST_F(BlueprintProblems, FilterTextPerWidgetState)
{
    // A null date or a -1 index leaves that control untouched. The end date is inclusive for the
    // user but becomes an exclusive bound on the next day: 2024-05-04 turns into < "2024-05-05",
    // which keeps the record made on the 4th at 15:30. The last case leaves days 1 to 6, of these
    // the odd ids 1, 3 and 5, and of these only record 5 with status 3.
    const struct {
        const char *start;
        const char *end;
        int category; // list index, -1 none
        int status;
        const char *filter;
        int rows;
    } cases[] = {
        {nullptr, nullptr, -1, -1, "", 10},
        {"2024-05-03", nullptr, -1, -1, "(create_time >= \"2024-05-03\")", 8},
        {nullptr, "2024-05-04", -1, -1, "(create_time < \"2024-05-05\")", 4},
        {"2024-05-04", "2024-05-04", -1, -1, "(create_time >= \"2024-05-04\") and (create_time < \"2024-05-05\")", 1},
        {nullptr, nullptr, 1, -1, "(category_id = 6000000002)", 5},
        {nullptr, nullptr, -1, 0, "(status = 1)", 3},
        {"2024-05-01", "2024-05-06", 0, 2, "(create_time >= \"2024-05-01\") and (create_time < \"2024-05-07\") and "
                                           "(category_id = 6000000001) and (status = 3)", 1},
    };
    // Each case gets a new panel, so no choice carries over from the case before.
    for (const auto &c : cases) {
        BlueprintProblemWgt panel;
        open(panel);
        if (c.start)
            panel.startDate()->pickDate(QDate::fromString(QString::fromLatin1(c.start), Qt::ISODate));
        if (c.end)
            panel.endDate()->pickDate(QDate::fromString(QString::fromLatin1(c.end), Qt::ISODate));
        if (c.category >= 0)
            panel.categoryList()->choose(c.category);
        // The status list is chosen by index while the filter holds the id: index 0 gives status 1
        // and index 2 gives status 3.
        if (c.status >= 0)
            panel.statusList()->choose(c.status);
        settle();
        EXPECT_EQ(filterOf(panel), QString::fromUtf8(c.filter));
        EXPECT_EQ(shownRows(panel), c.rows) << c.filter;
        // A filter change must not leave a row selected, whichever controls were used.
        EXPECT_EQ(panel.tableView()->selectionModel()->selectedRows().size(), 0);
    }
}

TEST_F(BlueprintProblems, ListsComeFromTheTablesInOrder)
{
    BlueprintProblemWgt panel;
    open(panel);
    // The status texts are looked up by id, not by list index, which ties each text to the number
    // stored in the records.
    EXPECT_EQ(panel.statusList()->textOfId(1), QStringLiteral("处理中"));
    EXPECT_EQ(panel.statusList()->textOfId(2), QStringLiteral("已确认"));
    EXPECT_EQ(panel.statusList()->textOfId(3), QStringLiteral("已实施"));
    panel.categoryList()->choose(0);
    EXPECT_EQ(panel.categoryList()->currentText(), QStringLiteral("碰撞"));
    // The id is compared as an unsigned 64-bit value, so the list entry has to keep the full
    // category id next to its text.
    EXPECT_EQ(panel.categoryList()->currentId().toULongLong(), kCatA);
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("BlueprintProblemWgt"));
    // The panel enters itself in the static widget map under its display title, which differs from
    // the window title checked above.
    EXPECT_EQ(ComponentWidgetBase::s_mapWidgets.value(QStringLiteral("图纸问题")), &panel);
}

TEST_F(BlueprintProblems, ReversedRangeRestoresTheSideThatChanged)
{
    BlueprintProblemWgt panel;
    open(panel);
    panel.startDate()->pickDate(QDate(2024, 5, 3));
    panel.endDate()->pickDate(QDate(2024, 5, 8));
    // Remembered as the reference for both halves of the test: a rejected date must leave this
    // text exactly as it is.
    const QString before = filterOf(panel);

    // A later start than the end: the start goes back, the filter stays.
    panel.startDate()->pickDate(QDate(2024, 5, 9));
    EXPECT_EQ(panel.startDate()->dateText(), QStringLiteral("2024-05-03"));
    EXPECT_EQ(panel.endDate()->dateText(), QStringLiteral("2024-05-08"));
    EXPECT_EQ(filterOf(panel), before);

    // An earlier end than the start: the end goes back, the start is kept.
    panel.endDate()->pickDate(QDate(2024, 5, 1));
    EXPECT_EQ(panel.startDate()->dateText(), QStringLiteral("2024-05-03"));
    EXPECT_EQ(panel.endDate()->dateText(), QStringLiteral("2024-05-08"));
    EXPECT_EQ(filterOf(panel), before);
    // Days 3 to 8 are six records, so the rows still match the range that was kept.
    EXPECT_EQ(shownRows(panel), 6);
}

TEST_F(BlueprintProblems, ClearShowsEveryRowWithOneRefilter)
{
    BlueprintProblemWgt panel;
    open(panel);
    panel.startDate()->pickDate(QDate(2024, 5, 3));
    panel.endDate()->pickDate(QDate(2024, 5, 8));
    panel.categoryList()->choose(1);
    panel.statusList()->choose(1);
    settle();
    // The four filters leave only record 4, the one even id from 4 to 8 with status 2. The
    // assertion makes sure there is something to clear, as otherwise the checks below would pass
    // without proof.
    ASSERT_LT(shownRows(panel), 10);

    // Both spies are created after the filters are set and settled, so they count only what the
    // clear button causes.
    QSignalSpy resets(panel.tableView(), &ContextMenuTableView::tableViewReset);
    QSignalSpy status(panel.statusList(), &CustomComboBox::sigSelected);
    panel.clearButton()->click();
    settle();
    // Four controls are reset at once. Were each to announce its own change, the grid would be
    // filtered again for every one of them instead of once at the end.
    EXPECT_EQ(resets.count(), 1) << "one re-filter";
    EXPECT_EQ(status.count(), 0) << "the clearing's own signals are swallowed";
    EXPECT_EQ(filterOf(panel), QString());
    EXPECT_EQ(shownRows(panel), 10);
    EXPECT_TRUE(panel.startDate()->dateText().isEmpty());
    EXPECT_TRUE(panel.endDate()->dateText().isEmpty());
    // An invalid id means that nothing is chosen, which is different from a choice whose id is 0.
    EXPECT_FALSE(panel.categoryList()->currentId().isValid());
    EXPECT_FALSE(panel.statusList()->currentId().isValid());
    // Blocking has to end with the clearing. A control left blocked would still show the user's
    // next choice but no longer report it to the panel.
    EXPECT_FALSE(panel.clearButton()->signalsBlocked());
    EXPECT_FALSE(panel.statusList()->signalsBlocked());
}

TEST_F(BlueprintProblems, SynchronisationKeepsOnlyTheDates)
{
    BlueprintProblemWgt panel;
    open(panel);
    panel.startDate()->pickDate(QDate(2024, 5, 2));
    panel.categoryList()->choose(0);
    panel.statusList()->choose(2);
    // The new category is added before the signal, since the panel reads the table again when the
    // signal arrives.
    m.add(categories, 6000000003ULL, {{"name", "错漏"}});
    emit SyncServer::instance()->sigUpdateZyvViewerData();
    settle();
    // The lists are rebuilt from the tables and lose their choice, so the category and status
    // conditions must leave the filter too. Only the start date remains, and it keeps records 2 to
    // 10, nine rows.
    EXPECT_FALSE(panel.categoryList()->currentId().isValid());
    EXPECT_FALSE(panel.statusList()->currentId().isValid());
    EXPECT_EQ(panel.categoryList()->textOfId(qint64(6000000003LL)), QStringLiteral("错漏"));
    EXPECT_EQ(filterOf(panel), QStringLiteral("(create_time >= \"2024-05-02\")"));
    EXPECT_EQ(shownRows(panel), 9);
}

TEST_F(BlueprintProblems, LinksOnNonEmptyCellsOnly)
{
    BlueprintProblemWgt panel;
    open(panel);
    const int d = BlueprintProblemWgt::kDescriptionColumn, s = BlueprintProblemWgt::kSolutionColumn;
    // Record 3: no description but a solution; 6 and 9 have both; the rest a description only.
    for (quint64 id = 1; id <= 10; ++id) {
        SCOPED_TRACE(id);
        QPushButton *a = linkAt(panel, id, d);
        QPushButton *b = linkAt(panel, id, s);
        // These two expectations restate the data pattern: the description is missing for record 3
        // alone, and a solution is present for 3, 6 and 9.
        EXPECT_EQ(a != nullptr, id != 3);
        EXPECT_EQ(b != nullptr, id % 3 == 0);
        if (a) {
            // The stored text has a line break between its two parts. The button shows a space in
            // its place, so the text fits a single grid row.
            EXPECT_EQ(a->text(), QStringLiteral("问题 %1 第二行").arg(id)) << "one line";
        }
        if (a && b) {
            // Both links of a record lead to the same page, so description and solution must carry
            // the same address.
            EXPECT_EQ(a->property("url"), b->property("url"));
        }
    }
    EXPECT_EQ(panel.linkButtons(s).size(), 3);

    // After a re-filter the shown rows (3, 6, 9) get their buttons again.
    panel.statusList()->choose(0);
    settle();
    ASSERT_EQ(shownRows(panel), 3);
    // Status 1 leaves records 3, 6 and 9. Record 3 has no description, so the description column
    // has two buttons while the solution column has three.
    EXPECT_EQ(panel.linkButtons(d).size(), 2);
    EXPECT_EQ(panel.linkButtons(s).size(), 3);
    EXPECT_FALSE(linkAt(panel, 3, d));
}

TEST_F(BlueprintProblems, LinkAddressCarriesEncodedValues)
{
    // The prefix is dropped only where it is present. "abc&=12" has seven characters, as many as
    // "Bearer " with its blank, so code that simply cut off that length would send an empty token.
    // An empty token has to pass through as empty.
    const struct {
        const char *token;
        const char *sent;
    } tokens[] = {{"Bearer secret&token=1", "secret&token=1"}, {"abc&=12", "abc&=12"}, {"", ""}};
    for (const auto &t : tokens) {
        // The token is set before the panel opens, because the addresses are stored in the buttons
        // when the cells are filled.
        Global::instance()->token = QString::fromLatin1(t.token);
        BlueprintProblemWgt panel;
        open(panel);
        QPushButton *b = linkAt(panel, 4, BlueprintProblemWgt::kDescriptionColumn);
        ASSERT_TRUE(b);
        const QUrl url(b->property("url").toString());
        EXPECT_EQ(url.host(), QStringLiteral("cloud.example.test"));
        EXPECT_EQ(url.path(), QStringLiteral("/identification/productPage"));
        // The query is taken in encoded form and split first, and each value is decoded
        // afterwards. Decoding the whole query first would turn the token's ampersand into a
        // separator.
        const QUrlQuery q(url.query(QUrl::FullyEncoded));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded), QString::fromLatin1(t.sent));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("productCode")), QStringLiteral("zyv-mirel-board"));
        EXPECT_EQ(q.queryItems().size(), 5) << "a token cannot add parameters";
        const QUrl inner(q.queryItemValue(QStringLiteral("productUrl"), QUrl::FullyDecoded));
        // The record id and the tenant sit in the fragment of the inner address. That address is
        // itself one encoded value of the outer query, which is why its ampersand does not raise
        // the count of five.
        EXPECT_EQ(inner.fragment(), QStringLiteral("/IssuesDetail?id=4&tenantId=t9"));
        EXPECT_EQ(inner.host(), QStringLiteral("cloud.example.test"));
    }
}

TEST_F(BlueprintProblems, OpensOnlyHttpsAddresses)
{
    const struct {
        const char *domain;
        bool opened;
    } cases[] = {{"https://cloud.example.test", true}, {"http://cloud.example.test", false}};
    for (const auto &c : cases) {
        Global::instance()->cloudDomain = QString::fromLatin1(c.domain);
        BlueprintProblemWgt panel;
        open(panel);
        QStringList opened;
        // The replacement opener records the arguments and returns true, so no browser starts. It
        // refers to a local list and must be removed before that list goes out of scope at the end
        // of the loop body; TearDown covers a test that stops early.
        recordfilters::setUrlOpener([&](const QString &program, const QStringList &args) {
            EXPECT_EQ(program, QStringLiteral("xdg-open"));
            opened << args;
            return true;
        });
        QPushButton *b = linkAt(panel, 1, BlueprintProblemWgt::kDescriptionColumn);
        ASSERT_TRUE(b);
        b->click();
        // With the http domain the button still exists and can be clicked, but the opener must not
        // be reached.
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0) << c.domain;
        if (c.opened) {
            EXPECT_TRUE(opened.first().startsWith(QStringLiteral("https://cloud.example.test/identification/")));
        }
        recordfilters::setUrlOpener({});
    }
}

TEST_F(BlueprintProblems, LinkCellTextIsTransparent)
{
    BlueprintProblemWgt panel;
    open(panel);
    TransBackgroundTableView *grid = panel.tableView();
    const QVTRecord r = grid->viewAt(0).records(0);
    // Columns 1 and 5 are plain text and serve as the counterpart to the two link columns. There
    // the button draws the text, so the cell's own text has to be invisible or both would be
    // painted over each other.
    for (int column : {1, 5, BlueprintProblemWgt::kDescriptionColumn, BlueprintProblemWgt::kSolutionColumn}) {
        const QVariant fg = grid->treeIndex(r, column).data(Qt::ForegroundRole);
        const bool link = column >= BlueprintProblemWgt::kDescriptionColumn;
        QColor colour = fg.value<QColor>();
        // The foreground role may hold a colour or a brush, so the brush is tried when no valid
        // colour comes out.
        if (!colour.isValid())
            colour = fg.value<QBrush>().color();
        EXPECT_EQ(colour.alpha() == 0, link) << column;
    }
}

TEST_F(BlueprintProblems, Picture)
{
    BlueprintProblemWgt panel;
    open(panel);
    QPalette pal = panel.palette();
    pal.setColor(QPalette::Window, QColor(45, 48, 56));
    pal.setColor(QPalette::Base, QColor(45, 48, 56));
    panel.setPalette(pal);
    // The palette change is processed before the visibility checks and before the picture is
    // taken.
    settle();
    EXPECT_TRUE(panel.categoryList()->isVisible());
    EXPECT_TRUE(panel.clearButton()->isVisible());
    EXPECT_EQ(panel.tableView()->model()->columnCount(QModelIndex()), 10);
    EXPECT_FALSE(panel.linkButtons().isEmpty());
    saveControlShot(&panel, QStringLiteral("zyvviewer_blueprint_problem_panel.png"));
}

// The project's integration template keeps the texts the panel shows and
// the element and floor lists its markers read.
TEST(BlueprintProblemTemplate, KeepsTextFields)
{
    const QVTModel model = loadTableModel(testsupport::programDir() + QStringLiteral("/Template/ZyvView.qvt"));
    const QVTTable table = model.findTable(QStringLiteral("DB"), QStringLiteral("blueprint_problem"));
    // Stops here when the table is missing, since its schema is read next.
    ASSERT_FALSE(table.isNull());
    const QVTFieldSchemas fields = table.tableSchema().fieldSchemas();
    for (const char *name : {"description", "confirm", "responsible_names", "model_position", "edo_id", "floor_id"}) {
        const int i = fields.indexOf(QLatin1String(name));
        // indexOf gives -1 for a missing field, and that must not be used as an index in the line
        // below.
        ASSERT_GE(i, 0) << name;
        EXPECT_TRUE(qvt::isTextType(fields[i].dataType())) << name;
    }
    EXPECT_FALSE(model.findTable(QStringLiteral("DB"), QStringLiteral("blueprint_category")).isNull());
}

} // namespace
