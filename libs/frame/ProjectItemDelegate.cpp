/*
 * Draws a project card from the ProjectData stored under Qt::UserRole: a rounded white plate, a
 * picture across its top and three shortened text lines below. Each position derives from the card
 * rectangle, so moving that rectangle moves the whole card.
 */
#include "ProjectItemDelegate.h"
#include "ProjectData.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Measures with the painter's current font, so the font must be set before the call.
void drawElidedLine(QPainter *painter, const QRect &rect, const QString &text, int elideWidth)
{
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, elideWidth, Qt::TextShowMnemonic);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace

ProjectItemDelegate::ProjectItemDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void ProjectItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An item without ProjectData yields a default entry, and its card has empty texts.
    const Kernova::ProjectData entry = index.data(Qt::UserRole).value<Kernova::ProjectData>();
    const QRect r = option.rect;
    // For an item at y 0 with height 200, a resting card spans 10 to 210 and a hovered one 0 to
    // 210: the top rises, the bottom stays.
    const QRect card = (option.state & QStyle::State_MouseOver) ? QRect(r.x(), r.y(), r.width(), r.height() + 10)
                                                                : QRect(r.x(), r.y() + 10, r.width(), r.height());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(card, 10, 10);
    // The clip also rounds the upper corners of the picture, which drawPixmap would leave square.
    painter->setClipPath(clip);

    painter->setPen(QColor(255, 255, 255));
    painter->setBrush(QBrush(QColor(255, 255, 255, 255)));
    painter->drawRoundedRect(card, 8, 8);

    // 0.5625 is 9/16; a card 216 wide gets 121.5, cut to 121.
    const int pictureHeight = static_cast<int>(card.width() * 0.5625);
    painter->drawPixmap(QRect(card.x(), card.y(), card.width(), pictureHeight), QPixmap(entry.ThumbnailFilePath));

    QFont font = painter->font();
    font.setPixelSize(16);
    font.setFamily(QStringLiteral("Microsoft Yahei"));
    painter->setFont(font);

    // With the card at y 10 and a picture height of 121, the name starts at 131, the type at 155
    // and the location at 175.
    const QRect nameLine(card.x() + 10, card.y() + pictureHeight, card.width() - 18, 26);
    painter->setPen(QColor(51, 51, 51));
    drawElidedLine(painter, nameLine, entry.ProjName, card.width() - 20);

    const QRect typeLine(card.x() + 10, nameLine.y() + 24, card.width() - 18, 18);
    painter->setPen(QColor(0, 162, 232));
    font.setPixelSize(14);
    painter->setFont(font);
    drawElidedLine(painter, typeLine, entry.ConstructType + QLatin1Char(' ') + entry.ConstructPurpose, card.width() - 20);

    const QRect locationLine(card.x() + 10, typeLine.y() + 20, card.width() - 18, 18);
    painter->setPen(QColor(136, 136, 136));
    drawElidedLine(painter, locationLine, entry.Location, card.width() - 20);
    // Undoes the clip, pen, brush and font, so they do not carry over to the next item.
    painter->restore();
}

QSize ProjectItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(option)
    Q_UNUSED(index)
    return QSize(216, 200);
}

void ProjectItemDelegate::slotDownloadingThum(int prog)
{
    Q_UNUSED(prog)
}
