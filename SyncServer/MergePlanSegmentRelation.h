#pragma once
// The merger of "plan_segment_relation": new or removed relations make the
// production-plan deriver forget what it derived, and every plan task of
// the schedule shows the code of its segments.
#include "MergeTable.h"

namespace SyncUpdateMerge {

class MergePlanSegmentRelation : public MergeTable
{
    Q_OBJECT

public:
    explicit MergePlanSegmentRelation(QObject *parent = nullptr);

    bool removeRecords(QVTRecordList records) override;
    bool insertRecords(const QVector<Json::Value> &adds) override;

    // "plan_customer_code" of every task (schedule_type 1): the first
    // relation's code followed by "等", or null without relations. Never
    // recorded by the change log. Always true.
    bool refreshPlanCustomerCodes();
};

} // namespace SyncUpdateMerge
