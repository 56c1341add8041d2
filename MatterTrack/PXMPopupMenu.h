#pragma once
// A panel of check-box items, one below the other.
#include <QList>
#include <QWidget>

class QVBoxLayout;

class PXMPopupMenu : public QWidget
{
    Q_OBJECT
public:
    PXMPopupMenu();
    void addItem(QWidget *item);
    const QList<QWidget *> &items() const { return m_items; }

public slots:
    void slotMenuItemChecked();

private:
    QList<QWidget *> m_items;
    QVBoxLayout *m_layout = nullptr;
};
