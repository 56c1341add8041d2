#pragma once
#include "AxisEdoInfo.h"
#include "AxisLineRefInfo.h"
#include "AxisNode.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class PXMAxisLineDec;
class SideDirAxisNet;

namespace ZYVAxisNet {
// Drawn pieces of the axis lines of one side, by line index; an empty list
// draws the whole line.
using SegmentMap = std::map<int, std::vector<CurvePtr>>;
using SegmentMaps = std::array<SegmentMap, 4>;
using SideCurves = std::array<std::vector<CurvePtr>, 4>;
using SideNames = std::array<std::vector<std::wstring>, 4>;
using SideModes = std::array<std::vector<int32_t>, 4>;
} // namespace ZYVAxisNet

// Base of the axis nets: the scene group of one axis-grid record. A net
// made with its record answers the origin, insert point, display settings
// and ids from it; one made without leaves the outputs alone and answers 0.
// The texts, the on-top state, the clearing and the line decorations go to
// the net's direction nets, side by side; a net without any has none.
class LATTAN_EXPORT PXMAxisNet : public AxisNode {
public:
    PXMAxisNet() : AxisNode(1.0) {}

    int32_t GetNetType() const override { return 3; }
    void CollectTexts(AxisTextSet &texts) override;
    void SetAlwaysOnTop(bool on) override;

    virtual int Build();
    virtual const ZYVAxisNet::SideModes *GetLabelModeLists() const;
    virtual void GetOrigin(double &x, double &y, double &z) const;
    virtual void GetInsertPoint(vgx::CVec2d &p) const;
    virtual PXMAxisLineDec *FindPairedLineDec(PXMAxisLineDec *dec, double &distance) const;
    virtual void GetDisplaySettings(double &scale, bool &onTop) const;
    virtual void ClearDisplay();
    virtual uint64_t GetRawId() const;
    virtual uint64_t GetRecordId() const;
    virtual PXMAxisLineDec *GetLineDec(const AxisLineRefInfo &ref) const;
    virtual int GetDirLineDecs(std::vector<PXMAxisLineDec *> &out, int side) const;
    // The direction net of the side (0 to 3), null when the side has none.
    virtual SideDirAxisNet *DirNet(int side) const;

protected:
    explicit PXMAxisNet(ZYVAxisNet::AxisEdoInfo *record) : AxisNode(1.0), m_netRecord(record) {}
    ~PXMAxisNet() override = default;

    // Appends the labels of the record's sides, as wide strings in line
    // order, to the names of the same side.
    static void CopySideNames(const ZYVAxisNet::AxisEdoInfo &record, ZYVAxisNet::SideNames &names);

    // One drawn piece from p to q of a line of the side; null: the side
    // draws none.
    using PieceMaker = std::function<ZYVAxisNet::CurvePtr(int side, const vgx::CVec2d &p, const vgx::CVec2d &q)>;
    // The drawn pieces of every line of every side: the points of the
    // line's axis entry taken in pairs (a last odd point is left), moved by
    // centre, made into pieces and turned by the record's rotation about
    // origin. A line without entry or pieces gets an empty list.
    static void MakeSegmentMaps(const ZYVAxisNet::AxisEdoInfo &record, const vgx::CVec2d &centre,
                                const vgx::CVec2d &origin, const PieceMaker &makePiece,
                                ZYVAxisNet::SegmentMaps &maps);

private:
    ZYVAxisNet::AxisEdoInfo *m_netRecord = nullptr;
};

namespace ZYVAxisNet {
// The net of the record's kind, not built; null when the record fits none.
LATTAN_EXPORT vgx::CRefPtr<PXMAxisNet> CreateAxisNet(AxisEdoInfo *record);
// CreateAxisNet, then Build.
LATTAN_EXPORT vgx::CRefPtr<PXMAxisNet> CreateAndBuildAxisNet(AxisEdoInfo *record);

// Property read as a base-10 integer (0 for empty or not a number).
LATTAN_EXPORT int64_t propertyInt(const QString &value);
// Property read as a real number (0 for empty or not a number).
LATTAN_EXPORT double propertyReal(const QString &value);
} // namespace ZYVAxisNet
