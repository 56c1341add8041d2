/*
 * Owns the objects of a drawing, builds the tables and blocks it starts with, and writes it all as
 * DXF text. Objects live in a map keyed by handle, and tables, blocks and entities refer to each
 * other by id, so a new object passes through addObject to get its handle and owner. Saving runs
 * from writeFile to dxfText, which first makes the missing dimension pictures and then writes the
 * sections in order. The pictures have to come first because they take new handles and add blocks,
 * while the header already states the next free handle and the tables list every live block.
 */
#include "OdDbDatabase.h"
#include "OdDxfOut.h"
#include "OdRxSystem.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cmath>

OdDbDatabase::OdDbDatabase(bool defaultContents, OdDb::MeasurementValue measurement) : m_measurement(measurement)
{
    // Checked before anything is made, so a database created while the layer is stopped fails
    // without having taken handles or built tables.
    if (!odIsInitialized())
        throw OdError(eNotInitializedYet);
    setUpDefaults();
    (void)defaultContents; // the tables and blocks below are always made
}

OdDbDatabase::~OdDbDatabase() = default;

// Gives null both for an unknown handle and for an erased object, unless the caller asks for
// erased ones; a caller cannot tell the two cases apart from the result.
OdDbObjectPtr OdDbDatabase::object(uint64_t handle, bool openErased) const
{
    auto it = m_objects.find(handle);
    if (it == m_objects.end() || (it->second->isErased() && !openErased))
        return {};
    return OdDbObjectPtr(it->second);
}

OdDbObjectId OdDbDatabase::addObject(const std::shared_ptr<OdDbObject> &object, const OdDbObjectId &owner)
{
    const OdDbObjectId id(this, newHandle());
    // The object learns its id and owner here, before it enters the map, so whoever finds it by
    // handle sees both set.
    object->m_id = id;
    object->m_owner = owner;
    m_objects.emplace(id.handle(), object);
    // The count lets prepareDimensionBlocks skip its scan of the model space when no aligned
    // dimension was added.
    if (dynamic_cast<const OdDbAlignedDimension *>(object.get()))
        ++m_dimensions;
    return id;
}

OdDbObjectId OdDbDatabase::addTable(const std::shared_ptr<OdDbSymbolTable> &table)
{
    return addObject(table, OdDbObjectId());
}

OdDbObjectId OdDbDatabase::addRecord(const OdDbObjectId &table, const OdDbSymbolTableRecordPtr &record)
{
    OdDbSymbolTablePtr t = table.safeOpenObject(OdDb::kForWrite);
    return t->add(record);
}

// The name is set before the record is added, because the table refuses an empty or a taken name;
// in that case the error leaves here before the two extra handles are drawn. Those are for the
// BLOCK and ENDBLK entries, which need handles apart from the record's own.
OdDbObjectId OdDbDatabase::addBlock(const OdString &name)
{
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(name);
    const OdDbObjectId id = addRecord(m_blockTable, block);
    block->m_blockHandle = newHandle();
    block->m_endBlockHandle = newHandle();
    return id;
}

