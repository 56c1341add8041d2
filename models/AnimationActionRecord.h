#pragma once
// One action of a 3DS model's key-frame text, with the actions grouped
// under it.
#include "AnimationKeyFrame.h"

#include <QList>
#include <QString>

#include <vector>

struct AnimationActionRecord
{
    quint32 id = 0;
    quint32 pid = 0; // 0 for a top-level action
    QString name;
    bool isGroup = false;
    bool enabled = false;
    bool loop = false;
    bool pingPong = false; // plays back after reaching the end
    AnimationKeyFrame startFrame;
    AnimationKeyFrame endFrame;
    double startTime = 0; // never negative, never after endTime
    double endTime = 0;
    // Indices into the model's visual nodes.
    QList<qint64> relatedElements;
    std::vector<AnimationActionRecord> children;
};
