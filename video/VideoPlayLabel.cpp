/*
 * Plays a gif in a label with a start/stop button, a draggable time line and elapsed and total
 * times. setVideo loads the gif and sets the slider's range to its frame numbers; while the movie
 * runs, frameChanged moves the slider, whose valueChanged writes the elapsed time. Dragging turns
 * that round: the movie is cut off from the slider and follows it through seekFrame until release.
 * A separate label class keeps an unscaled pixmap and shows a copy fitted to its own size.
 */
#include "VideoPlayLabel.h"

#include "VideoResources.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char kPlayIcon[] = ":/Common/Res/Pic/Common/play_24x24.png";
const char kPausedIcon[] = ":/Common/Res/Pic/Common/paused_24x24.png";
const char kStopIcon[] = ":/Common/Res/Pic/Common/stop_24x24.png";

} // namespace

VideoPlayLabel::VideoPlayLabel(QWidget *parent)
    : QWidget(parent),
      m_movie(new QMovie(this)),
      m_displayWindow(new QLabel),
      m_btnPlay(new QToolButton),
      m_playTimeline(new QSlider(Qt::Horizontal)),
      m_elapsedTime(new QLabel(QStringLiteral("00:00.00"))),
      m_totalTime(new QLabel(QStringLiteral("00:00.00")))
{
    initVideoResources();
    setObjectName(QStringLiteral("VideoPlayLabel"));
    setWindowTitle(QStringLiteral("VideoPlayLabel"));
    resize(332, 239);
    // Frames are decoded as they are shown, not all kept: a long GIF would
    // take gigabytes.
    m_movie->setCacheMode(QMovie::CacheNone);

    auto *display = new QWidget(this);
    display->setObjectName(QStringLiteral("widget"));
    display->setStyleSheet(QStringLiteral("background-color: rgb(170, 170, 170);"));
    // With size hints ignored, the layout alone sizes the display. The movie is scaled to the
    // label, so a label sized by its movie would feed back into itself.
    display->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto *displayLayout = new QVBoxLayout(display);
    displayLayout->setSpacing(0);
    displayLayout->setContentsMargins(2, 2, 2, 2);
    m_displayWindow->setObjectName(QStringLiteral("m_displayWindow"));
    m_displayWindow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    QFont font = m_displayWindow->font();
    font.setPointSize(29);
    font.setBold(true);
    m_displayWindow->setFont(font);
    m_displayWindow->setStyleSheet(QStringLiteral("QLabel\n{\n\tpadding:5px;\n\tbackground-color: rgb(170, 170, 170);\n}"));
    m_displayWindow->setFrameShape(QFrame::NoFrame);
    m_displayWindow->setScaledContents(false);
    m_displayWindow->setAlignment(Qt::AlignCenter);
    m_displayWindow->setMovie(m_movie);
    displayLayout->addWidget(m_displayWindow);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("playContralToolbar"));
    bar->setStyleSheet(QStringLiteral(
        "#playContralToolbar { background-color: rgb(132, 132, 132); padding: 5px; }"
        "QToolButton { background: transparent; border: none; }"
        "QToolButton:hover { border: 1px solid rgb(160, 210, 255); }"
        "QSlider::groove:horizontal { height: 2px; border: 1px solid #999999; }"
        "QSlider::handle:horizontal { width: 8px; background: rgb(0,220,220); border-radius: 4px; margin: -3px 0; }"
        "QSlider::sub-page:horizontal { background: rgb(0,220,220); }"
        "QSlider::add-page:horizontal { background: white; }"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setSpacing(6);
    barLayout->setContentsMargins(1, 0, 1, 0);
    m_btnPlay->setObjectName(QStringLiteral("m_btnPlay"));
    m_btnPlay->setIcon(QIcon(QString::fromLatin1(kPlayIcon)));
    m_playTimeline->setObjectName(QStringLiteral("m_playTimeline"));
    m_playTimeline->setPageStep(0);
    m_playTimeline->setTickPosition(QSlider::NoTicks);
    barLayout->addWidget(m_btnPlay);
    barLayout->addWidget(m_playTimeline);
    auto *times = new QHBoxLayout;
    times->setSpacing(2);
    m_elapsedTime->setObjectName(QStringLiteral("m_elapsedTime"));
    m_totalTime->setObjectName(QStringLiteral("m_totalTime"));
    times->addWidget(m_elapsedTime);
    times->addWidget(new QLabel(QStringLiteral("/")));
    times->addWidget(m_totalTime);
    barLayout->addLayout(times);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(display, 1);
    layout->addWidget(bar);

    connectMovie();
    connect(m_btnPlay, &QToolButton::clicked, this, [this] {
        switch (m_movie->state()) {
        case QMovie::NotRunning:
            // A slot connected directly finishes before start(), so the owner can load a fresh gif
            // with setVideo here and that one is played.
            emit sigPlayVideo();
            m_movie->start();
            break;
        case QMovie::Paused:
            m_movie->setPaused(false);
            break;
        case QMovie::Running:
            m_movie->stop();
            break;
        }
    });
    connect(m_playTimeline, &QSlider::rangeChanged, this,
            [this](int minimum, int maximum) { m_totalTime->setText(formatFrameTime(maximum - minimum)); });
    connect(m_playTimeline, &QSlider::valueChanged, this,
            [this](int value) { m_elapsedTime->setText(formatFrameTime(value)); });
    connect(m_playTimeline, &QSlider::sliderMoved, this, [this](int value) { seekFrame(value); });
    connect(m_playTimeline, &QSlider::sliderPressed, this, [this] {
        // From here until release the movie must not move the handle or run onStateChanged. A
        // stopped movie is started and at once paused, so the drag works on a paused movie
        // whatever its former state.
        disconnectMovie();
        m_heldState = m_movie->state();
        if (m_heldState == QMovie::NotRunning) {
            m_movie->start();
            m_movie->setPaused(true);
        } else {
            m_movie->setPaused(true);
        }
    });
    connect(m_playTimeline, &QSlider::sliderReleased, this, [this] {
        // The former state is restored while still disconnected: with onStateChanged attached,
        // stop() would jump to frame 0 and lose the frame dragged to.
        if (m_heldState == QMovie::NotRunning)
            m_movie->stop();
        else if (m_heldState == QMovie::Running)
            m_movie->setPaused(false);
        connectMovie();
    });
    m_displayWindow->installEventFilter(this);
}

QString VideoPlayLabel::formatFrameTime(int n)
{
    if (n <= 0)
        return QStringLiteral("00:00.00");
    // Multiplying first keeps the milliseconds, and fractions are cut, not rounded: 800 frames
    // give 66666 ms, shown as 01:06.66.
    const int ms = n * 1000 / 12;
    const int minutes = ms / 60000;
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2.%3")
        .arg(minutes, 2, 10, zero)
        .arg(ms / 1000 - minutes * 60, 2, 10, zero)
        .arg(ms % 1000 / 10, 2, 10, zero);
}

void VideoPlayLabel::connectMovie()
{
    connect(m_movie, &QMovie::stateChanged, this, &VideoPlayLabel::onStateChanged, Qt::UniqueConnection);
    connect(m_movie, &QMovie::frameChanged, m_playTimeline, &QSlider::setValue, Qt::UniqueConnection);
}

void VideoPlayLabel::disconnectMovie()
{
    // Only these two links are cut. The label's own link to the movie, made by setMovie, stays, so
    // the picture still follows a drag.
    disconnect(m_movie, &QMovie::stateChanged, this, &VideoPlayLabel::onStateChanged);
    disconnect(m_movie, &QMovie::frameChanged, m_playTimeline, &QSlider::setValue);
}

void VideoPlayLabel::onStateChanged(QMovie::MovieState state)
{
    switch (state) {
    case QMovie::NotRunning:
        m_btnPlay->setIcon(QIcon(QString::fromLatin1(kPlayIcon)));
        // Reached by the button or when the gif's loops run out. Rewinding also puts the slider
        // back to 0 through frameChanged.
        m_movie->jumpToFrame(0);
        break;
    case QMovie::Paused:
        m_btnPlay->setIcon(QIcon(QString::fromLatin1(kPausedIcon)));
        break;
    case QMovie::Running:
        m_btnPlay->setIcon(QIcon(QString::fromLatin1(kStopIcon)));
        break;
    }
}

void VideoPlayLabel::seekFrame(int frame)
{
    // Without the cache a GIF is read forwards only: an earlier frame is
    // reached from the first.
    if (m_movie->jumpToFrame(frame))
        return;
    // When the direct jump fails, going from frame 30 to 10 rewinds to 0 and takes ten steps,
    // while going from 10 to 13 takes three steps without rewinding.
    if (frame < m_movie->currentFrameNumber() && !m_movie->jumpToFrame(0))
        return;
    while (m_movie->currentFrameNumber() < frame && m_movie->jumpToNextFrame()) {
    }
}

void VideoPlayLabel::rescale()
{
    // Needs a valid m_gifSize. A 480x270 gif in a 240x200 label fits as 240x135 and is set to
    // 239x134.
    m_movie->setScaledSize(m_gifSize.scaled(m_displayWindow->size(), Qt::KeepAspectRatio) - QSize(1, 1));
}

void VideoPlayLabel::setVideo(const QString &gifPath)
{
    // An invalid size switches off rescaling in eventFilter until the new size is known; it stays
    // off for a gif without frames.
    m_gifSize = QSize();
    m_movie->stop();
    m_movie->setFileName(gifPath);
    const int n = std::max(0, m_movie->frameCount());
    if (n > 0) {
        m_movie->jumpToFrame(0);
        m_gifSize = m_movie->currentImage().size();
        rescale();
    }
    // The minimum first: a former empty load left it at -1.
    m_playTimeline->setMinimum(0);
    // The last frame number, not the count: 45 frames give a range of 0 to 44 and a total of
    // 00:03.66.
    m_playTimeline->setMaximum(n - 1);
    m_playTimeline->setValue(0);
}

bool VideoPlayLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_displayWindow && event->type() == QEvent::Resize && m_gifSize.isValid()) {
        rescale();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

AspectRatioPixmapLabel::AspectRatioPixmapLabel(QWidget *parent) : QLabel(parent)
{
    setMinimumSize(1, 1);
    setScaledContents(false);
}

void AspectRatioPixmapLabel::setPixmap(const QPixmap &pixmap)
{
    // Kept unscaled so that a resize starts from full detail. QLabel::setPixmap is not virtual, so
    // a call through a QLabel pointer bypasses this copy.
    m_pixmap = pixmap;
    QLabel::setPixmap(m_pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

int AspectRatioPixmapLabel::heightForWidth(int width) const
{
    // Without a picture the division below would have a zero divisor. A 480x270 picture at width
    // 320 gives 180.
    if (m_pixmap.isNull())
        return height();
    return int(double(m_pixmap.height()) * width / m_pixmap.width());
}

QSize AspectRatioPixmapLabel::sizeHint() const
{
    const int w = width();
    return QSize(w, heightForWidth(w));
}

void AspectRatioPixmapLabel::resizeEvent(QResizeEvent *event)
{
    // The base version is called because this class's setPixmap would overwrite the original with
    // the scaled copy.
    if (!m_pixmap.isNull())
        QLabel::setPixmap(m_pixmap.scaled(event->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    QLabel::resizeEvent(event);
}
