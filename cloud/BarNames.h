#pragma once
#include <QString>

// Display names of rebar type and joint type codes; unknown codes give "".
QString barTypeName(int code);
QString joinTypeName(int code);
