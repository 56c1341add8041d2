#include "KRVDockArea.h"

#include "KRVDockItem.h"
#include "XDockArea.h"
#include "XDockItem.h"
#include "XDockLayout.h"
#include "XInsertBorderItem.h"
#include "XInsertItem.h"
#include "XTabLayout.h"

#include <qtadvanceddocking/DockAreaWidget.h>
#include <qtadvanceddocking/DockManager.h>

#include <QDataStream>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr quint32 kStateMagic = 0x4B525644; // "KRVD"
constexpr quint16 kStateVersion = 1;

ads::DockWidgetArea sideOf(int position)
{
    switch (position) {
    case XInsertItem::Left: return ads::LeftDockWidgetArea;
    case XInsertItem::Top: return ads::TopDockWidgetArea;
    case XInsertItem::Bottom: return ads::BottomDockWidgetArea;
    case XInsertItem::Center: return ads::CenterDockWidgetArea;
    default: return ads::RightDockWidgetArea;
    }
}
} // namespace

KRVDockArea::KRVDockArea(QWidget *parent) : QWidget(parent)
{
    // Floating frames draw their own title bar: the native one needs a
    // cooperating window manager, which test displays and some desktops lack.
    ads::CDockManager::setConfigFlag(ads::CDockManager::FloatingContainerForceQWidgetTitleBar, true);
    ads::CDockManager::setConfigFlag(ads::CDockManager::OpaqueSplitterResize, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_manager = new ads::CDockManager(this);
    layout->addWidget(m_manager);
    // An area with one dock shows only the dock's own title bar; tabs
    // appear once docks share a place.
    connect(m_manager, &ads::CDockManager::dockAreaCreated, this,
            [](ads::CDockAreaWidget *area) { area->setDockAreaFlag(ads::CDockAreaWidget::HideSingleWidgetTitleBar, true); });
    m_focus = new XDockArea(this);
}

KRVDockArea::~KRVDockArea()
{
    for (KRVDockItem *item : qAsConst(m_items))
        item->setArea(nullptr);
}

void KRVDockArea::addDockItem(KRVDockItem *item)
{
    if (!item || m_items.contains(item))
        return;
    if (item->area() && item->area() != this)
        item->area()->removeDockItem(item);
    m_items.append(item);
    item->setArea(this);
    // Registered, not placed: it stays out of sight until a layout names it.
}

void KRVDockArea::removeDockItem(KRVDockItem *item)
{
    if (!item || !m_items.removeOne(item))
        return;
    if (XDockItem *dock = item->dockItem()) {
        if (dock->dockAreaWidget())
            m_manager->removeDockWidget(dock);
        dock->setParent(nullptr);
        dock->hide();
    }
    item->setArea(nullptr);
    item->syncVisible();
}

KRVDockItem *KRVDockArea::dockItem(const QString &keyId) const
{
    for (KRVDockItem *item : m_items)
        if (item->keyId() == keyId)
            return item;
    return nullptr;
}

KRVDockItem *KRVDockArea::itemContaining(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        for (KRVDockItem *item : m_items)
            if (item->dockItem() == w)
                return item;
    return nullptr;
}

void KRVDockArea::refreshStyleSheet()
{
    m_manager->setStyleSheet(m_manager->styleSheet());
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void KRVDockArea::unplaceAll()
{
    for (KRVDockItem *item : qAsConst(m_items)) {
        XDockItem *dock = item->dockItem();
        if (!dock->dockAreaWidget())
            continue;
        m_manager->removeDockWidget(dock);
        // The emptied area is deleted later with its children.
        dock->setParent(nullptr);
        dock->hide();
        item->syncVisible();
    }
}

ads::CDockAreaWidget *KRVDockArea::placeItem(KRVDockItem *item, ads::CDockAreaWidget *reference, int side)
{
    XDockItem *dock = item->dockItem();
    if (reference && side == ads::CenterDockWidgetArea)
        m_manager->addDockWidgetTabToArea(dock, reference);
    else
        m_manager->addDockWidget(static_cast<ads::DockWidgetArea>(side), dock, reference);
    dock->toggleView(true);
    item->syncVisible();
    return dock->dockAreaWidget();
}

namespace {
// The first leaf of the subtree that names a registered dock.
KRVDockItem *firstKnown(const KRVDockArea *area, const XDockLayout *node)
{
    if (node->kind() == XDockLayout::Leaf)
        return area->dockItem(node->keyId());
    for (const XDockLayout::Child &child : node->children())
        if (KRVDockItem *item = firstKnown(area, child.layout))
            return item;
    return nullptr;
}
} // namespace

ads::CDockAreaWidget *KRVDockArea::placeSubtree(const XDockLayout *node, ads::CDockAreaWidget *reference, int side)
{
    KRVDockItem *first = firstKnown(this, node);
    if (!first || first->dockItem()->dockAreaWidget())
        return nullptr;
    ads::CDockAreaWidget *area = placeItem(first, reference, side);
    expand(node, area);
    return area;
}

// The node's first dock stands at firstArea; place the rest of the node.
// Each child's first dock goes beside the previous child's first dock
// before any child is expanded, so all of them share one splitter; then
// every child grows inside its own place.
void KRVDockArea::expand(const XDockLayout *node, ads::CDockAreaWidget *firstArea)
{
    if (!firstArea || node->kind() == XDockLayout::Leaf)
        return;
    if (node->kind() == XDockLayout::Tabs) {
        const auto *tabs = qobject_cast<const XTabLayout *>(node);
        const int wanted = tabs ? tabs->current : 0;
        XDockItem *current = nullptr;
        int index = 0;
        for (const XDockLayout::Child &child : node->children()) {
            KRVDockItem *item = firstKnown(this, child.layout);
            if (!item)
                continue;
            if (!item->dockItem()->dockAreaWidget())
                placeItem(item, firstArea, ads::CenterDockWidgetArea);
            if (index++ == wanted || !current)
                current = item->dockItem();
        }
        if (current)
            firstArea->setCurrentDockWidget(current);
        return;
    }
    const int side = node->kind() == XDockLayout::HorizontalSplit ? ads::RightDockWidgetArea : ads::BottomDockWidgetArea;
    QList<QPair<const XDockLayout *, ads::CDockAreaWidget *>> placed;
    ads::CDockAreaWidget *previous = firstArea;
    for (const XDockLayout::Child &child : node->children()) {
        KRVDockItem *item = firstKnown(this, child.layout);
        if (!item)
            continue;
        ads::CDockAreaWidget *area = item->dockItem()->dockAreaWidget();
        if (!area)
            area = placeItem(item, previous, side);
        placed.append({child.layout, area});
        previous = area;
    }
    for (const auto &p : placed)
        expand(p.first, p.second);
}

void KRVDockArea::applySizes(const XDockLayout *node)
{
    if (node->kind() == XDockLayout::Leaf)
        return;
    QList<int> sizes;
    QList<ads::CDockAreaWidget *> areas;
    for (const XDockLayout::Child &child : node->children()) {
        applySizes(child.layout);
        if (KRVDockItem *item = firstKnown(this, child.layout)) {
            sizes.append(std::max(child.size, 1));
            areas.append(item->dockItem()->dockAreaWidget());
        }
    }
    if (node->kind() == XDockLayout::Tabs || areas.size() < 2 || !areas.at(1))
        return;
    const Qt::Orientation orientation = node->kind() == XDockLayout::HorizontalSplit ? Qt::Horizontal : Qt::Vertical;
    // The node's splitter: the nearest one above its second child's first
    // dock that runs the node's way and holds one place per child (a child
    // split of the other way sits in a splitter of its own in between).
    for (QWidget *w = areas.at(1)->parentWidget(); w; w = w->parentWidget()) {
        auto *splitter = qobject_cast<QSplitter *>(w);
        if (splitter && splitter->orientation() == orientation && splitter->count() == sizes.size()) {
            splitter->setSizes(sizes);
            return;
        }
        if (w == m_manager)
            return;
    }
}

void KRVDockArea::applyLayout(const XDockLayout *layout)
{
    if (!layout)
        return;
    const QString sheet = m_manager->styleSheet();
    const bool unstyled = m_styledOncePlaced && !sheet.isEmpty();
    if (unstyled)
        m_manager->setStyleSheet(QString());
    unplaceAll();
    placeSubtree(layout, nullptr, ads::CenterDockWidgetArea);
    // Styled before the sizes are given, which depend on the sheet.
    if (unstyled)
        m_manager->setStyleSheet(sheet);
    applySizes(layout);
}

void KRVDockArea::updateLayout(const QList<XLayoutOperation *> &operations)
{
    for (const XLayoutOperation *op : operations) {
        KRVDockItem *item = op ? dockItem(op->keyId()) : nullptr;
        if (!item)
            continue;
        XDockItem *dock = item->dockItem();
        if (dock->dockAreaWidget()) {
            m_manager->removeDockWidget(dock);
            dock->setParent(nullptr);
        }
        ads::CDockAreaWidget *reference = nullptr;
        int side = ads::RightDockWidgetArea;
        if (const auto *insert = qobject_cast<const XInsertItem *>(op)) {
            KRVDockItem *ref = dockItem(insert->referenceKeyId());
            if (ref && ref != item && ref->dockItem()->dockAreaWidget()) {
                reference = ref->dockItem()->dockAreaWidget();
                side = sideOf(insert->position());
            }
        }
        placeItem(item, reference, side);
    }
}

QStringList KRVDockArea::sortedKeyIds() const
{
    QStringList ids;
    for (const KRVDockItem *item : m_items)
        ids.append(item->keyId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

QByteArray KRVDockArea::saveState() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    const QStringList ids = sortedKeyIds();
    out << kStateMagic << kStateVersion << quint32(ids.size());
    for (const QString &id : ids)
        out << id;
    out << m_manager->saveState();
    return bytes;
}

bool KRVDockArea::restoreState(const QByteArray &state)
{
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0, count = 0;
    quint16 version = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != kStateMagic || version != kStateVersion)
        return false;
    // Stored states come from project files: a count is never trusted to
    // size anything before the strings are actually there.
    const QStringList current = sortedKeyIds();
    if (count != quint32(current.size()))
        return false;
    QStringList ids;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString id;
        in >> id;
        ids.append(id);
    }
    QByteArray engineState;
    in >> engineState;
    if (in.status() != QDataStream::Ok || ids != current)
        return false;
    // The engine restores only docks it knows: every registered dock must be
    // placed somewhere first.
    for (KRVDockItem *item : qAsConst(m_items))
        if (!item->dockItem()->dockAreaWidget())
            placeItem(item, nullptr, ads::RightDockWidgetArea);
    const bool restored = m_manager->restoreState(engineState);
    for (KRVDockItem *item : qAsConst(m_items))
        item->syncVisible();
    m_shareAfterRestore = restored;
    if (restored && isVisible())
        shareStripsSoon();
    return restored;
}

void KRVDockArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Shown for the first time, the area is resized before it counts as
    // visible and the docks and splitters inside take their sizes after it:
    // they are measured once the events settle.
    if (m_shareAfterRestore)
        shareStripsSoon();
}

