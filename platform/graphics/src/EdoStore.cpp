/*
 * Fills the manager with elements from the database: first the elements and their parent links,
 * then segments and slices from the link table. Elements already filed under the same floor and id
 * are passed over, so a repeated load only adds new ones. The result counts the elements filed,
 * slices included; it is 0 without an element table and -1 for unusable arguments or a database
 * error. The manager owns what is filed.
 */
#include "EdoStore.h"

#include "EdoManager.h"

#include <XSqlDatabase.h>

#include <QDebug>
#include <QHash>

namespace {

bool hasTable(XSQLite::XSqlDatabase *db, const char *table)
{
    return !db->Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?",
                      {XSQLite::XSqlValue(std::string(table))})
                .empty();
}

quint64 id(const XSQLite::XSqlRecord &r, const char *column)
{
    return quint64(r.GetValue(column).AsInt64());
}

} // namespace

int loadEdoStore(XSQLite::XSqlDatabase *db, EdoManager *manager)
{
    if (!db || !db->IsOpen() || !manager)
        return -1;
    int filed = 0;
    try {
        if (!hasTable(db, "edo"))
            return 0;
        // the new elements, by id, and their parents
        QHash<quint64, Edo *> elements;
        QHash<quint64, quint64> parents;
        for (const XSQLite::XSqlRecord &r : db->Query("SELECT * FROM edo ORDER BY id")) {
            const quint64 edoId = id(r, "id");
            const quint64 floor = id(r, "floor_id");
            // addEdo would delete the element already there, along with whatever others have set
            // on it.
            if (manager->getEdo(floor, edoId))
                continue;
            Edo *edo = new Edo(edoId, floor);
            edo->setTypeId(int(r.GetValue("element_type_id").AsInteger()));
            edo->setSpecialtyId(int(r.GetValue("specialty_id").AsInteger()));
            manager->addEdo(edo);
            elements.insert(edoId, edo);
            if (const quint64 parent = id(r, "parent_id"))
                parents.insert(edoId, parent);
            ++filed;
        }
        // Linked only after all rows are filed, since a child may come before its parent: element
        // 5 with parent 9 is read first. The search covers all floors and earlier loads; a parent
        // that is not found leaves the child unlinked.
        for (auto p = parents.cbegin(); p != parents.cend(); ++p)
            if (Edo *parent = manager->getEdo(p.value()))
                parent->addChild(elements.value(p.key()));

        if (!hasTable(db, "segment_edo"))
            return filed;
        QHash<quint64, QString> segmentNames;
        if (hasTable(db, "segment"))
            for (const XSQLite::XSqlRecord &r : db->Query("SELECT id, name FROM segment"))
                segmentNames.insert(id(r, "id"), r.GetValue("name").AsQString());
        // The LEFT JOIN keeps links that have no slice row; an inner join would lose those that
        // place a whole element in a segment.
        const char *links = hasTable(db, "sliced_edo")
                                ? "SELECT l.edo_id, l.segment_id, l.sliced_edo_id, s.edo_volume_percent"
                                  " FROM segment_edo l LEFT JOIN sliced_edo s ON s.id = l.sliced_edo_id ORDER BY l.id"
                                : "SELECT edo_id, segment_id, sliced_edo_id FROM segment_edo ORDER BY id";
        for (const XSQLite::XSqlRecord &r : db->Query(links)) {
            Edo *whole = elements.value(id(r, "edo_id"));
            if (!whole)
                continue; // an element that was filed before, or none
            const quint64 segment = id(r, "segment_id");
            const quint64 sliceId = id(r, "sliced_edo_id");
            // Slice id 0 means the element lies in the segment undivided, so the segment goes on
            // the element itself.
            if (sliceId == 0) {
                whole->setSegmentId(segment);
                whole->setSegmentName(segmentNames.value(segment));
                continue;
            }
            // Slices are filed under the floor of their whole element, so that is where a repeated
            // one is looked for.
            if (manager->getEdo(whole->floorID(), sliceId))
                continue;
            Edo *slice = new Edo(sliceId, whole->floorID());
            slice->setTypeId(whole->elementTypeID());
            slice->setSpecialtyId(whole->specialtyID());
            slice->setSegmentId(segment);
            slice->setSegmentName(segmentNames.value(segment));
            const XSQLite::XSqlValue share = r.GetValue("edo_volume_percent");
            // A null share, as the join gives for a link without a slice row, counts as the whole
            // element.
            slice->setPercent(share.IsNull() ? 1.0f : float(share.AsDouble()));
            manager->addEdo(slice);
            whole->addSliceEdo(slice);
            ++filed;
        }
    } catch (const XSQLite::XSqlException &e) {
        qDebug() << "element store not read:" << QString::fromStdString(e.msg());
        // Elements filed before the exception stay with the manager.
        return -1;
    }
    return filed;
}
