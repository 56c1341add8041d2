/*
 * Defines the protected destructor out of line, with default member cleanup.
 */
#include "VisualNodeAni.h"

VisualNodeAni::~VisualNodeAni() = default;
