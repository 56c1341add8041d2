#pragma once

#include "SortableHeaderWidget.h"

class CustomLabel;

// One column caption of a grid header with a sort control: -1 not sorted,
// 0 ascending, 1 descending.
class HeaderSector : public SortableHeaderWidget
{
    Q_OBJECT
public:
    explicit HeaderSector(const QString &caption, QWidget *parent = nullptr);

    // Makes the transparent grids of Common put a header sector over each
    // header section; called once at start-up.
    static void registerWithGrids();

    void setSortable(bool sortable) override;
    bool isSortable() const { return m_sortable; }
    int sortOrder() const override { return m_sortOrder; }
    // Back to not sorted, without a signal.
    void resetSort();
    void clearSortOrder() override { resetSort(); }

    CustomLabel *captionLabel() const { return m_text; }
    CustomLabel *upLabel() const { return m_upSort; }
    CustomLabel *downLabel() const { return m_downSort; }
    QWidget *sortArea() const { return m_sort; }

public slots:
    void slotSort();
    void slotUpSort();
    void slotDownSort();

private:
    void applyOrder(int order);
    void updateArrows();

    CustomLabel *m_text = nullptr;
    QWidget *m_sort = nullptr;
    CustomLabel *m_upSort = nullptr;
    CustomLabel *m_downSort = nullptr;
    int m_sortOrder = -1;
    bool m_sortable = false;
};
