// A writer that streams JSON text in the same form as Json::StyledWriter:
// three-space indents, " : " after member names, short arrays of simple
// values on one line and a final newline. Callers give members in the order
// JsonCpp keeps them (by name, bytewise).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class StyledJsonWriter
{
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    // A member name; its value follows.
    void key(std::string_view name);
    // A member name already quoted and followed by " : " (see quotedKey).
    void rawKey(std::string_view quoted);

    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    void unsignedInteger(std::uint64_t value);
    void real(double value);
    void string(std::string_view utf8);

    // The text with its final newline; the writer starts afresh.
    std::string take();

    static std::string quoted(std::string_view utf8);
    static std::string quotedKey(std::string_view name) { return quoted(name) + " : "; }

private:
    struct Open
    {
        bool array;
        bool empty = true;
        bool simple = true;         // no non-empty object or array among the items
        std::size_t start = 0;      // offset of the opening bracket
        std::vector<std::size_t> items; // offsets of the items' text, while it may go on one line
    };

    void beforeValue();
    void nextMember();
    void afterValue(bool container);
    void newLine(std::size_t depth);
    static void appendQuoted(std::string &out, std::string_view utf8);

    std::string m_text;
    std::vector<Open> m_open;
    bool m_afterKey = false;
};
