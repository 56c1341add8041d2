#pragma once
#include <QLabel>
#include <QMovie>
#include <QWidget>

class QSlider;
class QToolButton;

// Plays a credit's preview gif with a play button, a time line and the
// times as if the gif ran at 12 frames per second. Play on a stopped
// player first asks the owner to make the preview (sigPlayVideo).
class VideoPlayLabel : public QWidget
{
    Q_OBJECT
public:
    explicit VideoPlayLabel(QWidget *parent = nullptr);

    void setVideo(const QString &gifPath);
    QString fileName() const { return m_movie->fileName(); }
    // "mm:ss.hh" of n frames at 12 frames per second.
    static QString formatFrameTime(int n);

    QMovie *movie() const { return m_movie; }
    QToolButton *playButton() const { return m_btnPlay; }
    QSlider *timeline() const { return m_playTimeline; }
    QLabel *elapsedLabel() const { return m_elapsedTime; }
    QLabel *totalLabel() const { return m_totalTime; }
    QLabel *displayWindow() const { return m_displayWindow; }

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void sigPlayVideo();

private:
    void connectMovie();
    void disconnectMovie();
    void onStateChanged(QMovie::MovieState state);
    // Shows the frame, reading forwards from the first when it must.
    void seekFrame(int frame);
    void rescale();

    QMovie *m_movie;
    QLabel *m_displayWindow;
    QToolButton *m_btnPlay;
    QSlider *m_playTimeline;
    QLabel *m_elapsedTime;
    QLabel *m_totalTime;
    QSize m_gifSize;
    QMovie::MovieState m_heldState = QMovie::NotRunning;
};

// Shows a picture scaled to its size, keeping the aspect ratio.
class AspectRatioPixmapLabel : public QLabel
{
    Q_OBJECT
public:
    explicit AspectRatioPixmapLabel(QWidget *parent = nullptr);
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

public slots:
    void setPixmap(const QPixmap &pixmap);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPixmap m_pixmap;
};
