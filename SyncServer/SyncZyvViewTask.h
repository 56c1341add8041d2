#pragma once
// The requests of the integration-data pull: a GET, a POST with a fixed
// body, and a multi task running subtasks in order. Each turns the reply's
// "data" into table rows through its merge function.
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace SyncZYVViewSpace {

class SyncZyvViewServer;

class SyncZyvViewTask : public QObject
{
    Q_OBJECT

public:
    // Takes the reply's data (it may change it) and the task's error text.
    using MergeFunction = std::function<bool(QJsonValue &data, QString &errorText)>;

    SyncZyvViewTask(SyncZyvViewServer *server, const QString &name);
    ~SyncZyvViewTask() override;

    virtual bool RunTask();
    virtual void setMergeFunction(const MergeFunction &merge) { m_merge = merge; }

    QString errorText() const { return m_errorText; }
    QString name() const { return m_name; }

    // The envelope of a reply body: "code" a number and 0, else the
    // "message" becomes the error text. Code 0 yields "data".
    bool parseReply(const QByteArray &body, QJsonValue &data);

protected:
    // The reply's outcome: a transport error, the envelope, then the merge.
    bool finished(bool transportOk, const QString &transportError, const QByteArray &body);
    bool merge(QJsonValue &data);

    SyncZyvViewServer *m_syncServer = nullptr;
    QString m_errorText;
    MergeFunction m_merge;
    QString m_name;
};

class SyncZyvViewGetTask : public SyncZyvViewTask
{
    Q_OBJECT

public:
    SyncZyvViewGetTask(SyncZyvViewServer *server, const QString &url, const QString &name);
    bool RunTask() override;
    QString url() const { return m_url; }

protected:
    QString m_url;
};

class SyncZyvViewPostTask : public SyncZyvViewGetTask
{
    Q_OBJECT

public:
    SyncZyvViewPostTask(SyncZyvViewServer *server, const QString &url, const QByteArray &body, const QString &name);
    bool RunTask() override;
    QByteArray body() const { return m_body; }

    // Lists served in pages: after the first page the later ones are asked
    // for while the reply's page count (countKey) says there are more; their
    // rows (listKey) join the first page's before the merge. nextPage gives
    // the address and body of page n (from 2).
    using PageRequest = std::function<QPair<QString, QByteArray>(int page)>;
    void setPaging(const QString &listKey, const QString &countKey, const PageRequest &nextPage);

private:
    bool fetch(const QString &url, const QByteArray &body, QJsonValue &data);

    QByteArray m_body;
    QString m_listKey;
    QString m_countKey;
    PageRequest m_nextPage;
};

class SyncZyvViewMultiTask : public SyncZyvViewTask
{
    Q_OBJECT

public:
    SyncZyvViewMultiTask(SyncZyvViewServer *server, const QString &name);
    ~SyncZyvViewMultiTask() override;
    bool RunTask() override;
    void addTask(SyncZyvViewTask *task) { m_tasks.append(task); }
    const QList<SyncZyvViewTask *> &tasks() const { return m_tasks; }

private:
    QList<SyncZyvViewTask *> m_tasks;
};

} // namespace SyncZYVViewSpace
