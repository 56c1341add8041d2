/*
 * Turns a function code into a log line and a JSON usage record by looking the code up in a table
 * loaded from a resource. open has to load that table first; until it has, a lookup gives a null
 * record and nothing is logged. logFunction appends the line to the day's file and then hands the
 * JSON to UsageStats. logProjectClose stores its values in members that usageRecord reads back, so
 * they are set before it logs.
 */
#include "BehaviorLog.h"

#include "ProductConfig.h"
#include "UsageStats.h"

#include <Global.h>
#include <KRVCommon.h>
#include <KRVException.h>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>
#include <QVTEngine.h>
#include <QVTModelPersistent.h>
#include <QtDebug>

// Q_INIT_RESOURCE declares a function and cannot be used inside a namespace, so this helper stands
// outside the unnamed one below.
static void initBehaviorResources()
{
    Q_INIT_RESOURCE(QuillonAppCore);
}

namespace {

const QString kResource = QStringLiteral(":/ProductConfig/Res/QVT/BehaviorLog.QVT");
// The table row under which logProjectClose reports a closed project.
const quint64 kProjectInfoCode = 10000;

QString productVersion()
{
    static const QString version = ProductConfig::instance()->version();
    return version;
}

} // namespace

BehaviorLog *BehaviorLog::instance()
{
    static BehaviorLog log;
    return &log;
}

void BehaviorLog::open()
{
    initBehaviorResources();
    try {
        // The file is loaded into a local model, so an exception from the load leaves m_model and
        // m_table as they were.
        QVTModel model = qvtEngine().createModel(false, EVLEngine());
        QVTModelPersistent(model).loadFromFile(kResource, false, false);
        m_model = model;
        m_table = model.findTable(QStringLiteral("DB"), QStringLiteral("Behavior"));
    } catch (const KRVException &e) {
        qDebug() << e.message();
    }
}

QString BehaviorLog::folder() const
{
    return m_folder.isEmpty() ? exePath() + QStringLiteral("Error/behavior") : m_folder;
}

QVTRecord BehaviorLog::row(quint64 code) const
{
    if (m_table.isNull())
        return QVTRecord();
    return m_table.locate(QStringLiteral("FnCode"), QVariant(qint64(code)));
}

void BehaviorLog::appendLine(const QString &line) const
{
    const QString dir = folder();
    // mkpath also succeeds when the folder already exists. If the folder or the file cannot be
    // had, the line is dropped without a message.
    if (!QDir().mkpath(dir))
        return;
    QFile file(dir + QLatin1Char('/') + QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".log"));
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << line << '\n';
}

QJsonObject BehaviorLog::usageRecord(quint64 code, const QString &query) const
{
    const QVTRecord r = row(code);
    if (r.isNull())
        return QJsonObject();
    const Global *g = Singleton<Global>::instance();
    const QString name = r.asString(QStringLiteral("FnName"));
    QJsonObject record{{QStringLiteral("pcode"), 82324},
                       {QStringLiteral("fncode"), qint32(code)},
                       {QStringLiteral("fnname"), name},
                       {QStringLiteral("fngroup"), r.asString(QStringLiteral("FnGroup"))},
                       {QStringLiteral("gid"), g->userID},
                       {QStringLiteral("dognum"), QString()},
                       {QStringLiteral("utype"), 2},
                       {QStringLiteral("ver"), productVersion()},
                       {QStringLiteral("debug"), false},
                       {QStringLiteral("projectid"), QString::number(g->projectId)},
                       {QStringLiteral("prjname"), g->projectName}};
    // Rows of type 2 also carry the project values last stored by logProjectClose.
    if (r.asInteger(QStringLiteral("Type")) == 2) {
        record.insert(QStringLiteral("prjfullpath"), m_projectPath);
        record.insert(QStringLiteral("prjedocnt"), m_elementCount);
        record.insert(QStringLiteral("prjsize"), m_projectSize);
        record.insert(QStringLiteral("duration"), m_duration);
    }
    if (!query.isEmpty())
        record.insert(QStringLiteral("query"), QJsonObject{{name, query}});
    return record;
}

void BehaviorLog::logFunction(quint64 code, const QString &query)
{
    const QVTRecord r = row(code);
    if (r.isNull())
        return;
    const QString group = r.asString(QStringLiteral("FnGroup"));
    const QString name = r.asString(QStringLiteral("FnName"));
    // Passing the texts in one arg call keeps a "%1" inside a text from being replaced. Code 10000
    // with group "A" and name "B" ends the line with "[10000-A-B]".
    appendLine(QStringLiteral("[%1]\t[%2]\t[%3]")
                   .arg(m_user, QDateTime::currentDateTime().toString(Qt::ISODate),
                        QStringLiteral("%1-%2-%3").arg(code).arg(group, name)));
    const QJsonObject record = usageRecord(code, query);
    UsageStats::record(name, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Indented)));
}

void BehaviorLog::logProjectClose(const QString &projectPath, const QString &elementCount, const QString &projectSize)
{
    m_projectPath = projectPath;
    m_elementCount = elementCount;
    m_projectSize = projectSize;
    // Without a start time the duration is 0, and qMax does the same for a clock that was set
    // back. Whole seconds are kept: 1999 ms gives "1".
    const qint64 ms = m_projectStart.isValid() ? m_projectStart.msecsTo(QDateTime::currentDateTime()) : 0;
    m_duration = QString::number(quint64(qMax<qint64>(0, ms)) / 1000);
    logFunction(kProjectInfoCode, QString());
}

// logProjectClose does not clear this time, so a further close without a new mark measures from
// the same start.
void BehaviorLog::markProjectStart()
{
    m_projectStart = QDateTime::currentDateTime();
}
