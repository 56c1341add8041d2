/*
 * Builds a bar of text buttons from a table of caption and function pairs; a click runs the
 * function on the viewer set at that moment. A horizontal bar shows its buttons in one line or,
 * when too narrow, in two, while any other direction gives a single column. The choice is made by
 * fittingPerLine and carried out by arrange, which rebuilds the grid. Measuring in lineSize reads
 * margins and spacing from that grid, so arrange has to run before a horizontal size is asked for.
 */
#include "ViewerToolBar.h"

#include "ViewerBase.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QCoreApplication>
#include <QToolButton>
#include <vgx/CCamera.h>

// The table is built on the first call and shared afterwards; its order is the order of the
// buttons. The macro only marks a caption for extraction, the translation itself happens in the
// ViewerToolBar constructor under the same "ViewerBase" context.
const QVector<ViewerToolAction> &viewerToolActions()
{
    static const QVector<ViewerToolAction> actions{
        {QT_TRANSLATE_NOOP("ViewerBase", "全景"), [](ViewerBase *v) { v->zoomAllToScene(); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "前视"), [](ViewerBase *v) { v->setViewPoint(vgx::VP_FRONT); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "后视"), [](ViewerBase *v) { v->setViewPoint(vgx::VP_BACK); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "左视"), [](ViewerBase *v) { v->setViewPoint(vgx::VP_LEFT); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "右视"), [](ViewerBase *v) { v->setViewPoint(vgx::VP_RIGHT); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "俯视"), [](ViewerBase *v) { v->setViewPoint(vgx::VP_TOP); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "西南等轴测"), [](ViewerBase *v) { v->setViewPoint(vgx::VP_SW_ISO); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "平移"), [](ViewerBase *v) { v->executeCommand(QStringLiteral("Mirel_Pan")); }},
        {QT_TRANSLATE_NOOP("ViewerBase", "旋转"),
         [](ViewerBase *v) { v->executeCommand(QStringLiteral("Mirel_Rotate")); }},
    };
    return actions;
}

ViewerToolBar::ViewerToolBar(QWidget *parent) : QWidget(parent)
{
    // The style sheet below selects the bar by this name, so the two must change together.
    setObjectName(QStringLiteral("ViewerToolBar"));
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // gives.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#ViewerToolBar{background-color: rgba(0, 0, 0, 190);border:1px;"
                                 "border-radius:4px;}"
                                 "QToolButton{background-color: rgba(0, 0, 0, 190);border:1px;"
                                 "color: rgb(255, 255, 255);padding:2px 4px;}"
                                 "QToolButton:hover{color: rgb(30, 145, 255);}"));
    for (const ViewerToolAction &a : viewerToolActions()) {
        auto *b = new QToolButton(this);
        b->setText(QCoreApplication::translate("ViewerBase", a.text));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Filling its cell where a wider name shares its column.
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setCursor(Qt::PointingHandCursor);
        const auto run = a.run;
        // m_viewer is read at the click, so existing buttons follow a later setActiveViewer; with
        // no viewer a click does nothing.
        connect(b, &QToolButton::clicked, this, [this, run] {
            if (m_viewer)
                run(m_viewer);
        });
        m_buttons << b;
    }
    arrange(int(m_buttons.size()));
}

void ViewerToolBar::arrange(int perLine)
{
    // At least 1, since the loop below divides by it.
    m_perLine = qMax(1, perLine);
    // A new grid: the old one would keep its columns.
    delete m_layout;
    // A widget takes one layout at a time, so the old one has to be gone first. The buttons
    // outlive it because they are children of the bar.
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(2);
    for (int i = 0; i < m_buttons.size(); ++i) {
        const int line = i / m_perLine, place = i % m_perLine;
        if (m_direction == Qt::Horizontal)
            m_layout->addWidget(m_buttons.at(i), line, place);
        else
            m_layout->addWidget(m_buttons.at(i), place, line);
    }
}

// The bar's size with perLine buttons to a line: the grid's columns as wide
// as their widest button, its lines as high as their highest.
QSize ViewerToolBar::lineSize(int perLine) const
{
    // The number of lines is rounded up: 9 buttons at 5 to a line give (9 + 4) / 5 = 2. perLine
    // must be above zero.
    QVector<int> widths(perLine, 0), heights((int(m_buttons.size()) + perLine - 1) / perLine, 0);
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QSize hint = m_buttons.at(i)->sizeHint();
        widths[i % perLine] = qMax(widths[i % perLine], hint.width());
        heights[i / perLine] = qMax(heights[i / perLine], hint.height());
    }
    int width = m_layout->horizontalSpacing() * (perLine - 1);
    for (int w : widths)
        width += w;
    int height = m_layout->verticalSpacing() * (int(heights.size()) - 1);
    for (int h : heights)
        height += h;
    const QMargins m = m_layout->contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

int ViewerToolBar::twoLines() const
{
    // Rounded up so that two lines always suffice: 9 buttons give 5, split into 5 and 4.
    return (int(m_buttons.size()) + 1) / 2;
}

// Asks for the one-line width even while the bar is wrapped, so a parent layout with room to spare
// can widen it back to one line.
QSize ViewerToolBar::sizeHint() const
{
    // One line's width; the height of the lines the bar has now.
    if (m_direction != Qt::Horizontal)
        return QWidget::sizeHint();
    return QSize(lineSize(int(m_buttons.size())).width(), lineSize(m_perLine).height());
}

QSize ViewerToolBar::minimumSizeHint() const
{
    return m_direction == Qt::Horizontal ? lineSize(twoLines()) : QWidget::minimumSizeHint();
}

void ViewerToolBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_direction != Qt::Horizontal)
        return;
    const int perLine = fittingPerLine(event->size().width());
    // Rebuilding only on a change keeps ordinary resizes cheap; updateGeometry then tells the
    // parent layout that the preferred height is different.
    if (perLine != m_perLine) {
        arrange(perLine);
        updateGeometry();
    }
}

// There is no third step: a width below the two-line width still gives two lines.
int ViewerToolBar::fittingPerLine(int width) const
{
    const int all = int(m_buttons.size());
    return m_direction != Qt::Horizontal || width >= lineSize(all).width() ? all : twoLines();
}

void ViewerToolBar::setActiveViewer(ViewerBase *viewer)
{
    m_viewer = viewer;
}

void ViewerToolBar::setDirection(Qt::Orientation direction)
{
    m_direction = direction;
    // fittingPerLine reads m_direction, so the new direction has to be stored before this call.
    arrange(fittingPerLine(width()));
    updateGeometry();
}
