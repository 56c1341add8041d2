#pragma once
#include <vgx/CVec2.h>
#include <vgx/CVec3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vgx {

// Text to be tessellated into triangles in 3-D: placed at a position in the
// plane of a normal, with its baseline along a direction. The anchor
// alignment picks the point of the text's box put at the position, like a
// keypad seen from above: 0 left-bottom (baseline), 1 centre-bottom,
// 2 right-bottom, 3 left-middle, 4 centre, 5 right-middle, 6 left-top,
// 7 centre-top, 8 right-top.
class XText {
public:
    XText() = default;
    XText(const std::wstring &content, const std::wstring &fontFile, double charSize)
        : m_content(content), m_fontFile(fontFile), m_charSize(charSize) {}

    void SetContent(const std::wstring &s) { m_content = s; }
    void SetFontFile(const std::wstring &s) { m_fontFile = s; }
    void SetCharSize(double s) { m_charSize = s; }
    void SetCharset(const std::string &s) { m_charset = s; }
    void SetPosition(const CVec3f &p) { m_position = p; }
    void SetNormal(const CVec3f &n) { m_normal = n; }
    void SetDirection(const CVec3f &d) { m_direction = d; }
    void SetAnchorAlignment(int a) { m_anchor = a; }

    const std::wstring &Content() const { return m_content; }
    const std::wstring &FontFile() const { return m_fontFile; }
    double CharSize() const { return m_charSize; }
    int AnchorAlignment() const { return m_anchor; }

    // Triangle list of the glyph outlines (primitive type 5 = triangle
    // list). False when there is nothing to draw or no font is usable. A
    // missing font file falls back to a system font (backslashes in the
    // path are read as separators).
    // Glyph outlines are triangulated once per font file and glyph (in
    // font units, so every size shares them); GUI thread only.
    bool TessellateText(std::vector<CVec3f> &vertices, std::vector<uint32_t> &indices, int &primitiveType) const;
    // Glyph triangulations kept so far.
    static size_t CachedGlyphCount();

private:
    std::wstring m_content;
    std::wstring m_fontFile;
    std::string m_charset = "chs";
    double m_charSize = 1.0;
    CVec3f m_position{0, 0, 0};
    CVec3f m_normal{0, 0, 1};
    CVec3f m_direction{1, 0, 0};
    int m_anchor = 0;
};

} // namespace vgx
