/*
 * Draws the frames of a head or tail clip: an animated background with a title and a logo that
 * grow out of their centres. The settings live in m_info; the setters store a value and emit a
 * signal, which the constructor connects to the slot that refreshes that part. Layout comes first,
 * because the logo, gif and title are read or drawn at their labels' sizes, and the gif must be
 * loaded before the label animation, whose length is its frame count. Rendering then steps movie
 * and animation by hand and copies the visible part of m_playWindow.
 */
#include "VideoLayoutTemplate1.h"

#include "ProgressScope.h"
#include "VideoResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <PictureReader.h>

#include <QMovie>
#include <QPainter>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace {

const QRect kBackgroundRect(0, 0, 480, 270);
const QRect kTitleRect(0, 200, 480, 70);
const QRect kLogoRect(200, 95, 80, 80);

// Each value is cut to a whole pixel separately. At factor 4 the logo box 200, 95, 80, 80 becomes
// 800, 380, 320, 320.
QRect scaled(const QRect &r, double ex, double ey)
{
    return QRect(int(r.x() * ex), int(r.y() * ey), int(r.width() * ex), int(r.height() * ey));
}

// Point sizes of a title are as seen in a film of this height; other films
// show the title scaled by their height.
constexpr double kTitleReferenceHeight = 1080.0;
// Points to pixels for the title, whatever the screen.
constexpr int kTitleDotsPerMeter = 3780; // 96 dpi

const QString &designTitle()
{
    static const QString html = QStringLiteral(
        "<html><head/><body><p align=\"center\"><span style=\" font-size:18pt; font-weight:600; "
        "color:#d0d000;\">ZYV+技术管理系统</span></p><p align=\"center\"><span style=\" font-size:18pt; "
        "font-weight:600; color:#d0d000;\">技术交底</span></p></body></html>");
    return html;
}

// Width and height 1 at the centre: top-left and bottom-right on it.
QRect centrePoint(const QRect &r)
{
    const QPoint c = r.center();
    return QRect(c, c);
}

} // namespace

QString resolveProgramPath(const QString &path)
{
    // Resource paths, which begin with a colon, and absolute paths pass unchanged. Relative ones
    // count from the program's folder, so the result does not depend on the current directory.
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || QFileInfo(path).isAbsolute())
        return path;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(path);
}

// The three labels are children of m_playWindow, so rendering that one widget draws them all.
VideoLayoutTemplate1::VideoLayoutTemplate1(QWidget *parent)
    : QWidget(parent),
      m_playWindow(new QWidget(this)),
      m_gifBackground(new QLabel(m_playWindow)),
      m_textTitle(new QLabel(m_playWindow)),
      m_picLogo(new QLabel(m_playWindow)),
      m_movie(new QMovie(this)),
      m_animation(new QSequentialAnimationGroup(this))
{
    initVideoResources();
    setObjectName(QStringLiteral("VideoLayoutTemplate1"));
    setWindowTitle(QStringLiteral("VideoLayoutTemplate1"));
    resize(designSize());
    m_playWindow->setObjectName(QStringLiteral("playWindow"));
    m_playWindow->setGeometry(kBackgroundRect);
    m_gifBackground->setObjectName(QStringLiteral("m_gifBackground"));
    m_gifBackground->setGeometry(kBackgroundRect);
    // The movie scales its own frames in updateGifBackground, so the label must not scale them
    // again.
    m_gifBackground->setScaledContents(false);
    m_gifBackground->setAlignment(Qt::AlignCenter);
    m_textTitle->setObjectName(QStringLiteral("m_textTitle"));
    m_textTitle->setGeometry(kTitleRect);
    m_textTitle->setTextFormat(Qt::RichText);
    m_textTitle->setFont(QFont(QStringLiteral("Microsoft YaHei UI"), 9));
    m_textTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_textTitle->setPixmap(titlePicture(designTitle()));
    m_picLogo->setObjectName(QStringLiteral("m_picLogo"));
    m_picLogo->setGeometry(kLogoRect);
    m_picLogo->setScaledContents(false);
    // A logo narrower or lower than its box stands in the box's middle, on
    // the frame's centre line like the title's lines.
    m_picLogo->setAlignment(Qt::AlignCenter);
    m_picLogo->setPixmap(QPixmap::fromImage(GlobalUtils::readPictureWithin(m_info.picLogo, kLogoRect.size())));
    // Bottom to top: background, title, logo.
    m_gifBackground->lower();
    m_picLogo->raise();

    // Frames are read in order as they are drawn, not all kept.
    m_movie->setCacheMode(QMovie::CacheNone);
    m_gifBackground->setMovie(m_movie);

    connect(this, &VideoLayoutTemplate1::sigUpdatePicLogo, this, &VideoLayoutTemplate1::updatePicLogo);
    connect(this, &VideoLayoutTemplate1::sigUpdateTextTitle, this, &VideoLayoutTemplate1::updateTextTitle);
    connect(this, &VideoLayoutTemplate1::sigUpdateGifBackground, this,
            &VideoLayoutTemplate1::updateGifBackground);
    connect(this, &VideoLayoutTemplate1::sigUpdateLabelAnimation, this,
            &VideoLayoutTemplate1::updateLabelAnimation);
    connect(this, &VideoLayoutTemplate1::sigUpdateAll, this, &VideoLayoutTemplate1::updateAll);
}

