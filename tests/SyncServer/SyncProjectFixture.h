#pragma once
// An open project with a user context for the cloud client, the sync-error
// log in the temporary folder, and helpers for JSON rows and the change log.
#include "ProjectFixture.h"
#include "SyncErrorLog.h"

#include <Global.h>
#include <MirelProject.h>
#include <QVTTable.h>

#include <QFile>
#include <QStringList>

#include <json/reader.h>

class SyncProjectFixture : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        Global *g = Singleton<Global>::instance();
        g->token = QStringLiteral("Bearer secret-token-42");
        g->tenantID = QStringLiteral("7");
        g->projectId = 9001;
        createAndOpen();
        g->projectId = 9001;
        // The template's sample node model is left out: the cases build their own.
        project()->suspendChangeLog();
        for (const char *name : {"node_model_catalog", "node_model_file", "node_model_file_history"})
            table(QString::fromLatin1(name)).clear();
        project()->resumeChangeLog();
        logPath = m_dir.file(QStringLiteral("sync-log.txt"));
        SyncErrorLog::instance()->open(logPath, true);
    }
    void TearDown() override
    {
        SyncErrorLog::instance()->close();
        ProjectFixture::TearDown();
    }

    static Json::Value json(const char *text)
    {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        std::string errors;
        const std::string s(text);
        EXPECT_TRUE(reader->parse(s.data(), s.data() + s.size(), &value, &errors)) << text;
        return value;
    }
    QVTTable table(const QString &name) { return project()->table(name); }
    // A row that looks committed: the change log does not see it.
    QVTRecord committedRow(const QString &tableName, const QVariantMap &values)
    {
        project()->suspendChangeLog();
        QVTRecord row = appendRow(table(tableName), values);
        project()->resumeChangeLog();
        return row;
    }
    // "action:record_id" of the change-log rows of a table, in order.
    QStringList logOf(const QString &tableName)
    {
        QStringList list;
        const QVTTable log = table(QStringLiteral("change_log"));
        for (int i = 0; i < log.recordCount(); ++i) {
            const QVTRecord r = log.records(i);
            if (r.asString(QStringLiteral("name")) == tableName)
                list << QStringLiteral("%1:%2").arg(r.asInteger(QStringLiteral("action"))).arg(r.asUInt64(QStringLiteral("record_id")));
        }
        return list;
    }
    // "id=field" of every row, in table order.
    QStringList column(const QString &tableName, const QString &field)
    {
        QStringList list;
        const QVTTable t = table(tableName);
        for (int i = 0; i < t.recordCount(); ++i)
            list << QStringLiteral("%1=%2").arg(t.records(i).id64()).arg(t.records(i).asString(field));
        return list;
    }
    QByteArray logText()
    {
        SyncErrorLog::instance()->flush();
        QFile file(SyncErrorLog::instance()->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString logPath;
};
