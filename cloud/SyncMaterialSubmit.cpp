// Submitting the material tables: their CSV files zipped and sent to the
// data server, with the wait for its import.
#include "SyncMaterial.h"

#include <CommonServices.h>
#include <DirectoryZip.h>
#include <KRVCommon.h>
#include <KRVException.h>
#include <NetworkDataServer.h>
#include <ProgressScope.h>
#include <SyncError.h>

#include <QFile>

bool SyncMaterial::submitMaterialData()
{
    ProgressScope progress(QStringLiteral("提交物资数据..."), 6);
    progress.advance();
    // Lets each early exit be a single return: it shows the message and yields false. An empty
    // reason leaves the headline alone, without a trailing line break.
    auto fail = [this](const QString &reason) {
        inform(QStringLiteral("提交失败") + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
        return false;
    };
    // "temp" is appended without a separator, so dataRoot() has to end with one.
    const QString root = dataRoot();
    const QString csvFolder = root + QStringLiteral("temp") + QStringLiteral("/ProjectInfo");
    // The archive is made from the whole folder, while writeCsvFiles replaces only files named
    // after current tables. Without this deletion, a CSV left by an earlier run would be packed
    // and sent too.
    if (directoryExists(csvFolder))
        deleteTree(csvFolder);
    if (!forceDirectories(csvFolder))
        return fail(tr("Cannot create the folder %1").arg(csvFolder));
    progress.advance();
    // writeCsvFiles throws when a file cannot be written; turning that into false keeps to the
    // bool result callers expect.
    try {
        writeCsvFiles(csvFolder);
    } catch (const KRVException &e) {
        return fail(e.message());
    }
    const QString zipFolder = root + QStringLiteral("temp") + QStringLiteral("/MaterialZip");
    if (!directoryExists(zipFolder))
        forceDirectories(zipFolder);
    const QString archive = zipFolder + QStringLiteral("/Material.zip");
    try {
        GlobalUtils::zipDirectory(csvFolder, archive, false);
    } catch (const KRVException &e) {
        return fail(e.message());
    }
    progress.advance();
    QFile file(archive);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return fail(tr("The archive %1 is missing or cannot be read.").arg(archive));
    const QByteArray bytes = file.readAll();
    file.close();
    NetworkDataServer server;
    progress.advance();
    // Reads the error when called, so it belongs after the failed request.
    auto reason = [&server] { return server.lastError() ? server.lastError()->message() : QString(); };
    if (!server.importFile(bytes))
        return fail(reason());
    progress.setPrompt(QStringLiteral("等待物资提交结束..."));
    progress.advance();
    // An accepted upload is not yet an import; success is reported only after this wait.
    if (!server.waitForCsvImport())
        return fail(reason());
    inform(QStringLiteral("提交成功"));
    return true;
}
