#pragma once
// JSON text of the loopback cloud's replies and requests (JsonCpp).
#include <QByteArray>

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace testsupport::cloudjson {

inline QByteArray write(const Json::Value &value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return QByteArray::fromStdString(Json::writeString(builder, value));
}

// Null (and ok false) for a text that does not parse.
inline Json::Value parse(const QByteArray &bytes, bool *ok = nullptr)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    const bool parsed = reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &value, &errors);
    if (ok)
        *ok = parsed;
    return parsed ? value : Json::Value();
}

} // namespace testsupport::cloudjson
