/*
 * Finds or makes the named text styles, dimension styles and linetypes that entities refer to by
 * id. A lookup by name comes first, so a style that already exists is returned with its settings
 * untouched. Linetypes take a longer path: the table, then the linetype file, then a new empty
 * record.
 */
#include "DrawingSetup.h"

#include <KRVCommon.h>

namespace Cadrel {

OdDbObjectId GetOrCreateTextStyle(OdDbDatabase *db, const OdString &name)
{
    OdDbTextStyleTablePtr table = db->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
    const OdDbObjectId existing = table->getIdAt(name);
    if (!existing.isNull())
        return existing;
    OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::createObject();
    style->setName(name);
    style->setTextSize(100.0);
    style->setObliquingAngle(0.0);
    style->setFont(L"仿宋", false, false, 0, 0);
    style->setIsVertical(false);
    const OdDbObjectId id = table->add(style);
    style.release();
    return id;
}

OdDbObjectId GetOrCreateDimStyle(OdDbDatabase *db, const OdString &name)
{
    OdDbDimStyleTablePtr table = db->getDimStyleTableId().safeOpenObject(OdDb::kForWrite);
    const OdDbObjectId existing = table->getIdAt(name);
    if (!existing.isNull())
        return existing;
    OdDbDimStyleTableRecordPtr style = OdDbDimStyleTableRecord::createObject();
    style->setName(name);
    // Added before the variables are set, so that the text style and arrow names reach a record
    // already belonging to db.
    const OdDbObjectId id = table->add(style);
    style->setDimtxsty(db->getTextStyleStandardId());
    // Separate arrowheads must be on for the two block names below to take effect.
    style->setDimsah(true);
    style->setDimtxt(40.0);
    style->setDimtih(false);
    style->setDimtoh(false);
    style->setDimtad(1);
    style->setDimblk1(L"_DotSmall");
    style->setDimblk2(L"_DotSmall");
    style->setDimasz(30.0);
    style->setDimdec(0);
    style->setDimtix(true);
    style->setDimtofl(true);
    style->setDimexe(30.0);
    return id;
}

OdString LinetypeFilePath()
{
    return OdString((exeDir() + QStringLiteral("/Fonts/acad.lin")).toStdWString());
}

OdDbObjectId LoadLinetype(OdDbDatabase *db, const OdString &name)
{
    {
        // This pointer ends with the block, before the table is opened again for writing.
        OdDbLinetypeTablePtr table = db->getLinetypeTableId().safeOpenObject();
        if (!table->has(name))
            db->loadLineTypeFile(name, LinetypeFilePath(), 0, 0);
    }
    OdDbLinetypeTablePtr table = db->getLinetypeTableId().safeOpenObject(OdDb::kForWrite);
    for (OdDbSymbolTableIterator it = table->newIterator(); !it.done(); it.step()) {
        OdDbLinetypeTableRecordPtr lt = it.getRecord(OdDb::kForWrite);
        if (lt->getName() != name)
            continue;
        // Applies on every call, also to a linetype that was in the table before; one without
        // dashes has no entry 0 to set.
        if (lt->numDashes() > 0)
            lt->setDashLengthAt(0, 10.0);
        return lt->objectId();
    }
    return OdDbObjectId::kNull;
}

OdDbObjectId GetOrCreateLinetype(OdDbDatabase *db, const OdString &name)
{
    const OdDbObjectId loaded = LoadLinetype(db, name);
    if (!loaded.isNull())
        return loaded;
    OdDbLinetypeTablePtr table = db->getLinetypeTableId().safeOpenObject(OdDb::kForWrite);
    // LoadLinetype compares names one by one; asking the table itself as well avoids adding a
    // second record for a name it knows.
    const OdDbObjectId existing = table->getIdAt(name);
    if (!existing.isNull())
        return existing;
    OdDbLinetypeTableRecordPtr lt = OdDbLinetypeTableRecord::createObject();
    lt->setName(name);
    return table->add(lt);
}

} // namespace Cadrel
