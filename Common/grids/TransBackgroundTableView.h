/*
 * Declares a grid view that keeps raw pointers to its header widgets in a map keyed by int and
 * overrides the event filter, resize, scroll and section-resize hooks of its base class.
 */
#pragma once

#include "ContextMenuTableView.h"

#include <QMap>
#include <QVector>

class HeaderViewStyle;

// Context-menu grid with a transparent look and a sortable caption widget
// over every header section.
class TransBackgroundTableView : public ContextMenuTableView
{
    Q_OBJECT
public:
    explicit TransBackgroundTableView(QWidget *parent = nullptr);
    ~TransBackgroundTableView() override;

    virtual void initGrid(const QString &fileName);
    void setViews(const std::vector<QVTView> &views);
    void setHeaderWidgetsClickable(bool clickable);
    void setHeaderWidgetsClickable(const QVector<int> &columns, bool clickable);
    // Only stores the number; this call does not lay the header widgets out again.
    void setColumnOffset(int offset) { m_columnOffset = offset; }
    // Returns the live map, not a copy: the reference must not outlive the view, and although the
    // map is read-only, the widgets it points to can be changed.
    const QMap<int, QWidget *> &headerWidgets() const { return m_headerWidgets; }

    void onQueryCellAttribute(QVTCustomRowNode *node, int column, const QVTField &field,
                              const QVTRecord &record, int role, QVariant &value) override;

public slots:
    void slotModelIndexResize(int logicalIndex, int oldSize, int newSize);
    void slotSort(int sortType);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showSectionResizingInfoFrame(int logicalIndex, int oldSize, int newSize) override;

private:
    void layoutHeaderWidgets();

    QMap<int, QWidget *> m_headerWidgets;
    bool m_infoFrameStyled = false;
    int m_columnOffset = 0;
    HeaderViewStyle *m_headerStyle = nullptr;
};
