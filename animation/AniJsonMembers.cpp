/*
 * Turns the members an object reports about itself into either a Json::Value tree or compact text.
 * Nested actions are written by calling their writeMembers with a sink of the same kind, wrapped
 * in TopLevelMembers where the parent must read 0. The tree sink assigns members directly. The
 * text sink appends bare values to the shared writer, notes their offsets, and needs finish() to
 * turn them into an object.
 */
#include "AniJsonMembers.h"

#include "AniAction.h"
#include "CompactJson.h"

#include <algorithm>
#include <cstring>

namespace {

// An action written at the top level: its parent reads 0.
class TopLevelMembers : public AniJsonMembers
{
public:
    explicit TopLevelMembers(AniJsonMembers &to) : m_to(to) {}
    void text(const char *name, std::string_view utf8) override { m_to.text(name, utf8); }
    void integer(const char *name, int v) override { m_to.integer(name, v); }
    void unsignedInteger(const char *name, unsigned v) override
    {
        // Compares the characters, not the pointers, since equal literals may have different
        // addresses.
        m_to.unsignedInteger(name, std::strcmp(name, "parentID") == 0 ? 0u : v);
    }
    void real(const char *name, double v) override { m_to.real(name, v); }
    void boolean(const char *name, bool v) override { m_to.boolean(name, v); }
    void value(const char *name, const Json::Value &v) override { m_to.value(name, v); }
    void keyFrames(const char *name, const std::map<uint32_t, KeyFrame> &frames) override
    {
        m_to.keyFrames(name, frames);
    }
    void actions(const char *name, const std::vector<AniAction *> &ordered, size_t topLevelFrom) override
    {
        m_to.actions(name, ordered, topLevelFrom);
    }

private:
    AniJsonMembers &m_to;
};

} // namespace

void AniJsonTreeMembers::text(const char *name, std::string_view utf8)
{
    // Passing both ends keeps the length of the view, which need not be zero-terminated.
    m_object[name] = Json::Value(utf8.data(), utf8.data() + utf8.size());
}

void AniJsonTreeMembers::integer(const char *name, int v)
{
    m_object[name] = v;
}

void AniJsonTreeMembers::unsignedInteger(const char *name, unsigned v)
{
    m_object[name] = Json::UInt(v);
}

void AniJsonTreeMembers::real(const char *name, double v)
{
    m_object[name] = v;
}

void AniJsonTreeMembers::boolean(const char *name, bool v)
{
    m_object[name] = v;
}

void AniJsonTreeMembers::value(const char *name, const Json::Value &v)
{
    m_object[name] = v;
}

void AniJsonTreeMembers::keyFrames(const char *name, const std::map<uint32_t, KeyFrame> &frames)
{
    if (frames.empty()) {
        m_object[name] = Json::Value(Json::nullValue);
        return;
    }
    Json::Value list(Json::arrayValue);
    for (const auto &entry : frames) {
        Json::Value frame(Json::objectValue);
        frame["time"] = Json::UInt(entry.first);
        frame["data"] = entry.second.data;
        list.append(std::move(frame));
    }
    m_object[name] = std::move(list);
}

void AniJsonTreeMembers::actions(const char *name, const std::vector<AniAction *> &ordered, size_t topLevelFrom)
{
    // Starts as null and becomes an array at the first append, so an empty list is stored as null.
    Json::Value list;
    for (size_t i = 0; i < ordered.size(); ++i) {
        Json::Value object;
        // The sink holds a reference to object, so object may be moved into the list only after
        // writeMembers has returned.
        AniJsonTreeMembers members(object);
        if (i < topLevelFrom) {
            ordered[i]->writeMembers(members);
        } else {
            TopLevelMembers top(members);
            ordered[i]->writeMembers(top);
        }
        list.append(std::move(object));
    }
    m_object[name] = std::move(list);
}

AniJsonTextMembers::AniJsonTextMembers(CompactJsonWriter &out) : m_out(out), m_start(out.text().size())
{
}

