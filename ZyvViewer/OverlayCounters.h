#pragma once
// The overlay's counts of collaboration records and the pulse of its side
// lights, apart from the widgets that show them.
#include <QList>
#include <QMap>
#include <QString>

struct OverlayCounter
{
    QString objectName; // the counter button of the overlay
    QString table;      // integration table
    QString filter;     // table-engine filter; empty: every record
};

// The counters in the order a recount reads them.
const QList<OverlayCounter> &overlayCounters();
// Counts per counter object name; a table the integration model lacks counts 0.
QMap<QString, int> recountOverlayCounters();

// The alpha offset of both lights: -200 up to 10 and back in steps of 15.
class LightPulse
{
public:
    static constexpr int kStart = -200;
    static constexpr int kStep = 15;
    // One tick; returns the new offset.
    int step();
    int offset() const { return m_offset; }

private:
    int m_offset = kStart;
    bool m_rising = true;
};
