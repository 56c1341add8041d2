/*
 * Drives the report engine's preview widget for its hosts. Loading a report cancels the running
 * build, hands over a data store, reads the template and then builds and shows the preview.
 * Zooming, printing, exporting and designing do nothing while a build runs. Tool-bar buttons and
 * fields are tied to the engine's signals, which also keep m_zoom current. Hosts may delete the
 * engine widget at any time, so it is held by a QPointer and tested before use.
 */
#include "PXMReportWidget.h"

#include "MatterReportParam.h"
#include "MatterTrackResources.h"

#include <Global.h>
#include <JKQDesignerMainWindowEx.h>
#include <JKQDesignerTempFileHelper.h>
#include <JKQEngine.h>
#include <JKQReportWidget.h>
#include <KRVCommon.h>

#include <QAction>
#include <QLineEdit>
#include <QToolBar>

namespace {

constexpr int kZoomStep = 25;
constexpr int kZoomMin = 25;
constexpr int kZoomMax = 200;

// Sizes the field in icon widths, so it scales with the tool bar: 2 at an icon width of 32 gives
// 64 pixels.
QLineEdit *toolBarEdit(QToolBar *toolBar, int iconWidths)
{
    auto *edit = new QLineEdit(toolBar);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(iconWidths * toolBar->iconSize().width());
    toolBar->addWidget(edit);
    return edit;
}

} // namespace

PXMReportWidget::PXMReportWidget(QObject *parent) : QObject(parent)
{
    MatterTrackResources::init();
    // Starts without a parent; a host's layout may adopt it later.
    m_reportWidget = new JKQReportWidget(engineFilePath(), nullptr);
    m_reportWidget->update();
}

PXMReportWidget::~PXMReportWidget()
{
    // The designer goes first, since designReport() may have handed it the report widget. Either
    // pointer may already be null, and deleting null does nothing.
    delete m_designer.data();
    // A host's layout may have taken the widget into its tree and deleted it.
    delete m_reportWidget.data();
}

QString PXMReportWidget::engineFilePath()
{
    // The name is appended directly, so the folder has to end with a separator.
    return exePath() + QStringLiteral("JKQEngine.dll");
}

bool PXMReportWidget::isBuilding() const
{
    // No widget or no page builder counts as not building.
    const JKQPageBuilder *builder = m_reportWidget ? m_reportWidget->pageBuilder() : nullptr;
    return builder && builder->isRunning();
}

void PXMReportWidget::cancelBuild()
{
    if (m_reportWidget && m_reportWidget->pageBuilder())
        m_reportWidget->pageBuilder()->setCanceled(true);
}

void PXMReportWidget::setReportVisible(bool visible)
{
    if (m_reportWidget)
        m_reportWidget->setVisible(visible);
}

void PXMReportWidget::zoomIn()
{
    if (!m_reportWidget || isBuilding())
        return;
    // Steps are capped, not refused: from 190 the sum 215 becomes 200. Staying within 25 to 200
    // also keeps the cast to quint16 lossless.
    m_zoom = std::min(kZoomMax, m_zoom + kZoomStep);
    m_reportWidget->zoomTo(quint16(m_zoom));
}

void PXMReportWidget::zoomOut()
{
    if (!m_reportWidget || isBuilding())
        return;
    // From 40 the difference 15 is raised to 25.
    m_zoom = std::max(kZoomMin, m_zoom - kZoomStep);
    m_reportWidget->zoomTo(quint16(m_zoom));
}

// Only records the zoom the engine reports and does not zoom itself. The next step starts from
// here: after 83, zoomIn() asks for 108. The fallback value is 100.
void PXMReportWidget::zoomScale(QString scale)
{
    m_zoom = strToIntDef(scale, 100);
}

void PXMReportWidget::updateReportWidget(MatterReportParam *reportParam)
{
    if (!m_reportWidget || !reportParam)
        return;
    std::shared_ptr<JKQDataStore> store = fillReportDataStore(reportParam);
    // Cancelled before the data store is replaced, because the running build belongs to the old
    // report.
    cancelBuild();
    m_reportWidget->hide();
    m_reportWidget->setDataStore(store);
    m_reportWidget->createMetaData(reportParam->templateFilePath());
    m_reportWidget->createPreview();
    m_reportWidget->previewReport();
    // The widget ends up visible even if setReportVisible(false) came before.
    m_reportWidget->show();
}

void PXMReportWidget::designReport(QString file)
{
    if (!m_reportWidget || isBuilding())
        return;
    // At most one designer exists: a new request destroys the earlier window, along with any
    // preview windows it owns.
    delete m_designer.data();
    m_designer = new JKQDesignerMainWindowEx(nullptr);
    m_designer->setWindowTitle(tr("报表设计器"));
    m_designer->setWindowFlags(m_designer->windowFlags() | Qt::Window);
    m_designer->setWindowModality(Qt::ApplicationModal);
    connect(m_designer.data(), &JKQDesignerMainWindowEx::refreshPreView, this, &PXMReportWidget::refreshPreView);
    // Without a loaded template there is nothing to pass, and the designer opens without a report
    // from here.
    if (m_reportWidget->metaData())
        m_designer->passMetaData(m_reportWidget, file);
    m_designer->hideUnnecessaryAction();
    m_designer->showMaximized();
}

// Takes the text from the field that sent the signal, so it works only as a slot of a QLineEdit;
// any other call does nothing. The same holds for pageIndexEdited().
void PXMReportWidget::zoomScaleEdited()
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (edit && m_reportWidget)
        m_reportWidget->setZoomScale(edit->text());
}

