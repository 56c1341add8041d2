/*
 * Merges an array of points into model_point through the inherited mergeArray;
 * MergeQualitySafetyList runs it.
 */
#include "MergeModelPoint.h"


namespace SyncZYVViewSpace {

MergeModelPoint::MergeModelPoint() : MergeZYVViewTable(QStringLiteral("model_point")) {}

bool MergeModelPoint::merge(QJsonValue &data)
{
    return mergeArray(data, false);
}

} // namespace SyncZYVViewSpace
