/*
 * Holds the settings of a sky as plain values; nothing here draws. Code with only the base type
 * can ask Kind() which concrete sky it has. The atmospheric sky starts with a full set of
 * defaults, and its setters replace one value at a time.
 */
#pragma once
#include <vgx/CReferenced.h>
#include <vgx/CVec3.h>

namespace vgx {

class CSky : public CReferenced {
public:
    enum EnKind { SKY_ATMOSPHERE = 1 };
    virtual int Kind() const = 0;

protected:
    // Protected, so outside code can neither delete a sky directly nor put one on the stack.
    ~CSky() override = default;
};

// Atmospheric sky: single scattering (Rayleigh and Mie) from a sun, clouds
// from noise, a ground colour below the horizon. Colours as 0..1 floats.
class CSkyAtmosphere : public CSky {
public:
    int Kind() const override { return SKY_ATMOSPHERE; }

    // The setters store first, so changed() runs with the new value in place. Nothing is clamped
    // or normalised, and setting an equal value still calls changed().
    void SetSunDirection(const CVec3f &d) { m_sun = d; changed(); }
    void SetSunEnergy(float e) { m_energy = e; changed(); }
    void SetKMie(float k) { m_kMie = k; changed(); }
    void SetKRayleigh(float k) { m_kRayleigh = k; changed(); }
    void SetGamma(float g) { m_gamma = g; changed(); }
    void SetCloudCover(float c) { m_cover = c; changed(); }
    void SetNoiseScale(float s) { m_noiseScale = s; changed(); }
    void SetNoiseWeight(float w) { m_noiseWeight = w; changed(); }
    void SetCloudColor(const CVec3f &c) { m_cloud = c; changed(); }
    void SetGroundColor(const CVec3f &c) { m_ground = c; changed(); }

    const CVec3f &GetSunDirection() const { return m_sun; }
    float GetSunEnergy() const { return m_energy; }
    float GetKMie() const { return m_kMie; }
    float GetKRayleigh() const { return m_kRayleigh; }
    float GetGamma() const { return m_gamma; }
    float GetCloudCover() const { return m_cover; }
    float GetNoiseScale() const { return m_noiseScale; }
    float GetNoiseWeight() const { return m_noiseWeight; }
    const CVec3f &GetCloudColor() const { return m_cloud; }
    const CVec3f &GetGroundColor() const { return m_ground; }

protected:
    ~CSkyAtmosphere() override = default;

private:
    void changed();
    // Not unit length: sqrt(1 + 0.37 * 0.37) is about 1.07.
    CVec3f m_sun{0, -1, -0.37f};
    float m_energy = 10;
    float m_kMie = 0.0006f;
    float m_kRayleigh = 0.004f;
    float m_gamma = 1.18f;
    float m_cover = 0.67f;
    float m_noiseScale = 32;
    float m_noiseWeight = 0.5f;
    CVec3f m_cloud{1, 1, 1};
    // In bytes this is 107, 153, 51, as 0.6 * 255 = 153 and 0.2 * 255 = 51.
    CVec3f m_ground{107.0f / 255.0f, 0.6f, 0.2f};
};

} // namespace vgx
