#pragma once
#include "LattanExport.h"
#include "PXMAxisDimDec.h"
#include "PXMAxisLineDec.h"

#include <vgx/CRefPtr.h>
#include <vgx/CSceneNode.h>

#include <cstdint>
#include <vector>

class AxisDisplaySettings;
class PXMAuxAxis;
class PXMAxisNet;
struct AxisTextItem;

using LineDecList = std::vector<vgx::CRefPtr<PXMAxisLineDec>>;
using DimDecList = std::vector<vgx::CRefPtr<PXMAxisDimDec>>;

// The side of a net that makes and keeps a row of line decorations and
// their dimensions. The lists hold the decorations until the net's group
// takes them; the group owns them once they are added.
class LATTAN_EXPORT PXMDirAxisNet {
public:
    virtual ~PXMDirAxisNet();
    virtual int CreateLineDecs(LineDecList &out) = 0;
    virtual int CreateDimensions(DimDecList &out, const std::vector<PXMAxisLineDec *> &decs) = 0;
    virtual int CreateAuxAxes(std::vector<vgx::CRefPtr<vgx::CSceneNode>> &out);
    virtual int BuildAuxDimensions(DimDecList &out, const std::vector<PXMAuxAxis *> &axes);
    virtual void Build();
    virtual void BuildDimensions();
    virtual void AttachLineDecs();
    virtual void SetAlwaysOnTop(bool onTop);
    virtual void CollectTexts(std::vector<AxisTextItem> &labels, std::vector<AxisTextItem> &dimTexts);
    virtual PXMAxisNet *GetOwnerNet() const;
    virtual void AddLineDec(PXMAxisLineDec *dec);
    // Null for an index below 0 or beyond the list.
    virtual PXMAxisLineDec *GetLineDec(int index) const;
    virtual void ClearNodes();
    virtual const LineDecList *GetLineDecs() const;
    virtual AxisDisplaySettings *GetStyle() const;
    // The nearest decoration ahead of dec along the side's direction on the
    // same labelled end; out gets its squared distance.
    virtual PXMAxisLineDec *FindNextLineDec(PXMAxisLineDec *dec, double &squaredDistance) const;
    // No bounds test.
    virtual PXMAxisLineDec *LineDecAt(int index) const;
    virtual int32_t GetDirSide() const;
    // Whether a dimension between the two decorations at that end exists.
    virtual bool HasDimension(PXMAxisLineDec *first, PXMAxisLineDec *second, int end, int level) const = 0;
    virtual int CreateStartDimensions(DimDecList &out, const std::vector<PXMAxisLineDec *> &decs, int index);
    virtual int CreateEndDimensions(DimDecList &out, const std::vector<PXMAxisLineDec *> &decs, int index);
    virtual int GetClockWise() const;

    // Applies the state set to a node: a group passes it on to each child,
    // any other node takes it as its node state set.
    static void ApplyStateSet(vgx::CSceneNode *node, vgx::CStateSet *states);
    // Texts of the decorations' labels (appended as 32-bit floats).
    static void CollectLabelTexts(const LineDecList &decs, std::vector<AxisTextItem> &labels);
    static void CollectDimTexts(const DimDecList &dims, std::vector<AxisTextItem> &dimTexts);
};