void OdDbDatabase::setUpDefaults()
{
    // The dictionaries and the VIEW and UCS tables have no objects behind them. Just their handles
    // are reserved here, and writeObjects and writeTables write them out by hand.
    m_rootDict = newHandle();
    m_groupDict = newHandle();
    m_layoutDict = newHandle();
    m_viewTable = newHandle();
    m_ucsTable = newHandle();
    // The tables must exist before the records below, since addRecord opens the table by its id.
    m_viewportTable = addTable(std::make_shared<OdDbViewportTable>());
    m_linetypeTable = addTable(std::make_shared<OdDbLinetypeTable>());
    m_layerTable = addTable(std::make_shared<OdDbLayerTable>());
    m_styleTable = addTable(std::make_shared<OdDbTextStyleTable>());
    m_appIdTable = addTable(std::make_shared<OdDbAppIdTable>());
    m_dimStyleTable = addTable(std::make_shared<OdDbDimStyleTable>());
    m_blockTable = addTable(std::make_shared<OdDbBlockTable>());

    OdDbViewportTableRecordPtr vp = OdDbViewportTableRecord::createObject();
    vp->setName(L"*Active");
    addRecord(m_viewportTable, vp);

    for (const wchar_t *name : {L"ByBlock", L"ByLayer", L"Continuous"}) {
        OdDbLinetypeTableRecordPtr lt = OdDbLinetypeTableRecord::createObject();
        lt->setName(name);
        if (OdString(name) == OdString(L"Continuous"))
            lt->setComments(L"Solid line");
        // The third letter tells the names apart: 'B' in ByBlock, 'L' in ByLayer, and anything
        // else, here the 'n' of Continuous, goes to m_continuous. Another name in the list would
        // overwrite m_continuous unless this choice is extended.
        const OdDbObjectId id = addRecord(m_linetypeTable, lt);
        (name[2] == L'B' ? m_byBlock : name[2] == L'L' ? m_byLayer : m_continuous) = id;
    }

    OdDbLayerTableRecordPtr zero = OdDbLayerTableRecord::createObject();
    zero->setName(L"0");
    m_layerZero = addRecord(m_layerTable, zero);

    OdDbTextStyleTableRecordPtr standard = OdDbTextStyleTableRecord::createObject();
    standard->setName(L"Standard");
    standard->setFileName(L"txt");
    m_standardStyle = addRecord(m_styleTable, standard);

    OdSmartPtr<OdDbRegAppTableRecord> acad = OdDbRegAppTableRecord::createObject();
    acad->setName(L"ACAD");
    addRecord(m_appIdTable, acad);

    OdDbDimStyleTableRecordPtr dimStandard = OdDbDimStyleTableRecord::createObject();
    dimStandard->setName(L"Standard");
    m_standardDimStyle = addRecord(m_dimStyleTable, dimStandard);

    m_modelSpace = addBlock(L"*Model_Space");
    m_paperSpace = addBlock(L"*Paper_Space");
    // Layouts are also bare handles written by writeObjects. Each is stored in its block record
    // too, so that the link runs both ways: block to layout here, layout to block in the last
    // group of the LAYOUT object.
    m_modelLayout = newHandle();
    m_paperLayout = newHandle();
    OdDbBlockTableRecordPtr(m_modelSpace.safeOpenObject())->m_layoutHandle = m_modelLayout;
    OdDbBlockTableRecordPtr(m_paperSpace.safeOpenObject())->m_layoutHandle = m_paperLayout;
}

// Returns the block of that name, or makes it. The name does not choose the shape: a new block
// gets the dot below whatever it is called, and an existing one is returned with its contents
// untouched.
OdDbObjectId OdDbDatabase::arrowBlock(const OdString &name)
{
    OdDbBlockTablePtr blocks = m_blockTable.safeOpenObject();
    const OdDbObjectId existing = blocks->getIdAt(name);
    if (!existing.isNull())
        return existing;
    const OdDbObjectId id = addBlock(name);
    // A dot of unit size: a closed two-vertex polyline with bulges and width.
    OdDbBlockTableRecordPtr block = id.safeOpenObject(OdDb::kForWrite);
    OdDbPolylinePtr dot = OdDbPolyline::createObject();
    dot->setDatabaseDefaults(this);
    OdCmColor byBlock;
    byBlock.setColorMethod(OdCmColor::kByBlock);
    dot->setColor(byBlock);
    // A bulge of 1 is a half circle, so the two vertices give a full circle of radius 0.0625. The
    // line is 0.125 wide and reaches 0.0625 to either side of it, inwards to the centre and
    // outwards to 0.125, which fills the disc.
    dot->addVertexAt(0, {-0.0625, 0.0}, 1.0, 0.125, 0.125);
    dot->addVertexAt(1, {0.0625, 0.0}, 1.0, 0.125, 0.125);
    dot->setClosed(true);
    block->appendOdDbEntity(dot);
    return id;
}

