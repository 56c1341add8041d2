#pragma once
#include "AxisEdoInfo.h"
#include "AxisLineRefInfo.h"

#include <vgx/CVec2.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class PXMAxisLineDec;
class PXMAxisNet;

namespace ZYVAxisNet {

// The axis grids of the current project: the records of the table
// "axis_edo" per floor, their nets on request, and one floor's axis lines
// and labels for the drawing writer. GUI thread only.
class LATTAN_EXPORT AxisManager {
public:
    using RecordMap = std::unordered_map<uint64_t, vgx::CRefPtr<AxisEdoInfo>>;
    using Lines = std::vector<std::vector<vgx::CVec2<double>>>;
    using Labels = std::vector<std::pair<std::wstring, vgx::CVec2<double>>>;

    // Makes the manager on first use. Throws ZYVException "打开项目失败！"
    // when no project is current or its database does not open.
    static AxisManager *Instence();
    // Frees the manager and everything it holds; safe without one.
    static void ReleaseIns();

    // (Re)loads every record of the project, grouped by floor, and parses
    // them; no net is built. Throws like Instence.
    void LoadAxisEdoInfo();
    // Builds the net of every record of the floor that has none yet.
    void LoadAxisEdoGeometry(uint64_t floorId);
    // Appends the floor's visible axis lines (line lists) and texts.
    void GetDwgAxisData(uint64_t floorId, Lines &lines, Labels &labels);
    // The built net of the first record with the raw id; owned here.
    const PXMAxisNet *GetAxisNetByRawId(uint64_t rawId) const;
    const PXMAxisLineDec *GetAxisLineDec(const AxisLineRefInfo &ref) const;
    // The floor's records (an empty entry is added for a new floor).
    RecordMap &GetFloorAxisEdoInfo(uint64_t floorId);

    AxisManager &operator=(const AxisManager &other);

    static AxisManager *s_pIns;

private:
    AxisManager();
    AxisManager(const AxisManager &other);
    ~AxisManager();

    std::unordered_map<uint64_t, RecordMap> floorEdoInfos;
    // Raw id -> the first record (map order) whose kind makes a net, and
    // that net once it is made: the record owns it for its lifetime, so a
    // reference is answered without going through the record's objects.
    struct RawIdEntry {
        AxisEdoInfo *record = nullptr;
        mutable PXMAxisNet *net = nullptr;
    };
    std::unordered_map<uint64_t, RawIdEntry> m_rawIdIndex;
};

// The net of the record as its geometry object holds it, made and built on
// first request; null when the record fits no net kind.
LATTAN_EXPORT PXMAxisNet *recordNet(AxisEdoInfo *record);
// Whether the factory makes a net for the record (without making one).
LATTAN_EXPORT bool recordMakesNet(const AxisEdoInfo &record);

} // namespace ZYVAxisNet
