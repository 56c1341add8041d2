// The model-viewing cloud: access token, node-model download and upload,
// thumbnails.
#include "ClientHelpers.h"
#include "CloudNames.h"
#include "LumoraSettings.h"
#include "NetworkDataServer.h"
#include "ReplyEnvelope.h"

#include <Global.h>
#include <HttpRequest.h>
#include <KRVCommon.h>
#include <MirelProject.h>
#include <ProductConfig.h>
#include <ZipFile.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// One unpacker is shared by all instances of the server class. It is created on first use and
// handed out by reference, so the setter can assign to it; until then it is empty, and callers
// must test it before the call.
NetworkDataServer::PackageUnpacker &packageUnpacker()
{
    static NetworkDataServer::PackageUnpacker unpacker;
    return unpacker;
}

Global *context()
{
    return Singleton<Global>::instance();
}

// The folder name is joined on without a separator, so projectAppDir has to end with one.
QString nodeModelFolder()
{
    return context()->projectAppDir + QStringLiteral("NodeModel");
}

// Writes the bytes to a new file; false when it cannot be written whole.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    // The byte count is compared before the close and the error state is read after it, so both a
    // short write and a failed close give false. The partly written file stays on disk in that
    // case.
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

} // namespace

// Replaces the unpacker for every instance. With an empty one, downloadNodeModel() treats each
// freshly fetched package as refused and falls back to the data bag.
void NetworkDataServer::setPackageUnpacker(const PackageUnpacker &unpacker)
{
    packageUnpacker() = unpacker;
}

// Asks for a token with the application's key and secret and stores it in the shared context.
// Returns an empty string once the token is stored, otherwise a text for the user: the reply body
// if the request failed, or the reason why the reply was refused.
QString NetworkDataServer::fetchAccessToken()
{
    const LumoraSettings &cloud = LumoraSettings::current();
    const QByteArray credentials = "Basic " + (cloud.appKey + QLatin1Char(':') + cloud.appSecret).toUtf8().toBase64();
    const QString url = cloud.apiHost + QStringLiteral("/oauth2/token");
    QByteArray reply;
    if (send(reply, "POST", url,
             {{"Content-Type", "application/octet-stream"}, {"Authorization", credentials}, {"endpoint", "PC"}},
             QByteArray(), __LINE__)
        != 0)
        return QString::fromUtf8(reply);
    // Only a reply that grants a token replaces the one in use.
    const ReplyEnvelope envelope = ReplyEnvelope::parse(reply);
    const QString token = envelope.data.toObject().value(QStringLiteral("token")).toString();
    // A nonzero code in a valid envelope rejects the reply even if it holds a token. The service's
    // own message is preferred as the reason when there is one.
    if (token.isEmpty() || (envelope.valid && envelope.code != 0)) {
        const QString reason = envelope.valid && envelope.code != 0 && !envelope.message.isEmpty()
                                   ? envelope.message
                                   : QStringLiteral("The token reply holds no token.");
        serviceError(envelope.code, url, reason, __LINE__);
        return reason;
    }
    // The scheme is stored together with the token, so code that reads the access token must not
    // add "Bearer " again.
    context()->setAccessToken(QStringLiteral("Bearer ") + token);
    return QString();
}

