/*
 * Copies a JSON settings file onto the process-wide record, field by field. read() loads the whole
 * text, parses it and hands each member that is present and not null to a small typed reader,
 * which writes its target only when the value's type fits. Repeated reads therefore layer over
 * earlier ones.
 */
#include "ViewerSettings.h"

#include <json/json.h>

#include <fstream>
#include <sstream>

ViewerSettings &ViewerSettings::instance()
{
    static ViewerSettings s;
    return s;
}

namespace {

void readColour(const Json::Value &v, vgx::CColor &c)
{
    if (!v.isObject()) return;
    auto byte = [&v](const char *key, uint8_t &out) {
        const Json::Value &m = v[key];
        // An integer outside 0 to 255 wraps: 300 gives 44. A missing channel looks up as null and
        // keeps its value.
        if (m.isInt64() || m.isUInt64()) out = uint8_t(m.asInt64() & 0xFF); // the low byte, as stored
    };
    byte("R", c.r);
    byte("G", c.g);
    byte("B", c.b);
    byte("A", c.a);
}

void readBool(const Json::Value &v, bool &out)
{
    if (v.isBool() || v.isIntegral()) out = v.asBool();
}

void readInt(const Json::Value &v, int &out)
{
    // isInt() checks the range first, since asInt() throws on a number too large for int.
    if (v.isIntegral() && v.isInt()) out = v.asInt();
}

void readTexts(const Json::Value &v, QSet<QString> &out)
{
    if (!v.isArray()) return;
    // Adds to the set without clearing it, so ids from an earlier read stay.
    for (const Json::Value &e : v)
        if (e.isString()) out.insert(QString::fromStdString(e.asString()));
}

} // namespace

bool ViewerSettings::read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // A parse error leaves what could be read; the defaults stay for the rest.
    reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    if (!root.isObject()) return true;

    // isMember() comes first because operator[] on the non-const root would insert the missing
    // key.
    auto has = [&root](const char *key) { return root.isMember(key) && !root[key].isNull(); };
    if (has("selectID")) readTexts(root["selectID"], m_selectIds);
    if (has("auxID")) readTexts(root["auxID"], m_auxIds);
    if (has("Background")) readColour(root["Background"], m_background);
    if (has("lineColor")) readColour(root["lineColor"], m_lineColor);
    if (has("Ortho")) readBool(root["Ortho"], m_ortho);
    if (has("Height")) readInt(root["Height"], m_height);
    if (has("Level")) {
        readBool(root["Level"], m_level);
        // Must follow "Ortho": a false level overrides it. Without a "Level" member, m_ortho
        // stands even though m_level defaults to false.
        if (!m_level) m_ortho = false;
    }
    if (has("Thumbnial")) readBool(root["Thumbnial"], m_thumbnail);
    if (has("ViewDir")) readInt(root["ViewDir"], m_viewDir);
    if (has("ImageName") && root["ImageName"].isString()) m_imageName = root["ImageName"].asString();
    if (has("AutomaticallyCloseWindow")) readBool(root["AutomaticallyCloseWindow"], m_autoClose);
    if (has("ShowSceneBox")) readBool(root["ShowSceneBox"], m_showSceneBox);
    if (has("OutputMergeBoxJson")) readBool(root["OutputMergeBoxJson"], m_outputMergeBoxJson);
    return true;
}
