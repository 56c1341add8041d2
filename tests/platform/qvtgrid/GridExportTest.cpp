/*
 * Exports grids to spreadsheet files and checks the files by reading them again. SpreadsheetML
 * files (.xls) are parsed by readBack into rows of cells, so texts, types and merges can be
 * compared one by one. Packages (.xlsx) go through ssconvert, and its CSV or HTML output is
 * compared with fixed text or with the conversion of the .xls export of the same grid. Each test
 * builds its own fixture, grid and temporary directory, so no state passes between tests.
 */
#include "GridTestSupport.h"
#include "KorvanGridXlsx.h"
#include "KorvanTableViewToExcel.h"
#include "TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>

using namespace gridtest;

namespace {

// One cell as written in the file. The merge counts are the cells covered beyond the first, so 0
// means not merged and mergeAcross 2 means three columns wide.
struct ReadCell {
    QString text;
    QString type;
    int mergeAcross = 0;
    int mergeDown = 0;
};

// Rows hold just the cells present in the file, so a missing key means that no Cell element was
// written for that column. An empty error means the file was opened and parsed to its end.
struct Sheet {
    QString name;
    std::vector<std::map<int, ReadCell>> rows; // by 1-based column
    QString error;
};

// Walks the XML once and reacts to start elements alone. Row opens a new map, Cell sets the
// current column and Data fills the cell at that column, so the code relies on this nesting. Rows
// of several worksheets would run together, with the last name kept.
Sheet readBack(const QString &path)
{
    Sheet s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        s.error = QStringLiteral("cannot open");
        return s;
    }
    const QString ns = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
    QXmlStreamReader x(&f);
    int col = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("Worksheet"))
            s.name = x.attributes().value(ns, QStringLiteral("Name")).toString();
        else if (x.name() == QLatin1String("Row"))
            s.rows.emplace_back(), col = 0;
        else if (x.name() == QLatin1String("Cell")) {
            const auto a = x.attributes();
            // Index is 1-based and may skip columns; a cell without it follows the previous one.
            // With col at 0 after Row, cells with no Index, Index 4 and no Index land in columns
            // 1, 4 and 5. The width of a merge is not added to col.
            col = a.hasAttribute(ns, QStringLiteral("Index")) ? a.value(ns, QStringLiteral("Index")).toInt() : col + 1;
            ReadCell c;
            // A missing attribute converts to 0, which is just the value for a cell that is not
            // merged.
            c.mergeAcross = a.value(ns, QStringLiteral("MergeAcross")).toInt();
            c.mergeDown = a.value(ns, QStringLiteral("MergeDown")).toInt();
            s.rows.back()[col] = c;
        } else if (x.name() == QLatin1String("Data")) {
            ReadCell &c = s.rows.back()[col];
            // The type has to be taken first: readElementText moves the reader to the end tag,
            // where the attributes are gone.
            c.type = x.attributes().value(ns, QStringLiteral("Type")).toString();
            c.text = x.readElementText();
        }
    }
    // A parse error also ends the loop, so the rows read up to that point stay in the result
    // beside the error text.
    if (x.hasError())
        s.error = x.errorString();
    return s;
}

// The file as another spreadsheet program reads it: ssconvert's export of
// the given kind ("csv" or "html"), or the error.
QString converted(const QString &path, const QString &suffix)
{
    // The new suffix is added to the full name, giving for example 构件.xlsx.csv and 构件.xls.csv, so
    // conversions of both exports can stand side by side. ssconvert picks the output format from
    // this suffix.
    const QString out = path + QLatin1Char('.') + suffix;
    QProcess p;
    p.start(QStringLiteral("ssconvert"), {path, out});
    // A program that cannot be started, runs over 60 seconds, crashes or returns a nonzero code
    // ends up here. The error comes back as text, so it shows up in the output of the failed
    // comparison.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<ssconvert: %1 %2>").arg(p.errorString(), QString::fromUtf8(p.readAllStandardError()));
    QFile f(out);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<no %1>").arg(out);
    QString text = QString::fromUtf8(f.readAll());
    if (suffix == QLatin1String("html")) {
        // The table only: the head names the file.
        const int from = text.indexOf(QLatin1String("<table"));
        // The 8 is the length of the closing tag, which keeps that tag in the result. Text without
        // a table is returned whole.
        text = from < 0 ? text : text.mid(from, text.lastIndexOf(QLatin1String("</table>")) + 8 - from);
    }
    return text;
}

} // namespace

