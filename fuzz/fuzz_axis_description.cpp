// Feeds arbitrary text to the axis-net description parser, to the Revit
// grid-piece reader and to the curve text reader; every curve read must
// write a text that reads back. Repeat marks let a short input stand for a
// description past the parser's budget: "\x01" a b <unit> "\x02" is the
// unit (a + 256 b + 1) x 64 times. A refused description must hold nothing.
#include "AxisEdoInfo.h"
#include "RevitGridLine.h"

#include <vgx/CGeometry.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The text with its repeat marks expanded, up to twice the budget's length.
std::string expand(std::string_view in)
{
    const size_t cap = 2 * ZYVAxisNet::AxisDescriptionBudget::kMaxBytes;
    std::string out;
    size_t i = 0;
    while (i < in.size() && out.size() < cap) {
        if (in[i] != '\x01' || i + 3 > in.size()) {
            out.push_back(in[i++]);
            continue;
        }
        const size_t times = (size_t(uint8_t(in[i + 1])) + 256 * size_t(uint8_t(in[i + 2])) + 1) * 64;
        const size_t end = in.find('\x02', i + 3);
        const std::string_view unit = in.substr(i + 3, end == std::string_view::npos ? in.size() : end - (i + 3));
        for (size_t k = 0; k < times && !unit.empty() && out.size() < cap; ++k) out.append(unit);
        i = end == std::string_view::npos ? in.size() : end + 1;
    }
    return out;
}

void checkRefusal(const ZYVAxisNet::AxisEdoInfo &record)
{
    if (record.refusal.isEmpty()) {
        if (!record.BudgetExcess().isEmpty()) std::abort();
        return;
    }
    for (int side = 0; side < 4; ++side)
        if (record.SideAxisCount(side) != 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string expanded = expand(std::string_view(reinterpret_cast<const char *>(data), size));
    const std::string_view text(expanded);
    vgx::CRefPtr<ZYVAxisNet::AxisEdoInfo> record(new ZYVAxisNet::AxisEdoInfo);
    record->ParseContent(QString::fromUtf8(text.data(), int(text.size())));
    checkRefusal(*record);
    for (const QString &piece : record->revitGridPieces) {
        ZYVAxisNet::RevitGridInfo info;
        ZYVAxisNet::ReadRevitGridPiece(piece, info);
    }
    // The raw bytes as one description, without the text conversion.
    vgx::CRefPtr<ZYVAxisNet::AxisEdoInfo> raw(new ZYVAxisNet::AxisEdoInfo);
    raw->ParseContent(text);
    checkRefusal(*raw);

    vgx::CRefPtr<vgx::CGeometry> g(vgx::CGeometry::LoadFromStr(text));
    if (g) {
        const std::string again = vgx::CGeometry::ToStr(*g);
        vgx::CRefPtr<vgx::CGeometry> back(vgx::CGeometry::LoadFromStr(std::string_view(again)));
        if (!again.empty() && !back) std::abort();
    }
    return 0;
}