// Two ways lead to a model. A ".qemt" file is fetched as one package and handed to the unpacker;
// every other file, and a package that was refused, is fetched as the zipped data bag and ends up
// in NodeModel/<translateFileId>. isPackage is true only together with a true result.
bool NetworkDataServer::downloadNodeModel(const QString &translateFileId, const QString &dataBagId,
                                          const QString &fileName, bool &isPackage)
{
    progressStep(QStringLiteral("正在下载节点模型..."), 4);
    isPackage = false;
    // "abc.qemt" gives the id "abc" and the extension ".qemt"; the dot belongs to the extension,
    // as the comparison below expects.
    const QString fileId = extractFileNameOnly(fileName);
    const QString extension = extractFileExt(fileName);
    // These names become folders that are deleted and replaced below.
    if (!CloudNames::isPlainId(translateFileId) || !CloudNames::isPlainId(dataBagId)
        || !CloudNames::isPlainId(fileId) || extractFileName(fileName) != fileName
        || (!extension.isEmpty() && !CloudNames::isPlainExtension(extension))) {
        serviceError(0, QString(), QStringLiteral("节点模型标识无效：%1 %2 %3").arg(translateFileId, dataBagId, fileName),
                     __LINE__);
        return false;
    }
    // The result is not looked at: if no new token is granted, the earlier one stays in use and
    // the download is still tried.
    fetchAccessToken();

    const LumoraSettings &cloud = LumoraSettings::current();
    const QString folder = nodeModelFolder();
    if (extension.toLower() == QLatin1String(".qemt")) {
        const QString package = folder + QLatin1Char('/') + fileId + QStringLiteral(".qemt");
        // A package found on disk is taken as already unpacked, and neither the address nor the
        // file is requested. This depends on refused packages being deleted below.
        if (fileExists(package)) {
            isPackage = true;
            return true;
        }
        QByteArray reply;
        const QString addressUrl = ClientHelpers::withQuery(cloud.fileHost + QStringLiteral("/download/url"),
                                                    {{QStringLiteral("fileId"), fileId}});
        if (get(reply, addressUrl, 1, true) != 0)
            return false;
        const QString address = ReplyEnvelope::parse(reply).data.toString();
        if (!directoryExists(folder))
            forceDirectories(folder);
        if (getToFile(address, package, 2, true) != 0)
            return false;
        const PackageUnpacker &unpack = packageUnpacker();
        // An empty unpacker gives false without being called.
        isPackage = unpack && unpack(package);
        if (isPackage)
            return true;
        // Without this the next call would find the file and report a usable package.
        deleteFile(package);
    }

    // Data bag 77 is fetched as 77/77.zip, and the archive must hold a top folder "77", which is
    // looked for after unpacking.
    const QString zipUrl = cloud.dataBagHost + QLatin1Char('/') + dataBagId + QLatin1Char('/') + dataBagId
                           + QStringLiteral(".zip");
    if (!directoryExists(folder))
        forceDirectories(folder);
    const QString zipPath = folder + QLatin1Char('/') + dataBagId + QStringLiteral(".zip");
    if (getToFile(zipUrl, zipPath, 0, false) != 0)
        return false;
    progressStep();
    progressStep();
    // Unpacked into a fresh folder first (the archive's entries are checked
    // there), then the data bag's folder is moved into place.
    const QString bagFolder = folder + QLatin1Char('/') + dataBagId;
    const QString target = folder + QLatin1Char('/') + translateFileId;
    // Lies inside the NodeModel folder, so the later rename stays on one file system.
    // QTemporaryDir removes itself and whatever is left in it on every way out of the method.
    QTemporaryDir unpacked(folder + QStringLiteral("/.unpack-XXXXXX"));
    ZipFile zip;
    zip.setArchivePath(zipPath);
    const QString unpackedBag = unpacked.path() + QLatin1Char('/') + dataBagId;
    // The bag's folder must be a real directory, since a link would be moved into place while its
    // content stayed elsewhere. Up to here the existing model is untouched, so a bad archive costs
    // only the zip file.
    if (!unpacked.isValid() || !zip.extract(unpacked.path()) || !QFileInfo(unpackedBag).isDir()
        || QFileInfo(unpackedBag).isSymLink()) {
        deleteFile(zipPath);
        serviceError(0, zipUrl, QStringLiteral("重名名文件失败！"), __LINE__);
        return false;
    }
    deleteFile(zipPath);
    if (QFileInfo::exists(bagFolder))
        deleteTree(bagFolder);
    // QDir::rename() does not replace an existing folder, so the old model has to go first. If the
    // rename then fails, the old model is gone as well.
    if (QFileInfo::exists(target))
        deleteTree(target);
    if (!QDir().rename(unpackedBag, target)) {
        serviceError(0, zipUrl, QStringLiteral("重名名文件失败！"), __LINE__);
        return false;
    }
    progressStep();
    return true;
}

