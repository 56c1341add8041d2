/*
 * Holds the storage of the static m_lock, which starts at zero.
 */
#include "ViewerMenuLock.h"

int ViewerMenuLock::m_lock = 0;
