/*
 * Builds description texts for the axis net tests, parses them, and reads texts back from a
 * finished scene. The item and body builders feed the two ready-made nets, one orthogonal and one
 * arc; parse turns such a text into a record, from which a test makes its net. The two readers
 * then collect labels and dimension texts below a node.
 */
#include "NetFixtures.h"

#include "PXMAxisLabel.h"
#include "PXMDimText.h"

#include <QString>

#include <sstream>

namespace nettest {

const std::string S = "<*&*>";
const std::string A = "<*@*>";

std::string items(std::initializer_list<std::string> parts)
{
    std::string out;
    bool first = true;
    for (const auto &p : parts) {
        out += (first ? "" : ":::") + p;
        first = false;
    }
    return out;
}

std::string body(const std::string &entries, double rotation)
{
    std::ostringstream r;
    // 17 significant digits let a double survive the trip through text unchanged.
    r.precision(17);
    r << rotation;
    return items({entries, "0,0,0", "0,0", r.str(), "true"});
}

Record parse(const std::string &text)
{
    Record r(new ZYVAxisNet::AxisEdoInfo);
    r->ParseContent(QString::fromUtf8(text.data(), int(text.size())));
    return r;
}

std::string orthoText(double rotation)
{
    return "Type=0\nIPX=0\nIPY=0\nXKJ=1,2,6000,2,2,6000,3,2\nZJS=A,2,5000,B,2" + S +
           body("1,1,((0,0);(0,5000))|2,1,((6000,0);(6000,5000))|3,1,((12000,0);(12000,5000))|"
                "A,1,((0,0);(12000,0))|B,1,((0,5000);(12000,5000))",
                rotation);
}

// Without spacings the ZJS key and the body entries A and B are left out together, so header and
// body name the same axes.
std::string arcText(const std::string &startRadius, const std::string &clockWise, bool spacings)
{
    return "Type=1\nIPX=0\nIPY=0\nStartRadius=" + startRadius + "\nClockWise=" + clockWise +
           "\nXKJ=1,1,30,2,1,30,3,1" + (spacings ? std::string("\nZJS=A,1,3000,B,1") : std::string()) + S +
           body(spacings ? "1,1|2,1|3,1|A,1|B,1" : "1,1|2,1|3,1");
}

std::vector<Label> labelsIn(const vgx::CSceneNode *node)
{
    // nodesOf takes a non-const node, hence the cast; the nodes are only read.
    std::vector<Label> out;
    for (PXMAxisLabel *l : nodesOf<PXMAxisLabel>(const_cast<vgx::CSceneNode *>(node)))
        out.push_back({l->GetText(), l->GetAnchor().x, l->GetAnchor().y});
    return out;
}

std::vector<std::wstring> dimTextsIn(const vgx::CSceneNode *node)
{
    std::vector<std::wstring> out;
    for (PXMDimText *t : nodesOf<PXMDimText>(const_cast<vgx::CSceneNode *>(node)))
        if (t->GetMode() == PXMDimText::DimensionText) out.push_back(t->GetText());
    return out;
}

} // namespace nettest
