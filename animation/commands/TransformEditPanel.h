#pragma once
#include <vgx/CVec3.h>

// What the transform edit command asks of the workspace's position panel
// (the panel implements it; the command never sees its widgets).
class TransformEditPanel
{
public:
    virtual ~TransformEditPanel() = default;

    // "仅调整轴心位置": drags and typed positions move the pivot only.
    virtual bool isOnlyPivotChecked() const = 0;
    // "调整旋转轴": all rings, and rotating resets the keys' angles.
    virtual bool isAdjustAxisChecked() const = 0;
    // "显示包围框".
    virtual bool isShowBoxChecked() const = 0;
    // Level of pivot alignment: 1 "顶面", 2 "中间", 3 "底面".
    virtual int alignLevel() const = 0;
    // Checks "起始位置" or "终止位置" (or neither) for the edited key.
    virtual void markStartEndFrame(bool start, bool end) = 0;
    // Unchecks "显示包围框" and "调整旋转轴" (when the command goes).
    virtual void uncheckBoxAndAxis() = 0;
    // Enables or disables the panel's key-frame editing.
    virtual void setPositionEditEnabled(bool on) = 0;
    virtual void showPositionValues(const vgx::CVec3f &position) = 0;
    virtual void showRotationValues(const vgx::CVec3f &axis, float degrees) = 0;
    virtual void showScaleValues(const vgx::CVec3f &scale) = 0;
    // The panel's path preview of the current action.
    virtual void updatePathSymbol() = 0;
    virtual void hidePathSymbol() = 0;
};