void KRVDockArea::shareStripsSoon()
{
    QTimer::singleShot(0, this, [this] {
        if (m_shareAfterRestore && isVisible())
            shareStripsEvenly();
    });
}

void KRVDockArea::shareStripsEvenly()
{
    m_shareAfterRestore = false;
    for (QSplitter *splitter : m_manager->findChildren<QSplitter *>()) {
        if (splitter->window() != window())
            continue;
        const bool across = splitter->orientation() == Qt::Horizontal;
        const QList<int> sizes = splitter->sizes();
        int total = 0, shown = 0;
        bool squeezed = false;
        for (int i = 0; i < sizes.size(); ++i) {
            QWidget *place = splitter->widget(i);
            if (place->isHidden())
                continue;
            total += sizes.at(i);
            ++shown;
            // The room the docks there ask for, with their frames and title bars.
            for (const XDockItem *dock : place->findChildren<XDockItem *>()) {
                if (!dock->isVisible())
                    continue;
                const int frame = across ? place->width() - dock->width() : place->height() - dock->height();
                const int needed = (across ? dock->minimumWidth() : dock->minimumHeight()) + std::max(0, frame);
                squeezed = squeezed || sizes.at(i) < needed;
            }
        }
        if (shown < 2 || !squeezed)
            continue;
        QList<int> even;
        for (int i = 0; i < sizes.size(); ++i)
            even.append(splitter->widget(i)->isHidden() ? 0 : total / shown);
        splitter->setSizes(even);
    }
}
