/*
 * Opens a project, puts the fixture's own element manager in place of the current one and fills in
 * the tracking data. Tests add further records with add, look plans up by id and pass them to
 * build, which fills the data manager that row then reads. A record added after build is not in
 * the grid until build runs again.
 */
#pragma once
// A project with the standard tracking set, the place tables and an element
// manager of its own, for the detail query's grid and page.
#include "ProjectFixture.h"

#include <EdoManager.h>
#include <MirelProject.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QueryTrackDetail.h>
#include <QueryTrackDetailDataMgr.h>
#include <TrackingData.h>

#include <initializer_list>
#include <utility>

class QueryGridFixture : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        createAndOpen(QStringLiteral("querygrid"));
        testsupport::TrackingData::addPlaceTables();
        previous = EdoManager::s_pSelf;
        EdoManager::s_pSelf = &manager;
        data.buildStandardSet();
    }
    void TearDown() override
    {
        // Restored before the fixture's manager is destroyed, so the static pointer is not left
        // dangling.
        EdoManager::s_pSelf = previous;
        ProjectFixture::TearDown();
    }
    quint64 add(const char *tableName, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        QVTTable t = project()->table(QLatin1String(tableName));
        QVTRecord r = t.newRecord();
        for (const auto &v : values)
            r.setAsVariant(QLatin1String(v.first), v.second);
        t.append(r);
        return r.id64();
    }
    QVTRecord record(const char *tableName, quint64 id)
    {
        return project()->table(QLatin1String(tableName)).findByID64(id);
    }
    QVTRecordList plans(std::initializer_list<quint64> ids)
    {
        QVTRecordList list = QVTRecordList::create();
        for (quint64 id : ids)
            list.add(record("matter_track", id));
        return list;
    }
    void build(QueryTrackDetailDataMgr &mgr, const QVTRecordList &list)
    {
        // The order matters: the columns come first, then their settings with the page's own
        // caption measure, and the rows last.
        mgr.buildTableSchema(list);
        mgr.buildGridSetting(list, QueryTrackDetail::captionMeasure());
        mgr.fillRows(list);
    }
    QVTRecord row(QueryTrackDetailDataMgr &mgr, quint64 detailId)
    {
        return mgr.tempTable().findByID64(detailId);
    }
    testsupport::TrackingData data;
    EdoManager manager;
    EdoManager *previous = nullptr;
};