TEST(GridExport, XlsxReadsBackAsTheGridShows)
{
    GridFixture f;
    // The last argument is the kind: 2 shows as 混凝土, while the items below take the default 1,
    // shown as 钢筋.
    f.addItem(1, QStringLiteral("梁"), 12, 0, 0, 2);
    // The spaces around this name and the leading zeros of the next one must survive the export,
    // which they would not if texts were trimmed or turned into numbers.
    f.addItem(2, QStringLiteral(" 板 "), 5);
    f.addItem(3, QStringLiteral("00123"), 8);
    Grid grid(itemsLayout, {f.items.createView()}, true);
    grid.view->setTotalRowCount(1);
    grid.view->setColumnHiddenByIdentity(QStringLiteral("price"), true);
    testsupport::TempDir dir;
    const QString xls = dir.path() + QStringLiteral("/构件.xls");
    const QString xlsx = dir.path() + QStringLiteral("/构件.xlsx");
    // The same call writes both formats; the suffix of the path is all that differs.
    ASSERT_TRUE(KorvanTableViewToExcel::execute(grid.view.get(), xls, QStringLiteral("构件:工程量")));
    ASSERT_TRUE(KorvanTableViewToExcel::execute(grid.view.get(), xlsx, QStringLiteral("构件:工程量")));
    QFile zip(xlsx);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    // An xlsx file is a zip package and starts with these two bytes, so this shows that the suffix
    // really changed the format.
    EXPECT_EQ(zip.read(2), QByteArray("PK"));
    // Cell texts, numbers and flags as ssconvert reads them: the grid as
    // shown, as the SpreadsheetML file gives it (which reads flags as 0).
    const QString csv = converted(xlsx, QStringLiteral("csv"));
    // The flag is the last column, so a 0 before the line end is a flag and can be replaced
    // without touching quantities. The total row ends in an empty cell and stays as it is.
    EXPECT_EQ(csv.toStdString(), converted(xls, QStringLiteral("csv")).replace(QStringLiteral(",0\n"), QStringLiteral(",FALSE\n")).toStdString());
    // The fixed text is needed besides the comparison above, since two conversions failing in the
    // same way could compare equal. The total is 12 + 5 + 8 = 25, and the hidden price column is
    // absent.
    EXPECT_EQ(csv.toStdString(), ",基本,,属性,,\n"
                                 ",名称,数量,类别,日期,完成\n"
                                 "1,梁,12,混凝土,,FALSE\n"
                                 "2,\" 板 \",5,钢筋,,FALSE\n"
                                 "3,00123,8,钢筋,,FALSE\n"
                                 ",合计,25,,,\n");
    // The merged title cells, bold and centred; data cells plain.
    const QString html = converted(xlsx, QStringLiteral("html"));
    // The spans are the row-number title over two rows, 基本 over two columns and 属性 over its three
    // visible ones. The numeric references stand for 名称, which must be bold, and 梁, which must
    // follow its cell tag directly, with no bold tag between.
    for (const char *part : {"<td colspan=\"1\" rowspan=\"2\"", "<td colspan=\"2\" rowspan=\"1\"  valign=\"center\"  align=\"center\"",
                             "<td colspan=\"3\" rowspan=\"1\"  valign=\"center\"  align=\"center\"",
                             "<b>&#21517;&#31216;</b>", ">&#26753;</td>"})
        EXPECT_TRUE(html.contains(QLatin1String(part))) << part << "\n" << html.toStdString();
}

