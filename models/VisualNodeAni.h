#pragma once
#include <vgx/CVisualNode.h>

#include <QString>

// Element node of a loaded model, holding one renderable. Nodes that share
// a non-empty name are one element.
class VisualNodeAni : public vgx::CVisualNode {
public:
    VisualNodeAni() = default;
    QString name;

protected:
    ~VisualNodeAni() override;
};
