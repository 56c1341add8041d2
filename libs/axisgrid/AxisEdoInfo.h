#pragma once
#include "LattanExport.h"

#include <vgx/CCurve2d.h>
#include <vgx/CRefPtr.h>
#include <vgx/CReferenced.h>
#include <vgx/CVec2.h>

#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IGraphicObject;

namespace ZYVAxisNet {

using CurvePtr = vgx::CRefPtr<vgx::CCurve2d>;

// Side codes of the per-side lists.
enum AxisSide : int32_t { SideUpper = 0, SideLower = 1, SideLeft = 2, SideRight = 3, SideNone = 5 };

// The points of an axis entry. Up to two (one straight piece, what nearly
// every entry holds) are kept in place, more in one heap block of their
// exact size.
class LATTAN_EXPORT AxisPoints {
public:
    AxisPoints() noexcept : m_heap(nullptr) {}
    AxisPoints(std::initializer_list<vgx::CVec2d> points) : AxisPoints() { assign(points.begin(), points.size()); }
    AxisPoints(const std::vector<vgx::CVec2d> &points) : AxisPoints() { assign(points.data(), points.size()); }
    AxisPoints(const AxisPoints &other) : AxisPoints() { assign(other.data(), other.size()); }
    AxisPoints(AxisPoints &&other) noexcept;
    AxisPoints &operator=(const AxisPoints &other);
    AxisPoints &operator=(AxisPoints &&other) noexcept;
    ~AxisPoints() { release(); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const vgx::CVec2d *data() const { return m_size > kInPlace ? m_heap : m_inPlace; }
    const vgx::CVec2d &operator[](size_t i) const { return data()[i]; }
    const vgx::CVec2d *begin() const { return data(); }
    const vgx::CVec2d *end() const { return data() + m_size; }
    bool operator==(const AxisPoints &other) const;
    bool operator!=(const AxisPoints &other) const { return !(*this == other); }

private:
    static constexpr size_t kInPlace = 2;
    void assign(const vgx::CVec2d *points, size_t count);
    void release() noexcept;

    union {
        vgx::CVec2d m_inPlace[kInPlace];
        vgx::CVec2d *m_heap;
    };
    size_t m_size = 0;
};

// One axis line of a direction-net body: label, label mode and its points,
// taken in pairs as segments.
struct AxisEntry {
    QString label;
    int32_t labelMode = 0;
    AxisPoints points;
};

// One entry of a QLM group.
struct QLMGroupEntry {
    QString name;
    double spacing = 0;
    int32_t dimLevel = 0;
    int32_t labelFlags = 0; // bit 0 label at the start, bit 1 at the end
    int32_t pointCount = 0;
    std::vector<vgx::CVec2d> points;
    CurvePtr curve;
    std::vector<CurvePtr> moreCurves;
};

// The bays or depths of one side as the header lists them, and the curves
// and label modes the body gives them.
struct SideAxes {
    std::vector<CurvePtr> curves;
    std::vector<QString> labels;
    std::vector<int32_t> levels;
    std::vector<double> spacings;
    std::vector<int32_t> labelModes;
};

// What one description may hold, far above any building's net (a few
// hundred axes of a few segments each): past it the description is refused,
// not read, and makes no net.
struct AxisDescriptionBudget {
    static constexpr size_t kMaxBytes = size_t(4) << 20;
    static constexpr size_t kMaxAxes = 4096;
    static constexpr size_t kMaxLabels = 4096;
    // Segments of all axes together.
    static constexpr size_t kMaxSegments = size_t(1) << 18;
};

// One axis-net record of the table "axis_edo" with its parsed description.
class LATTAN_EXPORT AxisEdoInfo : public vgx::CReferenced {
public:
    AxisEdoInfo();

    // Table values (set by the loader).
    uint64_t id = 0;
    uint64_t rawId = 0;
    uint64_t fileRevisionId = 0;
    uint64_t baseRecordId = 0;
    std::map<uint64_t, AxisEdoInfo *> dependents; // not owning
    QString name;
    uint64_t buildingId = 0;
    uint64_t floorId = 0;
    uint64_t specialtyId = 0;
    bool isAuxiliary = false;

