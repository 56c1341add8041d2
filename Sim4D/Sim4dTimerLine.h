/*
 * Joins a time ruler and a plane of key-frame rows in one scroll area, and offers key-frame
 * editing by date or by time on top of both. Times are milliseconds, and timeToDate and dateToTime
 * convert between the two. The private slots take what the child widgets report; the public
 * signals carry such changes on to the owner.
 */
#pragma once
#include <QDate>
#include <QScrollArea>

#include <cstddef>
#include <cstdint>
#include <vector>

struct Sim4dKeyFrameButton;
struct Sim4dPlaneItem;
// Forward declared here, so a caller that uses what plane() or scale() returns has to include that
// class's own header.
class Sim4dTimerLinePlane;
class Sim4dTimerLineScale;

// Key-frame strip of the feature-animation manager: the time ruler on top,
// the rows below. It scrolls horizontally and grows in 20 px steps as the
// user scrolls to its end; vertical scrolling follows the manager's list.
class Sim4dTimerLine : public QScrollArea
{
    Q_OBJECT
public:
    explicit Sim4dTimerLine(QWidget *parent = nullptr);

    Sim4dTimerLineScale *scale() const { return m_scale; }
    Sim4dTimerLinePlane *plane() const { return m_plane; }
    QWidget *content() const { return m_content; }
    int contentWidth() const { return m_contentWidth; }

    Sim4dKeyFrameButton *addKeyFrameAtDate(Sim4dPlaneItem *row, const QDate &date);
    Sim4dKeyFrameButton *addKeyFrameAtTime(Sim4dPlaneItem *row, uint64_t time);
    Sim4dKeyFrameButton *addKeyFrame(Sim4dPlaneItem *row, uint64_t time, const QDate &date);
    void clear();
    QDate timeToDate(uint64_t time) const;
    // The result tells whether the date has a time at all; test it before using the second
    // argument.
    bool dateToTime(const QDate &date, uint64_t &time) const;
    void removeItem(Sim4dPlaneItem *row);
    void removeKeyFrame(Sim4dKeyFrameButton *keyFrame);
    // On a 32-bit build size_t ends at 4294967295 ms, about 49.7 days, while key frames store
    // uint64_t.
    void setIndicator(size_t timeInMs);
    void setKeyFrameDates(const std::vector<Sim4dKeyFrameButton *> &keyFrames, const std::vector<QDate> &dates);
    std::vector<Sim4dKeyFrameButton *> keyFrameButtons(const Sim4dPlaneItem *row) const;

signals:
    void keyFrameButtonChanged(Sim4dKeyFrameButton *button);
    void indicatorChanged(size_t timeInMs);
    void indicatorMouseUp(size_t timeInMs);
    void keyFrameButtonSelectedChanged(Sim4dKeyFrameButton *);
    void itemSelected(Sim4dPlaneItem *item);
    void keyFrameButtonContext(Sim4dKeyFrameButton *button);

public slots:
    void scrollPlane(int dx, int dy);
    void wheelEvent(QWheelEvent *event) override;

private slots:
    // The plane reports a press below its last row with a null item.
    void onMousePressPlaneItem(Sim4dPlaneItem *item);
    void onIndicatorMoved(size_t timeInMs);
    void onMouseUp(size_t timeInMs);
    void onPlaneKeyFrameButtonChanged(Sim4dKeyFrameButton *button);
    void onPlaneKeyFrameButtonChanging(Sim4dKeyFrameButton *button);
    // The plane sends null when no key frame is current.
    void onKeyFrameButtonSelectedChanged(Sim4dKeyFrameButton *button);
    void onPlaneKeyFrameButtonContext(Sim4dKeyFrameButton *button);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutContent();

    QWidget *m_content = nullptr;
    Sim4dTimerLineScale *m_scale = nullptr;
    Sim4dTimerLinePlane *m_plane = nullptr;
    QWidget *m_clip = nullptr;
    int m_contentWidth = 0;
    int m_wheelUnit = 5;
    int m_rowOffset = 0;
    // In pixels: at the plane's default of 5 px per 1000 ms, one step of 20 adds 4 seconds.
    int m_growStep = 20;
    bool m_layoutOn = true;
    // While stepping back: each step narrows the strip, laid out once after.
    bool m_stepsBack = false;
};
