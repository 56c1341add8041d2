#pragma once
// The program's 64-bit id processor: Kernova's processor with new ids from
// newId64. Called right after a table-engine model is loaded or created.
#include <Int64Processor.h>

class Int64Processor : public Kernova::Int64Processor
{
public:
    static Int64Processor *instance();

private:
    Int64Processor();
};
