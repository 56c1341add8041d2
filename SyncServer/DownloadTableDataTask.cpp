/*
 * Derives the export's start and result addresses and runs a DownloadAsynDataTask on them within
 * run(). That inner task lives on the stack and blocks until the export ends, while its signals
 * are passed on as this task's own. The packet given to setRequest() is filled by the inner task
 * and has to stay alive until run() returns.
 */
#include "DownloadTableDataTask.h"

#include "DownloadAsynDataTask.h"

#include <Global.h>
#include <ProductConfig.h>

DownloadTableDataTask::DownloadTableDataTask(QObject *parent) : HttpTask(parent) {}

DownloadTableDataTask::~DownloadTableDataTask() = default;

void DownloadTableDataTask::setRequest(const QString &url, const QString &authorization, const QString &tenantId,
                                       const TableDownloadRequest &request, TablePacket *packet,
                                       const QString &projectIdText)
{
    m_url = url;
    m_authorization = authorization;
    m_tenantId = tenantId;
    m_request = request;
    m_packet = packet;
    m_projectIdText = projectIdText;
}

void DownloadTableDataTask::run()
{
    // The export's addresses sit beside the table download address the
    // client hands in ("<base>orgs/<org>/datas/tables/common/download").
    const QString tail = QStringLiteral("tables/common/download");
    QString start;
    QString result;
    // "<base>orgs/7/datas/tables/common/download" gives
    // "<base>orgs/7/datas/tables/common/downloadAsync" to start and
    // "<base>orgs/7/datas/downloadResult/get" for the result.
    if (m_url.endsWith(tail)) {
        start = m_url + QStringLiteral("Async");
        result = m_url.left(m_url.size() - tail.size()) + QStringLiteral("downloadResult/get");
    } else {
        // For other addresses both are built from the configured service and the current
        // organisation; the base has to end in a slash, as none is added.
        const QString base = ProductConfig::instance()->collaborationServiceUrl();
        const QString org = QString::number(Singleton<Global>::instance()->orgId);
        start = QStringLiteral("%0orgs/%1/datas/tables/common/downloadAsync").arg(base, org);
        result = QStringLiteral("%0orgs/%1/datas/downloadResult/get").arg(base, org);
    }
    DownloadAsynDataTask inner;
    inner.setRequest(start, result, m_authorization, m_tenantId, m_request, m_packet);
    // Direct connections pass each signal on while the inner task is still running, without
    // needing an event loop in this task's own thread.
    connect(&inner, &DownloadAsynDataTask::DownloadError, this, &DownloadTableDataTask::DownloadError,
            Qt::DirectConnection);
    connect(&inner, &DownloadAsynDataTask::ProgressChanged, this, &DownloadTableDataTask::ProgressChanged,
            Qt::DirectConnection);
    connect(&inner, &Task::finished, this, &Task::finished, Qt::DirectConnection);
    // The scheduler cancels this task; the work is the inner one's.
    connect(this, &Task::cancelled, &inner, &Task::cancelled, Qt::DirectConnection);
    inner.execute();
}
