#pragma once
// Library-internal state shared by LogMessage and Loger.
#include "LogTypes.h"

#include <fstream>

namespace fundle::detail {

int32_t outputMask();
LogMode outputMode();
std::ofstream &logFile();

} // namespace fundle::detail
