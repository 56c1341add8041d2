// The bill-quantity window on a QuantityDB computed from the generated
// model with eight more norm items per bill item (by default about 10^4
// BillQuantitySum and 10^5 NormItemQuantitySum rows by floor). Prints,
// offscreen:
// - the first screen: show until the grid has painted (goal <= 200 ms);
// - a page scroll repainted (goal <= 16 ms, the longest of 20);
// - a summary-kind switch (goal <= 1 s) and the longest time the GUI
//   thread went without serving events during it (goal <= 50 ms), with
//   the parts of a switch done at once for comparison;
// - the workbook export of the grid against a hand loop writing the same
//   SpreadsheetML text from the same cell strings with fwrite, in the same
//   run (goal: ratio <= 2), on the first round and warm.
// Each figure is printed with met / not met.
#include <BenchTiming.h>
#include <EdoIndex.h>
#include <EngineProgress.h>
#include <KorvanTableViewToExcel.h>
#include <PXMSeniorQueryBillQuantityWgt.h>
#include <QuantityBenchModel.h>
#include <QVTGridDataSource.h>
#include <QVTTableView.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace quantitydata;

namespace {

using benchtiming::timed;

// Counts paints of a widget.
class PaintWatch : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

QByteArray escaped(const QString &text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The same workbook text from the exporter's cell strings, by hand.
void handWrite(const std::vector<KorvanTableViewToExcel::Row> &rows, const QVector<int> &widths, const QString &sheet,
               const QString &path)
{
    FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return;
    auto put = [f](const QByteArray &s) { std::fwrite(s.constData(), 1, size_t(s.size()), f); };
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
        "    <ss:Styles>\n        <ss:Style ss:ID=\"title\">\n            <ss:Alignment ss:Horizontal=\"Center\" ss:Vertical=\"Center\"/>\n"
        "            <ss:Font ss:Bold=\"1\"/>\n        </ss:Style>\n    </ss:Styles>\n    <ss:Worksheet ss:Name=\"");
    put(escaped(sheet));
    put("\">\n        <ss:Table>\n");
    for (int w : widths)
        put("            <ss:Column ss:Width=\"" + QByteArray::number(std::max(1, w) * 0.75) + "\"/>\n");
    for (const auto &row : rows) {
        put("            <ss:Row>\n");
        for (size_t k = 0; k < row.size(); ++k) {
            const auto &c = row[k];
            if (c.covered)
                continue;
            put("                <ss:Cell ss:Index=\"" + QByteArray::number(qulonglong(k + 1)) + "\"");
            if (c.title)
                put(" ss:StyleID=\"title\"");
            if (c.number || c.boolean || !c.text.isEmpty()) {
                put(">\n                    <ss:Data ss:Type=\"");
                put(c.boolean ? "Boolean\">" : c.number ? "Number\">" : "String\">");
                put(c.boolean ? QByteArray::number(int(c.value)) : c.number ? QByteArray::number(c.value, 'g', 15) : escaped(c.text));
                put("</ss:Data>\n                </ss:Cell>\n");
            } else {
                put("/>\n");
            }
        }
        put("            </ss:Row>\n");
    }
    put("        </ss:Table>\n    </ss:Worksheet>\n</Workbook>\n");
    std::fclose(f);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // an optional first argument scales the generated model
    QuantityBenchModel model(argc, argv, 0.03, 3 * 365, 64);
    if (!model.isOpen())
        return 1;
    model.generate();
    QuantityWorkspace &space = model.space;
    // Eight more norm items per bill item, so that the norm rows under the
    // summary rows reach about ten times their number.
    {
        QVTTable bills = space.consultDb.findTable(QStringLiteral("bqitem"));
        QVTTable normTable = space.consultDb.findTable(QStringLiteral("norm_item"));
        QVTRecordList added = QVTRecordList::create();
        for (int i = 0; i < bills.recordCount(); ++i) {
            const quint64 bill = bills.records(i).id64();
            for (int k = 0; k < 8; ++k) {
                QVTRecord r = normTable.newRecord();
                r.setAsUInt64(QStringLiteral("bqitem_id"), bill);
                r.setAsString(QStringLiteral("code"), QStringLiteral("D%1-%2").arg(bill).arg(k));
                r.setAsString(QStringLiteral("name"), QStringLiteral("定额 %1").arg(k));
                r.setAsString(QStringLiteral("unit"), QStringLiteral("m3"));
                r.setAsFloat(QStringLiteral("usage"), 0.25 * (k + 1));
                r.setAsFloat(QStringLiteral("price"), 10.0 + k);
                added.add(r);
            }
        }
        normTable.append(added);
    }
    allEdoIndex().rebuildAllEdoIndex();
    const ElementSet all = allEdoIndex();

    PXMSeniorQueryBillQuantityWgt page;
    page.resize(1280, 720);
    const double calcMs = timed([&] { page.calculate(&all, nullptr); });
    // By floor: the kind with the most rows.
    page.summaryCombo()->setCurrentIndex(3);
    const int sums = page.quantityDB().billQuantitySum.recordCount();
    const int norms = page.quantityDB().normItemQuantitySum.recordCount();
    std::printf("elements %d, BillQuantitySum %d, NormItemQuantitySum %d rows (calculate %.0f ms)\n", int(all.size()),
                sums, norms, calcMs);

    QVTTableView *grid = page.resultView();
    PaintWatch watch;
    grid->viewport()->installEventFilter(&watch);
    // The grid builds its rows within the first screen.
    page.resultSource()->setActive(false);
    const double firstScreen = timed([&] {
        page.resultSource()->setActive(true);
        page.show();
        while (watch.paints == 0)
            QCoreApplication::processEvents();
    });
    benchtiming::printGoal("first screen", firstScreen, 200);

    double longestScroll = 0;
    QScrollBar *bar = grid->verticalScrollBar();
    for (int i = 0; i < 20; ++i) {
        longestScroll = std::max(longestScroll, timed([&] {
            bar->setValue(bar->value() + bar->pageStep());
            grid->viewport()->repaint();
        }));
    }
    std::printf("page scroll repaint: longest %.2f ms of 20 (goal <= 16: %s)\n", longestScroll,
                benchtiming::verdict(longestScroll <= 16));

    // The switch fills the tables over turns of the event loop: a timer
    // that fires whenever the loop runs tells the longest wait between two
    // turns (from the choice to the first, and from the last to the grid
    // shown with the new rows).
    double longestSwitch = 0, worstGap = 0;
    for (int kind : {0, 1, 2, 3}) {
        QElapsedTimer clock;
        qint64 last = 0, longestGap = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longestGap = std::max(longestGap, now - last);
            last = now;
        });
        tick.start(0);
        clock.start();
        page.summaryCombo()->setCurrentIndex(kind);
        while (page.isSummaryPending())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const qint64 end = clock.nsecsElapsed();
        longestGap = std::max(longestGap, end - last);
        longestSwitch = std::max(longestSwitch, double(end) / 1e6);
        worstGap = std::max(worstGap, double(longestGap) / 1e6);
    }
    {
        QuantityDB &db = page.quantityDB();
        const double sql = timed([&] { db.model().executeSQL(BillQuantityCalculation::summaryStatement(3), false); });
        const double fill = timed([&] { page.calculation().fillSummary(3); });
        const double hide = timed([&] { page.resultSource()->setActive(false); });
        const double build = timed([&] { page.resultSource()->setActive(true); });
        const double paint = timed([&] { QCoreApplication::processEvents(); });
        // The switch's way: rows built in steps, then shown in a turn of their own.
        page.resultSource()->setActive(false);
        double longestStep = 0;
        for (bool ready = false; !ready;)
            longestStep = std::max(longestStep, timed([&] {
                QDeadlineTimer deadline;
                deadline.setPreciseRemainingTime(0, 15 * 1000 * 1000, Qt::PreciseTimer);
                ready = page.resultSource()->prepareRows(deadline);
            }));
        const double shown = timed([&] { page.resultSource()->setActive(true); });
        std::printf("  of a switch by floor: grouping statement %.0f ms, whole fill at once %.0f ms, "
                    "grid emptied %.0f ms, grid build at once %.0f ms, repaint %.0f ms; "
                    "in steps: longest step %.0f ms, prepared rows shown %.0f ms\n",
                    sql, fill, hide, build, paint, longestStep, shown);
    }
    std::printf("summary switch: longest %.0f ms (goal <= 1000: %s), longest wait without events %.0f ms (goal <= 50: "
                "%s)\n",
                longestSwitch, benchtiming::verdict(longestSwitch <= 1000), worstGap, benchtiming::verdict(worstGap <= 50));

    // Export of the grid by floor, tree rows expanded, with its total row.
    page.summaryCombo()->setCurrentIndex(3);
    QCoreApplication::processEvents();
    const QString exported = model.filePath(QStringLiteral("export.xls"));
    const QString hand = model.filePath(QStringLiteral("hand.xls"));
    KorvanTableViewToExcel cells;
    cells.load(QString());
    cells.setTableView(grid);
    cells.doExport(QStringLiteral("清单工程量"));
    benchtiming::Rounds ours, byHand;
    for (int round = 0; round < 3; ++round) {
        ours.add(timed([&] { page.exportGridToExcel(exported); }));
        byHand.add(timed([&] { handWrite(cells.rows(), cells.columnWidths(), QStringLiteral("清单工程量"), hand); }));
    }
    {
        KorvanTableViewToExcel x;
        x.load(QString());
        x.setTableView(grid);
        const double tExport = timed([&] { x.doExport(QStringLiteral("清单工程量")); });
        const double tSave = timed([&] { x.save(exported); });
        std::printf("  of it: cells %.0f ms, writing %.0f ms\n", tExport, tSave);
    }
    std::printf("workbook export: %zu rows\n", cells.rows().size());
    benchtiming::printRatio("  against the hand loop", "export", ours, "hand loop", byHand, 2);
    return 0;
}
