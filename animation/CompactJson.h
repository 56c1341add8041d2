#pragma once
// JSON text in the compact form the stored documents use, written straight
// into a string: no spaces or line breaks, object members in byte order of
// their names, UTF-8 text as it is (only quotes, backslashes and control
// characters escaped, the latter as \u00xx or their short forms), doubles
// with 17 significant digits and ".0" when they would read as integers,
// NaN as null and infinities as +-1e+9999. The bytes are those of JsonCpp's
// stream writer with no indentation and UTF-8 output.
#include <json/value.h>

#include <cstdint>
#include <string>
#include <string_view>

class CompactJsonWriter
{
public:
    std::string &text() { return m_out; }

    void value(const Json::Value &v);
    void string(std::string_view utf8);
    void integer(int64_t v);
    void unsignedInteger(uint64_t v);
    void real(double v);
    void boolean(bool v) { m_out += v ? "true" : "false"; }
    void null() { m_out += "null"; }
    // A member name and its colon; the caller writes the comma before it.
    void name(std::string_view key)
    {
        string(key);
        m_out += ':';
    }
    void put(char c) { m_out += c; }
    void put(std::string_view raw) { m_out.append(raw.data(), raw.size()); }

private:
    std::string m_out;
};

std::string compactJsonText(const Json::Value &v);

// Reader of plain JSON text (whitespace between tokens allowed), giving the
// values JsonCpp's reader gives. Anything beyond that plain form —
// comments, trailing commas, a member name given twice, surrogate escapes,
// raw control characters, numbers out of range, deep nesting, errors of any
// kind — makes it return false, and the caller hands the text to JsonCpp,
// which then decides (and reports) as it always has. The public steps let a
// caller walk an object or array of its own and read the values in it.
class PlainJsonReader
{
public:
    PlainJsonReader(const char *begin, const char *end) : m_p(begin), m_end(end) {}

    // The whole text: an object or array, then nothing but whitespace.
    bool document(Json::Value &out);
    // One value of any kind at the next token.
    bool value(Json::Value &out) { return value(out, 1); }
    // A member name and its colon; the name is valid until the next read.
    bool memberName(std::string_view &name);
    // Takes c as the next token.
    bool take(char c);
    // The first byte of the next token, '\0' at the end.
    char peek();
    bool atEnd();

private:
    static constexpr int kMaxDepth = 500;

    void skipSpace();
    bool atDelimiter() const;
    bool literal(const char *word, size_t n);
    bool value(Json::Value &out, int depth);
    bool object(Json::Value &out, int depth);
    bool array(Json::Value &out, int depth);
    bool string();
    bool number(Json::Value &out);

    const char *m_p;
    const char *const m_end;
    std::string m_text;
};

// The text read by PlainJsonReader::document into out; false (out left as
// it was) when the reader declines it.
bool readPlainJson(const char *begin, const char *end, Json::Value &out);
