#include "FeatureKeyFrame.h"

#include <json/reader.h>
#include <json/writer.h>

namespace FeatureKeyFrame {

namespace {
const char *const kKeyFrame = "keyFrame";

// The "keyFrame" object of a parsed row, made an object when it was not.
Json::Value &cameraObject(Json::Value &root)
{
    Json::Value &frames = root[kKeyFrame];
    if (!frames.isObject())
        frames = Json::Value(Json::objectValue);
    return frames;
}
} // namespace

Json::Value parseObject(const QString &text)
{
    Json::Value root;
    Json::Reader reader;
    const std::string utf8 = text.toStdString();
    if (utf8.empty() || !reader.parse(utf8, root, false) || !root.isObject())
        return Json::Value(Json::objectValue);
    return root;
}

QString write(const Json::Value &value)
{
    return QString::fromStdString(Json::StyledWriter().write(value));
}

QString envelope(int featureType, const Json::Value &content)
{
    Json::Value root(Json::objectValue);
    root["type"] = featureType;
    root[kKeyFrame] = content;
    return write(root);
}

Json::Value content(const QString &text)
{
    const Json::Value root = parseObject(text);
    return root.isMember(kKeyFrame) ? root[kKeyFrame] : Json::Value();
}

QString cameraValueText(const double eye[3], const double up[3], const double dir[3])
{
    return QString::asprintf("%f,%f,%f_%f,%f,%f_%f,%f,%f", eye[0], eye[1], eye[2], up[0], up[1], up[2], dir[0], dir[1],
                             dir[2]);
}

QString dayName(const QDate &day)
{
    return day.toString(Qt::ISODate);
}

QList<QDate> cameraDays(const QString &text)
{
    QList<QDate> days;
    const Json::Value frames = content(text);
    if (!frames.isObject())
        return days;
    for (const std::string &name : frames.getMemberNames()) { // ascending
        const QDate day = QDate::fromString(QString::fromStdString(name), Qt::ISODate);
        if (day.isValid())
            days.append(day);
    }
    return days;
}

bool moveCameraMember(QString &text, const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid() || from == to)
        return false;
    Json::Value root = parseObject(text);
    Json::Value &frames = cameraObject(root);
    const std::string oldName = dayName(from).toStdString();
    const std::string newName = dayName(to).toStdString();
    if (!frames.isMember(oldName) || frames.isMember(newName))
        return false;
    frames[newName] = frames[oldName];
    frames.removeMember(oldName);
    text = write(root);
    return true;
}

bool removeCameraMember(QString &text, const QDate &day)
{
    Json::Value root = parseObject(text);
    Json::Value &frames = cameraObject(root);
    const std::string name = dayName(day).toStdString();
    if (!frames.isMember(name))
        return false;
    frames.removeMember(name);
    text = write(root);
    return true;
}

bool setCameraMember(QString &text, const QDate &day, const QString &value)
{
    if (!day.isValid())
        return false;
    Json::Value root = parseObject(text);
    cameraObject(root)[dayName(day).toStdString()] = value.toStdString();
    text = write(root);
    return true;
}

} // namespace FeatureKeyFrame
