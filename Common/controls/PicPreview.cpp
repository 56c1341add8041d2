/*
 * Fits an image into the label by the smaller of the two side ratios and keeps the drawn rectangle
 * for callers; with no image the base label paints.
 */
#include "PicPreview.h"

#include <QPainter>

#include <algorithm>

PicPreview::PicPreview(QWidget *parent)
    : QLabel(parent)
{
    setAutoFillBackground(true);
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("border-radius: 2px;border:1px;"));
}

void PicPreview::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void PicPreview::paintEvent(QPaintEvent *e)
{
    if (m_image.isNull() || m_image.width() <= 0 || m_image.height() <= 0) {
        QLabel::paintEvent(e);
        return;
    }
    // A 400 by 200 image in a 200 by 200 label gives min(0.5, 1.0) = 0.5, so 200 by 100 pixels
    // drawn at (0, 50).
    const double scale = std::min(double(width()) / m_image.width(),
                                  double(height()) / m_image.height());
    const int sw = int(m_image.width() * scale);
    const int sh = int(m_image.height() * scale);
    const QImage scaled = m_image.scaled(sw, sh, Qt::KeepAspectRatio, Qt::FastTransformation);
    m_drawn = QRect((width() - sw) / 2, (height() - sh) / 2, sw, sh);
    QPainter painter(this);
    painter.drawImage(m_drawn.topLeft(), scaled);
}
