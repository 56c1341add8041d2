#pragma once
#include <vgx/CColor.h>
#include <vgx/CRefPtr.h>
#include <vgx/CStateSet.h>

#include <QHash>
#include <QString>

// Shared colour materials. GetColorMaterial gives one state set per colour
// value, so callers can tell "same material" by pointer: lit, two-sided,
// both faces drawn; a colour whose alpha is below 255 blends (mode 0) and
// does not write depth.
class MaterialLibrary
{
public:
    static MaterialLibrary *instance();

    vgx::CStateSet *GetColorMaterial(const vgx::CColor &colour);
    // Kept for the project's load and update steps: colour materials need
    // no file, so both only drop the cache of unused sets.
    void loadMaterialLibrary();
    void updateMaterial();
    int count() const { return m_colours.size(); }

private:
    MaterialLibrary() = default;
    QHash<quint32, vgx::CRefPtr<vgx::CStateSet>> m_colours;
};