VideoLayoutTemplate1::~VideoLayoutTemplate1()
{
    // The animations act on the labels, so they are stopped and deleted here, while the labels
    // still exist.
    m_animation->stop();
    m_animation->clear();
}

void VideoLayoutTemplate1::setTemplateInfo(const VideoTemplateInfo &info)
{
    applyTemplateInfo(info);
}

void VideoLayoutTemplate1::applyTemplateInfo(const VideoTemplateInfo &info)
{
    m_info.name = info.name;
    {
        // With signals held, the setters and layoutFor only store values and set geometry. One
        // sigUpdateAll afterwards refreshes everything at the final size; without this the
        // pictures would be loaded several times, the first ones at the old size.
        const QSignalBlocker hold(this);
        setPicLogo(info.picLogo);
        setTextTitle(info.textTitle);
        setGifBackground(info.gifBackground);
        layoutFor(info.size);
    }
    emit sigUpdateAll();
}

void VideoLayoutTemplate1::setPicLogo(const QString &path)
{
    m_info.picLogo = path;
    emit sigUpdatePicLogo();
}

void VideoLayoutTemplate1::setTextTitle(const QString &html)
{
    m_info.textTitle = html;
    emit sigUpdateTextTitle();
}

void VideoLayoutTemplate1::setGifBackground(const QString &path)
{
    m_info.gifBackground = path;
    emit sigUpdateGifBackground();
}

// Returns the size really used, which can be one pixel larger each way than the one asked for.
QSize VideoLayoutTemplate1::layoutFor(const QSize &size)
{
    // Rounds odd sizes up to even: 1079 gives 1080 / 2 * 2 = 1080, while 1080 stays, as 1081 / 2
    // is cut to 540.
    const QSize even((size.width() + 1) / 2 * 2, (size.height() + 1) / 2 * 2);
    m_info.size = even;
    // The play window keeps the design's proportions and covers the whole frame, so one direction
    // may stick out. For a 480 x 270 design, a 1440 x 900 frame needs a 1600 x 900 window;
    // sourceRect cuts off the rest.
    applyLayout(designSize().scaled(even, Qt::KeepAspectRatioByExpanding));
    emit sigUpdateAll();
    return even;
}

QSize VideoLayoutTemplate1::setTemplateSize(const QSize &size)
{
    return layoutFor(size);
}

void VideoLayoutTemplate1::applyLayout(const QSize &playSize)
{
    resize(playSize);
    m_playWindow->resize(playSize);
    // The factors come from the design rectangles, not from the current geometry, so repeated
    // calls add up no rounding and labels moved by the animation are put back.
    const double ex = double(playSize.width()) / designSize().width();
    const double ey = double(playSize.height()) / designSize().height();
    m_gifBackground->setGeometry(scaled(kBackgroundRect, ex, ey));
    m_textTitle->setGeometry(scaled(kTitleRect, ex, ey));
    m_picLogo->setGeometry(scaled(kLogoRect, ex, ey));
}

