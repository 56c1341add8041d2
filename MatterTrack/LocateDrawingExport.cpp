/*
 * Writes one locating drawing per plan and floor, then records the files and asks about uploading
 * them. Inside writeDrawings the data runs from collectTrackedItems, which finds a plan's elements
 * and loads their geometry, through buildLocateEntities, which wraps them and groups them by
 * floor, to a DWG writer that also gets the floor's axis lines. The list of written drawings is
 * what recordAndCommit and askUploadDrawings work on afterwards, so they belong after
 * writeDrawings. A drawing that fails is listed by name and does not stop the others.
 */
#include "LocateDrawingExport.h"

#include "LocateDrawingFiles.h"
#include "TrackTables.h"

#include <AxisManager.h>
#include <DbLocateColumn.h>
#include <DbLocateEDOEntity.h>
#include <Edo.h>
#include <EdoManager.h>
#include <MessageBoxes.h>
#include <MirelEdoManager.h>
#include <QVTFilterText.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <SyncServer.h>

#include <QDir>
#include <QSet>

namespace LocateDrawingExport {

namespace {

constexpr int kColumnType = 1025;

// The element keeps its graphic object; the entity only borrows it for the
// time of the export.
std::shared_ptr<IGraphicObject> borrowed(IGraphicObject *graphic)
{
    return std::shared_ptr<IGraphicObject>(graphic, [](IGraphicObject *) {});
}

QString planName(quint64 planId)
{
    const QVTTable plans = TrackTables::table(QStringLiteral("matter_track"));
    const QVTRecord plan = plans.isNull() ? QVTRecord() : plans.findByID64(planId);
    return plan.asString(QStringLiteral("name"));
}

} // namespace

// Returns one item per detail row of the plan that still has elements, with real_no as its number.
// The index is -1, meaning no number, when real_no is null or the elements lie on two or more
// floors. A row with real_no 4 and elements on floors 11 and 12 thus gets -1, while the same row
// on floor 11 alone keeps 4. Without the detail table or the element manager the list is empty.
QList<TrackedItem> collectTrackedItems(quint64 planId)
{
    QList<TrackedItem> items;
    const QVTTable details = TrackTables::table(QStringLiteral("matter_track_detail"));
    EdoManager *manager = MirelEdoManager::instance();
    if (details.isNull() || !manager)
        return items;
    const QVTRecordList rows =
        details.createRecordList(QStringLiteral("matter_track_id=%1").arg(QVTFilterText::number(planId)));
    for (int i = 0; i < rows.count(); ++i) {
        const QVTRecord row = rows.items(i);
        TrackedItem item;
        item.index = row.dataIsNull(QStringLiteral("real_no")) ? -1 : row.asInteger(QStringLiteral("real_no"));
        QSet<quint64> floors;
        for (const QVTRecord &link : row.detailRecords(QStringLiteral("matter_track_detail_edo"))) {
            Edo *edo = manager->getEdo(link.asUInt64(QStringLiteral("floor_id")), link.asUInt64(QStringLiteral("edo_id")));
            // A link whose element the manager does not find is skipped, and a row left without
            // elements is dropped below.
            if (!edo)
                continue;
            item.edos.append(edo);
            floors.insert(edo->floorID());
        }
        if (item.edos.isEmpty())
            continue;
        // The geometry is loaded here because buildLocateEntities asks the elements for their
        // graphic objects next and leaves out those without geometry.
        manager->loadEdoGeometry(item.edos);
        if (floors.size() >= 2)
            item.index = -1;
        items.append(item);
    }
    return items;
}

// Groups by the floor of the element, not of the row, so a row spread over two floors adds
// entities to both drawings, without a number. A floor gets an entry in the map when it has at
// least one drawable element, so no empty drawing is started.
EntityMap buildLocateEntities(quint64 planId)
{
    EntityMap map;
    for (const TrackedItem &item : collectTrackedItems(planId)) {
        for (Edo *edo : item.edos) {
            IGraphicObject *graphic = edo->getGraphicObject();
            if (!graphic || graphic->GetGeometryCount() == 0)
                continue;
            std::shared_ptr<Cadrel::DbLocateEDOEntity> entity;
            if (edo->elementTypeID() == kColumnType) {
                auto column = std::make_shared<Cadrel::DbLocateColumn>(borrowed(graphic));
                entity = column;
            } else {
                entity = std::make_shared<Cadrel::DbLocateEDOEntity>(borrowed(graphic));
            }
            // For -1 the entity's order index is left untouched instead of being set to -1.
            if (item.index != -1)
                entity->OrderIndex(item.index);
            map[edo->floorID()].push_back(entity);
        }
    }
    return map;
}

// Progress texts with advance set come once at the start, once per plan and once at the end, so
// three plans make five steps; the texts for single files do not advance. A caller that sizes a
// progress bar relies on this count.
Outcome writeDrawings(const QList<quint64> &planIds, const QString &folder, const Progress &progress)
{
    auto report = [&](const QString &text, bool advance) {
        if (progress)
            progress(text, advance);
    };
    report(QStringLiteral("加载导出轴网数据..."), true);
    ZYVAxisNet::AxisManager *axes = ZYVAxisNet::AxisManager::Instence();
    // The axis overview is loaded once for the whole run; the geometry is loaded per floor inside
    // the loop.
    axes->LoadAxisEdoInfo();

    Outcome out;
    const QDir dir(folder);
    for (quint64 planId : planIds) {
        const QString name = planName(planId);
        report(QStringLiteral("加载 %1 关联图元...").arg(name), true);
        EntityMap entities = buildLocateEntities(planId);
        for (auto &floor : entities) {
            const QString floorText = LocateDrawingFiles::floorCaption(floor.first);
            const QString fileName = LocateDrawingFiles::uniqueDrawingFileName(folder, name, floorText);
            if (fileName.isEmpty()) {
                // Nothing usable left of the names: no file outside the folder.
                out.failed.append(LocateDrawingFiles::namePart(name) + floorText);
                continue;
            }
            const QString path = QDir::cleanPath(dir.absoluteFilePath(fileName));
            report(QStringLiteral("生成 %1...").arg(fileName), false);
            try {
                // The entities are moved into the writer, which leaves this map entry used up.
                // That is fine because the loop visits each floor once and the map is rebuilt for
                // the next plan.
                std::shared_ptr<Cadrel::IDbLocateDWG> writer = Cadrel::CreateLocateDWG(std::move(floor.second));
                ZYVAxisNet::AxisManager::Lines lines;
                ZYVAxisNet::AxisManager::Labels labels;
                axes->LoadAxisEdoGeometry(floor.first);
                axes->GetDwgAxisData(floor.first, lines, labels);
                writer->AddAxisData(floorText.toStdWString(), lines, labels);
                writer->SetFilePath(QDir::toNativeSeparators(path).toStdWString());
                writer->SetTitle(floorText.toStdWString());
                writer->WriteDWG();
                // Reached only when WriteDWG returned without throwing, so a drawing lands in
                // either written or failed, not in both.
                out.written.append({planId, floor.first, QString(), path});
            } catch (...) {
                // Writer and drawing-layer failures of any kind.
                out.failed.append(fileName);
            }
        }
    }
    report(QStringLiteral("导出完成..."), true);
    return out;
}

// The rows are recorded before the commit so that the commit can take them along. The result is
// the commit's alone; record reports nothing back here.
bool recordAndCommit(const QList<quint64> &planIds, QList<LocateDrawingRecords::Drawing> &written)
{
    LocateDrawingRecords::record(planIds, written);
    return SyncServer::instance()->commitTables(LocateDrawingRecords::committedTables());
}

// uploadQuestion supplies the text and decides through ask whether there is something to choose.
// If not, the text is shown as a plain warning and the answer is false; otherwise only Yes gives
// true, so closing the box counts as no.
bool askUploadDrawings(const QList<LocateDrawingRecords::Drawing> &written, const QStringList &failed, QWidget *parent)
{
    bool ask = false;
    const QString text = LocateDrawingRecords::uploadQuestion(written, failed, &ask);
    const QString caption = QStringLiteral("导出定位图纸");
    if (!ask) {
        showCaptionedWarning(caption, text, parent);
        return false;
    }
    return askCaptionedWarning(caption, text, QMessageBox::Yes | QMessageBox::No, parent) == QMessageBox::Yes;
}

} // namespace LocateDrawingExport
