#pragma once
// Keeps a one-row tool strip inside its width: the widgets that do not fit
// are hidden from the end on and offered by a "»" button's menu in the same
// order (plain buttons click, buttons with menus and combo boxes open their
// entries as sub-menus), so that every tool stays reachable.
#include <QObject>
#include <QPointer>

class QHBoxLayout;
class QMenu;
class QToolButton;
class QWidget;

class ToolStripOverflow : public QObject
{
    Q_OBJECT
public:
    // Adds the "»" button at the end of the strip's layout.
    ToolStripOverflow(QWidget *strip, QHBoxLayout *layout);

    QToolButton *button() const { return m_button; }
    // The strip's widgets now hidden for want of room, in strip order.
    QList<QWidget *> hiddenWidgets() const;
    void refit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillMenu();

    QWidget *m_strip;
    QHBoxLayout *m_layout;
    QToolButton *m_button;
    QMenu *m_menu;
    QList<QPointer<QWidget>> m_hidden;
    bool m_fitting = false;
};
