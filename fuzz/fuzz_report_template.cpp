// Feeds arbitrary bytes to the report template reader; a template that
// reads must write a text that reads back to the same text.
#include "JKQMetaData.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QString error;
    auto m = JKQMetaData::fromData(bytes, &error);
    if (!m) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const QByteArray again = m->toData();
    auto back = JKQMetaData::fromData(again, &error);
    if (!back || back->toData() != again)
        std::abort();
    return 0;
}
