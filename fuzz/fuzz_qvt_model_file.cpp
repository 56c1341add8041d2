// Loads arbitrary bytes as a model file. A failed load must throw
// KRVException; a successful one must give a model that can be read and
// written again.
#include "QVT.h"

#include "FuzzModel.h"

#include <QCoreApplication>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    fuzzsupport::loadAndUseModel(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    return 0;
}
