/*
 * Unpacks a flat ZIP archive into a folder and reads its manifest into a result object. Unpacking
 * makes two passes: the first checks every listed entry and adds up the sizes, the second writes
 * the files and keeps a copy of the manifest's bytes. The manifest is parsed only after all files
 * are written, so a failure there, or at a later entry, leaves the files already committed in the
 * folder. A failure returns null with its reason in m_error.
 */
#include "ZipQemtAnalyser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <unzip.h>

#include <algorithm>

namespace {

const QString kManifest = QStringLiteral("manifest.json");
constexpr qint64 kMaxManifest = qint64(16) << 20;
constexpr qint64 kMinLimit = qint64(256) << 20;
constexpr qint64 kMaxLimit = qint64(16) << 30;

class Result : public IQemtResult
{
public:
    bool hasNumber = false;
    qint64 number = -1;
    QList<QPair<qint64, QString>> names;
    QStringList props;
    QStringList files;

    // Leaves n untouched when it returns false.
    bool modelNumber(qint64 &n) const override
    {
        if (!hasNumber)
            return false;
        n = number;
        return true;
    }
    QList<QPair<qint64, QString>> elementNames() const override { return names; }
    QStringList properties() const override { return props; }
    QStringList producedFiles() const override { return files; }
};

// Closes the archive on each return path of unpack().
struct Zip {
    unzFile f = nullptr;
    ~Zip()
    {
        if (f)
            unzClose(f);
    }
};

// A plain file name: no folder part, not "." or "..".
bool plainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// Integral JSON number or decimal text; -1 when neither.
qint64 integerOf(const QJsonValue &v)
{
    // Text may give a negative number, \"-5\" becoming -5, so callers test for >= 0 and not just
    // for -1.
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? n : -1;
    }
    if (v.isDouble()) {
        const double d = v.toDouble();
        // 9007199254740992 is 2^53, up to which a double holds every integer exactly. The range is
        // tested before the cast because converting an out-of-range double is undefined. 12.0
        // gives 12, while 3.5 gives -1.
        if (d >= 0 && d <= 9007199254740992.0 && d == double(qint64(d)))
            return qint64(d);
    }
    return -1;
}

} // namespace

std::unique_ptr<IQemtAnalyser> createQemtAnalyser()
{
    return std::make_unique<ZipQemtAnalyser>();
}

