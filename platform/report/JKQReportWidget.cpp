/*
 * Runs a page build and shows its pages one at a time. The builder grows the page list; its
 * signals bring up the first page and keep the page count current, while the view holds just a
 * builder and an index and draws what it finds there. Page moves go through showPage, which clamps
 * the index and reports the new state. print and exportReport first complete the build through
 * finishBuild, then pass the pages on with the builder's own metadata, so both belong to the same
 * template.
 */
#include "JKQReportWidget.h"

#include "JKQExport.h"
#include "JKQPagePainter.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// One hook shared by all report widgets. While it is empty, printPages shows the normal print
// dialog.
JKQReportWidget::PrintDialogHook &printHook()
{
    static JKQReportWidget::PrintDialogHook hook;
    return hook;
}

constexpr int kGap = 12; // grey space around the page, pixels

} // namespace

// The current page, drawn at the zoom on a grey ground.
class JKQPreviewPage : public QWidget
{
public:
    explicit JKQPreviewPage(QWidget *parent) : QWidget(parent) { setAutoFillBackground(false); }

    // The builder's pages grow while it runs: held by index, not address.
    QPointer<JKQPageBuilder> builder;
    int index = -1;
    double zoom = 1;
    QSizeF paper{2100, 2968};

    // At 96 dpi and zoom 1 the default paper gives 794 x 1122 pixels; fit() adds the gap on both
    // sides, making the widget 818 x 1146.
    QSize pagePixels() const
    {
        return QSize(qRound(paper.width() * logicalDpiX() / 254.0 * zoom),
                     qRound(paper.height() * logicalDpiY() / 254.0 * zoom));
    }
    void fit() { resize(pagePixels() + QSize(2 * kGap, 2 * kGap)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        const QRect sheet(QPoint(kGap, kGap), pagePixels());
        // The shadow goes down before the sheet, so just its right and bottom edges stay visible.
        p.fillRect(sheet.translated(3, 3), QColor(64, 64, 64));
        p.fillRect(sheet, Qt::white);
        if (builder && index >= 0 && index < builder->pageCount())
            jkq::paintPage(&p, builder->page(index), *builder->metaData(), zoom, sheet.topLeft());
    }
};

void JKQReportWidget::setPrintDialogHook(PrintDialogHook hook)
{
    printHook() = std::move(hook);
}

JKQReportWidget::JKQReportWidget(const QString &engineFile, QWidget *parent) : QWidget(parent), m_engineFile(engineFile)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_view = new JKQPreviewPage(m_scroll);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll);
    m_view->fit();
}

JKQReportWidget::~JKQReportWidget()
{
    // The builder is a child of this widget, so Qt deletes it; here it is only stopped.
    if (m_builder)
        m_builder->setCanceled(true);
}

void JKQReportWidget::setDataStore(std::shared_ptr<JKQDataStore> store)
{
    m_store = std::move(store);
}

bool JKQReportWidget::createDataStore(const QString &dataFile)
{
    QString error;
    auto store = JKQDataStore::loadDataFile(dataFile, &error);
    if (!store) {
        m_error = error;
        return false;
    }
    m_store = std::move(store);
    m_error.clear();
    return true;
}

bool JKQReportWidget::createMetaData(const QString &templateFile)
{
    QString error;
    auto meta = JKQMetaData::fromFile(templateFile, &error);
    m_templateFile = templateFile;
    // A failed load clears the template, unlike createDataStore, which keeps the old store. A
    // builder already made keeps its own metadata, and finishBuild spots the change by comparing
    // the two pointers.
    m_meta = meta;
    m_error = meta ? QString() : error;
    return bool(meta);
}

void JKQReportWidget::createPreview()
{
    if (m_builder) {
        m_builder->setCanceled(true);
        // Deletion waits for the event loop, so the builder outlives this call even when a slot on
        // one of its own signals led here.
        m_builder->deleteLater();
        m_builder = nullptr;
    }
    m_page = 0;
    m_view->builder = nullptr;
    m_view->index = -1;
    if (m_meta)
        m_view->paper = QSizeF(m_meta->pageSetting.pageWidth(), m_meta->pageSetting.pageHeight());
    m_view->fit();
    m_view->update();
}

