/*
 * Turns the grouping JSON into storable text and back: encode compresses and then applies Base64,
 * while decode undoes these steps in reverse order and stops at the first that fails.
 */
#include "NodeElementGrouping.h"

#include <GzipHelpers.h>

#include <json/json.h>

#include <memory>
#include <string>

namespace NodeElementGrouping {

namespace {

// A grouping of a few hundred thousand elements is some ten megabytes.
constexpr qint64 kMaxGroupingBytes = qint64(256) * 1024 * 1024;

} // namespace

ReadStatus decode(const QString &text, Json::Value &document)
{
    // Cleared first, so that a caller's former document does not survive an Empty or Unreadable
    // result.
    document = Json::Value();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return ReadStatus::Empty;
    // Strict decoding: a stray character inside the text is an error instead of being skipped.
    const QByteArray::FromBase64Result base64 =
        QByteArray::fromBase64Encoding(trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!base64 || base64.decoded.isEmpty())
        return ReadStatus::Unreadable;
    const QByteArray json = gzipUncompress(base64.decoded, kMaxGroupingBytes);
    if (json.isEmpty())
        return ReadStatus::Unreadable;
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 200;
    // Further content after the JSON document makes the parse fail.
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Parsed into a local value, so document is filled only once the last check has passed.
    Json::Value parsed;
    std::string errors;
    if (!reader->parse(json.constData(), json.constData() + json.size(), &parsed, &errors) || !parsed.isObject())
        return ReadStatus::Unreadable;
    document = parsed;
    return ReadStatus::Read;
}

QString encode(const Json::Value &document)
{
    Json::StreamWriterBuilder builder;
    // An empty indentation writes the JSON without line breaks, which keeps the input to the
    // compression small.
    builder["indentation"] = "";
    const std::string json = Json::writeString(builder, document);
    return QString::fromLatin1(gzipCompress(QByteArray::fromStdString(json)).toBase64());
}

} // namespace NodeElementGrouping
