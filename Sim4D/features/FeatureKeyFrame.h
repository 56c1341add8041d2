#pragma once
// The JSON text of a feature animation's "key_frame": one object written
// by Json::StyledWriter, {"type": kind, "keyFrame": content}. Camera rows
// keep one member of "keyFrame" per day ("yyyy-MM-dd") whose value is the
// camera's eye, up and view direction.
#include <json/value.h>

#include <QDate>
#include <QString>

namespace FeatureKeyFrame {

// The stored text as an object; text that is not a JSON object counts as
// an empty object.
Json::Value parseObject(const QString &text);
// Json::StyledWriter's text of the value (sorted keys, three blanks per
// level, a final line break).
QString write(const Json::Value &value);
// The envelope of the five add commands.
QString envelope(int featureType, const Json::Value &content);
// The "keyFrame" member of the stored text; null when the text does not
// parse or has none.
Json::Value content(const QString &text);

// "%f,%f,%f_%f,%f,%f_%f,%f,%f" of eye, up and view direction.
QString cameraValueText(const double eye[3], const double up[3], const double dir[3]);
QString dayName(const QDate &day);
// The days of a camera row's key frames in ascending order (members whose
// name is no ISO date are left out).
QList<QDate> cameraDays(const QString &text);

// Camera edits on the stored text; every other member of the object and of
// "keyFrame" is kept. Each returns false (text unchanged) when nothing
// changed.
// Moves the member of day "from" to day "to" (refused when "to" already has
// a member, or when "from" has none, or the days are equal).
bool moveCameraMember(QString &text, const QDate &from, const QDate &to);
bool removeCameraMember(QString &text, const QDate &day);
// Sets (or replaces) the member of the day.
bool setCameraMember(QString &text, const QDate &day, const QString &value);

} // namespace FeatureKeyFrame