// Linetype files: "*NAME,description" then "A,dash,gap,..." lines;
// ";;" starts a comment.
void OdDbDatabase::loadLineTypeFile(const OdString &name, const OdString &fileName, int, int)
{
    // The file is opened before the table is asked, so a file that cannot be opened raises an
    // error even when the linetype is already loaded.
    QFile file(QString::fromStdWString(fileName.str()));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw OdError(eCantOpenFile, fileName);
    OdDbLinetypeTablePtr table = m_linetypeTable.safeOpenObject(OdDb::kForWrite);
    // This test is case-sensitive, while the search in the file below is not. The record takes the
    // caller's spelling, so the same call made again ends here.
    if (table->has(name))
        return;
    const QString wanted = QString::fromStdWString(name.str());
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith('*'))
            continue;
        const int comma = line.indexOf(',');
        // For "*DASHED,Dashed line" the comma is at 7, and 6 characters from position 1 give
        // "DASHED". Without a comma the length -1 takes the rest of the line.
        const QString ltName = line.mid(1, comma < 0 ? -1 : comma - 1).trimmed();
        if (ltName.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        OdDbLinetypeTableRecordPtr lt = OdDbLinetypeTableRecord::createObject();
        lt->setName(name);
        lt->setComments(comma < 0 ? OdString() : OdString(line.mid(comma + 1).trimmed().toStdWString()));
        // The pattern is read from the line right after the header. If the header is the last
        // line, the linetype is added without dashes.
        if (i + 1 < lines.size()) {
            QStringList parts = lines[i + 1].trimmed().split(',');
            if (!parts.isEmpty() && parts.first().trimmed().compare("A", Qt::CaseInsensitive) == 0)
                parts.removeFirst();
            std::vector<double> dashes;
            // "A,.5,-.25" gives {0.5, -0.25}. A part that is not a number, such as a bracketed
            // shape or text element or an empty part, raises eInvalidInput; the record is not yet
            // in the table then, so nothing half-read stays behind.
            for (const QString &p : parts) {
                bool ok = false;
                const double d = p.trimmed().toDouble(&ok);
                if (!ok)
                    throw OdError(eInvalidInput, OdString(L"linetype " + name.str() + L": complex elements"));
                dashes.push_back(d);
            }
            // Sized first, because setDashLengthAt accepts just the places that exist.
            lt->setNumDashes(int(dashes.size()));
            for (size_t k = 0; k < dashes.size(); ++k)
                lt->setDashLengthAt(int(k), dashes[k]);
        }
        table->add(lt);
        return;
    }
    throw OdError(eKeyNotFound, name);
}

// Writing

void OdDbDatabase::writeObject(OdDxfOut &out, const OdDbObject &object) const
{
    out.group(0, object.dxfName());
    // DIMSTYLE carries its handle in group 105 where the other types use 5. Comparing as
    // string_view tests the text, not the pointers.
    out.groupHandle(std::string_view(object.dxfName()) == "DIMSTYLE" ? 105 : 5, object.objectId().handle());
    out.groupHandle(330, object.ownerId().handle());
    object.dxfOutFields(out);
}

void OdDbDatabase::writeHeader(OdDxfOut &out) const
{
    out.group(0, "SECTION");
    out.group(2, "HEADER");
    out.group(9, "$ACADVER");
    out.group(1, "AC1027");
    out.group(9, "$DWGCODEPAGE");
    out.group(3, "ANSI_1252");
    out.group(9, "$INSBASE");
    out.point(10, 0.0, 0.0, 0.0);
    OdGeExtents3d ext;
    // An empty model space has no extents, and the two variables are then left out instead of
    // being written with infinite corners.
    if (OdDbBlockTableRecordPtr(m_modelSpace.safeOpenObject())->getGeomExtents(ext) == eOk) {
        out.group(9, "$EXTMIN");
        out.point(10, ext.minPoint().x, ext.minPoint().y, ext.minPoint().z);
        out.group(9, "$EXTMAX");
        out.point(10, ext.maxPoint().x, ext.maxPoint().y, ext.maxPoint().z);
    }
    out.group(9, "$CLAYER");
    out.group(8, "0");
    out.group(9, "$TEXTSTYLE");
    out.group(7, "Standard");
    out.group(9, "$DIMSTYLE");
    out.group(2, "Standard");
    out.group(9, "$MEASUREMENT");
    out.groupInt(70, int(m_measurement));
    out.group(9, "$HANDSEED");
    // The next free handle must lie above every handle in the file, so no object may be created
    // once the header is written.
    out.groupHandle(5, m_nextHandle);
    out.group(0, "ENDSEC");
}

