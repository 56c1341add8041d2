#include "KorvanFooterTableView.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

namespace {

// Room beside a footer text on each side of its cell.
constexpr int kFooterPadding = 3;
// Room a footer cell needs around its text: padding, grid line and a margin.
constexpr int kFooterMargins = 10;

class FooterWidget : public QWidget
{
public:
    explicit FooterWidget(KorvanFooterTableView *view) : QWidget(view), m_view(view) { setAutoFillBackground(true); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        const QHeaderView *h = m_view->header();
        const int rows = m_view->totalRowCount();
        const int rh = rows > 0 ? height() / rows : 0;
        const int off = m_view->viewport()->x() - x();
        p.setPen(palette().mid().color());
        for (int r = 0; r < rows; ++r) {
            for (int v = 0; v < h->count(); ++v) {
                const int c = h->logicalIndex(v);
                if (h->isSectionHidden(c))
                    continue;
                const QRect cell(h->sectionViewportPosition(c) + off, r * rh, h->sectionSize(c), rh);
                p.setPen(palette().mid().color());
                p.drawRect(cell.adjusted(0, 0, -1, -1));
                p.setPen(palette().buttonText().color());
                p.drawText(cell.adjusted(kFooterPadding, 0, -kFooterPadding, 0), Qt::AlignVCenter | Qt::AlignLeft, m_view->footerText(r, c));
            }
        }
    }

private:
    KorvanFooterTableView *m_view;
};

} // namespace

KorvanFooterTableView::KorvanFooterTableView(QWidget *parent) : KorvanFilterTableView(parent)
{
    m_footer = new FooterWidget(this);
    m_footer->hide();
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
}

void KorvanFooterTableView::setTotalRowCount(int n)
{
    m_totalRows = qMax(0, n);
    updateGeometries();
}

QString KorvanFooterTableView::footerText(int, int) const
{
    return QString();
}

void KorvanFooterTableView::fitColumnsToFooter()
{
    QHeaderView *h = header();
    if (!h || !m_footer)
        return;
    const QFontMetrics metrics(m_footer->font());
    for (int c = 0; c < h->count(); ++c) {
        if (h->isSectionHidden(c))
            continue;
        int needed = 0;
        for (int r = 0; r < m_totalRows; ++r) {
            const QString text = footerText(r, c);
            if (!text.isEmpty())
                needed = qMax(needed, metrics.horizontalAdvance(text) + kFooterMargins);
        }
        if (h->sectionSize(c) < needed)
            h->resizeSection(c, needed);
    }
}

void KorvanFooterTableView::updateGeometries()
{
    // The tree view keeps the header's room above the viewport and drops
    // any other margin, also from the nested call its own margin change
    // causes. Both margins are set here first, in nested calls too, so the
    // header keeps its room and the footer its room below the rows.
    const int h = m_totalRows * m_totalHeight;
    const QHeaderView *hv = header();
    const int top = hv && !hv->isHidden()
                        ? qMin(qMax(hv->minimumHeight(), hv->sizeHint().height()), hv->maximumHeight())
                        : 0;
    setViewportMargins(0, top, 0, h);
    KorvanFilterTableView::updateGeometries();
    if (!m_footer)
        return;
    m_footer->setVisible(h > 0);
    if (h > 0) {
        const QRect vp = viewport()->geometry();
        m_footer->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), h);
        m_footer->raise();
        m_footer->update();
    }
}
