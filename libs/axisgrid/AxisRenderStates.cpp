/*
 * Holds the display scale, the on-top flag and two line state sets for the whole process. The
 * setters only store their value, so nothing is redrawn until other code reads it.
 */
#include "AxisRenderStates.h"

namespace {
double g_displayScale = 2.0;
uint8_t g_onTop = 0;
vgx::CRefPtr<vgx::CStateSet> g_onTopSet;
vgx::CRefPtr<vgx::CStateSet> g_depthSet;

vgx::CRefPtr<vgx::CStateSet> makeLineSet(int depthFunc)
{
    vgx::CRefPtr<vgx::CStateSet> s(new vgx::CStateSet);
    s->SetDepthTestEnabled(true);
    s->SetDepthWriteEnabled(true);
    s->SetDepthTestFunction(depthFunc);
    s->SetClipPlanesEnabled(false);
    s->SetLightingEnabled(false);
    s->SetLineWidth(1.0f);
    s->SetLightModelTwoSided(true);
    s->SetFaceMode(vgx::FACE_BOTH);
    return s;
}
} // namespace

void setDisplayScale(double scale) { g_displayScale = scale; }
double getDisplayScale() { return g_displayScale; }
void setAlwaysOnTopFlag(uint8_t flag) { g_onTop = flag; }
uint8_t getAlwaysOnTopFlag() { return g_onTop; }

const vgx::CRefPtr<vgx::CStateSet> &getLineStateSet(bool onTop)
{
    // One test covers both sets because they are made together. The returned reference is to the
    // shared pointer itself, so altering the set changes every line using it.
    if (!g_onTopSet) {
        g_onTopSet = makeLineSet(vgx::CMP_ALWAYS);
        g_depthSet = makeLineSet(vgx::CMP_LESS);
    }
    return onTop ? g_onTopSet : g_depthSet;
}
