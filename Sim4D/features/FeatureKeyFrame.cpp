/*
 * Reads, builds and edits the JSON text stored for a feature animation. The edits work on text:
 * they parse it, change one day's member under "keyFrame" and assign the caller's string only on
 * success. Moving a day first tries a direct rearrangement of the text lines and falls back to a
 * full parse when the layout is not the expected one.
 */
#include "FeatureKeyFrame.h"

#include <json/reader.h>
#include <json/writer.h>

#include <QByteArray>

#include <algorithm>
#include <vector>

namespace FeatureKeyFrame {

namespace {
const char *const kKeyFrame = "keyFrame";

// The "keyFrame" object of a parsed row, made an object when it was not.
Json::Value &cameraObject(Json::Value &root)
{
    // The index operator adds a missing member as null, which the next check turns into an object.
    // This alters just the caller's parsed copy.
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
    // Arrays and plain values are rejected too, since callers go on to look up members by name,
    // which needs an object.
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
    // Commas separate the numbers of a triple and underscores the triples. Each number has six
    // decimals: an eye of 1, 2, 3.5 starts the text with "1.000000,2.000000,3.500000_".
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
    // Zero-padded ISO names sort as text in the same order as the dates, so the list needs no sort
    // of its own.
    for (const std::string &name : frames.getMemberNames()) { // ascending
        const QDate day = QDate::fromString(QString::fromStdString(name), Qt::ISODate);
        if (day.isValid())
            days.append(day);
    }
    return days;
}

namespace {

// The members of "keyFrame" in a text as Json::StyledWriter lays out the
// camera envelope: the block between "   \"keyFrame\" : {" and its "   }",
// one member per line ("      \"name\" : value"). False when the text is
// laid out otherwise.
struct StyledMembers {
    QByteArray head, tail; // before the first member line, from the closing line
    std::vector<std::pair<QByteArray, QByteArray>> members; // name, value text
    bool lastHadComma = false;
};

// Accepts only the exact layout described above. On false, out may be partly filled and must be
// discarded.
bool splitStyled(const QByteArray &text, StyledMembers &out)
{
    // The leading line break may be the one right after the opening brace, so this also matches
    // when "keyFrame" is the first member.
    static const QByteArray open("\n   \"keyFrame\" : {\n");
    if (!text.startsWith("{\n") || !text.endsWith("\n}\n"))
        return false;
    const int at = text.indexOf(open);
    if (at < 0)
        return false;
    int pos = at + open.size();
    out.head = text.left(pos);
    for (;;) {
        const int end = text.indexOf('\n', pos);
        if (end < 0)
            return false;
        const QByteArray line = text.mid(pos, end - pos);
        if (line == "   }" || line == "   },") {
            // The tail starts at the closing line, so members after "keyFrame", such as "type",
            // are carried over byte for byte.
            out.tail = text.mid(pos);
            // An empty block counts as not split, which sends the caller to the JSON path.
            return !out.members.empty();
        }
        // A member on one line: its name needs no escapes (days), its value
        // is a string or a number.
        if (!line.startsWith("      \"") || line.size() < 10)
            return false;
        // Six blanks and a quote put the name at index 7. For a ten-character day the closing
        // quote is at 17, and the value starts four further on, at 21, past the quote, blank,
        // colon and blank.
        const int close = line.indexOf('"', 7);
        if (close < 0 || line.mid(7, close - 7).contains('\\') || !line.mid(close).startsWith("\" : "))
            return false;
        QByteArray value = line.mid(close + 4);
        const bool comma = value.endsWith(',');
        if (comma)
            value.chop(1);
        // Values opening an object or array could span several lines, which this line-by-line
        // split cannot move.
        if (value.isEmpty() || value.startsWith('{') || value.startsWith('['))
            return false;
        // Every member but the last ends with a comma.
        if (!out.members.empty() && !out.lastHadComma)
            return false;
        out.lastHadComma = comma;
        out.members.emplace_back(line.mid(7, close - 7), value);
        pos = end + 1;
    }
}

} // namespace

bool moveCameraMember(QString &text, const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid() || from == to)
        return false;
    {
        // Text written by the styled writer: the member's line moves.
        StyledMembers styled;
        // A comma on the last member means the block is not the writer's layout, so the JSON path
        // decides instead.
        if (splitStyled(text.toUtf8(), styled) && !styled.lastHadComma) {
            const QByteArray oldName = dayName(from).toUtf8();
            const QByteArray newName = dayName(to).toUtf8();
            auto &m = styled.members;
            const auto byName = [](const std::pair<QByteArray, QByteArray> &e, const QByteArray &n) {
                return e.first < n;
            };
            // Sorted as the writer sorts its keys (byte order).
            if (std::is_sorted(m.begin(), m.end(), [](const auto &a, const auto &b) { return a.first < b.first; })) {
                const auto old = std::lower_bound(m.begin(), m.end(), oldName, byName);
                if (old == m.end() || old->first != oldName)
                    return false;
                const auto taken = std::lower_bound(m.begin(), m.end(), newName, byName);
                if (taken != m.end() && taken->first == newName)
                    return false;
                // Copied before the erase, which invalidates the iterators. The insert position is
                // searched again afterwards: moving 01-05 to 01-10 among 01-05, 01-08, 01-12
                // leaves 08 and 12, and the member goes in before 12.
                const QByteArray value = old->second;
                m.erase(old);
                m.insert(std::lower_bound(m.begin(), m.end(), newName, byName), {newName, value});
                QByteArray out = styled.head;
                out.reserve(text.size() + 16);
                for (size_t i = 0; i < m.size(); ++i) {
                    out += "      \"";
                    out += m[i].first;
                    out += "\" : ";
                    out += m[i].second;
                    // Commas are set anew by position, because the moved member may become the
                    // last one or stop being it.
                    out += i + 1 < m.size() ? ",\n" : "\n";
                }
                out += styled.tail;
                text = QString::fromUtf8(out);
                return true;
            }
        }
    }
    // Reached when the text is laid out otherwise. The refusals are the same as above, and text
    // stays untouched until the new name is in place and the old one gone.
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
    // An invalid day has an empty name, so it is refused unless a member with an empty name
    // exists.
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
    // An existing value for the day is overwritten without a refusal, unlike in a move.
    cameraObject(root)[dayName(day).toStdString()] = value.toStdString();
    text = write(root);
    return true;
}

} // namespace FeatureKeyFrame
