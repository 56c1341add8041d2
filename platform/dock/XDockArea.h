#pragma once
// Focus bookkeeping of a dock area: which of its docks holds the widget
// the user last worked in. The focused dock's title bar carries the dynamic
// property "focused" = true, for style sheets.
#include <QObject>
#include <QPointer>

class KRVDockArea;
class KRVDockItem;
class QWidget;

class XDockArea : public QObject
{
    Q_OBJECT
public:
    explicit XDockArea(KRVDockArea *area);

    KRVDockItem *focusedItem() const { return m_focused; }

public slots:
    // Moves the focus mark from the dock holding `old` to the dock holding
    // `now`; widgets outside the area's docks clear it.
    void focusChanged(QWidget *old, QWidget *now);

signals:
    void focusedItemChanged(KRVDockItem *item);

private:
    KRVDockArea *m_area;
    QPointer<KRVDockItem> m_focused;
};