std::unique_ptr<IQemtResult> ZipQemtAnalyser::unpack(const QString &packagePath, const QString &folder)
{
    m_error.clear();
    const QFileInfo package(packagePath);
    if (!package.isFile()) {
        m_error = QStringLiteral("no package file: %1").arg(packagePath);
        return nullptr;
    }
    if (!QFileInfo(folder).isDir()) {
        m_error = QStringLiteral("no folder to unpack into: %1").arg(folder);
        return nullptr;
    }
    Zip zip;
    zip.f = unzOpen64(QFile::encodeName(packagePath).constData());
    if (!zip.f) {
        m_error = QStringLiteral("not a package: %1").arg(packagePath);
        return nullptr;
    }
    // A 1 MiB package gives 100 MiB, raised to 256 MiB; 10 MiB gives 1000 MiB; 200 MiB gives 20000
    // MiB, cut to 16 GiB.
    const qint64 limit = m_maxUnpacked >= 0 ? m_maxUnpacked
                                            : std::clamp(package.size() * 100, kMinLimit, kMaxLimit);

    // First the whole listing, so that a refused package writes nothing.
    struct Entry {
        QString name;
        qint64 size;
    };
    QList<Entry> entries;
    QSet<QString> seen;
    qint64 total = 0;
    for (int rc = unzGoToFirstFile(zip.f); rc == UNZ_OK; rc = unzGoToNextFile(zip.f)) {
        unz_file_info64 info;
        char raw[1024];
        // minizip adds the closing NUL only when the name is shorter than the buffer, so 1023
        // bytes still pass and 1024 are refused; qstrlen below relies on that NUL.
        if (unzGetCurrentFileInfo64(zip.f, &info, raw, sizeof raw, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof raw) {
            m_error = QStringLiteral("damaged package listing");
            return nullptr;
        }
        const QString name = QString::fromUtf8(raw, int(info.size_filename));
        // The length comparison refuses names with a NUL inside: a three-byte name with a NUL in
        // the middle has a qstrlen of 1. The second pass looks entries up by C string and would
        // miss such a name.
        if (!plainName(name) || int(info.size_filename) != int(qstrlen(raw))) {
            m_error = QStringLiteral("package entry with a folder or an unusable name: %1").arg(name);
            return nullptr;
        }
        // Bit 0 of the ZIP flags marks an encrypted entry.
        if (info.flag & 1) {
            m_error = QStringLiteral("encrypted package entry: %1").arg(name);
            return nullptr;
        }
        // Both entries would go to the same target file, and a lookup by name could not tell them
        // apart.
        if (seen.contains(name)) {
            m_error = QStringLiteral("package entry twice: %1").arg(name);
            return nullptr;
        }
        seen.insert(name);
        total += qint64(info.uncompressed_size);
        // A size beyond the signed 64-bit range turns negative in the cast and is refused here
        // too.
        if (qint64(info.uncompressed_size) < 0 || total > limit) {
            m_error = QStringLiteral("package unpacks beyond %1 bytes").arg(limit);
            return nullptr;
        }
        entries.append({name, qint64(info.uncompressed_size)});
    }
    if (!seen.contains(kManifest)) {
        m_error = QStringLiteral("package without %1").arg(kManifest);
        return nullptr;
    }

    QByteArray manifest;
    const QDir dir(folder);
    for (const Entry &e : entries) {
        // The last argument 1 asks for a case-sensitive match, in line with the set of seen names,
        // where \"A\" and \"a\" are two entries.
        if (unzLocateFile(zip.f, e.name.toUtf8().constData(), 1) != UNZ_OK || unzOpenCurrentFile(zip.f) != UNZ_OK) {
            m_error = QStringLiteral("cannot read package entry: %1").arg(e.name);
            return nullptr;
        }
        const bool isManifest = e.name == kManifest;
        // The manifest is also held in memory, so it has a tighter limit than the files that go
        // only to disk.
        if (isManifest && e.size > kMaxManifest) {
            unzCloseCurrentFile(zip.f);
            m_error = QStringLiteral("%1 too large").arg(kManifest);
            return nullptr;
        }
        // A link left in the folder is replaced, never followed.
        const QString target = dir.filePath(e.name);
        if (QFileInfo(target).isSymLink())
            QFile::remove(target);
        // QSaveFile writes to a temporary file and puts it in place on commit(); returning without
        // a commit leaves an existing target as it was.
        QSaveFile out(target);
        bool ok = out.open(QIODevice::WriteOnly);
        qint64 written = 0;
        char buffer[64 * 1024];
        while (ok) {
            const int n = unzReadCurrentFile(zip.f, buffer, sizeof buffer);
            if (n < 0)
                ok = false;
            // Zero marks the end of the entry and a negative count an error; both end the loop,
            // but only the error clears ok.
            if (n <= 0)
                break;
            written += n;
            // The listing's size is what the limit was checked against.
            if (written > e.size) {
                ok = false;
                break;
            }
            ok = out.write(buffer, n) == n;
            if (ok && isManifest)
                manifest.append(buffer, n);
        }
        // A damaged entry fails its CRC check on closing.
        const bool crcOk = unzCloseCurrentFile(zip.f) == UNZ_OK;
        // commit() stands last so that it runs only when reading, CRC and length are all right.
        // The length test catches entries that end before their listed size.
        if (!ok || !crcOk || written != e.size || !out.commit()) {
            m_error = QStringLiteral("cannot unpack package entry: %1").arg(e.name);
            return nullptr;
        }
    }

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(manifest, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        m_error = QStringLiteral("%1 is not a JSON object").arg(kManifest);
        return nullptr;
    }
    const QJsonObject root = doc.object();
    auto result = std::make_unique<Result>();
    const qint64 number = integerOf(root.value(QStringLiteral("modelNumber")));
    // A missing, unreadable or negative number all end up as \"no number\".
    result->hasNumber = number >= 0;
    result->number = number;
    // A missing or non-array value gives an empty array, so the three lists are optional. Elements
    // without a usable id are skipped; one without a name keeps an empty name.
    for (const QJsonValue &v : root.value(QStringLiteral("elements")).toArray()) {
        const QJsonObject element = v.toObject();
        const qint64 id = integerOf(element.value(QStringLiteral("id")));
        if (id >= 0)
            result->names.append({id, element.value(QStringLiteral("name")).toString()});
    }
    for (const QJsonValue &v : root.value(QStringLiteral("properties")).toArray())
        if (v.isString())
            result->props.append(v.toString());
    for (const QJsonValue &v : root.value(QStringLiteral("files")).toArray()) {
        const QString name = v.toString();
        // Only files of the package itself.
        if (plainName(name) && seen.contains(name))
            result->files.append(dir.filePath(name));
    }
    return result;
}
