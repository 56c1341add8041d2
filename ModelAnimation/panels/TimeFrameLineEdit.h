#pragma once

#include <QLineEdit>

#include <cstddef>

// One-line field for an animation time as hh:mm:ss:cc (hours, minutes,
// seconds, hundredths). Times set from code never emit; every edit by the
// user emits the typed time, both as its parts and in milliseconds.
class TimeFrameLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TimeFrameLineEdit(QWidget *parent = nullptr);

public slots:
    void SetTimeFrame(int h, int m, int s, int ms);
    void SetTimeFrame(size_t t);
    void SlotTimeChangedByUser();

signals:
    void sigTimeFrameChangedByUser(int h, int m, int s, int ms);
    void sigTimeFrameChangedByUser(size_t t);
};