// The label's present size limits the picture, so the logo must be at its full layout size, not
// shrunk by the animation. An unreadable picture clears the label and returns false.
bool VideoLayoutTemplate1::updatePicLogo()
{
    // Read no larger than the logo is shown.
    const QImage picture = GlobalUtils::readPictureWithin(resolveProgramPath(m_info.picLogo), m_picLogo->size());
    if (picture.isNull()) {
        m_picLogo->setPixmap(QPixmap());
        return false;
    }
    m_picLogo->setPixmap(QPixmap::fromImage(picture));
    return true;
}

void VideoLayoutTemplate1::updateGifBackground()
{
    // Both are stopped before the file changes. The jump to frame 0 then loads the first picture,
    // so the background shows without the movie running.
    m_animation->stop();
    m_movie->stop();
    m_movie->setFileName(resolveProgramPath(m_info.gifBackground));
    m_movie->setScaledSize(m_gifBackground->size());
    m_movie->jumpToFrame(0);
}

// Draws the HTML into a transparent picture of the title box's size, computed from the play window
// and not from the label, which the animation may have shrunk. An empty box gives a null pixmap; a
// box wholly outside the frame gives an empty picture.
QPixmap VideoLayoutTemplate1::titlePicture(const QString &html) const
{
    const QSize play = m_playWindow->size();
    const QRect box = scaled(kTitleRect, double(play.width()) / designSize().width(),
                             double(play.height()) / designSize().height());
    if (box.isEmpty())
        return QPixmap();
    // Only the part of the box inside the frame is seen.
    const QRect seen = box & sourceRect();
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kTitleDotsPerMeter);
    image.setDotsPerMeterY(kTitleDotsPerMeter);
    image.fill(Qt::transparent);
    if (seen.isEmpty())
        return QPixmap::fromImage(image);
    QTextDocument doc;
    // Makes the layout measure text with the image's dots per meter, so line breaks and heights
    // match what the painter draws below.
    doc.documentLayout()->setPaintDevice(&image);
    doc.setDefaultFont(m_textTitle->font());
    doc.setHtml(html);
    // Scaled with the film; smaller still when that would not fit the box.
    double scale = play.height() / kTitleReferenceHeight;
    // A smaller scale gives the text more width, so lines may break differently and the height
    // must be measured again. A height of 400 in a box of 280 multiplies the scale by 0.7, and the
    // width grows from 1920 to about 2743 units. Three passes at most; a height of zero ends the
    // loop before the division.
    for (int pass = 0; pass < 3; ++pass) {
        doc.setTextWidth(seen.width() / scale);
        const double height = doc.size().height() * scale;
        if (height <= box.height() || !(height > 0))
            break;
        scale *= box.height() / height;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The picture begins at the box's left edge, but the text was laid out for the visible part.
    // With a 1600 wide window and a 1440 wide frame it moves 80 pixels right.
    painter.translate(seen.left() - box.left(), 0);
    painter.scale(scale, scale);
    doc.drawContents(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

void VideoLayoutTemplate1::updateTextTitle()
{
    m_textTitle->setPixmap(titlePicture(m_info.textTitle));
}

// Takes each label's present geometry as the final one, so the labels must stand at their full
// layout when this runs. Without gif frames no animation is made, and the labels simply stay where
// they are.
void VideoLayoutTemplate1::updateLabelAnimation()
{
    m_animation->stop();
    m_animation->clear();
    const int n = std::max(0, m_movie->frameCount());
    if (n == 0)
        return;
    // 50 frames at a kFps of 25 would last 2000 ms.
    const int duration = n * 1000 / kFps;
    auto *group = new QParallelAnimationGroup;
    for (QLabel *label : {m_picLogo, m_textTitle}) {
        auto *grow = new QPropertyAnimation(label, "geometry");
        const QRect full = label->geometry();
        grow->setDuration(duration);
        grow->setStartValue(centrePoint(full));
        // The same value at 0 and at half time keeps the label a single point through the first
        // half; it grows to full size in the second.
        grow->setKeyValueAt(0.5, centrePoint(full));
        grow->setEndValue(full);
        group->addAnimation(grow);
    }
    // The group passes to m_animation, whose clear() deletes it with its parts.
    m_animation->addAnimation(group);
}

void VideoLayoutTemplate1::updateAll()
{
    // The gif goes before the animation, which reads its frame count. Logo and title only need the
    // geometry set earlier by applyLayout.
    updatePicLogo();
    updateGifBackground();
    updateTextTitle();
    updateLabelAnimation();
}

QRect VideoLayoutTemplate1::sourceRect() const
{
    const QSize s = m_info.size;
    const QSize p = m_playWindow->size();
    // The frame is centred in the play window: 1440 x 900 in 1600 x 900 starts at x = (1600 -
    // 1440) / 2 = 80, y = 0.
    return QRect(QPoint((p.width() - s.width()) / 2, (p.height() - s.height()) / 2), s);
}

// Gives n + 1 pictures for a gif of n frames, or a single one when there are no frames. The scope
// may be null.
QList<QImage> VideoLayoutTemplate1::renderFrameList(ProgressScope *scope)
{
    if (m_animation->state() == QAbstractAnimation::Stopped && m_animation->animationCount() > 0) {
        // Started and paused at once, so that the labels follow setCurrentTime and no clock moves
        // them between frames.
        m_animation->start();
        m_animation->pause();
    }
    const QRect source = sourceRect();
    const int n = std::max(0, m_movie->frameCount());
    if (scope) {
        scope->setMaximum(n + 2);
        scope->setPrompt(QStringLiteral("生成片头片尾关键帧..."));
    }
    QList<QImage> frames;
    for (int i = 0; i <= n; ++i) {
        if (scope)
            scope->advance();
        // The extra last frame keeps the gif's last picture (a jump past the
        // end would wrap round to the first).
        if (i < n)
            m_movie->jumpToFrame(i);
        // Film time, not the gif's own delays, sets the labels. At i = n it equals the whole
        // duration, so the last picture shows title and logo at full size.
        m_animation->setCurrentTime(i * 1000 / kFps);
        QImage image(m_info.size, QImage::Format_RGB888);
        image.fill(Qt::transparent);
        m_playWindow->render(&image, QPoint(0, 0), QRegion(source),
                             QWidget::DrawWindowBackground | QWidget::DrawChildren);
        frames.append(image);
    }
    return frames;
}

QList<QImage> VideoLayoutTemplate1::renderFrames()
{
    ProgressScope scope(QStringLiteral("生成片头片尾关键帧..."), 2);
    scope.advance();
    QList<QImage> frames = renderFrameList(&scope);
    m_animation->stop();
    scope.advance();
    return frames;
}

// Shows the end of the label animation, with title and logo at full size, over the gif's first
// picture. Without an animation the labels already stand at their layout size.
QPixmap VideoLayoutTemplate1::endStill()
{
    if (m_animation->animationCount() > 0) {
        m_animation->start();
        m_animation->pause();
        m_animation->setCurrentTime(m_animation->totalDuration());
    }
    m_movie->jumpToFrame(0);
    QPixmap still(m_info.size);
    still.fill(Qt::transparent);
    m_playWindow->render(&still, QPoint(0, 0), QRegion(sourceRect()),
                         QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return still;
}

QPixmap VideoLayoutTemplate1::snapshot()
{
    QPixmap still = endStill();
    m_animation->stop();
    return still;
}

QPixmap VideoLayoutTemplate1::renderStill(const VideoTemplateInfo &info)
{
    VideoLayoutTemplate1 layout;
    // Set before show(), so the widget is laid out like a visible one but no window appears.
    layout.setAttribute(Qt::WA_DontShowOnScreen);
    layout.show();
    layout.applyTemplateInfo(info);
    return layout.endStill();
}