TEST(GridExport, XlsxColumnNamesAsTable)
{
    // Columns count from 0, and the letters have no zero digit: 26 one-letter names cover 0 to 25,
    // and 676 two-letter names cover 26 to 701, so 702 is the first with three letters. The cases
    // sit on both sides of these borders.
    const struct
    {
        int column;
        const char *name;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto &c : cases)
        EXPECT_EQ(korvanxlsx::columnName(c.column), QLatin1String(c.name)) << c.column;
}

TEST(GridExport, VisibleRowsAndColumnsReadBackCellByCell)
{
    GridFixture f;
    f.addItem(1, QStringLiteral("梁"), 12, 0, 0, 2);
    f.addItem(2, QStringLiteral("板"), 5);
    f.addItem(3, QStringLiteral("00123"), 8);
    // The other two items keep an empty date, so the comparison below meets filled and empty cells
    // in the same column.
    f.items.records(0).setAsString(QStringLiteral("day"), QStringLiteral("2024-03-05"));
    Grid grid(itemsLayout, {f.items.createView()}, true);
    grid.view->setTotalRowCount(1);
    grid.view->setColumnHiddenByIdentity(QStringLiteral("price"), true);
    testsupport::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/构件.xls");
    // With the last two flags true the sheet is expected to hold title rows and a total row; the
    // tests that pass false for them expect data rows only.
    ASSERT_TRUE(KorvanTableViewToExcel::execute(grid.view.get(), path, QStringLiteral("构件:工程量"), false, false, true, true));

    const Sheet s = readBack(path);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    // A colon is not allowed in a worksheet name, so it is expected to come out as an underscore.
    EXPECT_EQ(s.name, QStringLiteral("构件_工程量"));
    // Two title rows, three data rows and one total row. The checks below index rows directly, so
    // the test must stop here if the count differs.
    ASSERT_EQ(s.rows.size(), 2u + 3u + 1u);
    // Title rows: the row-number cell spans both rows, the groups span their columns.
    EXPECT_EQ(s.rows[0].at(1).mergeDown, 1);
    EXPECT_EQ(s.rows[0].at(2).text, QStringLiteral("基本"));
    EXPECT_EQ(s.rows[0].at(2).mergeAcross, 1);
    EXPECT_EQ(s.rows[0].at(4).text, QStringLiteral("属性"));
    EXPECT_EQ(s.rows[0].at(4).mergeAcross, 2); // price is hidden
    // Positions covered by a merge have no cell of their own: column 3 lies under 基本, and column 1
    // of the next row lies under the row-number title.
    EXPECT_EQ(s.rows[0].count(3), 0u);
    EXPECT_EQ(s.rows[1].count(1), 0u);
    EXPECT_EQ(s.rows[1].at(2).text, QStringLiteral("名称"));
    EXPECT_EQ(s.rows[1].at(6).text, QStringLiteral("完成"));
    // The hidden price column is left out altogether, not written as an empty one.
    EXPECT_EQ(s.rows[1].count(7), 0u);
    // Data rows equal the grid as shown.
    for (int r = 0; r < 3; ++r) {
        const auto &row = s.rows[size_t(2 + r)];
        for (int c = 0; c < 6; ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(c).toStdString());
            const QString shown = grid.cell(r, c);
            // Grid columns count from 0 and the keys of the row map from 1.
            const auto it = row.find(c + 1);
            if (c == 5) { // check box: the flag itself
                ASSERT_NE(it, row.end());
                EXPECT_EQ(it->second.type, QStringLiteral("Boolean"));
                EXPECT_EQ(it->second.text, QStringLiteral("0"));
                continue;
            }
            // An empty cell may be left out of the file or written with empty text; both count as
            // equal to the grid.
            if (shown.isEmpty()) {
                EXPECT_TRUE(it == row.end() || it->second.text.isEmpty());
                continue;
            }
            ASSERT_NE(it, row.end());
            EXPECT_EQ(it->second.text, shown);
        }
    }
    EXPECT_EQ(s.rows[2].at(3).type, QStringLiteral("Number"));
    EXPECT_EQ(s.rows[4].at(2).type, QStringLiteral("String")); // "00123" keeps its zeros
    // The total row is the last one, after two title and three data rows.
    EXPECT_EQ(s.rows[5].at(2).text, QStringLiteral("合计"));
    EXPECT_EQ(s.rows[5].at(3).text, QStringLiteral("25"));
}

