#pragma once
// What the child selection command asks of the window it works for.
#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <QtGlobal>

class ChildHighlightTarget
{
public:
    virtual ~ChildHighlightTarget() = default;
    virtual void highlightChild(quint64 id, vgx::CRefPtr<vgx::CSceneNode> node, bool markRows) = 0;
    virtual void unhighlightChild(quint64 id, vgx::CRefPtr<vgx::CSceneNode> node) = 0;
    virtual void clearHighlight() = 0;
};
