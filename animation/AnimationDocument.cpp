/*
 * Turns an animation document into its stored text and back, and puts its actions in writing
 * order. Encoding goes from value to compact JSON, gzip and Base64, and decoding takes the same
 * steps backwards. Both directions run the text through the same one-pass counter, so the writer
 * refuses what the reader would refuse. Failures come back as an empty result or false, with the
 * optional out parameters telling an over-budget document from other failures.
 */
#include "AnimationDocument.h"

#include "AniAction.h"
#include "CompactJson.h"
#include "GzipHelpers.h"

#include <json/json.h>

#include <QByteArray>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <vector>

// A null document gives empty text without reaching encodeAnimationText, so the flag has to be
// cleared here as well.
QString encodeAnimationDocument(const Json::Value &document, bool *tooLarge)
{
    if (document.isNull()) {
        if (tooLarge)
            *tooLarge = false;
        return QString();
    }
    return encodeAnimationText(compactJsonText(document), tooLarge);
}

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Past a comment as JsonCpp's reader takes them ("//" to the line's end,
// "/*" to "*/"), or p itself when none starts there.
const char *pastComment(const char *p, const char *end)
{
    if (end - p < 2 || p[0] != '/')
        return p;
    if (p[1] == '/') {
        p += 2;
        while (p < end && *p != '\n')
            ++p;
        return p;
    }
    if (p[1] == '*') {
        p += 2;
        while (end - p >= 2 && !(p[0] == '*' && p[1] == '/'))
            ++p;
        // A block comment that is never closed swallows the rest of the text.
        return end - p >= 2 ? p + 2 : end;
    }
    return p;
}

} // namespace

// The scan counts and does not validate: stray brackets or broken literals pass through and are
// left to the parser. Each branch moves p forward, so the loop ends on malformed text too, and it
// stops as soon as one count is past its limit.
QString animationBudgetExcess(const char *p, const char *end)
{
    qint64 values = 0, keyFrames = 0;
    // Per open object or array: whether it is an array of key frames.
    std::vector<bool> frames;
    bool frameMember = false; // the member name just read names key frames
    // A value counts as a key frame only when it sits directly in a key-frame array.
    // {"mapKeyFrameData":[[1,{}],[2,{}]]} gives 8 values and 2 key frames: the inner numbers and
    // objects have the pairs as their parent, not the marked array.
    auto value = [&] {
        ++values;
        if (!frames.empty() && frames.back())
            ++keyFrames;
        frameMember = false;
    };
    while (p < end && values <= kMaxAnimationJsonValues && keyFrames <= kMaxAnimationKeyFrames) {
        const char c = *p;
        if (isJsonSpace(c) || c == ',' || c == ':') {
            ++p;
        } else if (c == '/') {
            const char *q = pastComment(p, end);
            p = q == p ? p + 1 : q;
        } else if (c == '{' || c == '[') {
            // Read before value() clears frameMember. The bracket itself is counted as a value of
            // the enclosing container, so the push comes after the count.
            const bool ofFrames = c == '[' && frameMember;
            value();
            frames.push_back(ofFrames);
            ++p;
        } else if (c == '}' || c == ']') {
            if (!frames.empty())
                frames.pop_back();
            ++p;
        } else if (c == '"') {
            const char *s = ++p;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string.
            while (p < end && *p != '"')
                p += *p == '\\' && end - p >= 2 ? 2 : 1;
            const std::string_view text(s, size_t(std::min(p, end) - s));
            p = std::min(p + 1, end);
            // A member name when a colon follows.
            const char *q = p;
            while (q < end && (isJsonSpace(*q) || pastComment(q, end) != q))
                q = isJsonSpace(*q) ? q + 1 : pastComment(q, end);
            if (q < end && *q == ':') {
                frameMember = text == "mapKeyFrameData" || text == "m_mapKeyFrameTrans";
                p = q + 1;
            } else {
                value();
            }
        } else {
            // A number or a literal.
            value();
            // The first character is none of these delimiters, since the branches above took
            // those, so at least one character is consumed.
            while (p < end && !isJsonSpace(*p) && *p != ',' && *p != ']' && *p != '}' && *p != ':' && *p != '/')
                ++p;
        }
    }
    if (keyFrames > kMaxAnimationKeyFrames)
        return QStringLiteral("关键帧超过 %1 个").arg(kMaxAnimationKeyFrames);
    if (values > kMaxAnimationJsonValues)
        return QStringLiteral("数据项超过 %1 个").arg(kMaxAnimationJsonValues);
    return QString();
}

