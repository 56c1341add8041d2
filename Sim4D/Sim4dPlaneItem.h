#pragma once
#include <QString>
#include <QtGlobal>

#include <vector>

struct Sim4dKeyFrameButton;

// One row of the feature-animation time line. A row owns its key frames
// (sorted by time) and its child rows.
struct Sim4dPlaneItem {
    explicit Sim4dPlaneItem(Sim4dPlaneItem *parentRow) : parent(parentRow) {}
    ~Sim4dPlaneItem();
    Sim4dPlaneItem(const Sim4dPlaneItem &) = delete;
    Sim4dPlaneItem &operator=(const Sim4dPlaneItem &) = delete;

    // Stable sort of the key frames by time.
    void sortKeyFrames();
    // Whether this row is row or one of its descendants.
    bool isWithin(const Sim4dPlaneItem *row) const;

    std::vector<Sim4dKeyFrameButton *> keyFrames;
    QString name;
    bool ordered = false;
    bool movable = true;
    bool framed = true;
    bool selected = false;
    bool collapsed = false;
    std::vector<Sim4dPlaneItem *> children;
    Sim4dPlaneItem *parent = nullptr;
    qint64 ownerId = 0;
};
