#pragma once

#include "KorvanMultiHeaderView.h"

#include <QList>

class CustomMenu;

// Grid header whose right-click menu shows or hides columns; the menu
// stays open while columns are toggled.
class ContextMenuHeaderView : public KorvanMultiHeaderView
{
    Q_OBJECT
public:
    explicit ContextMenuHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~ContextMenuHeaderView() override;

    // Rectangle for a widget laid over the section.
    QRect headerWidgetRect(int section) const;
    CustomMenu *columnMenu() const { return m_menu; }
    const QList<QAction *> &columnActions() const { return m_actions; }

public slots:
    void slotSetSectionHidden(QAction *action);

protected:
    void leaveEvent(QEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    CustomMenu *m_menu = nullptr;
    QList<QAction *> m_actions;
};

// Section rectangle adjusted for a widget over it: a zero height becomes
// 32, the left edge moves right by 10, widths above 5 shrink by 5.
QRect headerWidgetRectFrom(QRect section);
