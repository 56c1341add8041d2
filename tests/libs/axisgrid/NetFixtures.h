#pragma once
// Small records and scene walks shared by the net, direction-net and
// manager tests.
#include "AxisEdoInfo.h"
#include "PXMAxisNet.h"

#include <vgx/CGroupNode.h>
#include <vgx/CVec2.h>

#include <string>
#include <vector>

namespace nettest {

using Record = vgx::CRefPtr<ZYVAxisNet::AxisEdoInfo>;

extern const std::string S; // section separator
extern const std::string A; // piece separator

std::string items(std::initializer_list<std::string> parts);
// A direction-net body: entries, origin, two values, rotation, flag.
std::string body(const std::string &entries, double rotation = 0);

Record parse(const std::string &text);

// Three lower bays (1, 2, 3 at 6000) and two left depths (A, B at 5000),
// each line labelled at its start, with its drawn piece.
std::string orthoText(double rotation = 0);
// Radial lines 1-3 (30 degrees apart) and arcs A, B (3000 apart).
std::string arcText(const std::string &startRadius, const std::string &clockWise, bool spacings = true);

struct Label {
    std::wstring text;
    double x, y;
};
std::vector<Label> labelsIn(const vgx::CSceneNode *node);
std::vector<std::wstring> dimTextsIn(const vgx::CSceneNode *node);
template <class T> std::vector<T *> nodesOf(vgx::CSceneNode *node)
{
    std::vector<T *> out;
    if (auto *t = dynamic_cast<T *>(node)) out.push_back(t);
    if (auto *g = dynamic_cast<vgx::CGroupNode *>(node))
        for (int i = 0; i < g->NumChildren(); ++i) {
            auto sub = nodesOf<T>(g->GetChild(i));
            out.insert(out.end(), sub.begin(), sub.end());
        }
    return out;
}

} // namespace nettest