void OdDbDatabase::writeTables(OdDxfOut &out) const
{
    out.group(0, "SECTION");
    out.group(2, "TABLES");
    // VIEW and UCS stay empty.
    const OdDbObjectId view(const_cast<OdDbDatabase *>(this), m_viewTable), ucs(const_cast<OdDbDatabase *>(this), m_ucsTable);
    // VIEW and UCS are given ids just so they can sit in this list at their place in the order;
    // they have no object to open, so they are written by hand and skipped before safeOpenObject
    // below.
    for (const OdDbObjectId &tid : {m_viewportTable, m_linetypeTable, m_layerTable, m_styleTable, view, ucs,
                                    m_appIdTable, m_dimStyleTable, m_blockTable}) {
        out.group(0, "TABLE");
        if (tid == view || tid == ucs) {
            out.group(2, tid == view ? "VIEW" : "UCS");
            out.groupHandle(5, tid.handle());
            out.groupHandle(330, 0);
            out.group(100, "AcDbSymbolTable");
            out.groupInt(70, 0);
            out.group(0, "ENDTAB");
            continue;
        }
        OdDbSymbolTablePtr t = tid.safeOpenObject();
        out.group(2, t->tableName());
        out.groupHandle(5, tid.handle());
        out.groupHandle(330, 0);
        t->dxfOutFields(out);
        // recordIds() leaves out erased records, so each id here can be opened.
        for (const OdDbObjectId &rid : t->recordIds())
            writeObject(out, *rid.safeOpenObject());
        out.group(0, "ENDTAB");
    }
    out.group(0, "ENDSEC");
}

void OdDbDatabase::writeBlocks(OdDxfOut &out) const
{
    out.group(0, "SECTION");
    out.group(2, "BLOCKS");
    OdDbBlockTablePtr blocks = m_blockTable.safeOpenObject();
    for (const OdDbObjectId &bid : blocks->recordIds()) {
        OdDbBlockTableRecordPtr b = bid.safeOpenObject();
        const bool paper = bid == m_paperSpace;
        out.group(0, "BLOCK");
        out.groupHandle(5, b->m_blockHandle);
        out.groupHandle(330, bid.handle());
        out.group(100, "AcDbEntity");
        // Group 67 with 1 marks paper space; it is left out for other blocks and repeated at
        // ENDBLK below.
        if (paper)
            out.groupInt(67, 1);
        out.group(8, "0");
        out.group(100, "AcDbBlockBegin");
        out.group(2, b->getName());
        // Flag 1 marks an anonymous block, such as the "*D1" of a dimension picture. Layout blocks
        // also start with '*' but get 0. An empty name is harmless here, as c_str() then starts
        // with the terminating zero.
        out.groupInt(70, b->getName().c_str()[0] == L'*' && !b->isLayout() ? 1 : 0);
        out.point(10, 0.0, 0.0, 0.0);
        out.group(3, b->getName());
        out.group(1, "");
        // The entities of the model space are written by writeEntities; writing them here as well
        // would put the same handles in the file twice.
        if (bid != m_modelSpace && bid != m_paperSpace) {
            // Entities of other blocks (dimension pictures, arrow heads).
            for (const OdDbObjectId &eid : b->entityIds())
                if (OdDbObjectPtr e = eid.openObject())
                    writeObject(out, *e);
        }
        out.group(0, "ENDBLK");
        out.groupHandle(5, b->m_endBlockHandle);
        out.groupHandle(330, bid.handle());
        out.group(100, "AcDbEntity");
        if (paper)
            out.groupInt(67, 1);
        out.group(8, "0");
        out.group(100, "AcDbBlockEnd");
    }
    out.group(0, "ENDSEC");
}

void OdDbDatabase::writeEntities(OdDxfOut &out) const
{
    out.group(0, "SECTION");
    out.group(2, "ENTITIES");
    OdDbBlockTableRecordPtr ms = m_modelSpace.safeOpenObject();
    for (const OdDbObjectId &eid : ms->entityIds()) {
        auto it = m_objects.find(eid.handle());
        // The block keeps the ids of erased entities in its list, so they are filtered out here.
        if (it != m_objects.end() && !it->second->isErased())
            writeObject(out, *it->second);
    }
    out.group(0, "ENDSEC");
}

