#pragma once
#include "OdString.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class OdDbObjectId;

// Builds ASCII DXF group pairs into one buffer: the code right-aligned in
// three columns, then the value, each on its own line. Numbers go through
// std::to_chars (shortest form that reads back the same double).
class OdDxfOut
{
public:
    void group(int code, std::string_view value);
    void group(int code, const char *value) { group(code, std::string_view(value)); }
    void group(int code, const OdString &value);
    void groupInt(int code, long long value);
    void groupDouble(int code, double value);
    void groupHandle(int code, uint64_t handle);
    // code, code + 10, code + 20.
    void point(int code, double x, double y, double z);
    void point2(int code, double x, double y);

    std::string &buffer() { return m_buf; }

    // The DXF text of a record's name, looked up once per record; the
    // fallback when the id names no record.
    const std::string &recordName(const OdDbObjectId &id, const char *fallback);

    // A text value as DXF holds it: line breaks as "\P", other control
    // characters as spaces.
    static std::string textValue(const OdString &text);
    // The contents of a multi-line text as DXF holds them: as textValue,
    // with the characters that start format codes escaped.
    static std::string mtextValue(const OdString &text);

private:
    void code(int c);
    std::string m_buf;
    std::unordered_map<uint64_t, std::string> m_names;
    std::string m_fallback;
};
