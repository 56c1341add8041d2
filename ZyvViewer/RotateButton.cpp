#include "RotateButton.h"

#include <QPainter>
#include <QPixmap>

static void initRecordPanelsQrc()
{
    Q_INIT_RESOURCE(RecordPanels);
}

void ensureRecordPanelResources()
{
    static const bool done = (initRecordPanelsQrc(), true);
    Q_UNUSED(done);
}

RotateButton::RotateButton(QWidget *parent) : QToolButton(parent)
{
    ensureRecordPanelResources();
    setIcon(QIcon(QStringLiteral(":/Res/Pic/drop_down.png")));
}

void RotateButton::setRotation(int degrees)
{
    m_rotation = degrees;
    const QPixmap source(QStringLiteral(":/Res/Pic/drop_down.png"));
    if (source.isNull())
        return;
    QPixmap turned(source.size());
    turned.fill(Qt::transparent);
    QPainter p(&turned);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(source.width() / 2.0, source.height() / 2.0);
    p.rotate(degrees);
    p.translate(-source.width() / 2.0, -source.height() / 2.0);
    p.drawPixmap(0, 0, source);
    p.end();
    setIcon(QIcon(turned));
}