    // Description values.
    double originX = 0, originY = 0, elevation = 0;
    vgx::CVec2d auxBasePoint;
    vgx::CVec2d auxStartPoint;
    double auxAngle = 0;
    std::array<double, 2> afterOrigin{0, 0};
    double rotation = 0;
    bool displayFlag = false;
    QMap<QString, QString> properties;
    std::array<SideAxes, 4> sides;
    std::vector<std::pair<std::string, int32_t>> labelModePairs;
    CurvePtr auxAxisCurve;
    std::vector<std::pair<std::string, int32_t>> extraAuxLabels; // label, style
    std::vector<CurvePtr> extraAuxCurves;
    // Revit dimension axes, parallel lists.
    std::vector<CurvePtr> revitDimCurves;
    std::vector<QString> revitDimLabels;
    std::vector<vgx::CVec2d> revitDimPoints;
    std::vector<int32_t> revitDimCodes;
    int32_t formatSource = 1; // 1 direction-net forms, 2 QLM forms
    int32_t qlmInt1 = 0;
    QString qlmName;
    int32_t qlmInt2 = 0;
    std::array<double, 16> transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<bool, 2> qlmFlags{false, false};
    CurvePtr qlmCurve1, qlmCurve2;
    std::vector<CurvePtr> qlmCurves;
    std::array<std::vector<QLMGroupEntry>, 4> qlmGroups;
    std::array<bool, 2> qlmBodyFlags{false, false};
    int32_t netKind = -1;
    int32_t orderIndex = 0;
    QStringList revitGridPieces;
    // The record's graphic object, made on the first GetGraphicObject.
    std::shared_ptr<IGraphicObject> graphicObject;
    std::array<std::vector<AxisEntry>, 4> sideEntries;
    QString singleAxisLabel;
    int32_t singleAxisLabelStyle = 0;
    std::vector<vgx::CVec2d> singleAxisPolyline;
    // Why the description was refused (past AxisDescriptionBudget); empty
    // when it was read.
    QString refusal;

    // The value of a property; an absent key is entered empty.
    QString &Property(const QString &key);
    // Strict read: std::out_of_range for an absent key.
    const QString &PropertyAt(const QString &key) const;
    // Lenient read that enters nothing: an absent key reads empty.
    const QString &PropertyOrEmpty(const QString &key) const;

    // The record's PXMAxisGraphicObject, made on the first call; the same
    // object on every call.
    std::shared_ptr<IGraphicObject> GetGraphicObject();

    int32_t GetNetKind() const { return netKind; }
    void SetNetKind(int32_t kind) { netKind = kind; }
    // Number of labels of a side (0 for an unknown side).
    int32_t SideAxisCount(int32_t side) const;
    // The axis entry of a side by index; null when there is none.
    const AxisEntry *GetAxisEntry(int32_t side, int32_t index) const;

    // The parse: the whole description text, once per record. Text that
    // does not fit a form fills nothing; nothing throws. A description past
    // the budget (its bytes, then what it holds) fills nothing either and
    // sets refusal.
    void ParseContent(const QString &content);

    // The steps of the parse, on the UTF-8 form of the text; what it holds
    // is held to the budget, its length is not.
    void ParseContent(std::string_view content);
    void ParseHeaderAndBody(std::string_view header, std::string_view body);
    void ParseHeader(std::string_view header);
    void ParseBody(std::string_view body);
    void ParseRevitBody(std::string_view body);
    void ParseExtraAuxAxes(std::string_view section);
    void ParseExtraAuxAxis(std::string_view piece);
    void ParseRevitDimAxes(std::string_view section);
    void ParseRevitDimAxis(std::string_view piece);
    void ReadSingleAxisPolyline(std::string_view text);
    void ParseSingleDescription(std::string_view text);
    void AssignLabelModes(const std::vector<std::pair<std::string, int32_t>> &pairs);
    void DistributeAxisEntries(std::vector<AxisEntry> entries);
    // Empty when what the record holds is within AxisDescriptionBudget,
    // else the reason.
    QString BudgetExcess() const;

protected:
    ~AxisEdoInfo() override;

private:
    // Drops what the parse filled in, leaving a record that makes no net.
    void clearDescription();
    // The forms of the description, without the budget.
    void parseForms(std::string_view content);
    void parseDirectionBody(const std::string_view *items);
    void parseQLMBody(const std::string_view *items);
    void parseQLMDescription(const std::string_view *items, size_t count);
    void parseSingleAuxAxis(const std::string_view *items);
    // Item 2 of an auxiliary axis; returns the label style.
    int32_t readAuxLabelItem(std::string_view item, std::string_view code);
    void readAuxCode(std::string_view text, std::string_view code, bool single);
    void readTransform(std::string_view item);
    void readBayList(int side, std::string_view list);
};

} // namespace ZYVAxisNet