// Uploads the file, takes the id from the reply and asks for its translation, without waiting for
// the translation to finish. Returns an empty string on success, otherwise an error text. The file
// is held in memory as a whole. fileInfo is filled before the id is checked, so it may be set even
// when the call fails.
QString NetworkDataServer::uploadModelForTranslation(const QString &localPath, Json::Value &fileInfo)
{
    QFile file(localPath);
    if (!QFileInfo(localPath).isFile() || !file.open(QIODevice::ReadOnly)) {
        const QString reason = QStringLiteral("模型文件无法读取：") + localPath;
        serviceError(0, QString(), reason, __LINE__);
        return reason;
    }
    const QByteArray content = file.readAll();
    file.close();
    const LumoraSettings &cloud = LumoraSettings::current();
    const QString uploadUrl = cloud.fileHost + QStringLiteral("/upload?name=")
                              + QString::fromLatin1(QUrl::toPercentEncoding(extractFileName(localPath)));
    QByteArray reply;
    if (put(reply, uploadUrl, content) != 0)
        return QString::fromUtf8(reply);
    QJsonValue data;
    // The return below depends on readEnvelope() having set m_lastError whenever it gives false.
    if (!readEnvelope(reply, uploadUrl, &data, QStringLiteral("SyncServer\\NetworkDataServer"), __LINE__))
        return m_lastError->message();
    // The reply is parsed a second time because the caller receives a Json::Value; JsonCpp also
    // keeps 64-bit ids exact.
    fileInfo = ClientHelpers::parseJson(reply)["data"];
    const Json::Value id = fileInfo.isObject() ? fileInfo["fileId"] : Json::Value();
    bool ok = false;
    // The id may be sent as 123 or as "123"; both go through text to the same number. A missing id
    // turns into empty text, fails the conversion and is refused below, as is 0.
    const quint64 fileId = id.isConvertibleTo(Json::stringValue)
                               ? QString::fromStdString(id.asString()).toULongLong(&ok, 10)
                               : 0;
    if (!ok || fileId == 0) {
        const QString reason = QStringLiteral("The upload reply holds no file id.");
        serviceError(0, uploadUrl, reason, __LINE__);
        return reason;
    }
    // The id goes in without quotes, which keeps the body valid JSON because it has been converted
    // to a number before.
    const QByteArray body = QStringLiteral("{\"source\":{\"compressed\":false,\"fileId\":%1},\"config\":{\"texture\":true}}")
                                .arg(fileId)
                                .toLocal8Bit();
    const QString translateUrl = cloud.apiHost + QStringLiteral("/translate");
    if (put(reply, translateUrl, body) != 0)
        return QString::fromUtf8(reply);
    if (!readEnvelope(reply, translateUrl, nullptr, QStringLiteral("SyncServer\\NetworkDataServer"), __LINE__))
        return m_lastError->message();
    return QString();
}

// Follows a chain in which each reply feeds the next request: the file id gives a view token, the
// token gives the data bag id, and that id gives the address of the picture. Any failed link ends
// the call with false. The picture is written only at the end, so an earlier picture survives a
// failed request.
bool NetworkDataServer::downloadNodeModelThumbnail(const QString &fileId)
{
    if (!CloudNames::isPlainId(fileId)) {
        serviceError(0, QString(), QStringLiteral("节点模型标识无效：") + fileId, __LINE__);
        return false;
    }
    const QString tokenUrl = QStringLiteral("%0projects/%1/lumora/viewToken/fileId/get?fileId=%2")
                                 .arg(mirelServiceUrl(),
                                      MirelProject::instance()->projectIdText(), fileId);
    QByteArray reply;
    if (get(reply, tokenUrl, 0, true) != 0)
        return false;
    const ReplyEnvelope view = ReplyEnvelope::parse(reply);
    if (view.valid && view.code != 0) {
        serviceError(view.code, tokenUrl, view.message, __LINE__);
        return false;
    }
    // A token that is not a string ends here too, because toString() gives an empty text for it.
    if (view.data.isNull() || view.data.isUndefined() || view.data.toString().isEmpty()) {
        serviceError(0, tokenUrl, tokenUrl + QStringLiteral(" result data is null!"), __LINE__);
        return false;
    }
    // docUrl is not used here; serviceUrls() always delivers all three addresses.
    QString apiUrl, modelUrl, docUrl;
    if (!serviceUrls(apiUrl, modelUrl, docUrl))
        return false;
    const QString bagUrl = ClientHelpers::withQuery(apiUrl + QStringLiteral("/inside/databag"),
                                            {{QStringLiteral("viewToken"), view.data.toString()}});
    if (get(reply, bagUrl, 0, true) != 0)
        return false;
    const QJsonValue bag = ReplyEnvelope::parse(reply).data;
    const QJsonValue bagId = bag.toObject().value(QStringLiteral("databagId"));
    // toString() would give an empty text for a numeric id. Going through qint64 also avoids
    // exponent notation: 1234567 stays "1234567".
    const QString bagIdText = bagId.isDouble() ? QString::number(qint64(bagId.toDouble())) : bagId.toString();
    if (!CloudNames::isPlainId(bagIdText)) {
        serviceError(0, bagUrl, HttpRequest::redactedUrl(bagUrl) + QStringLiteral(" result is null!"), __LINE__);
        return false;
    }
    const QString thumbUrl = modelUrl + QLatin1Char('/') + bagIdText + QStringLiteral("/thumbnail/256.png");
    if (get(reply, thumbUrl, 0, true) != 0)
        return false;
    // downloadNodeModel() replaces the folder of the same name as a whole, so a picture stored
    // before a model with the same id is lost with it.
    const QString folder = nodeModelFolder() + QLatin1Char('/') + fileId;
    if (!directoryExists(folder))
        forceDirectories(folder);
    const QString path = folder + QStringLiteral("/256.png");
    if (!writeWhole(path, reply)) {
        serviceError(0, thumbUrl, QStringLiteral("创建文件失败：") + path, __LINE__);
        return false;
    }
    return true;
}
