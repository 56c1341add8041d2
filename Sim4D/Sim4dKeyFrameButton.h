#pragma once
#include <QDate>
#include <QtGlobal>

#include <cstdint>

struct Sim4dPlaneItem;

// One key frame of the feature-animation time line; owned by its row.
struct Sim4dKeyFrameButton {
    uint64_t time = 0; // play time in ms
    Sim4dPlaneItem *row = nullptr;
    qint64 ownerValue = 0; // kept for the owner
    QDate date;
};
