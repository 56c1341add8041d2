/*
 * Sets up the in-memory model behind the schedule curves and keeps the user's dimension settings
 * on disk. The constructor registers the embedded resource, creates the model and has
 * initCostResData load the schema, empty its tables and merge in the saved Dimension rows.
 * saveDimensions writes to the path the merge reads, both taking it from dimensionsFilePath, so a
 * change to the path rule cuts users off from their saved settings.
 */
#include "PXMScheduleChartCalcToolkit.h"

#include <Global.h>
#include <PXMRestDay.h>
#include <QVT.h>
#include <QVTDates.h>
#include <ScheduleQueries.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

// Q_INIT_RESOURCE declares an outside function and can't be expanded inside a namespace, so this
// helper stays out of the anonymous one.
static void initCostResDataResource()
{
    Q_INIT_RESOURCE(CostResData);
}

namespace {
const QString kSchema = QStringLiteral(":/Consult/Res/QVT/CostResData.QVT");
const QString kDb = QStringLiteral("DB");
} // namespace

PXMScheduleChartCalcToolkit::PXMScheduleChartCalcToolkit()
    : QObject(nullptr), m_summableKeys(std::make_unique<QStringList>(GlobalUtils::summableQuantityKeys()))
{
    // Has to come before the load below, which reads the schema from a ":/" resource path.
    initCostResDataResource();
    m_model = qvtEngine(QString()).createModel(false, EVLEngine());
    initCostResData(m_model);
}

// Defaulted here and not in the header, where PXMRestDay is only declared and unique_ptr could not
// delete it.
PXMScheduleChartCalcToolkit::~PXMScheduleChartCalcToolkit() = default;

// Throws on a missing table, so callers can use the result without a null test.
QVTTable PXMScheduleChartCalcToolkit::table(const QString &name) const
{
    const QVTTable t = m_model.findTable(kDb, name);
    if (t.isNull())
        throw KRVException(QStringLiteral("CostResData has no table \"%1\"").arg(name));
    return t;
}

QString PXMScheduleChartCalcToolkit::accountSegment(const QString &account)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (plain.match(account).hasMatch())
        return account;
    // An account with a slash, dot or space, such as "a.b", becomes the first 32 hex digits of its
    // SHA-256, half of the digest. The same account gives the same folder each time.
    return QString::fromLatin1(QCryptographicHash::hash(account.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString PXMScheduleChartCalcToolkit::dimensionsFilePath()
{
    const Global *g = Global::instance();
    if (g->projectCommonDir.isEmpty())
        return QString();
    // "/data/common" and "/data/common/" lead to the same file; for account "a1" it is
    // "/data/common/a1/Mirelon/Dimension.QVT".
    QString dir = g->projectCommonDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString account = g->account.isEmpty() ? g->userID : g->account;
    return dir + accountSegment(account) + QStringLiteral("/Mirelon/Dimension.QVT");
}

bool PXMScheduleChartCalcToolkit::saveDimensions(const QVTModel &model, QString *error)
{
    const QString path = dimensionsFilePath();
    // Returns false so that each exit can be a single return; error may be null.
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no project common folder"));
    const QVTTable dimension = model.findTable(kDb, QStringLiteral("Dimension"));
    if (dimension.isNull())
        return fail(QStringLiteral("the model has no Dimension table"));
    if (dimension.recordCount() == 0)
        return true;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("cannot create folder \"%1\"").arg(dir));
    try {
        // Only a KRVException becomes a false result; other exceptions reach the caller.
        QVTModelPersistent(model).saveToFile(path);
    } catch (const KRVException &e) {
        return fail(e.message());
    }
    return true;
}

// model is a handle taken by value, so what is loaded here shows up in the caller's model.
void PXMScheduleChartCalcToolkit::initCostResData(QVTModel model)
{
    QVTModelPersistent(model).loadFromFile(kSchema, false, false);
    const QVTDatabase db = model.findDatabase(kDb);
    if (db.isNull())
        throw KRVException(QStringLiteral("CostResData has no database DB"));
    const QVTTables tables = db.tables();
    // Drops rows that came with the schema file; only its structure is wanted.
    for (int i = 0; i < tables.count(); ++i)
        tables.items(i).clear();

    const QString path = dimensionsFilePath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // The file goes into a model of its own, so a load that fails halfway leaves the real one
    // untouched.
    QVTModel saved = qvtEngine(QString()).createModel(false, EVLEngine());
    try {
        QVTModelPersistent(saved).loadFromFile(path, false, false);
    } catch (const KRVException &e) {
        // An unreadable settings file leaves no saved curves; it stays on
        // disk until the settings are saved again.
        qWarning("Dimension file \"%s\" not read: %s", qPrintable(path), qPrintable(e.message()));
        return;
    }
    const QVTTable from = saved.findTable(kDb, QStringLiteral("Dimension"));
    if (from.isNull() || from.recordCount() == 0)
        return;
    QVTTable to = model.findTable(kDb, QStringLiteral("Dimension"));
    // Makes the table match the file by id: with 1 and 2 saved and 2 and 3 present, 2 is
    // overwritten, 1 is added and 3 removed.
    QSet<quint64> savedIds;
    QVTRecordList appends = QVTRecordList::create();
    for (int i = 0; i < from.recordCount(); ++i) {
        const QVTRecord r = from.records(i);
        savedIds.insert(r.id64());
        QVTRecord mine = to.findByID64(r.id64());
        if (mine.isNull())
            appends.add(r);
        else
            mine.assign(r);
    }
    // Collected first and removed after the loop, since removing inside it would shift the indexes
    // being walked.
    QVTRecordList removals = QVTRecordList::create();
    for (int i = 0; i < to.recordCount(); ++i)
        if (!savedIds.contains(to.records(i).id64()))
            removals.add(to.records(i));
    to.appendFrom(appends);
    model.batchRemoveRecord(removals);
}

bool PXMScheduleChartCalcToolkit::setDateRange(const QDate &start, const QDate &end)
{
    // An unchanged range leaves stale alone, so a series already built is kept.
    if (start == m_startDate && end == m_endDate)
        return false;
    // The far dates stand in for an open bound, so the stored range can still be compared like any
    // other.
    m_startDate = start.isValid() ? start : QDate(1899, 12, 31);
    m_endDate = end.isValid() ? end : QDate(9999, 12, 30);
    stale = true;
    return true;
}
