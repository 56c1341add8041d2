#pragma once
// Header with the title rows of a grid layout: cells sharing a merge id
// across columns or rows are drawn as one cell.
#include "KorvanHeaderView.h"

#include <QPointer>

class QVTGridSetting;

class KorvanMultiHeaderView : public KorvanHeaderView
{
    Q_OBJECT
public:
    explicit KorvanMultiHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Not owned; null shows the model's captions in one row. With an
    // owner the setting counts as gone once the owner is destroyed.
    void setGridSetting(const QVTGridSetting *setting, QObject *owner = nullptr);
    const QVTGridSetting *gridSetting() const { return m_hasOwner && !m_owner ? nullptr : m_setting; }
    void setGridColor(const QColor &c) { m_grid = c; viewport()->update(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QVTGridSetting *m_setting = nullptr;
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
    QColor m_grid;
};
