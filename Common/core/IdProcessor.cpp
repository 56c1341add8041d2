/*
 * Provides the one shared id processor, whose new ids come from newId64.
 */
#include "IdProcessor.h"

#include "IdHelpers.h"

Int64Processor::Int64Processor() : Kernova::Int64Processor([] { return GlobalUtils::newId64(); }) {}

Int64Processor *Int64Processor::instance()
{
    static Int64Processor processor;
    return &processor;
}