TEST(GridExport, FoldedRowsSelectionAndWriteFailures)
{
    GridFixture f;
    f.addItem(1, QStringLiteral("A"), 1);
    f.addItem(2, QStringLiteral("A1"), 2, 0, 1);
    f.addItem(3, QStringLiteral("B"), 3);
    Grid grid(treeLayout, {f.items.createView()}, true);
    // Item 2 is a child of item 1, so folding item 1 takes A1 out of the rows shown, and the
    // export must leave it out too.
    grid.view->collapse(grid.view->treeIndex(f.items.findByID64(1)));
    testsupport::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/tree.xls");
    KorvanTableViewToExcel x;
    ASSERT_TRUE(x.load(QString()));
    // Here the export runs step by step on one object, where the other tests use the single
    // execute call.
    x.setTableView(grid.view.get());
    ASSERT_TRUE(x.doExport(QStringLiteral("任务")));
    ASSERT_TRUE(x.save(path));
    Sheet s = readBack(path);
    // One title row, then A and B; the folded A1 would have made it four.
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.rows[1].at(2).text, QStringLiteral("A"));
    EXPECT_EQ(s.rows[2].at(2).text, QStringLiteral("B"));

    // The selection below needs A1 to be a visible row again.
    grid.view->expandAll();
    grid.view->selectionModel()->select(grid.view->treeIndex(f.items.findByID64(2)),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The first flag limits the export to selected rows. The path is the one used above, so the
    // one-row result also shows that the older three-row file was replaced.
    ASSERT_TRUE(KorvanTableViewToExcel::execute(grid.view.get(), path, QStringLiteral("任务"), true, false, false, false));
    s = readBack(path);
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_EQ(s.rows[0].at(2).text, QStringLiteral("A1"));

    // A missing directory must make the export return false in either format.
    EXPECT_FALSE(KorvanTableViewToExcel::execute(grid.view.get(), dir.path() + QStringLiteral("/no/such/dir/x.xls"), QStringLiteral("t")));
    EXPECT_FALSE(KorvanTableViewToExcel::execute(grid.view.get(), dir.path() + QStringLiteral("/no/such/dir/x.xlsx"), QStringLiteral("t")));
    EXPECT_FALSE(KorvanTableViewToExcel::execute(nullptr, path, QStringLiteral("t")));
    // The path last held the selection export with its single row. Finding it again shows that the
    // call without a view failed before it emptied the file.
    EXPECT_EQ(readBack(path).rows.size(), 1u); // the earlier file is untouched
}

// A workbook of several megabytes, written in pieces, reads back whole;
// texts to escape stand on both sides of the pieces' borders.
TEST(GridExport, LargeWorkbooksReadBackWhole)
{
    GridFixture f;
    constexpr int kItems = 12000;
    f.model.beginUpdate();
    // Every seventh name contains characters that must be escaped in XML. Quantity and order
    // number both equal the id, so each row can be checked from its number alone.
    for (int i = 1; i <= kItems; ++i)
        f.addItem(quint64(i), i % 7 ? QStringLiteral("构件 %1 名称较长的文字").arg(i) : QStringLiteral("a<b&\"%1\"").arg(i), i, i);
    f.model.endUpdate();
    // Sorting by order number puts item i in row i - 1, which the checks below count on.
    QVTView view = f.items.createView();
    view.sort(QStringLiteral("order_no"));
    Grid grid(itemsLayout, {view}, true);
    testsupport::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/large.xls");
    ASSERT_TRUE(KorvanTableViewToExcel::execute(grid.view.get(), path, QStringLiteral("构件"), false, false, false, false));
    // 3 << 20 is 3145728 bytes. A smaller file would no longer exercise writing in several pieces,
    // so keep this check when changing the number or length of the names.
    EXPECT_GT(QFileInfo(path).size(), 3 << 20);
    const Sheet s = readBack(path);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    ASSERT_EQ(s.rows.size(), size_t(kItems));
    // 7 and 8400 are multiples of seven and give names with markup; 1, 4000 and 12000 give plain
    // ones. The last also proves that the end of the file was written.
    for (int i : {1, 7, 4000, 8400, kItems}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.rows[size_t(i - 1)].at(2).text, i % 7 ? QStringLiteral("构件 %1 名称较长的文字").arg(i) : QStringLiteral("a<b&\"%1\"").arg(i));
        EXPECT_EQ(s.rows[size_t(i - 1)].at(3).text, QString::number(i));
        EXPECT_EQ(s.rows[size_t(i - 1)].at(3).type, QStringLiteral("Number"));
    }
}

