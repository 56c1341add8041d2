/*
 * Reports a translated caption and answers each run with an empty list, without calling the
 * progress callback.
 */
#include "UpturnBeamQuery.h"

#include <QCoreApplication>

UpturnBeamQuery::UpturnBeamQuery()
    : m_beamTypes{1015, 1018, 1047}, m_barBeamTypes{2015, 2018, 2047, 2547}, m_slabTypes{1019, 1020, 1048},
      m_barSlabTypes{2019, 2048}
{
}

QString UpturnBeamQuery::name() const
{
    return QCoreApplication::translate("QObject", "Upturn beam");
}

QList<quint64> UpturnBeamQuery::query(Progress)
{
    return {};
}
