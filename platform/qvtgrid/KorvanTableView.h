#pragma once
// Grid view with tree decoration styles.
#include "KRVTableView.h"

class KorvanTableView : public KRVTableView
{
    Q_OBJECT
public:
    explicit KorvanTableView(QWidget *parent = nullptr) : KRVTableView(parent) {}

    // 0 no branch decoration, 1 decoration without lines, 2 decoration on
    // every level (tree grids).
    void setTreeDecorationStyle(int style)
    {
        m_treeStyle = style;
        setRootIsDecorated(style != 0);
        setIndentation(style == 0 ? 0 : 16);
    }
    int treeDecorationStyle() const { return m_treeStyle; }

protected:
    void mousePressEvent(QMouseEvent *event) override { onMousePress(event); }
    virtual void onMousePress(QMouseEvent *event) { KRVTableView::mousePressEvent(event); }

private:
    int m_treeStyle = 2;
};
