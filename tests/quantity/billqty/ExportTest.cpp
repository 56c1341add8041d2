// The exports of the bill-quantity window, read back by independent
// readers: xmllint for the XML file, ssconvert for the workbooks.
#include "BillQtyFixture.h"

#include <PXMScheduleBillQtyWidget.h>
#include <PXMSeniorQueryBillQuantityWgt.h>
#include <PXMSeniorQueryMeasureCostWidget.h>
#include <PXMSeniorQueryResQtyDlg.h>
#include <QVTTableView.h>
#include <TestPaths.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>

namespace quantitytest {

namespace {

// Runs a program; its standard output, or a failure naming it.
QByteArray run(const QString &program, const QStringList &args, bool *ok)
{
    QProcess p;
    // A program that cannot be started is not reported here: waitForFinished() then returns false,
    // as it also does after 60 seconds. Together with the tests for a crash and a non-zero exit
    // code, every such case ends as *ok = false.
    p.start(program, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok)
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                      << p.readAllStandardError().toStdString();
    // ADD_FAILURE marks the test as failed but does not leave the function, so output is returned
    // even then. Callers that depend on the result look at ok.
    return p.readAllStandardOutput();
}

// One CSV record per line as ssconvert writes them (quoted fields may hold
// commas, doubled quotes and line breaks).
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // True between an opening and a closing quote. Commas, line feeds and carriage returns are
    // plain text while it is set.
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote: "a""b" gives a"b. The
            // extra ++i skips the second of the pair, which would otherwise close the field.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            // The line feed ends the last field as well as the record, so a blank line becomes a
            // row with one empty field, not an empty row.
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // Takes in a last record without a line feed. Text that ends in a line feed leaves both empty
    // here, so no surplus row is added.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// Walks the tree depth first, a parent before its children, and goes down only into expanded rows,
// so children of a collapsed row are left out. The indexes collected are those of column 0.
void shownRows(const QTreeView *view, const QModelIndex &parent, QList<QModelIndex> &out)
{
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        out << i;
        if (view->isExpanded(i))
            shownRows(view, i, out);
    }
}

// The grid as the user sees it: captions, rows, the total row.
QList<QStringList> gridCells(QVTTableView *view)
{
    // Model columns in model order, hidden ones left out. Captions, rows and footer are all built
    // from this list, so position c means the same column in each of them.
    QList<int> cols;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            cols << c;
    QList<QStringList> out;
    QStringList titles;
    for (int c : cols)
        titles << view->model()->headerData(c, Qt::Horizontal).toString();
    out << titles;
    QList<QModelIndex> rows;
    shownRows(view, QModelIndex(), rows);
    for (const QModelIndex &i : rows) {
        QStringList cells;
        // sibling() keeps the parent of i, so child rows are read from their own level and not
        // from the top one.
        for (int c : cols)
            cells << i.sibling(i.row(), c).data().toString();
        out << cells;
    }
    if (view->totalRowCount() > 0) {
        QStringList footer;
        for (int c : cols)
            footer << view->footerText(0, c);
        out << footer;
    }
    // A column empty in every row leaves no trace in the sheet's CSV.
    for (int c = cols.size() - 1; c >= 0; --c) {
        // The caption and footer rows are checked too, so a column goes only if its caption is
        // blank as well. Running from the last column down keeps the positions still to be visited
        // valid after removeAt().
        bool empty = true;
        for (const QStringList &row : out)
            empty = empty && row.at(c).isEmpty();
        if (empty)
            for (QStringList &row : out)
                row.removeAt(c);
    }
    return out;
}

} // namespace

