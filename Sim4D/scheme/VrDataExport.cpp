#include "VrDataExport.h"

#include <ElementStateTrack.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <SimModelViewer.h>

#include <json/json.h>

#include <QFileDialog>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <climits>
#include <vector>

namespace {

VrDataExport::PathProvider &provider()
{
    static VrDataExport::PathProvider p;
    return p;
}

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
    // Static keys and moved values: no member name or subtree is copied.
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
        if (entry.material)
            f[kColor] = Json::UInt(entry.material->GetDiffuse().ToIntegerARGB());
        frames.append(std::move(f));
    }
    o[kFrame] = std::move(frames);
    return o;
}

// The viewport's tracks in element order, so that one viewport writes one
// file.
std::vector<const ElementStateTrack *> sortedTracks(SimModelViewer *viewer)
{
    std::vector<std::pair<quint64, const ElementStateTrack *>> tracks;
    if (viewer) {
        const SimModelViewer::ElementTracks &all = viewer->elementTracks();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            if (const auto *track = dynamic_cast<const ElementStateTrack *>(it.value()))
                tracks.emplace_back(it.key(), track);
    }
    std::sort(tracks.begin(), tracks.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<const ElementStateTrack *> out;
    out.reserve(tracks.size());
    for (const auto &t : tracks)
        out.push_back(t.second);
    return out;
}

Json::Value commonAni(SimModelViewer *viewer)
{
    Json::Value common(Json::arrayValue);
    MirelProject *project = MirelProject::instance();
    const QVTTable features = project ? project->table(QStringLiteral("feature_animation")) : QVTTable();
    if (viewer && !features.isNull()) {
        const QVTRecordList rows =
            features.createRecordList(QStringLiteral("simulate_viewer_id = %1").arg(viewer->viewerId()));
        for (int i = 0; i < rows.count(); ++i)
            if (rows.at(i).asBoolean(QStringLiteral("enabled")))
                common.append(featureObject(rows.at(i)));
    }
    return common;
}

// The tracks as the styled writer lays them out below the root's
// "scheduleAni": three spaces a level, members by name, each element of an
// array of objects on a line of its own. Numbers are formatted by the
// writer's own functions, so the text is the writer's to the byte.
class ScheduleText
{
public:
    explicit ScheduleText(QByteArray &out) : m_out(out) {}

    void tracks(const std::vector<const ElementStateTrack *> &tracks)
    {
        if (tracks.empty()) {
            m_out += "[]";
            return;
        }
        m_out += '[';
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (i)
                m_out += ',';
            m_out += "\n      {\n         \"edo_id\" : ";
            number(quint64(tracks[i]->elementId()));
            m_out += ",\n         \"frame\" : ";
            frames(*tracks[i]);
            m_out += "\n      }";
        }
        m_out += "\n   ]";
    }

private:
    void frames(const ElementStateTrack &track)
    {
        const ElementStateTrack::Entries &entries = track.entries();
        if (entries.empty()) {
            m_out += "[]";
            return;
        }
        m_out += '[';
        bool first = true;
        for (const auto &[time, e] : entries) {
            if (!first)
                m_out += ',';
            first = false;
            m_out += "\n            {";
            if (e.material) {
                m_out += "\n               \"color\" : ";
                number(quint64(Json::UInt(e.material->GetDiffuse().ToIntegerARGB())));
                m_out += ',';
            }
            m_out += "\n               \"consType\" : ";
            number(qint64(e.consType));
            m_out += ",\n               \"date\" : ";
            const std::string date = Json::valueToString(double(time));
            m_out.append(date.data(), int(date.size()));
            m_out += ",\n               \"feature\" : ";
            number(qint64(e.feature));
            m_out += ",\n               \"isDefault\" : ";
            m_out += e.isDefault ? "true" : "false";
            m_out += ",\n               \"isNeedClip\" : ";
            m_out += e.isNeedClip ? "true" : "false";
            m_out += ",\n               \"stateType\" : ";
            number(qint64(e.stateType));
            m_out += ",\n               \"tran\" : ";
            number(qint64(e.tran));
            m_out += ",\n               \"visible\" : ";
            m_out += e.visible ? "true" : "false";
            m_out += "\n            }";
        }
        m_out += "\n         ]";
    }
    template<typename T>
    void number(T v)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        m_out.append(digits, int(end - digits));
    }

    QByteArray &m_out;
};

} // namespace

namespace VrDataExport {

void setPathProvider(PathProvider p)
{
    provider() = std::move(p);
}

Json::Value tree(SimModelViewer *viewer)
{
    Json::Value root(Json::objectValue);
    Json::Value schedule(Json::arrayValue);
    for (const ElementStateTrack *track : sortedTracks(viewer))
        schedule.append(trackObject(*track));
    root["commonAni"] = commonAni(viewer);
    root["scheduleAni"] = std::move(schedule);
    return root;
}

QByteArray document(SimModelViewer *viewer)
{
    // The feature rows are few: the styled writer writes the root with an
    // empty "scheduleAni", the last member, and the tracks, which are many,
    // are written in its place straight from the viewport, without building
    // a tree of them.
    Json::Value root(Json::objectValue);
    root["commonAni"] = commonAni(viewer);
    root["scheduleAni"] = Json::Value(Json::arrayValue);
    const std::string head = Json::StyledWriter().write(root);
    static const char kTail[] = "[]\n}\n";
    const size_t tail = sizeof kTail - 1;
    if (head.size() <= tail || head.compare(head.size() - tail, tail, kTail) != 0) {
        // Not the layout the tracks are written for: the writer does all.
        const std::string text = Json::StyledWriter().write(tree(viewer));
        return QByteArray(text.data(), int(text.size()));
    }

    const std::vector<const ElementStateTrack *> tracks = sortedTracks(viewer);
    size_t frames = 0;
    for (const ElementStateTrack *track : tracks)
        frames += track->entries().size();
    QByteArray text;
    text.reserve(int(std::min<size_t>(head.size() + 64 * tracks.size() + 320 * frames, size_t(INT_MAX / 2))));
    text.append(head.data(), int(head.size() - tail));
    ScheduleText(text).tracks(tracks);
    text += "\n}\n";
    return text;
}

bool write(SimModelViewer *viewer, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray text = document(viewer);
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
