/*
 * Holds a light's name, colours, direction and two switches, and hands them out by plain getters.
 * A new light is enabled, shines down the Z axis with dim ambient and full white diffuse and
 * specular, and is no head lamp.
 */
#pragma once
#include <vgx/CColor.h>
#include <vgx/CReferenced.h>
#include <vgx/CVec3.h>

#include <QString>

namespace vgx {

// Directional light. The head lamp follows the camera direction.
class CLight : public CReferenced {
public:
    explicit CLight(const QString &name) : m_name(name) {}
    const QString &GetName() const { return m_name; }
    // Forwards to the CColor overload, so both forms take the same path.
    void SetAmbient(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { SetAmbient(CColor(r, g, b, a)); }
    void SetAmbient(const CColor &c);
    void SetDiffuse(const CColor &c);
    void SetSpecular(const CColor &c);
    const CColor &GetAmbient() const { return m_ambient; }
    const CColor &GetDiffuse() const { return m_diffuse; }
    const CColor &GetSpecular() const { return m_specular; }
    void SetEnabled(bool on);
    bool IsEnabled() const { return m_enabled; }
    // Direction the light travels (world); ignored for a head lamp.
    void SetDirection(const CVec3f &d);
    const CVec3f &GetDirection() const { return m_direction; }
    void SetHeadLamp(bool on);
    bool IsHeadLamp() const { return m_headLamp; }

protected:
    // Protected, so a light lives on the heap and ends through its reference count.
    ~CLight() override = default;

private:
    QString m_name;
    CColor m_ambient{30, 30, 30, 255}, m_diffuse{255, 255, 255, 255}, m_specular{255, 255, 255, 255};
    CVec3f m_direction{0, 0, -1};
    bool m_enabled = true;
    bool m_headLamp = false;
};

} // namespace vgx
