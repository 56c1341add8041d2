#include "KRVDockItem.h"

#include "KRVDockArea.h"
#include "XDockItem.h"
#include "XDockTitleBar.h"

#include <QAction>
#include <QVBoxLayout>

KRVDockItem::KRVDockItem(QWidget *widget, QObject *parent) : QObject(parent)
{
    m_dock = new XDockItem(QString());
    m_dock->setFeature(ads::CDockWidget::CustomCloseHandling, true);
    m_container = new QWidget;
    m_container->setObjectName("dockItemContent");
    m_layout = new QVBoxLayout(m_container);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_titleBar = new XDockTitleBar(m_container);
    m_layout->addWidget(m_titleBar);
    m_dock->setWidget(m_container, ads::CDockWidget::ForceNoScrollArea);
    connectTitleBar();
    connect(m_dock, &ads::CDockWidget::closeRequested, this, [this] {
        setVisible(false);
        emit closeButtonClicked(false);
    });
    connect(m_dock, &ads::CDockWidget::viewToggled, this, &KRVDockItem::syncVisible);
    if (widget)
        setWidget(widget);
}

KRVDockItem::~KRVDockItem()
{
    if (m_area)
        m_area->removeDockItem(this);
    delete m_dock;
}

XDockItem *KRVDockItem::dockItem() const
{
    return m_dock;
}

void KRVDockItem::connectTitleBar()
{
    connect(m_titleBar, &XDockTitleBar::closeRequested, this, [this] {
        setVisible(false);
        emit closeButtonClicked(false);
    });
    connect(m_titleBar, &XDockTitleBar::floatRequested, this, [this] {
        if (m_dock && m_dock->dockManager() && !m_dock->isFloating())
            m_dock->setFloating();
    });
}

void KRVDockItem::setTitle(const QString &title)
{
    m_dock->setWindowTitle(title);
    m_titleBar->setTitle(title);
}

QString KRVDockItem::title() const
{
    return m_titleBar->title();
}

void KRVDockItem::setKeyId(const QString &keyId)
{
    m_keyId = keyId;
    // The docking engine stores and finds docks by object name.
    m_dock->setObjectName(keyId);
}

void KRVDockItem::setWidget(QWidget *widget)
{
    if (m_widget == widget)
        return;
    if (m_widget) {
        m_layout->removeWidget(m_widget);
        m_widget->setParent(nullptr);
    }
    m_widget = widget;
    if (widget) {
        // Held widgets paint their own background over the item's frame.
        widget->setAutoFillBackground(true);
        m_layout->addWidget(widget, 1);
    }
}

// A bare declaration list styles the item's own frame only; left without a
// selector it would reach every widget the item holds (black text on black).
void KRVDockItem::setStyleSheet(const QString &styleSheet)
{
    if (styleSheet.contains(QLatin1Char('{')) || styleSheet.trimmed().isEmpty())
        m_container->setStyleSheet(styleSheet);
    else
        m_container->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(m_container->objectName(), styleSheet));
}

void KRVDockItem::setWindowFlags(Qt::WindowFlags flags)
{
    // The content is a child widget; only the frameless hint means anything
    // for it (a floating frame has its own title bar).
    m_windowFlags = flags;
}

bool KRVDockItem::isHidden() const
{
    return !m_dock || !m_dock->dockAreaWidget() || m_dock->isClosed();
}

void KRVDockItem::syncVisible()
{
    const bool visible = !isHidden();
    if (visible == m_lastVisible)
        return;
    m_lastVisible = visible;
    emit visibleStateChanged(visible);
}

void KRVDockItem::setVisible(bool visible)
{
    if (!m_dock)
        return;
    // Not placed yet: the area shows it when a layout places it.
    if (!m_dock->dockAreaWidget())
        return;
    m_dock->toggleView(visible);
}

void KRVDockItem::addAction(QAction *action)
{
    if (action && !m_actions.contains(action))
        m_actions.append(action);
}

void KRVDockItem::removeAction(QAction *action)
{
    m_actions.removeAll(action);
}

void KRVDockItem::setTitleBarWidget(XDockTitleBar *titleBar)
{
    if (!titleBar || titleBar == m_titleBar)
        return;
    delete m_layout->replaceWidget(m_titleBar, titleBar);
    delete m_titleBar;
    m_titleBar = titleBar;
    m_titleBar->setParent(m_container);
    m_titleBar->show();
    connectTitleBar();
}