void JKQReportWidget::previewReport()
{
    createPreview();
    // Without a template the empty report shows; metaData() stays null.
    m_builder = new JKQPageBuilder(m_meta, m_store, false, this);
    // Connected before start(), so no page goes unnoticed. The first page is shown; later ones
    // only refresh the state, so the text runs "1/1", "1/2", "1/3".
    connect(m_builder, &JKQPageBuilder::pageAdded, this, [this](int count) {
        if (count > 0 && m_view->index < 0)
            showPage(0);
        else
            emitPageState();
    });
    connect(m_builder, &JKQPageBuilder::finished, this, &JKQReportWidget::emitPageState);
    m_builder->start();
}

int JKQReportWidget::pageCount() const
{
    return m_builder ? m_builder->pageCount() : 0;
}

void JKQReportWidget::showPage(int index)
{
    if (!m_builder || m_builder->pageCount() == 0)
        return;
    // Callers may pass an index outside the range: with 5 pages, -1 shows the first and 8 the
    // last. The return above keeps the upper bound from becoming -1.
    m_page = qBound(0, index, m_builder->pageCount() - 1);
    m_view->builder = m_builder;
    m_view->index = m_page;
    m_view->update();
    m_scroll->verticalScrollBar()->setValue(0);
    emitPageState();
}

void JKQReportWidget::emitPageState()
{
    const int count = pageCount();
    emit canPrePage(m_page > 0);
    emit canNextPage(m_page + 1 < count);
    emit currentPageIndex(QStringLiteral("%1/%2").arg(count ? m_page + 1 : 0).arg(count));
}

void JKQReportWidget::updatePageView()
{
    m_view->zoom = m_zoom / 100.0;
    m_view->fit();
    m_view->update();
}

void JKQReportWidget::firstPage()
{
    showPage(0);
}

void JKQReportWidget::prePage()
{
    showPage(m_page - 1);
}

void JKQReportWidget::nextPage()
{
    showPage(m_page + 1);
}

void JKQReportWidget::lastPage()
{
    showPage(pageCount() - 1);
}

void JKQReportWidget::zoomTo(quint16 percent)
{
    m_zoom = qBound(10, int(percent), 500);
    updatePageView();
    emit zoomScale(QString::number(m_zoom));
}

void JKQReportWidget::setZoomScale(const QString &text)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);
    bool ok = false;
    const int value = t.trimmed().toInt(&ok);
    // The range is checked before the cast, as quint16 would wrap 70000 to 4464. Unreadable text
    // gives 100, while a readable "5" is raised to 10 by zoomTo.
    zoomTo(quint16(ok && value > 0 && value <= 65535 ? value : 100));
}

void JKQReportWidget::setPageIndex(const QString &text)
{
    // Takes the form that currentPageIndex sends, "3/12", as well as a plain "3". Other text moves
    // nothing, but the state is sent again so that a connected field can show the real page.
    const QString t = text.section(QLatin1Char('/'), 0, 0).trimmed();
    bool ok = false;
    const int value = t.toInt(&ok);
    if (ok)
        showPage(value - 1);
    else
        emitPageState();
}

void JKQReportWidget::zoomFullPage()
{
    const QSize room = m_scroll->viewport()->size() - QSize(2 * kGap, 2 * kGap);
    const double w = m_view->paper.width() * m_view->logicalDpiX() / 254.0;
    const double h = m_view->paper.height() * m_view->logicalDpiY() / 254.0;
    if (w <= 0 || h <= 0 || room.width() <= 0 || room.height() <= 0)
        return;
    // The tighter side decides, and the cast rounds down so the page still fits: with 800 x 600
    // pixels of room and the default paper at 96 dpi, the ratios are 1.008 and 0.535, giving 53.
    zoomTo(quint16(qMax(10.0, qMin(room.width() / w, room.height() / h) * 100)));
}

