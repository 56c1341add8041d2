#pragma once
#include "SpecialProgramQueryBase.h"

#include <vgx/CBody.h>
#include <vgx/CRefPtr.h>

#include <QHash>
#include <QSet>
#include <QVector>

class Edo;

// Beams whose clear span between neighbouring supports reaches a length
// in metres, found floor by floor on the elements' solid bodies.
class LongSpanBeamQuery : public SpecialProgramQueryBase
{
public:
    using BodyList = QVector<vgx::CRefPtr<vgx::CBody>>;

    LongSpanBeamQuery();

    QString name() const override;
    bool needsCondition() const override { return true; }
    QList<quint64> query(Progress progress) override;

    // Appends the solid bodies of the element and of its children, placed.
    static void collectBodies(const Edo *edo, BodyList &bodies);

protected:
    void findLongSpanBeams(const Progress &progress);
    void measureSpans(const QVector<Edo *> &beams, const QVector<Edo *> &supports, const QHash<quint64, int> &heights,
                      const QHash<quint64, int> &widths, const Progress &progress, int floorIndex, int divisor);

private:
    QSet<int> m_beamTypes, m_supportTypes, m_barBeamTypes, m_barSupportTypes;
};
