/*
 * Makes text-only buttons and puts them into grid cells. makeLinkButton comes first, the caller
 * then sets the text, and putLinkButtonInCell moves the button from the panel into the cell's
 * container.
 */
#include "LinkButtons.h"

#include "TransBackgroundTableView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace {

// The look is drawn by the button itself: a style sheet would make each
// button slow to polish, move and paint.
class LinkButton : public QPushButton
{
public:
    explicit LinkButton(QWidget *parent) : QPushButton(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred); }
    // Follows the text: 60 pixels of text in a font 17 high give 62 by 21. With the fixed
    // horizontal policy the button stays that wide, and the layout's stretch takes the rest of the
    // cell.
    QSize sizeHint() const override
    {
        return QSize(fontMetrics().horizontalAdvance(text()) + 2, fontMetrics().height() + 4);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QColor(255, 255, 255));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

} // namespace

QPushButton *makeLinkButton(QWidget *panel)
{
    auto *button = new LinkButton(panel);
    QFont f(QStringLiteral("微软雅黑"), 10);
    f.setBold(true);
    f.setUnderline(true);
    f.setWeight(75);
    button->setFont(f);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void putLinkButtonInCell(TransBackgroundTableView *grid, const QModelIndex &index, QPushButton *button)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(9, 0, 0, 0);
    layout->addWidget(button);
    layout->addStretch();
    // The box is not on screen yet, so this only marks the button as shown; it appears together
    // with the box.
    button->show();
    grid->setIndexWidget(index, box);
}