// Tests compare two independent views of one export: gridCells() reads the widget, readWorkbook()
// reads the saved file through ssconvert, and expectSameCells() matches them row by row.
class ExportTest : public BillQtyFixture
{
protected:
    // The workbook's one sheet as CSV by its name, through ssconvert.
    QList<QStringList> readWorkbook(const QString &path, QString *sheetName)
    {
        // Each workbook gets its own directory, so the count of CSV files below is the count of
        // its sheets. Reading the same workbook again reuses the directory and overwrites the
        // file.
        const QString outDir = dir.file(QStringLiteral("csv-") + QFileInfo(path).baseName());
        QDir().mkpath(outDir);
        bool ok = false;
        // -S writes one file per sheet and puts the sheet's name in place of %s, which is how the
        // name gets back to the test. The importer is named outright because the callers' files
        // end in .xls but hold Excel's XML format.
        run(QStringLiteral("ssconvert"),
            {QStringLiteral("-S"), QStringLiteral("-I"), QStringLiteral("Gnumeric_Excel:excel_xml"), QStringLiteral("-T"),
             QStringLiteral("Gnumeric_stf:stf_csv"), path, outDir + QStringLiteral("/%s.csv")},
            &ok);
        const QStringList sheets = QDir(outDir).entryList({QStringLiteral("*.csv")});
        // Any number of sheets other than one is a failure. The empty list returned leaves
        // *sheetName untouched, and the caller's size comparison then fails too.
        if (!ok || sheets.size() != 1) {
            ADD_FAILURE() << "sheets: " << sheets.join(',').toStdString();
            return {};
        }
        *sheetName = QFileInfo(sheets.at(0)).completeBaseName();
        QFile f(outDir + QLatin1Char('/') + sheets.at(0));
        f.open(QIODevice::ReadOnly);
        return parseCsv(QString::fromUtf8(f.readAll()));
    }

    // Every cell equal, numbers by value.
    void expectSameCells(const QList<QStringList> &grid, const QList<QStringList> &csv)
    {
        // Both size checks must be ASSERTs, since the at() calls below rely on equal sizes. They
        // leave only this helper; the calling test goes on.
        ASSERT_EQ(csv.size(), grid.size());
        for (int r = 0; r < grid.size(); ++r) {
            ASSERT_EQ(csv.at(r).size(), grid.at(r).size()) << "row " << r;
            for (int c = 0; c < grid.at(r).size(); ++c) {
                const QString want = grid.at(r).at(c), got = csv.at(r).at(c);
                bool isNumber = false;
                const double v = want.toDouble(&isNumber);
                // Codes with leading zeros are texts.
                const bool leadingZero = want.size() > 1 && want.at(0) == QLatin1Char('0') && want.at(1).isDigit();
                // Numbers may be written differently: 12.50 in the grid matches 12.5 in the file.
                // The tolerance is relative above 1 and absolute below it, so 1234567 may differ
                // by about 0.0012. A code such as 007 is compared as text, while 0 and 0.5 still
                // count as numbers.
                if (isNumber && !leadingZero)
                    EXPECT_NEAR(got.toDouble(), v, 1e-9 * qMax(1.0, qAbs(v))) << r << "," << c;
                else
                    EXPECT_EQ(got, want) << r << "," << c;
            }
        }
    }
};

TEST_F(ExportTest, CellRangeLetters)
{
    // The arguments are row before column, both counted from 1, while the text has the column
    // letter first: row 3, column 2 is B3. Column 26 is the last one with a single letter.
    const struct {
        int r1, c1, r2, c2;
        const char *text;
    } cases[] = {{3, 2, 7, 4, "B3:D7"}, {1, 1, 1, 1, "A1:A1"}, {10, 26, 12, 26, "Z10:Z12"}};
    for (const auto &c : cases)
        EXPECT_EQ(PXMSeniorQueryBillQuantityWgt::cellRange(c.r1, c.c1, c.r2, c.c2), QLatin1String(c.text));
}

