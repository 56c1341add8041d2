/*
 * Holds only the group node's destructor, defined out of line.
 */
#include "GroupNodeAni.h"

GroupNodeAni::~GroupNodeAni() = default;
