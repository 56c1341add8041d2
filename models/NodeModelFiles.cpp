/*
 * Reads and edits the node-model tables of the open project, apart from any widget. Lookups scan
 * the tables row by row, and the animation check builds on the lookup of a file's current version,
 * which has to match by row id and by file_id. Both removals first collect the rows to go into
 * lists and then delete the lists from the dependants up: animations, versions, files, then
 * catalogs. The size and id checks work on paths and strings alone and need no project.
 */
#include "NodeModelFiles.h"

#include <ChangeLogSuspender.h>
#include <Global.h>
#include <MirelProject.h>
#include <QVTField.h>
#include <QVTModel.h>
#include <QVTRecordList.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

QVTTable projectTable(const char *name)
{
    MirelProject *p = MirelProject::instance();
    return p ? p->table(QString::fromLatin1(name)) : QVTTable();
}

// A null table counts as an empty one, so callers can pass projectTable() straight in when no
// project is open. The callback must not add or remove rows of t, because the loop walks it by
// index.
template <typename F>
void forEachRecord(const QVTTable &t, F &&f)
{
    if (t.isNull()) return;
    for (int i = 0; i < t.recordCount(); ++i) f(t.records(i));
}

// The table comes from the first record, so the records of one list must all belong to the same
// table. The early return keeps items(0) from being read on an empty list.
void removeAll(const QVTRecordList &list)
{
    if (list.isEmpty()) return;
    list.items(0).table().model().batchRemoveRecord(list);
}

} // namespace

QString nodeModelFolder() { return Singleton<Global>::instance()->projectAppDir + QStringLiteral("NodeModel"); }

QString nodeModelThumbnailPath(const QString &translateFileId)
{
    return nodeModelFolder() + QLatin1Char('/') + translateFileId + QStringLiteral("/thumbnail/96.png");
}

QVTRecord currentHistoryRecord(quint64 nodeModelFileId)
{
    const QVTRecord file = projectTable("node_model_file").findByID64(nodeModelFileId);
    if (file.isNull()) return {};
    const QString fileId = file.asString(QStringLiteral("file_id"));
    QVTRecord found;
    forEachRecord(projectTable("node_model_file_history"), [&](const QVTRecord &h) {
        if (found.isNull() && h.asUInt64(QStringLiteral("node_model_file_id")) == nodeModelFileId &&
            h.asString(QStringLiteral("file_id")) == fileId)
            found = h;
    });
    return found;
}

qint64 modelFileSetSize(const QString &path)
{
    const QFileInfo info(path);
    qint64 total = info.size();
    if (info.suffix().compare(QLatin1String("gltf"), Qt::CaseInsensitive) != 0) return total;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return total;
    // Text that is no valid JSON gives an empty object; both keys are then missing and the size of
    // the .gltf file alone is returned.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QDir dir = info.absoluteDir();
    QSet<QString> counted;
    for (const char *key : {"buffers", "images"}) {
        for (const QJsonValue &v : root.value(QLatin1String(key)).toArray()) {
            const QString uri = v.toObject().value(QLatin1String("uri")).toString();
            if (uri.isEmpty() || uri.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) continue;
            // Percent escapes are decoded before the lookup: a uri of my%20wall.png is sought as
            // "my wall.png" in the folder of the .gltf file.
            const QFileInfo part(dir.filePath(QUrl::fromPercentEncoding(uri.toUtf8())));
            const QString key2 = part.absoluteFilePath();
            if (!part.isFile() || counted.contains(key2)) continue;
            counted.insert(key2);
            total += part.size();
        }
    }
    return total;
}

