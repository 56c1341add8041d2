#pragma once
#include "CadrelExport.h"
#include "ZYVDbEntity.h"

#include <vgx/CVec2.h>

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Cadrel {

// Axis lines (line lists: points 1-2, 3-4, ... are segments) and labels.
using AxisLines = std::vector<std::vector<vgx::CVec2<double>>>;
using AxisLabels = std::vector<std::pair<std::wstring, vgx::CVec2<double>>>;
using EntityList = std::list<std::shared_ptr<ZYVDbEntity>>;

// Writes one locating drawing: axis grid, element outlines, index
// numbers, a title and the zoom.
class CADREL_EXPORT IDbLocateDWG
{
public:
    virtual ~IDbLocateDWG();
    virtual void SetTitle(const std::wstring &title) = 0;
    virtual void AddEntity(const std::shared_ptr<ZYVDbEntity> &entity) = 0;
    virtual void AddEntity(std::shared_ptr<ZYVDbEntity> &&entity) = 0;
    virtual const std::wstring &GetFilePath() const = 0;
    virtual void SetFilePath(const std::wstring &path) = 0;
    // Stores copies under the key; a later call with the same key replaces.
    virtual void AddAxisData(std::wstring key, AxisLines &lines, AxisLabels &labels) = 0;
    // Builds the drawing and writes the file. Raises std::runtime_error
    // "<path>: <description>" when the drawing layer fails; the file at the
    // path is then left as it was.
    virtual void WriteDWG() = 0;
};

// A writer whose entity list is a copy of the given one (the caller's list
// keeps its entries in both forms). Errors of the drawing layer's set-up
// reach the caller as OdError.
CADREL_EXPORT std::shared_ptr<IDbLocateDWG> CreateLocateDWG(EntityList &&entities);
CADREL_EXPORT std::shared_ptr<IDbLocateDWG> CreateLocateDWG(const EntityList &entities);
CADREL_EXPORT std::shared_ptr<IDbLocateDWG> CreateLocateDWG();

} // namespace Cadrel