TEST_F(ExportTest, XmlFileOfTheBillRows)
{
    PXMSeniorQueryBillQuantityWgt page;
    // The test relies on sums being a handle to the page's own table: rows appended or cleared
    // through it have to show in what the page exports.
    QVTTable sums = page.quantityDB().billQuantitySum;
    // Markup characters, quotes and Chinese text exercise escaping and UTF-8. Values such as 1e-7,
    // 100000000 and -0.5 exercise how small, large and negative numbers are written.
    struct Row {
        const char *code, *wbs, *feature, *name, *unit;
        double quantity, model, total, price;
    } data[] = {
        {"A&B<1>", "W\"1\"", "深度≤2m", "挖\"土\" & <方>", "m3", 0.1234567, 100000000, 12.5, 1234567},
        {"=1+1", "", "", "RGF*10%", "", 0, 3, -0.5, 1e-7},
    };
    for (const Row &d : data) {
        QVTRecord r = sums.newRecord();
        r.setAsString(QStringLiteral("Code"), QString::fromUtf8(d.code));
        r.setAsString(QStringLiteral("WBS"), QString::fromUtf8(d.wbs));
        r.setAsString(QStringLiteral("Feature"), QString::fromUtf8(d.feature));
        r.setAsString(QStringLiteral("Name"), QString::fromUtf8(d.name));
        r.setAsString(QStringLiteral("Unit"), QString::fromUtf8(d.unit));
        r.setAsFloat(QStringLiteral("Quantity"), d.quantity);
        r.setAsFloat(QStringLiteral("ModelQuantity"), d.model);
        r.setAsFloat(QStringLiteral("Total"), d.total);
        r.setAsFloat(QStringLiteral("Price"), d.price);
        sums.append(r);
    }
    savePath = dir.file(QStringLiteral("bills.xml"));
    page.onExportBillQuantity();
    EXPECT_EQ(saveAsked, QStringList{QStringLiteral("导出清单工程量|清单工程量|(*.xml)")});
    EXPECT_EQ(prompts, QStringList{QStringLiteral("导出成功")});

    QFile f(savePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The start is checked on the raw bytes because canonical XML drops the declaration, so the
    // golden file cannot cover it.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project>\n   <BQTable>\n      <BQItem "))
        << bytes.left(120).toStdString();
    // This too needs the raw bytes: an XML parser turns CR LF into LF, so xmllint's output would
    // hide a carriage return.
    EXPECT_FALSE(bytes.contains('\r'));
    // Canonical form (attributes sorted) against the golden file.
    bool ok = false;
    const QByteArray canonical = run(QStringLiteral("xmllint"), {QStringLiteral("--c14n"), savePath}, &ok);
    QFile golden(testsupport::sourceDir() + QStringLiteral("/tests/quantity/billqty/golden/BillQuantity.c14n.xml"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(canonical.toStdString(), golden.readAll().toStdString());
    // Read back by attribute.
    const QByteArray rate =
        run(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("string(//BQItem[1]/@Description)"), savePath}, &ok);
    // The Name text of the first row comes back from the Description attribute with its entities
    // resolved. trimmed() takes off the line feed that xmllint prints after the value.
    EXPECT_EQ(QString::fromUtf8(rate).trimmed(), QStringLiteral("挖\"土\" & <方>"));

    // No rows: an empty table, and still a success.
    sums.clear();
    // prompts grows with each message, so it is emptied to let the next check compare the whole
    // list.
    prompts.clear();
    page.onExportBillQuantity();
    EXPECT_EQ(prompts, QStringList{QStringLiteral("导出成功")});
    // The export has written the path again since f was read to its end. Closing and reopening
    // reads the new content from the start.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project>\n   <BQTable/>\n</Project>\n"));
}

TEST_F(ExportTest, FailuresAreReportedCancelStaysSilent)
{
    PXMSeniorQueryBillQuantityWgt page;
    // An empty path plays the part of a cancelled save dialog.
    savePath.clear();
    page.onExportBillQuantity();
    page.onExportCurrentTab();
    EXPECT_TRUE(prompts.isEmpty());
    // The directory "missing" is never created, so neither file can be opened for writing. The
    // suffix decides which of the two exports runs.
    for (const QString &name : {QStringLiteral("missing/bills.xml"), QStringLiteral("missing/bills.xls")}) {
        savePath = dir.file(name);
        prompts.clear();
        if (name.endsWith(QLatin1String("xml")))
            page.onExportBillQuantity();
        else
            page.onExportCurrentTab();
        ASSERT_EQ(prompts.size(), 1) << name.toStdString();
        EXPECT_TRUE(prompts.at(0).startsWith(QStringLiteral("导出失败"))) << prompts.at(0).toStdString();
        EXPECT_FALSE(QFile::exists(savePath));
    }
    // An existing file is left whole when the new one cannot be written.
    const QString kept = dir.file(QStringLiteral("kept.xml"));
    {
        // The inner scope closes the file, so "old" is on disk before the export starts.
        QFile k(kept);
        k.open(QIODevice::WriteOnly);
        k.write("old");
    }
    // Without write permission on the directory no new file can be created in it, although
    // kept.xml itself stays writable.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    savePath = kept;
    prompts.clear();
    page.onExportBillQuantity();
    // The permission comes back before the checks, so a failing check cannot leave the directory
    // locked.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile k(kept);
    k.open(QIODevice::ReadOnly);
    // value(0) gives an empty string if nothing was prompted. That leads to the else branch, where
    // the comparison fails, so silence does not pass.
    if (prompts.value(0).startsWith(QStringLiteral("导出失败")))
        EXPECT_EQ(k.readAll(), QByteArray("old"));
    else
        EXPECT_EQ(prompts, QStringList{QStringLiteral("导出成功")}); // root writes anyway
}

TEST_F(ExportTest, WorkbooksReadBackCellByCell)
{
    buildProject();
    add(consult("bqitem"), 91, {{"budget_file_id", 1}, {"code", "M1"}, {"name", "脚手架"}, {"calc_expr", "RGF*10%+1000"}});
    measure(3, 91);
    PXMScheduleBillQtyWidget window;
    window.resize(1200, 600);
    window.show();
    window.slotTimeLineScope(march1, march31);
    PXMSeniorQueryBillQuantityWgt &page = *window.billPage();
    ASSERT_EQ(rows(page.quantityDB().billQuantitySum, QStringLiteral("NoModelFlag = true")).size(), 1);
    PXMSeniorQueryResQtyDlg dlg(&page);
    dlg.clearResult();
    dlg.reload();
    dlg.addNoModelResources();
    dlg.show();
    QCoreApplication::processEvents();

    // The sheet name serves three times: as the file name, as the expected name of the sheet and
    // as the trace text. The lambdas hold references to window, page and dlg, which outlive the
    // loop.
    struct Case {
        QString sheet;
        QVTTableView *grid;
        std::function<void()> exportIt;
    } cases[] = {
        {QStringLiteral("清单工程量"), page.resultView(), [&] { page.onExportCurrentTab(); }},
        {QStringLiteral("措施费用"), window.measureCostPage()->resultView(),
         [&] {
             // The measure tab shows its rows once it is current.
             window.tabWidget()->setCurrentIndex(1);
             // An ASSERT in a lambda leaves only the lambda. Without rows no workbook is written,
             // and reading it back then fails as well.
             ASSERT_GT(page.measureCostSumTable().recordCount(), 0);
             window.measureCostPage()->onExportCurrentTab();
         }},
        {QStringLiteral("清单资源工程量"), dlg.resultView(), [&] { dlg.onExportCurrentTab(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sheet.toStdString());
        savePath = dir.file(c.sheet + QStringLiteral(".xls"));
        c.exportIt();
        EXPECT_TRUE(prompts.isEmpty()) << prompts.join(',').toStdString();
        QString sheet;
        const QList<QStringList> csv = readWorkbook(savePath, &sheet);
        EXPECT_EQ(sheet, c.sheet);
        // The grid is read only after exportIt() has run, because the measure grid has its rows
        // only once that lambda has made its tab current.
        expectSameCells(gridCells(c.grid), csv);
    }
    // Project texts that look like formulas stay texts.
    QString sheet;
    const QList<QStringList> bills = readWorkbook(dir.file(QStringLiteral("清单工程量.xls")), &sheet);
    bool formulaText = false, percentText = false;
    for (const QStringList &row : bills) {
        // Stored as a formula, =1+1 would come back from ssconvert as its value 2. One matching
        // row anywhere in the sheet is enough for each flag.
        formulaText |= row.contains(QStringLiteral("=1+1"));
        percentText |= row.contains(QStringLiteral("RGF*10%"));
    }
    EXPECT_TRUE(formulaText);
    EXPECT_TRUE(percentText);
}

} // namespace quantitytest
