/*
 * Paints the title rows of a grid setting in a horizontal header and joins neighbouring cells with
 * the same merge id into one rectangle. sizeHint() adds up the row heights of the setting;
 * paintEvent() scales them to the height the header really got, then walks rows and visual columns
 * and marks what a drawn cell covers. Without title rows, or in a vertical header, both leave the
 * work to the base class.
 */
#include "KorvanMultiHeaderView.h"

#include "QVTGridSetting.h"

#include <QPaintEvent>
#include <QPainter>
#include <vector>

KorvanMultiHeaderView::KorvanMultiHeaderView(Qt::Orientation orientation, QWidget *parent)
    : KorvanHeaderView(orientation, parent)
{
}

void KorvanMultiHeaderView::setGridSetting(const QVTGridSetting *setting, QObject *owner)
{
    m_setting = setting;
    m_owner = owner;
    // Kept apart from m_owner, which turns null by itself when the owner dies: only this flag
    // tells a dead owner from one that was not given.
    m_hasOwner = owner != nullptr;
    updateGeometry();
    viewport()->update();
}

QSize KorvanMultiHeaderView::sizeHint() const
{
    QSize s = KorvanHeaderView::sizeHint();
    const QVTGridSetting *g = gridSetting();
    if (g && g->titleRowCount() > 0 && orientation() == Qt::Horizontal) {
        int h = 0;
        // A row counts at least one pixel, the same rule as in paintEvent(), so the hint and the
        // painted proportions agree.
        for (int r = 0; r < g->titleRowCount(); ++r)
            h += qMax(1, g->titleRows(r)->rowHeight());
        s.setHeight(h);
    }
    return s;
}

void KorvanMultiHeaderView::paintEvent(QPaintEvent *event)
{
    const QVTGridSetting *setting = gridSetting();
    const int rows = setting ? setting->titleRowCount() : 0;
    if (rows == 0 || orientation() != Qt::Horizontal) {
        KorvanHeaderView::paintEvent(event);
        return;
    }
    QPainter p(viewport());
    const int n = count();
    std::vector<int> top(size_t(rows) + 1, 0);
    int total = 0;
    for (int r = 0; r < rows; ++r)
        total += qMax(1, setting->titleRows(r)->rowHeight());
    // Row bands scaled to the header's real height.
    int acc = 0;
    for (int r = 0; r < rows; ++r) {
        // Rows of 20 and 30 in a header 100 high: total is 50, so the tops are 0 and 20 * 100 / 50
        // = 40, and the closing edge below is 100.
        top[size_t(r)] = acc * height() / qMax(1, total);
        acc += qMax(1, setting->titleRows(r)->rowHeight());
    }
    top[size_t(rows)] = height();
    // One flag per title row and logical column, at r * n + logical, set once a drawn or clipped
    // cell covers that place.
    std::vector<char> done(size_t(rows) * size_t(qMax(n, 1)), 0);
    auto cellAt = [&](int r, int logical) -> const KRVTitleCell * { return setting->titleRows(r)->cells(logical); };
    const QColor back = headerBackgroundColor().isValid() ? headerBackgroundColor() : palette().button().color();
    const QColor line = m_grid.isValid() ? m_grid : (headerLineColor().isValid() ? headerLineColor() : palette().mid().color());
    for (int r = 0; r < rows; ++r) {
        for (int v = 0; v < n; ++v) {
            const int logical = logicalIndex(v);
            if (isSectionHidden(logical) || done[size_t(r) * size_t(n) + size_t(logical)])
                continue;
            const KRVTitleCell *cell = cellAt(r, logical);
            const int id = cell ? cell->mergeId() : -1;
            int lastV = v;
            if (id >= 0)
                for (int w = v + 1; w < n; ++w) {
                    // The run follows the visual order, so moved columns merge as they stand on
                    // screen. A hidden column is stepped over and does not end the run.
                    const int lw = logicalIndex(w);
                    if (isSectionHidden(lw))
                        continue;
                    const KRVTitleCell *c = cellAt(r, lw);
                    if (!c || c->mergeId() != id)
                        break;
                    lastV = w;
                }
            int lastR = r;
            if (id >= 0)
                for (int q = r + 1; q < rows; ++q) {
                    const KRVTitleCell *c = cellAt(q, logical);
                    if (!c || c->mergeId() != id)
                        break;
                    lastR = q;
                }
            int x0 = sectionViewportPosition(logical), x1 = x0;
            for (int w = v; w <= lastV; ++w) {
                const int lw = logicalIndex(w);
                if (isSectionHidden(lw))
                    continue;
                // Marked before the clip test below; otherwise the rest of a merge outside the
                // event's rectangle would be taken up again as a cell of its own.
                for (int q = r; q <= lastR; ++q)
                    done[size_t(q) * size_t(n) + size_t(lw)] = 1;
                x1 = sectionViewportPosition(lw) + sectionSize(lw);
            }
            const QRect rect(x0, top[size_t(r)], x1 - x0, top[size_t(lastR) + 1] - top[size_t(r)]);
            if (!rect.intersects(event->rect()))
                continue;
            p.fillRect(rect, cell && cell->backColor().isValid() ? cell->backColor() : back);
            p.setPen(line);
            p.drawLine(rect.topRight(), rect.bottomRight());
            p.drawLine(rect.bottomLeft(), rect.bottomRight());
            if (!cell || cell->caption().isEmpty())
                continue;
            QFont f = font();
            // Bit 1 of the style is bold and bit 2 italic. For a merged cell only its first
            // visible column decides about the bold of a selected column.
            f.setBold((cell->fontStyle() & 1) || columnSelected(logical));
            f.setItalic(cell->fontStyle() & 2);
            if (cell->fontSize() > 0)
                f.setPointSize(cell->fontSize());
            p.setFont(f);
            p.setPen(cell->fontColor().isValid() ? cell->fontColor()
                                                 : (headerTextColor().isValid() ? headerTextColor() : palette().buttonText().color()));
            p.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap, cell->caption());
        }
    }
}
