#pragma once
// The members of a stored object (an action, or the document), given once
// and taken either into a Json::Value or straight into compact JSON text.
// Names are ASCII literals that need no escaping; each is given once.
#include "KeyFrame.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

class AniAction;
class CompactJsonWriter;

class AniJsonMembers
{
public:
    virtual ~AniJsonMembers() = default;
    virtual void text(const char *name, std::string_view utf8) = 0;
    virtual void integer(const char *name, int v) = 0;
    virtual void unsignedInteger(const char *name, unsigned v) = 0;
    virtual void real(const char *name, double v) = 0;
    virtual void boolean(const char *name, bool v) = 0;
    virtual void value(const char *name, const Json::Value &v) = 0;
    // A list of {"data": ..., "time": ...} objects; null when there are none.
    virtual void keyFrames(const char *name, const std::map<uint32_t, KeyFrame> &frames) = 0;
    // The actions' objects in order; those from topLevelFrom on are written
    // with parent 0. Null when there are none.
    virtual void actions(const char *name, const std::vector<AniAction *> &ordered, size_t topLevelFrom) = 0;
};

// Into the members of a Json::Value object.
class AniJsonTreeMembers : public AniJsonMembers
{
public:
    explicit AniJsonTreeMembers(Json::Value &object) : m_object(object) {}
    void text(const char *name, std::string_view utf8) override;
    void integer(const char *name, int v) override;
    void unsignedInteger(const char *name, unsigned v) override;
    void real(const char *name, double v) override;
    void boolean(const char *name, bool v) override;
    void value(const char *name, const Json::Value &v) override;
    void keyFrames(const char *name, const std::map<uint32_t, KeyFrame> &frames) override;
    void actions(const char *name, const std::vector<AniAction *> &ordered, size_t topLevelFrom) override;

private:
    Json::Value &m_object;
};

// Into compact JSON text: one object, its members put in name order when
// it ends.
class AniJsonTextMembers : public AniJsonMembers
{
public:
    explicit AniJsonTextMembers(CompactJsonWriter &out);
    void text(const char *name, std::string_view utf8) override;
    void integer(const char *name, int v) override;
    void unsignedInteger(const char *name, unsigned v) override;
    void real(const char *name, double v) override;
    void boolean(const char *name, bool v) override;
    void value(const char *name, const Json::Value &v) override;
    void keyFrames(const char *name, const std::map<uint32_t, KeyFrame> &frames) override;
    void actions(const char *name, const std::vector<AniAction *> &ordered, size_t topLevelFrom) override;
    // Writes "{...}" and starts a new object.
    void finish();

private:
    struct Member
    {
        const char *name;
        size_t begin, end;
    };
    // Opens a member whose value is then written into the writer.
    void open(const char *name);
    void close();

    CompactJsonWriter &m_out;
    // Values are first written after the text of the open object, then put
    // in order when it finishes.
    size_t m_start = 0;
    std::vector<Member> m_members;
    std::string m_sorted;
};
