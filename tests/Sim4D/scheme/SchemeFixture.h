#pragma once
// A template project with a simulation, buildings and floors, element
// nodes of boxes and tasks of the construction schedule relating them.
#include "Sim4DFixture.h"

#include <Edo.h>
#include <EdoNode.h>
#include <QVTRecord.h>

#include <QDateTime>
#include <vector>

class SchemeFixture : public Sim4DFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    static qint64 ms(int month, int day, int year = 2020)
    {
        return QDateTime(QDate(year, month, day), QTime(0, 0)).toMSecsSinceEpoch();
    }

    // Tables building, floor, site and site_file (unless the template has
    // them).
    void addRangeTables();
    quint64 building(const QString &name, int order);
    quint64 floor(quint64 buildingId, const QString &name, int order);
    // An element of the project's element manager.
    Edo *element(quint64 id, quint64 floorId, int type = 1001, int specialty = 1);
    // A task of the construction schedule relating the elements (floor,
    // id pairs).
    QVTRecord task(const QString &start, const QString &end, const std::vector<std::pair<quint64, quint64>> &edos);
    // Made by the 4D module: for the tests that link QuillonTestSchemeFixture.
    QVTRecord simulation(const QString &name = QStringLiteral("模拟"));
    QVTRecord viewerRow(quint64 id);
};
