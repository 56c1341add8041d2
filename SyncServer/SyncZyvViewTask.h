#pragma once
// The base of the integration-data pull's requests: the reply's envelope
// and its "data" turned into table rows through the task's merge function.
#include <QJsonValue>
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

} // namespace SyncZYVViewSpace
