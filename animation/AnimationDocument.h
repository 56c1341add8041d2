#pragma once
// The codec of the stored text of an animation document (the document
// itself is AniActionManager): its compact JSON (members in key order) as
// UTF-8, gzip-compressed with a fixed header, then Base64 without line
// breaks. The same document always gives the same text, which is how the
// workspace tells whether it changed. Older texts were indented; they read
// the same.
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Json {
class Value;
}

class AniAction;

// Largest JSON text a stored document may inflate to.
constexpr qint64 kMaxAnimationDocumentBytes = qint64(128) * 1024 * 1024;
// What an open may build from that text, far above real animations (a few
// thousand key frames): the key frames of all actions together, and the
// JSON values of the whole document, which bound the memory an open takes.
constexpr qint64 kMaxAnimationKeyFrames = 200000;
constexpr qint64 kMaxAnimationJsonValues = 8000000;

// Why a document's JSON text is past the budget above, counted in one pass
// without building it; empty when it is within.
QString animationBudgetExcess(const char *begin, const char *end);

// The stored text; empty for a null value, and for a document whose JSON
// is longer or holds more than the reader takes (tooLarge is then set), so
// that nothing is written that could not be opened again.
QString encodeAnimationDocument(const Json::Value &document, bool *tooLarge = nullptr);
// The same from the document's compact JSON text.
QString encodeAnimationText(const std::string &json, bool *tooLarge = nullptr);
// Reads stored text into the value: true when it inflated to JSON that
// parsed. An empty, damaged or over-long text, or one past the budget,
// gives false and leaves the value untouched; refusal then receives the
// reason of a text past the budget.
bool decodeAnimationDocument(const QString &text, Json::Value &document, QString *refusal = nullptr);
// The two steps of decodeAnimationDocument: the stored text inflated to its
// JSON text (empty when damaged, empty, over-long or past the budget), and
// that parsed.
QByteArray inflateAnimationText(const QString &text, QString *refusal = nullptr);
bool parseAnimationJson(const QByteArray &json, Json::Value &document);

// Every action of the id map (null entries skipped) in the order the
// document writes them: the top level by list index, then the children of
// each in turn, level by level; equal list indices put the larger id
// first. Actions no walk from the top reaches (a parent id naming nothing,
// or parents in a loop) follow at the end, so none is ever left out;
// unreachable is set to how many those are.
std::vector<AniAction *> actionsInTreeOrder(const std::map<uint32_t, AniAction *> &actions,
                                            size_t *unreachable = nullptr);
