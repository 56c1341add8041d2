#pragma once
#include "AnimationTestSupport.h"

#include <Animations.h>
#include <TransformKey.h>

#include <vgx/CMatrix4.h>

#include <gtest/gtest.h>

#include <vector>

// A document over a few box-shaped elements registered with the document
// and the compositor, object ids 0, 1, 2, ... in the order given.
class SceneTest : public DocumentTest
{
protected:
    void TearDown() override;
    // Adds one element, an axis-aligned box from lo to hi.
    AniNodePtr addBox(const vgx::CVec3f &lo, const vgx::CVec3f &hi);
    // Binds the added elements to the document and the compositor.
    void bindScene();
    // The element's box centre as the scene shows it now.
    vgx::CVec3f shownCentre(const AniNodePtr &node) const;
    // A point of the element's own geometry as the scene shows it now.
    vgx::CVec3f shown(const AniNodePtr &node, const vgx::CVec3f &p) const;
    // The compositor's record of an element in the frame being built.
    const NodeMaterial *material(uint32_t id) const;
    // Shows the document at t, then runs its actions at t again without
    // writing the frame, so that the per-element records can be read.
    void collect(uint32_t t);
    // Registers the action with the document (one undo step).
    template <class T>
    T *add(T *action, const AniNodeList &nodes)
    {
        action->setRelatedNodes(nodes);
        doc->addAction(action, true);
        return action;
    }

    std::vector<AniNodePtr> nodes;
    std::vector<vgx::CVec3f> centres;
};

TransformKey moveKey(uint32_t time, const vgx::CVec3f &p0, float angle = 0, const vgx::CVec3f &scale = {1, 1, 1});

void expectPoint(const vgx::CVec3f &actual, const vgx::CVec3f &expected, float tolerance, const std::string &what);