void OdDbDatabase::writeObjects(OdDxfOut &out) const
{
    out.group(0, "SECTION");
    out.group(2, "OBJECTS");
    // The root dictionary names the other two by key and handle, and the layout dictionary names
    // both layouts. The handles written as links must match those given in group 5 of the target,
    // so both come from the same members.
    out.group(0, "DICTIONARY");
    out.groupHandle(5, m_rootDict);
    out.groupHandle(330, 0);
    out.group(100, "AcDbDictionary");
    out.groupInt(281, 1);
    out.group(3, "ACAD_GROUP");
    out.groupHandle(350, m_groupDict);
    out.group(3, "ACAD_LAYOUT");
    out.groupHandle(350, m_layoutDict);

    out.group(0, "DICTIONARY");
    out.groupHandle(5, m_groupDict);
    out.groupHandle(330, m_rootDict);
    out.group(100, "AcDbDictionary");
    out.groupInt(281, 1);

    out.group(0, "DICTIONARY");
    out.groupHandle(5, m_layoutDict);
    out.groupHandle(330, m_rootDict);
    out.group(100, "AcDbDictionary");
    out.groupInt(281, 1);
    out.group(3, "Model");
    out.groupHandle(350, m_modelLayout);
    out.group(3, "Layout1");
    out.groupHandle(350, m_paperLayout);

    for (int k = 0; k < 2; ++k) {
        const bool model = k == 0;
        out.group(0, "LAYOUT");
        out.groupHandle(5, model ? m_modelLayout : m_paperLayout);
        out.group(102, "{ACAD_REACTORS");
        out.groupHandle(330, m_layoutDict);
        out.group(102, "}");
        out.groupHandle(330, m_layoutDict);
        out.group(100, "AcDbPlotSettings");
        out.group(1, "");
        out.group(4, "");
        out.group(6, "");
        for (int c = 40; c <= 49; ++c)
            out.groupDouble(c, 0.0);
        out.groupDouble(140, 0.0);
        out.groupDouble(141, 0.0);
        out.groupDouble(142, 1.0);
        out.groupDouble(143, 1.0);
        out.groupInt(70, model ? 1712 : 688);
        out.groupInt(72, 0);
        out.groupInt(73, 0);
        out.groupInt(74, 5);
        out.group(7, "");
        out.groupInt(75, 16);
        out.groupInt(76, 0);
        out.groupInt(77, 2);
        out.groupInt(78, 300);
        out.groupDouble(147, 1.0);
        out.groupDouble(148, 0.0);
        out.groupDouble(149, 0.0);
        // Groups 1, 70 and 76 occur under both subclass markers with different meanings. They are
        // told apart by the marker before them, so a group must stay in its own half.
        out.group(100, "AcDbLayout");
        out.group(1, model ? "Model" : "Layout1");
        out.groupInt(70, 1);
        out.groupInt(71, model ? 0 : 1);
        out.point2(10, 0.0, 0.0);
        out.point2(11, 420.0, 297.0);
        out.point(12, 0.0, 0.0, 0.0);
        out.point(14, 0.0, 0.0, 0.0);
        out.point(15, 0.0, 0.0, 0.0);
        out.groupDouble(146, 0.0);
        out.point(13, 0.0, 0.0, 0.0);
        out.point(16, 1.0, 0.0, 0.0);
        out.point(17, 0.0, 1.0, 0.0);
        out.groupInt(76, 0);
        // Links the layout to its block record, the counterpart of the handle set in
        // setUpDefaults.
        out.groupHandle(330, (model ? m_modelSpace : m_paperSpace).handle());
    }
    out.group(0, "ENDSEC");
}