QString encodeAnimationText(const std::string &text, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (qint64(text.size()) > kMaxAnimationDocumentBytes
        || !animationBudgetExcess(text.data(), text.data() + text.size()).isEmpty()) {
        if (tooLarge)
            *tooLarge = true;
        return QString();
    }
    // fromRawData borrows the bytes of text, which outlives the call. The size check above keeps
    // the length far below the int limit, so the cast loses nothing.
    const QByteArray packed = gzipCompress(QByteArray::fromRawData(text.data(), int(text.size())));
    return QString::fromLatin1(packed.toBase64());
}

bool decodeAnimationDocument(const QString &text, Json::Value &document, QString *refusal)
{
    const QByteArray json = inflateAnimationText(text, refusal);
    return !json.isEmpty() && parseAnimationJson(json, document);
}

QByteArray inflateAnimationText(const QString &text, QString *refusal)
{
    if (refusal)
        refusal->clear();
    if (text.isEmpty())
        return QByteArray();
    const QByteArray json = gzipUncompress(QByteArray::fromBase64(text.toLatin1()), kMaxAnimationDocumentBytes);
    // An empty result of the inflation holds no values and so passes the count. It is returned as
    // empty with refusal left clear, which sets it apart from a text past the budget.
    const QString excess = animationBudgetExcess(json.constData(), json.constData() + json.size());
    if (excess.isEmpty())
        return json;
    if (refusal)
        *refusal = excess;
    return QByteArray();
}

bool parseAnimationJson(const QByteArray &json, Json::Value &document)
{
    // The stored text is plain compact JSON; anything else goes to JsonCpp.
    if (readPlainJson(json.constData(), json.constData() + json.size(), document))
        return true;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    // JsonCpp reports some input, such as nesting past its stack limit, by throwing instead of
    // returning false.
    try {
        if (!reader->parse(json.constData(), json.constData() + json.size(), &parsed, &errors))
            return false;
    } catch (const Json::Exception &) {
        return false;
    }
    // Swapped in only after a full parse, so a failure above leaves the caller's value as it was.
    document.swap(parsed);
    return true;
}

std::vector<AniAction *> actionsInTreeOrder(const std::map<uint32_t, AniAction *> &actions, size_t *unreachable)
{
    std::vector<AniAction *> sorted;
    sorted.reserve(actions.size());
    for (const auto &entry : actions)
        if (entry.second)
            sorted.push_back(entry.second);
    // With equal list indices, id 9 comes before id 5.
    std::stable_sort(sorted.begin(), sorted.end(), [](const AniAction *a, const AniAction *b) {
        if (a->listIndex() != b->listIndex())
            return a->listIndex() < b->listIndex();
        return a->id() > b->id();
    });

    // Children of each parent in the sorted order.
    std::unordered_map<uint32_t, std::vector<AniAction *>> children;
    for (AniAction *a : sorted)
        children[a->parentId()].push_back(a);

    std::vector<AniAction *> result;
    result.reserve(sorted.size());
    // Marks what is already placed, so parents in a loop cannot add an action twice.
    std::unordered_map<const AniAction *, bool> taken;
    auto takeChildrenOf = [&](uint32_t parent) {
        auto it = children.find(parent);
        if (it == children.end())
            return;
        for (AniAction *c : it->second)
            if (!taken[c]) {
                taken[c] = true;
                result.push_back(c);
            }
    };
    takeChildrenOf(0);
    // Breadth-first: result is both the output and the queue, and it grows while it is walked,
    // hence the index. An action with id 0 is skipped because the children of parent 0 were taken
    // as the top level.
    for (size_t i = 0; i < result.size() && result.size() < sorted.size(); ++i)
        if (result[i]->id() != 0)
            takeChildrenOf(result[i]->id());
    // Counted before the leftovers are appended, so the difference below is the number of
    // unreachable actions.
    const size_t reached = result.size();
    for (AniAction *a : sorted)
        if (!taken[a])
            result.push_back(a);
    if (unreachable)
        *unreachable = result.size() - reached;
    return result;
}
