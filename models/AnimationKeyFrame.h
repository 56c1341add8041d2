#pragma once
// One key frame of a 3DS model's key-frame text: two coordinate frames and
// a scale, plus data the playback does not use.
#include <QList>
#include <QMap>
#include <QString>

#include <array>

struct AnimationKeyFrame
{
    // Positions of the values: frame 1 is (P1, Y1, Z1), frame 2 is
    // (P2, Y2, Z2), each an origin and two axes (the third is Y x Z); S is
    // the scale along x, y and z. Six further numbers follow, kept only.
    enum Value { P1 = 0, Y1 = 3, Z1 = 6, P2 = 9, Y2 = 12, Z2 = 15, S = 18, Extra = 21, Count = 27 };
    using Values = std::array<float, Count>;

    // The identity: P = 0, Y = +y, Z = +z, S = 1, the rest 0.
    static Values identityValues()
    {
        Values v{};
        v[Y1 + 1] = v[Y2 + 1] = 1.0f;
        v[Z1 + 2] = v[Z2 + 2] = 1.0f;
        v[S] = v[S + 1] = v[S + 2] = 1.0f;
        return v;
    }

    QString name; // the action's name
    Values values = identityValues();
    QList<int> parameters;
    QMap<int, QString> businessNames;
    QMap<QString, int> businessNumbers;
};
