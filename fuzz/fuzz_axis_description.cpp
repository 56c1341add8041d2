// Feeds arbitrary text to the axis-net description parser, to the Revit
// grid-piece reader and to the curve text reader; every curve read must
// write a text that reads back.
#include "AxisEdoInfo.h"
#include "RevitGridLine.h"

#include <vgx/CGeometry.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    vgx::CRefPtr<ZYVAxisNet::AxisEdoInfo> record(new ZYVAxisNet::AxisEdoInfo);
    record->ParseContent(QString::fromUtf8(text.data(), int(size)));
    for (const QString &piece : record->revitGridPieces) {
        ZYVAxisNet::RevitGridInfo info;
        ZYVAxisNet::ReadRevitGridPiece(piece, info);
    }
    // The raw bytes as one description, without the text conversion.
    vgx::CRefPtr<ZYVAxisNet::AxisEdoInfo> raw(new ZYVAxisNet::AxisEdoInfo);
    raw->ParseContent(text);

    vgx::CRefPtr<vgx::CGeometry> g(vgx::CGeometry::LoadFromStr(text));
    if (g) {
        const std::string again = vgx::CGeometry::ToStr(*g);
        vgx::CRefPtr<vgx::CGeometry> back(vgx::CGeometry::LoadFromStr(std::string_view(again)));
        if (!again.empty() && !back) std::abort();
    }
    return 0;
}