void AniJsonTextMembers::open(const char *name)
{
    // Stores offsets, not pointers, because the text may reallocate as it grows. The name is kept
    // as a bare pointer and must stay valid until finish().
    m_members.push_back(Member{name, m_out.text().size(), 0});
}

void AniJsonTextMembers::close()
{
    // Ends the member opened last, so each open() needs its close() before the next one.
    m_members.back().end = m_out.text().size();
}

void AniJsonTextMembers::text(const char *name, std::string_view utf8)
{
    open(name);
    m_out.string(utf8);
    close();
}

void AniJsonTextMembers::integer(const char *name, int v)
{
    open(name);
    m_out.integer(v);
    close();
}

void AniJsonTextMembers::unsignedInteger(const char *name, unsigned v)
{
    open(name);
    m_out.unsignedInteger(v);
    close();
}

void AniJsonTextMembers::real(const char *name, double v)
{
    open(name);
    m_out.real(v);
    close();
}

void AniJsonTextMembers::boolean(const char *name, bool v)
{
    open(name);
    m_out.boolean(v);
    close();
}

void AniJsonTextMembers::value(const char *name, const Json::Value &v)
{
    open(name);
    m_out.value(v);
    close();
}

void AniJsonTextMembers::keyFrames(const char *name, const std::map<uint32_t, KeyFrame> &frames)
{
    open(name);
    if (frames.empty()) {
        m_out.null();
    } else {
        m_out.put('[');
        bool first = true;
        for (const auto &entry : frames) {
            // "data" comes before "time" to match the name order in which Json::Value keeps
            // members.
            m_out.put(first ? "{\"data\":" : ",{\"data\":");
            first = false;
            m_out.value(entry.second.data);
            m_out.put(",\"time\":");
            m_out.unsignedInteger(entry.first);
            m_out.put('}');
        }
        m_out.put(']');
    }
    close();
}

void AniJsonTextMembers::actions(const char *name, const std::vector<AniAction *> &ordered, size_t topLevelFrom)
{
    open(name);
    if (ordered.empty()) {
        m_out.null();
    } else {
        m_out.put('[');
        // One sink serves all the actions in turn, reusing its buffers. It has its own member
        // list, so the member opened above stays last in this one.
        AniJsonTextMembers object(m_out);
        for (size_t i = 0; i < ordered.size(); ++i) {
            if (i)
                m_out.put(',');
            // finish() left the start right behind the previous object; it has to move past the
            // comma, or the comma would be cut away with the raw values.
            object.m_start = m_out.text().size();
            if (i < topLevelFrom) {
                ordered[i]->writeMembers(object);
            } else {
                TopLevelMembers top(object);
                ordered[i]->writeMembers(top);
            }
            object.finish();
        }
        m_out.put(']');
    }
    close();
}

// Rebuilds the text from m_start on. If "time" wrote 5 and then "loop" wrote true, the raw text is
// 5true; sorting puts loop first, taken from offset 1 with length 4, giving
// {"loop":true,"time":5}. Without members the result is {}.
void AniJsonTextMembers::finish()
{
    std::string &out = m_out.text();
    std::sort(m_members.begin(), m_members.end(),
              [](const Member &a, const Member &b) { return std::strcmp(a.name, b.name) < 0; });
    // The values are copied out before the cut, since the sorted object is written over the same
    // place. Text before m_start, such as an enclosing object's, is untouched.
    m_sorted.assign(out, m_start, std::string::npos);
    out.resize(m_start);
    out += '{';
    for (size_t i = 0; i < m_members.size(); ++i) {
        const Member &m = m_members[i];
        if (i)
            out += ',';
        out += '"';
        out += m.name;
        out += "\":";
        // Member offsets count from the start of the whole text, the copy's from m_start.
        out.append(m_sorted, m.begin - m_start, m.end - m.begin);
    }
    out += '}';
    m_members.clear();
    m_start = out.size();
}
