#pragma once
// Fresh 64-bit object ids: random, never 0, safe from any thread.
#include <QtGlobal>

class XObjectID
{
public:
    static quint64 NewID();
};
