#pragma once
#include <cstdint>

// Entity colour: by layer, by block, an index colour or a true colour.
class OdCmColor
{
public:
    enum ColorMethod { kByLayer, kByBlock, kByColor, kByACI };

    ColorMethod colorMethod() const { return m_method; }
    void setColorMethod(ColorMethod m) { m_method = m; }
    void setRGB(uint8_t r, uint8_t g, uint8_t b)
    {
        m_method = kByColor;
        m_r = r; m_g = g; m_b = b;
    }
    void setColorIndex(int16_t aci) { m_method = kByACI; m_index = aci; }
    uint8_t red() const { return m_r; }
    uint8_t green() const { return m_g; }
    uint8_t blue() const { return m_b; }
    // The index colour written next to a true colour: the nearest of the
    // standard colours 1..9.
    int16_t colorIndex() const;
    // 0x00RRGGBB.
    uint32_t rgb() const { return (uint32_t(m_r) << 16) | (uint32_t(m_g) << 8) | m_b; }

    bool operator==(const OdCmColor &o) const
    {
        return m_method == o.m_method && m_r == o.m_r && m_g == o.m_g && m_b == o.m_b && m_index == o.m_index;
    }

private:
    ColorMethod m_method = kByLayer;
    uint8_t m_r = 0, m_g = 0, m_b = 0;
    int16_t m_index = 256;
};