void PXMReportWidget::pageIndexEdited()
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (edit && m_reportWidget)
        m_reportWidget->setPageIndex(edit->text());
}

// Opens a separate preview of the designer's current temporary file. Template and data both come
// from files, so the report in m_reportWidget is left as it is.
void PXMReportWidget::refreshPreView()
{
    const QString file = JKQDesignerTempFileHelper::getCurTempFile();
    if (file.isEmpty())
        return;
    // The window belongs to the designer and goes with it.
    auto *preview = new JKQReportWidget(engineFilePath(), m_designer ? m_designer->centralWidget() : nullptr);
    // The window flag makes this child of the designer's central widget a top-level window while
    // keeping its parent.
    preview->setWindowFlags(Qt::Window);
    preview->showMaximized();
    preview->createMetaData(file);
    preview->createDataStore(JKQDesignerTempFileHelper::dataFileOf(file));
    preview->createPreview();
    preview->previewReport();
}

void PXMReportWidget::print()
{
    if (m_reportWidget && !isBuilding())
        m_reportWidget->print();
}

void PXMReportWidget::printPattern()
{
    if (m_reportWidget && !isBuilding())
        m_reportWidget->printPattern();
}

bool PXMReportWidget::exportReport(const QString &provider)
{
    if (!m_reportWidget || isBuilding())
        return false;
    return m_reportWidget->exportReport(provider);
}

void PXMReportWidget::addPageActions(QToolBar *toolBar)
{
    if (!m_reportWidget || !toolBar)
        return;
    // The connections below go straight to the engine widget; Qt drops them when either end is
    // destroyed.
    JKQReportWidget *engine = m_reportWidget;
    const auto action = [&](const char *icon, const char *text) {
        return toolBar->addAction(QIcon(QLatin1String(icon)), tr(text));
    };
    QAction *first = action(":/MatterTrack/Res/Pic/FirstPage32.png", "&First Page");
    // One engine signal enables both the first and the previous button; canNextPage does the same
    // for next and last.
    connect(engine, &JKQReportWidget::canPrePage, first, &QAction::setEnabled);
    connect(first, &QAction::triggered, engine, &JKQReportWidget::firstPage);
    QAction *previous = action(":/MatterTrack/Res/Pic/PrevPage32.png", "&Previous Page");
    connect(engine, &JKQReportWidget::canPrePage, previous, &QAction::setEnabled);
    connect(previous, &QAction::triggered, engine, &JKQReportWidget::prePage);
    QLineEdit *page = toolBarEdit(toolBar, 2);
    // Text set by the engine does not emit returnPressed, so showing the page number never
    // triggers a page jump.
    connect(engine, &JKQReportWidget::currentPageIndex, page, &QLineEdit::setText);
    connect(page, &QLineEdit::returnPressed, this, &PXMReportWidget::pageIndexEdited);
    QAction *next = action(":/MatterTrack/Res/Pic/NextPage32.png", "&Next Page");
    connect(engine, &JKQReportWidget::canNextPage, next, &QAction::setEnabled);
    connect(next, &QAction::triggered, engine, &JKQReportWidget::nextPage);
    QAction *last = action(":/MatterTrack/Res/Pic/LastPage32.png", "&Last Page");
    connect(engine, &JKQReportWidget::canNextPage, last, &QAction::setEnabled);
    connect(last, &QAction::triggered, engine, &JKQReportWidget::lastPage);
}

void PXMReportWidget::addZoomActions(QToolBar *toolBar)
{
    if (!m_reportWidget || !toolBar)
        return;
    JKQReportWidget *engine = m_reportWidget;
    QAction *in = toolBar->addAction(QIcon(QStringLiteral(":/MatterTrack/Res/Pic/ZoomIn32.png")), tr("Zoom &In"));
    connect(in, &QAction::triggered, this, &PXMReportWidget::zoomIn);
    QAction *out = toolBar->addAction(QIcon(QStringLiteral(":/MatterTrack/Res/Pic/ZoomOut32.png")), tr("Zoom &Out"));
    connect(out, &QAction::triggered, this, &PXMReportWidget::zoomOut);
    QLineEdit *scale = toolBarEdit(toolBar, 3);
    connect(engine, &JKQReportWidget::zoomScale, scale, &QLineEdit::setText);
    // Keeps m_zoom right when the zoom changes without zoomIn() or zoomOut(), as with the fit
    // action below.
    connect(engine, &JKQReportWidget::zoomScale, this, &PXMReportWidget::zoomScale);
    connect(scale, &QLineEdit::returnPressed, this, &PXMReportWidget::zoomScaleEdited);
    toolBar->addSeparator();
    QAction *fit = toolBar->addAction(QIcon(QStringLiteral(":/MatterTrack/Res/Pic/Suit32.png")), tr("Suit"));
    // Goes directly to the engine, so unlike the two zoom steps it is not held back by
    // isBuilding().
    connect(fit, &QAction::triggered, engine, &JKQReportWidget::zoomFullPage);
}

void PXMReportWidget::showBlankReport()
{
    if (!m_reportWidget)
        return;
    // A freshly created store takes the place of the previous report's data.
    std::shared_ptr<JKQDataStore> store = jkqEngine().createDataStore();
    cancelBuild();
    m_reportWidget->setDataStore(store);
    // The project folder has to end with a separator, as the file name is appended directly.
    m_reportWidget->createMetaData(Singleton<Global>::instance()->projectDir + QStringLiteral("Blank.jkq"));
    m_reportWidget->createPreview();
    // Unlike updateReportWidget(), this leaves the widget's visibility alone.
    m_reportWidget->previewReport();
}
