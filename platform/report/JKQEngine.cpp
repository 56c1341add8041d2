/*
 * Returns a new engine on each call, whatever the name.
 */
#include "JKQEngine.h"

JKQEngine jkqEngine(const QString &)
{
    return JKQEngine();
}
