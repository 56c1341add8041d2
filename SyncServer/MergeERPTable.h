#pragma once
// The merger of an enterprise-level table: the server sends the whole
// listing of the table, which is compared with the local rows and the
// change log and turned into additions, updates and deletions for the
// table merge. A local row the server no longer lists is deleted unless
// it is a local insertion waiting for upload.
#include "MergeTable.h"

namespace SyncUpdateMerge {

class MergeERPTable : public MergeTable
{
public:
    explicit MergeERPTable(const QString &tableName, QObject *parent = nullptr);

    bool mergeData(const Json::Value &data) override;

    virtual void beforeMerge(const Json::Value &data);
    virtual bool mergeServerRows(const Json::Value &data);
    virtual void afterMerge();
    virtual void splitServerRows(const Json::Value &rows, Json::Value &addData, Json::Value &updateData,
                                 Json::Value &deleteData);
};

} // namespace SyncUpdateMerge
