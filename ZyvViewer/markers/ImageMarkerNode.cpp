/*
 * Draws picture markers as textured squares and switches their picture with the selection. A
 * marker builds its square once; selecting it only swaps the state set that holds the texture.
 * setTexture asks the group for that set, and the group takes it from a shared cache by path if it
 * has one, or else from its own two slots. Group calls for selection and visibility are passed on
 * to each marker. A separate function puts a lit, textured material on an ordinary visual node.
 */
#include "ImageMarkerNode.h"

#include "Global.h"
#include "MarkerGroup.h"

#include <vgx/CPrimitiveRenderable.h>
#include <vgx/CTextureManager.h>
#include <vgx/CTextureState.h>

namespace {
// The base's placeholder square, built once for every marker.
const std::vector<vgx::CVec3f> &placeholderVertices()
{
    // Six corners for two triangles, with the shared diagonal written twice. The base constructor
    // needs some geometry, and it is thrown away right after.
    static const std::vector<vgx::CVec3f> v{{0, 0, 0}, {32, 0, 0}, {32, 32, 0}, {32, 32, 0}, {0, 32, 0}, {0, 0, 0}};
    return v;
}
const std::vector<vgx::CColor> &placeholderColours()
{
    static const std::vector<vgx::CColor> c(6, vgx::CColor(255, 0, 0, 255));
    return c;
}
const int kTriangles = 5;
const int kMarkerFlag = 128;
const int kMarkerPriority = 9999;

// Drawn over the model, unlit, blended, with the picture as texture.
vgx::CRefPtr<vgx::CStateSet> makeMarkerState(const QString &imagePath)
{
    vgx::CRefPtr<vgx::CStateSet> set(new vgx::CStateSet);
    vgx::CTextureState *t = set->CreateTextureState(0);
    t->SetTextureName(imagePath);
    t->SetTexture(vgx::CTextureManager::GetInstance().GetTexture(imagePath));
    set->SetFaceMode(vgx::FACE_BOTH);
    set->SetLightModelTwoSided(true);
    set->SetSceneBlending(vgx::BLEND_ALPHA);
    set->SetDepthTestEnabled(false);
    set->SetClipPlanesEnabled(false);
    set->SetLightingEnabled(false);
    set->SetLineWidth(1.0f);
    return set;
}
} // namespace

void MarkerGroup::prune(const QSet<quint64> &keep)
{
    // erase returns the next entry, so the iterator is advanced by hand only for markers that
    // stay.
    for (auto it = m_markers.begin(); it != m_markers.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = m_markers.erase(it);
    }
}

void MarkerGroup::setSelected(bool selected)
{
    for (ImageMarkerNode *m : qAsConst(m_markers))
        m->setSelected(selected);
}

void MarkerGroup::setVisible(bool visible)
{
    for (ImageMarkerNode *m : qAsConst(m_markers))
        m->SetVisible(visible);
}

ImageMarkerNode::ImageMarkerNode(MarkerGroup *group, const vgx::CVec3<float> &position, quint64 markerId,
                                 FLOORID floorId, double scale)
    : vgx::CVectorGraphics2D(placeholderVertices(), placeholderColours(), position, {0, 0, 0}, false, {0.1f, 0.1f},
                             0, {1.0f, 1.0f}),
      m_pGroup(group), m_markerId(markerId), m_floorId(floorId)
{
    // The placeholder must go first: setTexture works on renderable 0, which has to be the
    // picture's square.
    RemoveAllRenderables();
    buildRenderable();
    // Multiplies the scaling left by the base constructor, so a scale of 1 keeps it and 2 doubles
    // it.
    const vgx::CVec2f s = GetScaling();
    SetScaling({float(s.x * scale), float(s.y * scale)});
}

ImageMarkerNode::~ImageMarkerNode() = default;

// Sets the triangle type on what is added, to fit the six-corner layout. During the base
// constructor a virtual call does not reach this override.
void ImageMarkerNode::AddRenderable(vgx::CRenderable *renderable)
{
    renderable->SetPrimitiveType(kTriangles);
    vgx::CVisualNode::AddRenderable(renderable);
}