void JKQReportWidget::finishBuild()
{
    if (!m_meta)
        return;
    // A cancelled build, or one of a template loaded before, starts again.
    if (!m_builder || m_builder->canceled() || m_builder->metaData() != m_meta) {
        if (m_builder)
            m_builder->deleteLater();
        m_builder = new JKQPageBuilder(m_meta, m_store, false, this);
        m_view->builder = nullptr;
        m_view->index = -1;
        m_page = 0;
    }
    // A running build is carried on, not restarted. With a template loaded, m_builder is set from
    // here on, which print and exportReport rely on.
    m_builder->buildAll();
    if (m_view->index < 0 && m_builder->pageCount() > 0)
        showPage(0);
}

bool JKQReportWidget::printPages(const std::vector<JKQPage> &pages, const JKQMetaData *meta)
{
    QPrinter printer(QPrinter::HighResolution);
    const JKQPageSetting &ps = meta->pageSetting;
    // Other paper sizes go from tenths of a millimetre to millimetres: 2100 becomes 210.
    const QPageSize size = ps.paperNum == 9 ? QPageSize(QPageSize::A4)
                                            : QPageSize(QSizeF(ps.paperWidth / 10.0, ps.paperHeight / 10.0),
                                                        QPageSize::Millimeter);
    printer.setPageLayout(QPageLayout(size, ps.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    // Puts the origin at the paper's corner, since page positions already include the margins.
    printer.setFullPage(true);
    printer.setDocName(meta->name.isEmpty() ? QStringLiteral("report") : meta->name);
    printer.setFromTo(1, int(pages.size()));
    const PrintDialogHook &hook = printHook();
    const bool accepted = hook ? hook(&printer, this) : [&] {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    }();
    if (!accepted)
        return false;
    // Both ends are 1-based and inclusive. Of 10 pages, a chosen range of 3 to 20 prints 3 to 10.
    int from = 1, to = int(pages.size());
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qMax(1, printer.fromPage());
        to = qMin(to, printer.toPage() > 0 ? printer.toPage() : to);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_error = tr("The printer could not be started.");
        return false;
    }
    for (int i = from; i <= to; ++i) {
        // begin() has already opened the first sheet; a call before it would leave a blank one.
        if (i > from)
            printer.newPage();
        jkq::paintPage(&painter, pages[size_t(i - 1)], *meta);
    }
    // The PDF file is complete only after end(), so it must not be read back earlier.
    if (!painter.end())
        return false;
    // Printed to a PDF file: the same text map as the PDF export.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        QFile in(printer.outputFileName());
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = in.readAll();
        in.close();
        jkq::foldRadicalsInTextMaps(bytes);
        // The new bytes replace the file at commit(), so a failed write leaves the printed PDF as
        // it was.
        QSaveFile out(printer.outputFileName());
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            m_error = out.errorString();
            return false;
        }
    }
    return true;
}

bool JKQReportWidget::print()
{
    if (!m_meta)
        return false;
    finishBuild();
    return printPages(m_builder->pages(), m_builder->metaData().get());
}

bool JKQReportWidget::printPattern()
{
    if (!m_meta)
        return false;
    // A separate builder, so the preview and its pages stay untouched.
    JKQPageBuilder pattern(m_meta, m_store, true);
    pattern.buildAll();
    return printPages(pattern.pages(), m_meta.get());
}

bool JKQReportWidget::exportReport(const QString &provider)
{
    const jkq::ExportRequest request = jkq::parseProvider(provider);
    if (!request.error.isEmpty()) {
        m_error = request.error;
        return false;
    }
    if (!m_meta) {
        m_error = tr("No report template is loaded.");
        return false;
    }
    finishBuild();
    return jkq::exportPages(m_builder->pages(), *m_builder->metaData(), request, &m_error);
}
