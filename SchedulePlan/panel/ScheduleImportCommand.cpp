// The panel's import command: chooses a plan file, runs the importer for
// its ending with the task rules switched off, keeps a copy of the file in
// the project and records its name.
#include "SchedulePlan.h"

#include "ModelRelateDlg.h"

#include <CurrentSchedulePlan.h>
#include <Global.h>
#include <KRVCommon.h>
#include <KRVException.h>
#include <MSProjectImporter.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <OstivaImporter.h>
#include <ScheduleRollUp.h>
#include <SyncServer.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace {

// Detached for the scope, attached again on every way out.
class ScheduleRulesOff
{
public:
    explicit ScheduleRulesOff(std::function<void()> attach) : m_attach(std::move(attach)) {}
    ~ScheduleRulesOff() { m_attach(); }

private:
    std::function<void()> m_attach;
};

// The copy of the plan file in the project's "ScheduleFile" folder; false
// when it could not be made (an older copy stays).
bool keepCopy(const QString &source, const QString &fileName)
{
    const QString folder = Singleton<Global>::instance()->projectDir + QStringLiteral("/ScheduleFile");
    if (!QDir().mkpath(folder))
        return false;
    const QString target = folder + QLatin1Char('/') + fileName;
    const QString sourceCanonical = QFileInfo(source).canonicalFilePath();
    if (!sourceCanonical.isEmpty() && sourceCanonical == QFileInfo(target).canonicalFilePath())
        return true;
    // Written beside the target and renamed onto it: the recorded name
    // holds the old copy or the new one at every moment.
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

} // namespace

void SchedulePlan::slotImport()
{
    if (CurrentSchedulePlan::instance()->kind() == 0) {
        for (const TableUpdateEntry &e : SyncServer::instance()->changedTables()) {
            if (e.tableName == QLatin1String("schedule")) {
                showInformation(tr("检测到已有其他成员对进度计划修改，请先更新数据！"));
                return;
            }
        }
    }
    if (m_relateDlg)
        m_relateDlg->hide();
    // The file systems here tell cases apart: both spellings are offered.
    const QString path = QFileDialog::getOpenFileName(nullptr, tr("导入"), QString(),
                                                      tr("进度计划(*.MPP *.mpp *.XPET *.xpet *.XML *.xml)"));
    if (path.isEmpty())
        return;
    const QString ending = path.right(3).toUpper();
    std::unique_ptr<ScheduleImporterBase> importer;
    if (ending == QLatin1String("MPP") || ending == QLatin1String("XML"))
        importer = std::make_unique<MSProjectImporter>();
    else if (ending == QLatin1String("PET"))
        importer = std::make_unique<OstivaImporter>();
    else
        return;
    MirelProject *project = MirelProject::instance();
    importer->setModel(project->mainModel());
    importer->setTables(m_schedule, project->table(QStringLiteral("schedule_relation")));
    QVTRecord option;
    {
        const QVTTable options = project->table(QStringLiteral("schedule_option"));
        if (!options.isNull() && options.recordCount() > 0)
            option = options.records(0);
    }
    const QVariant previousName = option.isNull() ? QVariant() : option.asVariant(QStringLiteral("schedule_file_name"));

    bool ok = false;
    bool copied = true;
    {
        slotDetachSchedule();
        ScheduleRulesOff rulesOff([this] { slotAttachSchedule(); });
        try {
            ok = importer->import(path);
        } catch (const KRVException &e) {
            showInformation(e.message(), this);
            ok = false;
        }
        if (ok) {
            const QString fileName = extractFileName(path);
            copied = keepCopy(path, fileName);
            if (!option.isNull()) {
                if (copied)
                    option.setAsString(QStringLiteral("schedule_file_name"), fileName);
                else
                    option.setAsVariant(QStringLiteral("schedule_file_name"), previousName);
            }
            GlobalUtils::rollUpScheduleDates(m_schedule);
        }
    }
    if (!ok)
        return;
    emit sigPlanReset();
    if (!copied)
        showInformation(tr("进度计划文件无法复制到项目的ScheduleFile文件夹！"), this);
    showInformation(tr("导入成功,为避免计划冲突请及时提交数据！"), this);
}