// For a selected marker of a group named Pump this gives marker/Pump-选择.png below appDir. No
// separator is put in, so appDir has to end with one. The result depends only on the group's name
// and the selection.
QString ImageMarkerNode::imagePath() const
{
    const QString name = m_pGroup ? m_pGroup->name() : QString();
    return Global::instance()->appDir + QStringLiteral("marker/") + name
           + (m_bSelected ? QStringLiteral("-选择.png") : QStringLiteral(".png"));
}

void ImageMarkerNode::buildRenderable()
{
    // A size of 32 gives x from -16 to 16 and y from 0 to 32.
    const float s = float(m_dSize);
    auto *r = new vgx::CPrimitiveRenderable;
    // The anchor is the middle of the picture's lower edge.
    r->SetVertexArray({{-s / 2, 0, 0}, {s / 2, 0, 0}, {s / 2, s, 0}, {s / 2, s, 0}, {-s / 2, s, 0}, {-s / 2, 0, 0}});
    r->SetIndexArray({0, 1, 2, 3, 4, 5});
    // The scene's textures hold the picture's top row at v = 0.
    r->SetTextureArray(0, {{0, 1}, {1, 1}, {1, 0}, {1, 0}, {0, 0}, {0, 1}});
    r->SetNormalArray(std::vector<vgx::CVec3f>(6, vgx::CVec3f(1, 0, 0)));
    AddRenderable(r);
    // Needs the renderable added just above, since it reads number 0.
    setTexture();
    SetPriority(kMarkerPriority);
    AddFlag(kMarkerFlag);
    SetVisible(true);
}

// The first request for a path creates an empty entry and fills it; later ones get the same set.
// The cache holds the reference, the caller gets a plain pointer.
vgx::CStateSet *MarkerStateCache::state(const QString &imagePath)
{
    vgx::CRefPtr<vgx::CStateSet> &set = m_states[imagePath];
    if (!set)
        set = makeMarkerState(imagePath);
    return set.get();
}

vgx::CStateSet *MarkerGroup::markerState(bool selected, const QString &imagePath)
{
    if (m_shared)
        return m_shared->state(imagePath);
    // A slot keeps the set made from the first path it was given. That works as long as a group's
    // path changes only with the selection.
    vgx::CRefPtr<vgx::CStateSet> &set = m_states[selected ? 1 : 0];
    if (!set)
        set = makeMarkerState(imagePath);
    return set.get();
}

void ImageMarkerNode::setTexture()
{
    // Markers of a group share the state of each picture; one without a
    // group has its own.
    if (m_pGroup)
        m_pStateSet = m_pGroup->markerState(m_bSelected, imagePath());
    else
        m_pStateSet = makeMarkerState(imagePath());
    // The member keeps a reference of the marker's own to the set in use.
    GetRenderable(0)->SetStateSet(m_pStateSet.get());
}

void ImageMarkerNode::setSelected(bool selected)
{
    if (selected == m_bSelected)
        return;
    // Must change before setTexture, which picks the path and the slot by this flag.
    m_bSelected = selected;
    setTexture();
    SetDirty();
}

// Unlike the marker state, this sets material colours and leaves depth test and lighting alone.
// The set goes on the node as a whole, not on one renderable, and a null node is ignored.
void applyTexturedMaterial(vgx::CVisualNode *node, const QString &imagePath)
{
    if (!node)
        return;
    vgx::CRefPtr<vgx::CStateSet> set(new vgx::CStateSet);
    set->SetFaceMode(vgx::FACE_FRONT);
    vgx::CTextureState *t = set->CreateTextureState(0);
    t->SetTextureName(imagePath);
    t->SetTexture(vgx::CTextureManager::GetInstance().GetTexture(imagePath));
    set->SetDiffuse(vgx::CColor(255, 255, 255, 255));
    set->SetAmbient(vgx::CColor(10, 10, 10, 255));
    set->SetSpecular(vgx::CColor(100, 100, 100, 255));
    set->SetEmissive(vgx::CColor(0, 0, 0, 255));
    node->SetNodeStateSet(set.get());
}