bool isSafeModelFileId(const QString &id)
{
    // Twenty digits are enough for the largest unsigned 64-bit number, 18446744073709551615. The
    // empty id needs its own test, since all_of is true on an empty range.
    if (id.isEmpty() || id.size() > 20) return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

namespace NodeModelTables {

// With 2 files in root A, 3 in its child B and 1 in B's child C, own holds 2, 3 and 1, and the
// result is C 1, B 4 and A 6.
QMap<quint64, int> catalogFileCounts(const QVTTable &catalogs, const QVTTable &files)
{
    QMap<quint64, int> own;
    QMultiMap<quint64, quint64> children;
    std::vector<quint64> roots;
    forEachRecord(files, [&](const QVTRecord &f) { own[f.asUInt64(QStringLiteral("catalog_id"))] += 1; });
    forEachRecord(catalogs, [&](const QVTRecord &c) {
        if (c.dataIsNull(QStringLiteral("parent_id")))
            roots.push_back(c.id64());
        else
            children.insert(c.asUInt64(QStringLiteral("parent_id")), c.id64());
    });
    QMap<quint64, int> counts;
    // Depth first without recursion; a catalog reached twice (a damaged
    // tree) is counted once.
    std::function<int(quint64)> count = [&](quint64 id) {
        if (counts.contains(id)) return counts.value(id);
        // Entered as 0 before the descent, so a catalog met again while its branch is still being
        // summed adds 0 and the walk comes to an end.
        counts.insert(id, 0);
        int n = own.value(id);
        const auto kids = children.values(id);
        for (quint64 kid : kids) n += count(kid);
        counts[id] = n;
        return n;
    };
    for (quint64 r : roots) count(r);
    return counts;
}

std::vector<QVTRecord> catalogFiles(const QVTTable &files, quint64 catalogId)
{
    std::vector<QVTRecord> rows;
    forEachRecord(files, [&](const QVTRecord &f) {
        if (f.asUInt64(QStringLiteral("catalog_id")) == catalogId) rows.push_back(f);
    });
    // Later rows first among equals: reverse, then a stable sort.
    std::reverse(rows.begin(), rows.end());
    // Rows a, b, c with order_no 1, 2, 1 are c, b, a after the reversal and c, a, b after the
    // sort.
    std::stable_sort(rows.begin(), rows.end(), [](const QVTRecord &a, const QVTRecord &b) {
        return a.asInteger(QStringLiteral("order_no")) < b.asInteger(QStringLiteral("order_no"));
    });
    return rows;
}

// An animation that is attached to an older version of the file leaves the answer false.
bool hasAnimation(const QVTRecord &file)
{
    const QVTRecord history = currentHistoryRecord(file.id64());
    if (history.isNull()) return false;
    bool found = false;
    forEachRecord(projectTable("quillon"), [&](const QVTRecord &q) {
        found = found || q.asUInt64(QStringLiteral("node_model_history_id")) == history.id64();
    });
    return found;
}

namespace {

// The versions of a file and the animations on them, into the lists.
void collectFile(const QVTRecord &file, QVTRecordList &histories, QVTRecordList &animations)
{
    const QVTTable quillon = projectTable("quillon");
    forEachRecord(projectTable("node_model_file_history"), [&](const QVTRecord &h) {
        // Takes all versions of the file, not just the one currentHistoryRecord() would pick.
        if (h.asUInt64(QStringLiteral("node_model_file_id")) != file.id64()) return;
        forEachRecord(quillon, [&](const QVTRecord &q) {
            if (q.asUInt64(QStringLiteral("node_model_history_id")) == h.id64()) animations.add(q);
        });
        histories.add(h);
    });
}

} // namespace

void removeCatalog(const QVTRecord &catalog, const std::function<void(const QVTRecord &)> &fileRemoved)
{
    const QVTTable catalogs = projectTable("node_model_catalog");
    const QVTTable files = projectTable("node_model_file");
    // The list is also the work queue: sub-catalogs are appended while the loop runs, so size() is
    // read again on each turn. Access is by index because push_back() may move the vector's
    // storage.
    std::vector<QVTRecord> list{catalog};
    QVTRecordList histories = QVTRecordList::create(), animations = QVTRecordList::create(),
                  fileRows = QVTRecordList::create(), catalogRows = QVTRecordList::create();
    QSet<quint64> seen{catalog.id64()};
    for (size_t i = 0; i < list.size(); ++i) {
        const quint64 id = list[i].id64();
        forEachRecord(files, [&](const QVTRecord &f) {
            if (f.asUInt64(QStringLiteral("catalog_id")) != id) return;
            // Called while the row is still in its table, so the callback can read its fields.
            if (fileRemoved) fileRemoved(f);
            collectFile(f, histories, animations);
            fileRows.add(f);
        });
        forEachRecord(catalogs, [&](const QVTRecord &c) {
            if (!c.dataIsNull(QStringLiteral("parent_id")) && c.asUInt64(QStringLiteral("parent_id")) == id &&
                !seen.contains(c.id64())) {
                seen.insert(c.id64());
                list.push_back(c);
            }
        });
        catalogRows.add(list[i]);
    }
    // Removal waits until the walk is over, since taking rows out during it could shift those that
    // forEachRecord() reads by index.
    removeAll(animations);
    removeAll(histories);
    removeAll(fileRows);
    removeAll(catalogRows);
}

void removeFile(const QVTRecord &file)
{
    QVTRecordList histories = QVTRecordList::create(), animations = QVTRecordList::create(),
                  rows = QVTRecordList::create();
    collectFile(file, histories, animations);
    rows.add(file);
    removeAll(animations);
    removeAll(histories);
    removeAll(rows);
}

void markTranslated(const QString &fileId, const QString &databagId)
{
    ChangeLogSuspender suspend;
    for (const char *name : {"node_model_file", "node_model_file_history"}) {
        forEachRecord(projectTable(name), [&](QVTRecord r) {
            if (r.asString(QStringLiteral("file_id")) != fileId) return;
            // A row that has both status 1 and a translate file id is left alone, so a repeated
            // finish keeps the stored result id. A row with the status but no id is still
            // completed.
            if (r.asInteger(QStringLiteral("translate_status")) == 1 && !r.dataIsNull(QStringLiteral("translate_file_id")))
                return;
            r.setAsInteger(QStringLiteral("translate_status"), 1);
            r.setAsString(QStringLiteral("translate_file_id"), fileId);
            // The result id's column is named either way in stored projects.
            for (const QString &field : {QStringLiteral("databag_id"), QStringLiteral("databagId")})
                if (!r.fieldByName(field).isNull()) r.setAsString(field, databagId);
        });
    }
}

} // namespace NodeModelTables
