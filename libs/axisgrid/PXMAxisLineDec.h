/*
 * Declares the common interface through which nets and dimensions handle axis lines of different
 * shapes. A caller sets name, side, mode and partner first and then builds, because a build may
 * read them.
 */
#pragma once
#include "LattanExport.h"

#include <vgx/CCurve2d.h>
#include <vgx/CGroupNode.h>
#include <vgx/CRefPtr.h>

#include <string>
#include <vector>

class AxisDisplaySettings;
class PXMAxisDimDec;
class PXMDirAxisNet;
struct DimensionRequest;

// Base of every axis line decoration and auxiliary axis; harmless defaults.
class LATTAN_EXPORT PXMAxisLineDec : public vgx::CGroupNode {
public:
    // Direction side codes and label modes.
    enum Side : int32_t { UpperBay = 0, LowerBay = 1, LeftDepth = 2, RightDepth = 3, NoSide = 5 };
    // The values 1 and 2 work as bits and 3 is both together, so (mode & mask) tests one end: 3 &
    // 2 is 2, while 1 & 2 is 0.
    enum LabelMode : int32_t { NoLabel = 0, StartLabel = 1, EndLabel = 2, BothLabels = 3, NoEnds = 4 };

    virtual void BuildWithLabel(const std::wstring &label);
    virtual void BuildSegmentsWithLabel(const std::wstring &label, const std::vector<vgx::CRefPtr<vgx::CCurve2d>> &segments);
    virtual vgx::CRefPtr<vgx::CCurve2d> GetCurve() const;
    // Compared with the level of a dimension request; a straight line skips candidates whose level
    // is lower.
    virtual int GetDimLevel() const;
    virtual void Build();
    // A new dimension between this line and its partner in the list, or null.
    virtual vgx::CRefPtr<PXMAxisDimDec> CreateDimension(const std::vector<PXMAxisLineDec *> &decs,
                                                        const DimensionRequest &request);
    virtual std::wstring GetName() const;
    virtual void SetName(const std::wstring &name);
    virtual int32_t GetDirSide() const;
    virtual int32_t GetLabelMode() const;
    virtual void SetLabelMode(int32_t mode);
    virtual void SetDirSide(int32_t side);
    virtual int32_t GetIndex() const;
    virtual void SetIndex(int32_t index);
    // A plain pointer that carries no ownership in this interface.
    virtual void SetPairedDec(PXMAxisLineDec *dec);
    virtual PXMAxisLineDec *GetPairedDec() const;
    virtual AxisDisplaySettings *GetStyle() const;
    virtual PXMDirAxisNet *GetDirNet() const;

protected:
    // Protected, so outside code cannot delete a decoration directly; nodes are held through
    // reference pointers.
    ~PXMAxisLineDec() override = default;
};
