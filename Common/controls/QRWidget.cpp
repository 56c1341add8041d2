/*
 * Encodes the text with libqrencode each time it is painted and fills one square for each dark
 * module. problem() runs the same encoding with the same parameters without drawing, so its
 * verdict matches what paintEvent would meet; a change to one call belongs in the other too. Both
 * free the code they get.
 */
#include "QRWidget.h"

#include <QDebug>
#include <QFileDialog>
#include <QPainter>
#include <QPixmap>

#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

QRWidget::QRWidget(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(m_width, m_height);
}

void QRWidget::setQRData(const QString &text, int level)
{
    m_text = text;
    if (level >= 0 && level <= 3)
        m_level = level;
    update();
}

void QRWidget::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
    setFixedSize(width, height);
    update();
}

void QRWidget::saveImage()
{
    const QString fileName = QFileDialog::getSaveFileName(this, tr("save pictures"), QString(),
                                                          tr("img(*.bmp *.jpg *png)"));
    if (fileName.isEmpty())
        return;
    QPixmap pixmap(m_width, m_height);
    // Paints the widget off screen through paintEvent, so the file shows the code as on screen, at
    // m_width by m_height.
    render(&pixmap, QPoint(), QRegion(), DrawWindowBackground | DrawChildren);
    pixmap.save(fileName);
}

QString QRWidget::problem() const
{
    if (m_text.isEmpty())
        return tr("二维码内容为空");
    if (m_text.contains(QChar(0)))
        return tr("二维码内容含有空字符，无法编码");
    const QByteArray utf8 = m_text.toUtf8();
    // Cleared first so that a value read after a failure comes from this call.
    errno = 0;
    QRcode *code = QRcode_encodeString(utf8.constData(), m_version, QRecLevel(m_level),
                                       QRencodeMode(m_hint), m_caseSensitive);
    if (!code) {
        if (errno == ERANGE)
            return tr("二维码内容过长（%1 字节），无法编码").arg(utf8.size());
        return tr("二维码无法编码：%1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    const int n = std::max(code->width, 1);
    QRcode_free(code);
    const int side = std::min(width(), height());
    // At 130 pixels a code of 65 modules gets 2.0 pixels each and passes; 69 modules get about
    // 1.88 and are refused.
    if (double(side) / n < kMinModulePixels)
        return tr("二维码内容过长（%1 字节），在 %2 像素内无法扫描").arg(utf8.size()).arg(side);
    return QString();
}

void QRWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QByteArray utf8 = m_text.toUtf8();
    errno = 0;
    QRcode *code = QRcode_encodeString(utf8.constData(), m_version, QRecLevel(m_level),
                                       QRencodeMode(m_hint), m_caseSensitive);
    // Saved at once, as the painter calls below may change errno.
    const int error = errno;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(0, 0, width(), height());
    if (!code) {
        qDebug().noquote() << QStringLiteral("QR FAIL: ") + QString::fromLocal8Bit(std::strerror(error));
        return;
    }
    painter.setBrush(Qt::black);
    const int n = std::max(code->width, 1);
    const double size = double(std::min(width(), height())) / n;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // i runs down the rows and j across; the lowest bit of a module's byte marks it dark.
            if (code->data[i * n + j] & 1)
                painter.drawRect(QRectF(j * size, i * size, size, size));
        }
    }
    QRcode_free(code);
}
