#pragma once
// The merger of "user_animation": local rows that the server knows under
// another row id (same "user_animation_id") take the server's id first,
// so that they merge as updates.
#include "MergeERPTable.h"

namespace SyncUpdateMerge {

class MergeERPUserAnimationTable : public MergeERPTable
{
public:
    explicit MergeERPUserAnimationTable(QObject *parent = nullptr);
    void beforeMerge(const Json::Value &data) override;
};

} // namespace SyncUpdateMerge
