#pragma once
#include <vgx/CBox3.h>
#include <vgx/CRefPtr.h>
#include <vgx/CReferenced.h>

#include "vgx/CGroupNode.h"
#include "vgx/CLight.h"

#include <QString>
#include <vector>

namespace vgx {

// A scene: a root group and its lights ("HeadLamp" always exists).
class CScene : public CReferenced {
public:
    CScene();

    CGroupNode *GetRootNode() const { return m_root.get(); }
    // Where markers go; the root itself.
    CGroupNode *GetRootOcttreeNode() const { return m_root.get(); }
    void SetDirty();

    // The light of a name, or null.
    CLight *GetLight(const QString &name) const;
    CLight *AddLight(const QString &name);
    const std::vector<CRefPtr<CLight>> &Lights() const { return m_lights; }

    // Box of the visible, non-auxiliary content; invalid when empty.
    CBox3f GetSafeBoundingBox() const;
    // The safe box, or a 10-unit cube about the origin for an empty scene.
    CBox3f GetWorkArea() const;

protected:
    ~CScene() override;

private:
    class ModelBoxWalk;
    CRefPtr<CGroupNode> m_root;
    std::vector<CRefPtr<CLight>> m_lights;
};

} // namespace vgx
