/*
 * Pairs beginBatch with endBatch across a scope, even when an exception leaves it.
 */
#include "ChangeLogBatch.h"

#include "MirelProject.h"

ChangeLogBatch::ChangeLogBatch()
{
    MirelProject::instance()->changeLog().beginBatch();
}

ChangeLogBatch::~ChangeLogBatch()
{
    MirelProject::instance()->changeLog().endBatch();
}
