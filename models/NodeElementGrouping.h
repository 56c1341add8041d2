#pragma once
// The element grouping document as stored in the grouping_name field of an
// animation's quillon row: Base64 text of the gzip stream of its JSON.
#include <QString>

namespace Json {
class Value;
}

namespace NodeElementGrouping {

enum class ReadStatus {
    Empty,      // no text: no stored groups
    Read,       // the document
    Unreadable, // not Base64, not gzip, too large or not a JSON object
};

// Inflates within a fixed limit; the document is null unless Read.
ReadStatus decode(const QString &text, Json::Value &document);
QString encode(const Json::Value &document);

} // namespace NodeElementGrouping
