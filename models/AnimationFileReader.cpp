// The key-frame text beside a 3DS model ("<id>.3ds.Animation"): tokens
// split at white space, keywords in GBK, names in UTF-8 with "$" for a
// space, numbers in the C locale. Nothing in the program writes it.
#include "AnimationEntManager.h"

#include <Global.h>
#include <Singleton.h>

#include <QFile>
#include <QTextCodec>

#include <cmath>
#include <limits>
#include <map>

namespace {

QByteArray gbk(const char *utf8)
{
    // Looked up once; if Qt offers no GBK codec, the keywords stay in UTF-8.
    static QTextCodec *codec = QTextCodec::codecForName("GBK");
    const QString text = QString::fromUtf8(utf8);
    return codec ? codec->fromUnicode(text) : text.toUtf8();
}

// Keywords are encoded once and then compared as raw bytes, so the text itself need not be decoded
// from GBK.
struct Keywords
{
    QByteArray action = gbk("动作:");
    QByteArray isGroup = gbk("是否组合动作:");
    QByteArray enabled = gbk("是否启用:");
    QByteArray loop = gbk("是否循环:");
    QByteArray pingPong = gbk("是否回放:");
    QByteArray startTime = gbk("开始时间:");
    QByteArray endTime = gbk("结束时间:");
    QByteArray elements = gbk("关联图元:");
    QByteArray startFrame = gbk("开始帧:");
    QByteArray endFrame = gbk("结束帧:");
    QByteArray parameters = gbk("参数:");
    QByteArray businessNames = gbk("业务名称:");
};

const Keywords &keywords()
{
    static const Keywords k;
    return k;
}

// A forward-only cursor over the text. A reading method uses up its token even when it returns
// false, so a caller cannot try another reading of the same token and has to give up the block.
class Tokens
{
public:
    explicit Tokens(const QByteArray &text) : m_text(text) {}

