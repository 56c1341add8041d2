#pragma once
#include "VideoTemplateInfo.h"

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QWidget>

class ProgressScope;
class QLabel;
class QMovie;
class QSequentialAnimationGroup;

// Lays out and animates one credit: the gif fills the background, logo and
// title grow from their centres over the second half of the gif's running
// time. The title scales with the film's height and always fits its box. Rendered off screen frame by frame at 12 frames per second.
class VideoLayoutTemplate1 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFps = 12;
    static QSize designSize() { return QSize(480, 270); }

    explicit VideoLayoutTemplate1(QWidget *parent = nullptr);
    ~VideoLayoutTemplate1() override;

    VideoTemplateInfo templateInfo() const { return m_info; }
    void setTemplateInfo(const VideoTemplateInfo &info);
    void setPicLogo(const QString &path);
    void setTextTitle(const QString &html);
    void setGifBackground(const QString &path);
    // Lays out for the size rounded up to even numbers; returns that size.
    QSize setTemplateSize(const QSize &size);

    // The frames of the credit in its current state: gif frames + 1.
    QList<QImage> renderFrames();
    QPixmap snapshot();
    static QPixmap renderStill(const VideoTemplateInfo &info);

    QWidget *playWindow() const { return m_playWindow; }
    QLabel *logoLabel() const { return m_picLogo; }
    QLabel *titleLabel() const { return m_textTitle; }
    QLabel *backgroundLabel() const { return m_gifBackground; }
    QMovie *movie() const { return m_movie; }
    QSequentialAnimationGroup *animation() const { return m_animation; }

    // Sets the record and lays out with the update signals held, then
    // refreshes once.
    void applyTemplateInfo(const VideoTemplateInfo &info);
    // The frames of the current state, advancing the scope per frame;
    // the animation is left paused.
    QList<QImage> renderFrameList(ProgressScope *scope);

signals:
    void sigUpdatePicLogo();
    void sigUpdateTextTitle();
    void sigUpdateGifBackground();
    void sigUpdateLabelAnimation();
    void sigUpdateAll();

public slots:
    bool updatePicLogo();
    void updateTextTitle();
    void updateGifBackground();
    void updateLabelAnimation();
    void updateAll();

private:
    QSize layoutFor(const QSize &size);
    void applyLayout(const QSize &playSize);
    QRect sourceRect() const;
    // The title drawn for the title box at the current size.
    QPixmap titlePicture(const QString &html) const;
    QPixmap endStill();

    QWidget *m_playWindow;
    QLabel *m_gifBackground;
    QLabel *m_textTitle;
    QLabel *m_picLogo;
    QMovie *m_movie;
    QSequentialAnimationGroup *m_animation;
    VideoTemplateInfo m_info;
};

// Resolves a relative path against the program folder.
QString resolveProgramPath(const QString &path);
