#pragma once
#include "SpecialProgramQueryBase.h"

#include <QSet>

// The upturned-beam query: it carries the beam and slab types it concerns
// but finds nothing.
class UpturnBeamQuery : public SpecialProgramQueryBase
{
public:
    UpturnBeamQuery();

    QString name() const override;
    bool needsCondition() const override { return false; }
    QList<quint64> query(Progress progress) override;

private:
    QSet<int> m_beamTypes, m_barBeamTypes, m_slabTypes, m_barSlabTypes;
};
