#pragma once
// Header with the title rows of a grid layout: cells sharing a merge id
// across columns or rows are drawn as one cell.
#include "KorvanHeaderView.h"

class QVTGridSetting;

class KorvanMultiHeaderView : public KorvanHeaderView
{
    Q_OBJECT
public:
    explicit KorvanMultiHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Not owned; null shows the model's captions in one row.
    void setGridSetting(const QVTGridSetting *setting);
    const QVTGridSetting *gridSetting() const { return m_setting; }
    void setGridColor(const QColor &c) { m_grid = c; viewport()->update(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QVTGridSetting *m_setting = nullptr;
    QColor m_grid;
};
