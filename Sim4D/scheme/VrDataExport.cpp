/*
 * Builds the VR data document of one simulation viewport and saves it to a file the user picks.
 * exportViewer gets a path from the installed provider or the save dialog, and write puts the
 * result of document into that file and hands back an error text for the message box. The document
 * is a JSON object with two arrays: commonAni from the enabled feature_animation rows, scheduleAni
 * from the viewport's state tracks. The provider is the one piece of state kept between calls.
 */
#include "VrDataExport.h"

#include <ElementStateTrack.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <SimModelViewer.h>

#include <json/json.h>

#include <QFileDialog>
#include <QSaveFile>

#include <algorithm>
#include <vector>

namespace {

// The provider lives in a function-local static, so it is constructed at first use and does not
// depend on the start-up order of other globals. Empty means the save dialog is used.
VrDataExport::PathProvider &provider()
{
    static VrDataExport::PathProvider p;
    return p;
}

// Returns an empty string on cancel, which exportViewer takes as a silent stop.
QString askPath(QWidget *parent)
{
    QFileDialog dialog(parent, QStringLiteral("导出VR数据"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("VR数据(*.vrdata)"));
    dialog.selectFile(QStringLiteral("VR数据"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// The column holds JSON text; its "keyFrame" member is taken out so that it is nested as real JSON
// and not as a quoted string. Text that does not parse, is no object or lacks the member gives a
// null value, so "frame" is then written as null and the row is still exported.
Json::Value keyFrameOf(const QString &text)
{
    Json::Value root;
    Json::Reader reader;
    const std::string utf8 = text.toStdString();
    if (!reader.parse(utf8, root, true) || !root.isObject() || !root.isMember("keyFrame"))
        return Json::Value();
    return root["keyFrame"];
}

Json::Value featureObject(const QVTRecord &row)
{
    Json::Value o(Json::objectValue);
    o["name"] = row.asString(QStringLiteral("name")).toStdString();
    o["start_date"] = row.asString(QStringLiteral("start_date")).toStdString();
    o["end_date"] = row.asString(QStringLiteral("end_date")).toStdString();
    o["edo_list"] = row.asString(QStringLiteral("edo_list")).toStdString();
    o["feature_type"] = Json::Int(row.asInteger(QStringLiteral("feature_type")));
    o["frame"] = keyFrameOf(row.asString(QStringLiteral("key_frame")));
    return o;
}

Json::Value trackObject(const ElementStateTrack &track)
{
    // Static keys and moved values: a styled document of 10^5 tracks is
    // built without copying a member name or a subtree.
    using Key = Json::StaticString;
    static const Key kEdoId("edo_id"), kFrame("frame"), kDate("date"), kVisible("visible"), kState("stateType"),
        kClip("isNeedClip"), kDefault("isDefault"), kCons("consType"), kFeature("feature"), kTran("tran"),
        kColor("color");
    Json::Value o(Json::objectValue);
    o[kEdoId] = Json::UInt64(track.elementId());
    Json::Value frames(Json::arrayValue);
    // The entries are kept by time already.
    for (const auto &[time, entry] : track.entries()) {
        Json::Value f(Json::objectValue);
        f[kDate] = time;
        f[kVisible] = entry.visible;
        f[kState] = entry.stateType;
        f[kClip] = entry.isNeedClip;
        f[kDefault] = entry.isDefault;
        f[kCons] = entry.consType;
        f[kFeature] = entry.feature;
        f[kTran] = entry.tran;
        // "color" is left out for an entry without a material, so a reader of the file has to
        // treat the member as optional.
        if (entry.material)
            f[kColor] = Json::UInt(entry.material->GetDiffuse().ToIntegerARGB());
        frames.append(std::move(f));
    }
    o[kFrame] = std::move(frames);
    return o;
}

} // namespace

namespace VrDataExport {

void setPathProvider(PathProvider p)
{
    provider() = std::move(p);
}

// Both arrays are present in the result even when they are empty: a null viewer, a missing project
// or a missing table gives an object with empty lists, not an empty document.
QByteArray document(SimModelViewer *viewer)
{
    Json::Value root(Json::objectValue);
    Json::Value common(Json::arrayValue), schedule(Json::arrayValue);
    MirelProject *project = MirelProject::instance();
    const QVTTable features = project ? project->table(QStringLiteral("feature_animation")) : QVTTable();
    if (viewer && !features.isNull()) {
        const QVTRecordList rows =
            features.createRecordList(QStringLiteral("simulate_viewer_id = %1").arg(viewer->viewerId()));
        for (int i = 0; i < rows.count(); ++i)
            if (rows.at(i).asBoolean(QStringLiteral("enabled")))
                common.append(featureObject(rows.at(i)));
    }
    if (viewer) {
        // The tracks in element order, so that one viewport writes one file.
        std::vector<std::pair<quint64, const ElementStateTrack *>> tracks;
        // Tracks of another type than ElementStateTrack fail the cast and are skipped. The
        // pointers still belong to the viewer and are used only within this call.
        const SimModelViewer::ElementTracks &all = viewer->elementTracks();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (const auto *track = dynamic_cast<const ElementStateTrack *>(it.value()))
                tracks.emplace_back(it.key(), track);
        std::sort(tracks.begin(), tracks.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &t : tracks)
            schedule.append(trackObject(*t.second));
    }
    root["commonAni"] = std::move(common);
    root["scheduleAni"] = std::move(schedule);
    Json::StyledWriter writer;
    const std::string text = writer.write(root);
    return QByteArray(text.data(), int(text.size()));
}

// QSaveFile writes to a temporary file and commit renames it over the target, so an existing file
// keeps its old content until the new one is complete. The error text is filled on failure only.
bool write(SimModelViewer *viewer, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray text = document(viewer);
    // A short write skips commit, since the condition stops at the first failure. The error string
    // is read before cancelWriting.
    if (file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

void exportViewer(SimModelViewer *viewer)
{
    if (!viewer)
        return;
    // The viewer also serves as parent widget of the dialog.
    const QString path = provider() ? provider()(viewer) : askPath(viewer);
    if (path.isEmpty())
        return;
    QString error;
    if (write(viewer, path, &error))
        showInformation(QStringLiteral("导出成功!"));
    else
        showCritical(QStringLiteral("导出失败：%1").arg(error));
}

} // namespace VrDataExport