void OdDbDatabase::prepareDimensionBlocks()
{
    if (m_dimensions == 0)
        return;
    OdDbBlockTableRecordPtr ms = m_modelSpace.safeOpenObject();
    // The loop runs over the model space's own list by reference. That holds because the new
    // blocks and their entities go into other lists; appending to the model space here would
    // invalidate it.
    for (const OdDbObjectId &eid : ms->entityIds()) {
        OdSmartPtr<OdDbObject> o = eid.openObject();
        auto dim = std::dynamic_pointer_cast<OdDbAlignedDimension>(o.shared());
        // Passes over other entities, erased ones, which open as null, and dimensions that already
        // have a picture, so a second save does not make new blocks for them.
        if (!dim || dim->m_block)
            continue;
        // The picture: dimension line, extension lines and the text.
        const OdString name = OdString::format(L"*D%d", ++m_dimBlocks);
        const OdDbObjectId bid = addBlock(name);
        OdDbBlockTableRecordPtr block = bid.safeOpenObject(OdDb::kForWrite);
        dim->m_block = bid.handle();
        dim->m_blockName = name;
        OdDbDimStyleTableRecordPtr style = dim->m_style.openObject();
        const double exe = style.isNull() ? 0.18 : style->dimexe();
        const double txt = style.isNull() ? 0.18 : style->dimtxt();
        OdGePoint3d a, b;
        dim->dimensionLineEnds(a, b);
        auto line = [&](const OdGePoint3d &p, const OdGePoint3d &q) {
            OdDbLinePtr l = OdDbLine::createObject();
            l->setDatabaseDefaults(this);
            l->setColor(dim->color());
            l->setStartPoint(p);
            l->setEndPoint(q);
            block->appendOdDbEntity(l);
        };
        line(a, b);
        for (const auto &[foot, end] : {std::pair{dim->m_x1, a}, std::pair{dim->m_x2, b}}) {
            // Carries the extension line past the dimension line by exe. With the foot at (0, 0),
            // the end at (0, 3) and exe 0.18, len is 3 and k is 3.18 / 3 = 1.06, so the line ends
            // at (0, 3.18). When foot and end coincide there is no direction, and k = 1 avoids
            // dividing by zero.
            const double dx = end.x - foot.x, dy = end.y - foot.y, len = std::hypot(dx, dy);
            const double k = len > 0 ? (len + exe) / len : 1.0;
            line(foot, {foot.x + dx * k, foot.y + dy * k, end.z});
        }
        OdDbMTextPtr text = OdDbMText::createObject();
        text->setDatabaseDefaults(this);
        text->setColor(dim->color());
        text->setContents(dim->m_text);
        text->setTextHeight(txt);
        text->setAttachment(OdDbMText::kBottomCenter);
        // The anchor is the middle of the dimension line, (5, 3) for ends (0, 3) and (10, 3); with
        // bottom-centre attachment the text stands on that point.
        text->setLocation({(a.x + b.x) / 2, (a.y + b.y) / 2, a.z});
        text->setTextStyle(style.isNull() || style->dimtxsty().isNull() ? m_standardStyle : style->dimtxsty());
        block->appendOdDbEntity(text);
    }
}

std::string OdDbDatabase::dxfText()
{
    prepareDimensionBlocks();
    OdDxfOut out;
    // Reserved after the dimension blocks are made, so their objects count too: 1000 objects
    // reserve 65536 + 160000 = 225536 bytes. It is an estimate to save regrowth, not a limit.
    out.buffer().reserve(64 * 1024 + m_objects.size() * 160);
    writeHeader(out);
    out.group(0, "SECTION");
    out.group(2, "CLASSES");
    out.group(0, "ENDSEC");
    writeTables(out);
    writeBlocks(out);
    writeEntities(out);
    writeObjects(out);
    out.group(0, "EOF");
    // buffer() returns a reference, so without the move the whole text would be copied.
    return std::move(out.buffer());
}

void OdDbDatabase::writeFile(OdStreamBuf *stream, OdDb::SaveType type, OdDb::DwgVersion version, bool, int)
{
    if (!stream)
        throw OdError(eInvalidInput, L"no stream");
    if (version != OdDb::vAC27)
        throw OdError(eInvalidInput, L"only format AC1027 is written");
    (void)type; // the one format written is DXF
    // The text is complete before the first byte goes out, so an error while building it leaves
    // the stream unwritten. If putBytes raises, finish() is not reached and the old file stays in
    // place.
    const std::string text = dxfText();
    stream->putBytes(text.data(), text.size());
    stream->finish();
}