    bool atEnd()
    {
        // Trailing white space is skipped first, or a final line break would look like the start
        // of another action.
        skipSpace();
        return m_pos >= m_text.size();
    }
    bool next(QByteArray &token)
    {
        skipSpace();
        if (m_pos >= m_text.size())
            return false;
        const int start = m_pos;
        while (m_pos < m_text.size() && !isSpace(m_text.at(m_pos)))
            ++m_pos;
        token = m_text.mid(start, m_pos - start);
        return true;
    }
    bool expect(const QByteArray &keyword)
    {
        QByteArray token;
        return next(token) && token == keyword;
    }
    bool integer(qint64 &value)
    {
        QByteArray token;
        if (!next(token))
            return false;
        bool ok = false;
        value = token.toLongLong(&ok, 10);
        return ok;
    }
    bool integer32(int &value)
    {
        qint64 v = 0;
        // The range is checked in 64 bits before narrowing: 3000000000 fails here but is accepted
        // by id, whose limit is 4294967295.
        if (!integer(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return false;
        value = int(v);
        return true;
    }
    bool id(quint32 &value)
    {
        qint64 v = 0;
        if (!integer(v) || v < 0 || v > qint64(std::numeric_limits<quint32>::max()))
            return false;
        value = quint32(v);
        return true;
    }
    // Finite values only: a NaN or infinity would end up in node matrices.
    bool real(float &value)
    {
        QByteArray token;
        if (!next(token))
            return false;
        bool ok = false;
        const double v = token.toDouble(&ok);
        // The limit is tested on the double, because converting a value such as 1e39 to float
        // would be out of range.
        if (!ok || !std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
            return false;
        value = float(v);
        return true;
    }
    bool flag(bool &value)
    {
        QByteArray token;
        if (!next(token))
            return false;
        // Only the exact token "true" sets the flag; "True" or "1" reads as false without an
        // error. The method fails only at the end of the text.
        value = token == "true";
        return true;
    }
    bool name(QString &value)
    {
        QByteArray token;
        if (!next(token))
            return false;
        // White space ends a token, so names carry "$" instead: "Open$Door" becomes "Open Door".
        value = QString::fromUtf8(token).replace(QLatin1Char('$'), QLatin1Char(' '));
        return true;
    }

private:
    // Compares plain bytes, independent of the locale. The second byte of a GBK character is 0x40
    // or higher, so none of these values can split a keyword.
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    void skipSpace()
    {
        while (m_pos < m_text.size() && isSpace(m_text.at(m_pos)))
            ++m_pos;
    }
    QByteArray m_text;
    int m_pos = 0;
};

// Reads a brace, as many numbers as the frame has values, then two lists that each begin with
// their count. On failure the frame stays partly filled, and the record holding it is dropped by
// readAnimationText.
bool readKeyFrame(Tokens &in, AnimationKeyFrame &frame)
{
    const Keywords &k = keywords();
    if (!in.expect("{"))
        return false;
    for (float &v : frame.values)
        if (!in.real(v))
            return false;
    int count = 0;
    if (!in.expect(k.parameters) || !in.integer32(count))
        return false;
    // A count of zero or less reads no entries.
    for (int i = 0; i < count; ++i) {
        int p = 0;
        if (!in.integer32(p))
            return false;
        frame.parameters.append(p);
    }
    if (!in.expect(k.businessNames) || !in.integer32(count))
        return false;
    for (int i = 0; i < count; ++i) {
        int number = 0;
        QString name;
        if (!in.integer32(number) || !in.name(name))
            return false;
        // Stored both ways, for lookup by number and by name.
        frame.businessNames.insert(number, name);
        frame.businessNumbers.insert(name, number);
    }
    return in.expect("}");
}

bool readTime(Tokens &in, double &time)
{
    int t = 0;
    if (!in.integer32(t))
        return false;
    // A negative time becomes 0, so -5 starts at 0.
    time = t < 0 ? 0 : t;
    return true;
}

// Fields must come in exactly this order, each behind its keyword. The conditions rely on
// left-to-right evaluation that stops at the first failure, so swapping operands changes the
// format that is accepted.
bool readAction(Tokens &in, AnimationActionRecord &r)
{
    const Keywords &k = keywords();
    if (!in.expect(k.action) || !in.name(r.name) || !in.expect("{"))
        return false;
    if (!in.expect("ID:") || !in.id(r.id) || !in.expect("PID:") || !in.id(r.pid))
        return false;
    if (!in.expect(k.isGroup) || !in.flag(r.isGroup) || !in.expect(k.enabled) || !in.flag(r.enabled)
        || !in.expect(k.loop) || !in.flag(r.loop) || !in.expect(k.pingPong) || !in.flag(r.pingPong))
        return false;
    if (!in.expect(k.startTime) || !readTime(in, r.startTime) || !in.expect(k.endTime) || !readTime(in, r.endTime))
        return false;
    // Times in the wrong order are exchanged instead of rejected: 500 and 200 give a range from
    // 200 to 500.
    if (r.endTime < r.startTime)
        std::swap(r.startTime, r.endTime);
    if (!in.expect(k.elements))
        return false;
    // The list ends only at -1; the end of the text or a token that is no
    // integer first makes the block malformed.
    for (;;) {
        qint64 index = 0;
        if (!in.integer(index))
            return false;
        // "3 7 -1" gives the indices 3 and 7. Other negative numbers are stored and later skipped
        // by buildTrack.
        if (index == -1)
            break;
        r.relatedElements.append(index);
    }
    // The frame blocks hold no name of their own, so both take the action's.
    r.startFrame.name = r.endFrame.name = r.name;
    if (!in.expect(k.startFrame) || !readKeyFrame(in, r.startFrame) || !in.expect(k.endFrame)
        || !readKeyFrame(in, r.endFrame))
        return false;
    return in.expect("}");
}

} // namespace

QString AnimationEntManager::animationFilePath(quint64 modelFileId)
{
    // One arg call fills both places of %2: id 12 ends in "max3d_file/12/12.3ds.Animation".
    return QStringLiteral("%1max3d_file/%2/%2.3ds.Animation")
        .arg(Singleton<Global>::instance()->projectAppDir)
        .arg(modelFileId);
}

std::vector<AnimationActionRecord> AnimationEntManager::readAnimationFile(quint64 modelFileId)
{
    QFile file(animationFilePath(modelFileId));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return readAnimationText(file.readAll());
}

std::vector<AnimationActionRecord> AnimationEntManager::readAnimationText(const QByteArray &text)
{
    Tokens in(text);
    qint64 version = 0;
    // Any version other than 100 gives an empty result.
    if (!in.expect("Korvan.ZYV.Animation.Export.File") || !in.expect("Version") || !in.integer(version)
        || version != 100)
        return {};

    std::vector<AnimationActionRecord> records;
    while (!in.atEnd()) {
        AnimationActionRecord r;
        if (!readAction(in, r))
            break; // a malformed block ends the reading; earlier blocks stay
        records.push_back(std::move(r));
    }

    // Group: an action with a parent goes to its parent's list, a top-level
    // action that is no group to a list of its own; a top-level group only
    // gives the record its list is headed by.
    std::map<quint32, std::vector<const AnimationActionRecord *>> lists;
    std::map<quint32, const AnimationActionRecord *> byId;
    // Both maps point into records, which must not grow or be moved from until the result is
    // built. Example: group 1, action 2 with parent 1 and single action 3 give the lists 1: {2}
    // and 3: {3}, so the result is action 1 with child 2, and action 3 without children. A group
    // that no action names as its parent gets no list and does not appear.
    for (const AnimationActionRecord &r : records) {
        if (r.pid != 0)
            lists[r.pid].push_back(&r);
        else if (!r.isGroup)
            lists[r.id].push_back(&r);
        // When an id occurs twice, the later action becomes the head of the list.
        byId[r.id] = &r;
    }
    std::vector<AnimationActionRecord> result;
    // The map yields ascending ids; loadEntity sorts by start time afterwards, so ids decide only
    // between equal times.
    for (const auto &[key, members] : lists) {
        const auto head = byId.find(key);
        if (head == byId.end())
            continue; // children of a parent the text does not hold are dropped
        AnimationActionRecord entry = *head->second;
        entry.children.clear();
        // A single action is a member of its own list and must not become its own child.
        for (const AnimationActionRecord *member : members)
            if (member->id != key) {
                AnimationActionRecord child = *member;
                child.children.clear();
                entry.children.push_back(std::move(child));
            }
        result.push_back(std::move(entry));
    }
    return result;
}
