#pragma once
// A project for the element tree tests: its tables, its elements in a
// real element manager, and a project database with the element names.
#include "TableFixture.h"

#include <EdoManager.h>
#include <QHash>
#include <QSet>
#include <QString>

namespace edotreetest {

class Scene
{
public:
    // Installs the tables and the element manager as the current project's.
    Scene();
    ~Scene();
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    void addBuilding(quint64 id, const QString &name, int order);
    void addFloor(quint64 id, const QString &name, int order, quint64 buildingId);
    void addSiteFile(quint64 id, const QString &name, int order);
    void addSite(quint64 id, const QString &name, quint64 siteFileId);
    void addSpecialty(quint64 id, const QString &name);
    // An "element_type" record; parentRecord 0 = no parent type.
    void addElementType(quint64 recordId, int typeId, const QString &name, quint64 specialtyId,
                        quint64 parentRecord = 0);
    void addFloorType(quint64 floorId, int typeId);
    void addSegmentType(quint64 segmentId, int typeId);
    // An element named "e<id>" unless named, its type "T<type>", its specialty "S<specialty>".
    Edo *addEdo(quint64 id, quint64 floor, int typeId, int specialtyId, quint64 segment = 0,
                const QString &name = QString());

    // A building "B" with floors 1..floors (order = number) holding
    // types x elements elements each, specialty 1 for odd type ids and 2
    // for even ones; element ids floor * 1000000 + type * 10000 + n.
    void addGrid(int floors, int types, int elementsPerType);

    // A project database whose "edo" and "site_edo" tables hold the
    // elements filed so far under their floor (site) with their names;
    // sites are the floor ids listed. The current project opens it.
    void writeProjectDatabase(const QString &folder, const QSet<quint64> &siteIds = {});

    EdoManager manager;

private:
    QVTTable table(const QString &name) const { return m_tables.value(name); }

    tabletest::Model m_model;
    QHash<QString, QVTTable> m_tables;
    quint64 m_nextRecord = 1;
};

} // namespace edotreetest
