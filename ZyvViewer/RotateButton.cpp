/*
 * Supplies the small buttons of the record panels and loads the resources they draw from. Both
 * ways of making a button call ensureRecordPanelResources() before they load a picture, so callers
 * need no set-up of their own.
 */
#include "RotateButton.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

static void initRecordPanelsQrc()
{
    Q_INIT_RESOURCE(RecordPanels);
    Q_INIT_RESOURCE(ControlPictures);
    // The panels name the Windows face; show it in an installed CJK font.
    const QString yahei = QStringLiteral("微软雅黑");
    // Substitutes that are already set for the face are left alone.
    if (QFont::substitutes(yahei).isEmpty())
        QFont::insertSubstitutions(yahei, {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
}

void ensureRecordPanelResources()
{
    // A local static is initialised once, so later calls cost nothing; the comma expression turns
    // the void call into a value.
    static const bool done = (initRecordPanelsQrc(), true);
    Q_UNUSED(done);
}

QToolButton *createClearButton(QWidget *owner, const QString &objectName)
{
    ensureRecordPanelResources();
    auto *button = new QToolButton(owner);
    button->setObjectName(objectName);
    button->setIcon(QIcon(QStringLiteral(":/Res/Pic/clear.png")));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(16, 16);
    button->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 0);border:none;"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    return button;
}

RotateButton::RotateButton(QWidget *parent) : QToolButton(parent)
{
    ensureRecordPanelResources();
    setIcon(QIcon(QStringLiteral(":/Res/Pic/drop_down.png")));
}

void RotateButton::setRotation(int degrees)
{
    m_rotation = degrees;
    // Each turn starts from the unturned picture, so repeated turns don't add up or blur.
    const QPixmap source(QStringLiteral(":/Res/Pic/drop_down.png"));
    if (source.isNull())
        return;
    QPixmap turned(source.size());
    turned.fill(Qt::transparent);
    QPainter p(&turned);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Read from the bottom up: the centre moves to the origin, the picture turns there and moves
    // back.
    p.translate(source.width() / 2.0, source.height() / 2.0);
    p.rotate(degrees);
    p.translate(-source.width() / 2.0, -source.height() / 2.0);
    p.drawPixmap(0, 0, source);
    p.end();
    setIcon(QIcon(turned));
}
