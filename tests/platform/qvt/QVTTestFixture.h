#pragma once
// A small two-table model: "schedule" (a self tree through parent_id) and
// its detail "schedule_edo" (Aggregate link schedule_id).
#include "QVT.h"
#include <QvtFields.h>

namespace qvttest {

struct Fixture {
    QVTModel model;
    QVTTable schedule;
    QVTTable edo;

    explicit Fixture(bool fileBacked = true);
    // id, parent (0 = none), name, order, plan start (ISO text or ""), type
    QVTRecord addTask(quint64 id, quint64 parent, const QString &name, int order, const QString &start = QString(), int type = 1);
    QVTRecord addEdo(quint64 id, quint64 scheduleId, qint64 edoId, const QString &note = QString());
};

using testsupport::addField;

} // namespace qvttest
