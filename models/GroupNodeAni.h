#pragma once
#include <vgx/CGroupNode.h>

#include <QString>

// Group of a loaded model (root, group, cell or symbol instance). The name
// is the model element's identity text; its users read and write it
// directly.
class GroupNodeAni : public vgx::CGroupNode {
public:
    GroupNodeAni() = default;
    QString name;

protected:
    ~GroupNodeAni() override;
};
