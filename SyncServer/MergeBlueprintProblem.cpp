/*
 * Merges a paged reply into blueprint_problem by passing it to the inherited mergeRecords.
 */
#include "MergeBlueprintProblem.h"


namespace SyncZYVViewSpace {

MergeBlueprintProblem::MergeBlueprintProblem() : MergeZYVViewTable(QStringLiteral("blueprint_problem")) {}

bool MergeBlueprintProblem::merge(QJsonValue &data)
{
    return mergeRecords(data);
}

} // namespace SyncZYVViewSpace