TEST(GridExport, MarkupAndControlCharactersInTexts)
{
    GridFixture f;
    const struct {
        QString name, readBack;
    } cases[] = {
        {QStringLiteral("a<b&c>\"d'"), QStringLiteral("a<b&c>\"d'")},
        {QStringLiteral("x\ty\nz"), QStringLiteral("x\ty\nz")},
        {QStringLiteral("bad") + QChar(1) + QStringLiteral("char"), QStringLiteral("badchar")}, // not allowed in XML
    };
    quint64 id = 1;
    for (const auto &c : cases)
        f.addItem(id++, c.name, 1);
    Grid grid(itemsLayout, {f.items.createView()}, true);
    testsupport::TempDir dir;
    const QString path = dir.path() + QStringLiteral("/texts.xls");
    // The sheet name is stored in an attribute, so the quote in it needs escaping as well as the
    // angle bracket.
    ASSERT_TRUE(KorvanTableViewToExcel::execute(grid.view.get(), path, QStringLiteral("a\"b<c"), false, false, false, false));
    const Sheet s = readBack(path);
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    EXPECT_EQ(s.name, QStringLiteral("a\"b<c"));
    // The row number is also the index into cases, so the counts must agree before the loop.
    ASSERT_EQ(s.rows.size(), 3u);
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(s.rows[r].at(2).text, cases[r].readBack) << r;
        EXPECT_EQ(s.rows[r].at(2).type, QStringLiteral("String"));
    }
}

TEST(GridExport, XlsxMarkupAndControlCharactersReadBackAsTheSpreadsheetMlFile)
{
    GridFixture f;
    const QString names[] = {QStringLiteral("a<b&c>\"d'"), QStringLiteral("x\ty\nz"),
                             QStringLiteral("bad") + QChar(1) + QStringLiteral("char")};
    quint64 id = 1;
    for (const QString &name : names)
        f.addItem(id++, name, 1);
    Grid grid(itemsLayout, {f.items.createView()}, true);
    testsupport::TempDir dir;
    const QString xls = dir.path() + QStringLiteral("/texts.xls"), xlsx = dir.path() + QStringLiteral("/texts.xlsx");
    // Both files come from the same grid with the same flags, so a difference between the
    // conversions can only come from the format.
    for (const QString &path : {xls, xlsx})
        ASSERT_TRUE(KorvanTableViewToExcel::execute(grid.view.get(), path, QStringLiteral("a\"b<c"), false, false, false, false));
    // The SpreadsheetML file reads back text by text above; flags read as 0 there.
    const QString csv = converted(xlsx, QStringLiteral("csv"));
    EXPECT_EQ(csv.toStdString(),
              converted(xls, QStringLiteral("csv")).replace(QStringLiteral(",0\n"), QStringLiteral(",FALSE\n")).toStdString());
    // This also guards the comparison above: if ssconvert failed for both files, the two error
    // texts might be equal, but they would not contain this name.
    EXPECT_TRUE(csv.contains(QStringLiteral("badchar"))) << csv.toStdString();
}
