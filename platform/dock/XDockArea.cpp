/*
 * Resolves the newly focused widget to its dock, and only when that differs from the remembered
 * one moves the mark and signals.
 */
#include "XDockArea.h"

#include "KRVDockArea.h"
#include "KRVDockItem.h"
#include "XDockTitleBar.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

XDockArea::XDockArea(KRVDockArea *area) : QObject(area), m_area(area) {}

static void markFocused(KRVDockItem *item, bool focused)
{
    if (!item || !item->titleBarWidget())
        return;
    XDockTitleBar *bar = item->titleBarWidget();
    bar->setProperty("focused", focused);
    // Property selectors in a style sheet are evaluated when a widget is polished, so a changed
    // value needs this pair.
    bar->style()->unpolish(bar);
    bar->style()->polish(bar);
}

void XDockArea::focusChanged(QWidget *old, QWidget *now)
{
    Q_UNUSED(old);
    KRVDockItem *item = m_area->itemContaining(now);
    if (item == m_focused)
        return;
    markFocused(m_focused, false);
    m_focused = item;
    markFocused(item, true);
    emit focusedItemChanged(item);
}
