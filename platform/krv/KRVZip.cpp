/*
 * Gathers a list of files and writes them as one ZIP archive through minizip, whose file
 * operations are redirected to a QIODevice by a table of callbacks. addFolder and addFile only
 * record paths, names and levels; the contents are read when writeTo runs, so the files must still
 * exist then. The device belongs to the caller, and the callbacks neither open nor close it.
 */
#include "KRVZip.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <minizip/zip.h>

#include <stdexcept>
#include <vector>

namespace {

struct Entry
{
    QString path;
    QString name;
    int level;
};

voidpf ZCALLBACK devOpen(voidpf opaque, const void *, int)
{
    // The opaque pointer is the already open device, so it doubles as the stream that minizip
    // hands to the other callbacks; the file name is ignored.
    return opaque;
}

uLong ZCALLBACK devRead(voidpf, voidpf stream, void *buf, uLong size)
{
    const qint64 n = static_cast<QIODevice *>(stream)->read(static_cast<char *>(buf), qint64(size));
    return n < 0 ? 0 : uLong(n);
}

uLong ZCALLBACK devWrite(voidpf, voidpf stream, const void *buf, uLong size)
{
    const qint64 n = static_cast<QIODevice *>(stream)->write(static_cast<const char *>(buf), qint64(size));
    // The result is unsigned, so a device error of -1 is reported as 0 bytes, a short write,
    // instead of turning into a huge count.
    return n < 0 ? 0 : uLong(n);
}

ZPOS64_T ZCALLBACK devTell(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<QIODevice *>(stream)->pos());
}

long ZCALLBACK devSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    QIODevice *dev = static_cast<QIODevice *>(stream);
    // QIODevice::seek takes absolute positions only, so other origins are converted first: offset
    // 10 from current position 100 gives 110.
    qint64 target = qint64(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        target += dev->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        target += dev->size();
    return dev->seek(target) ? 0 : -1;
}

int ZCALLBACK devClose(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK devError(voidpf, voidpf)
{
    return 0;
}

class ZipFile : public IKRVZipFile
{
public:
    explicit ZipFile(const QString &name) : m_comment(name.toUtf8()) {}

    void addFolder(const QString &folder, bool recursive, const QString &filter,
                   const QString &prefix, int level) override
    {
        const QDir root(QDir::fromNativeSeparators(folder));
        const QStringList names = filter.isEmpty() ? QStringList() : QStringList(filter);
        QDirIterator it(root.absolutePath(), names, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        QStringList found;
        while (it.hasNext())
            found << it.next();
        // QDirIterator promises no order; sorting gives the same entry order for the same set of
        // files.
        found.sort();
        QString base = QDir::fromNativeSeparators(prefix);
        // Prefix "docs" and file "a/b.txt" give "docs/a/b.txt"; an empty prefix must not gain a
        // slash, or the names would start with one.
        if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        for (const QString &path : found)
            m_entries.push_back({path, base + root.relativeFilePath(path), level});
    }

    void addFile(const QString &path, const QString &nameInArchive, int level) override
    {
        m_entries.push_back({QDir::fromNativeSeparators(path), QDir::fromNativeSeparators(nameInArchive), level});
    }

    void writeTo(QIODevice *device) override
    {
        if (!device || !device->isWritable())
            throw std::runtime_error("zip: device is not open for writing");
        zlib_filefunc64_def io{};
        io.zopen64_file = devOpen;
        io.zread_file = devRead;
        io.zwrite_file = devWrite;
        io.ztell64_file = devTell;
        io.zseek64_file = devSeek;
        io.zclose_file = devClose;
        io.zerror_file = devError;
        io.opaque = device;
        zipFile zf = zipOpen2_64("device", APPEND_STATUS_CREATE, nullptr, &io);
        if (!zf)
            throw std::runtime_error("zip: cannot start the archive");
        try {
            for (const Entry &e : m_entries)
                writeEntry(zf, e);
        } catch (...) {
            // Closing also frees minizip's handle. Its result is ignored because the first error
            // is the one to report.
            zipClose(zf, nullptr);
            throw;
        }
        if (zipClose(zf, m_comment.isEmpty() ? nullptr : m_comment.constData()) != ZIP_OK)
            throw std::runtime_error("zip: cannot finish the archive");
    }

    // The interface's destructor is protected, so a caller cannot delete the object through its
    // pointer and has to come here.
    void release() override { delete this; }

private:
    static void writeEntry(zipFile zf, const Entry &e)
    {
        QFile in(e.path);
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error(("zip: cannot read " + e.path).toStdString());
        zip_fileinfo info{};
        const QDateTime t = QFileInfo(in).lastModified();
        info.tmz_date.tm_sec = uInt(t.time().second());
        info.tmz_date.tm_min = uInt(t.time().minute());
        info.tmz_date.tm_hour = uInt(t.time().hour());
        info.tmz_date.tm_mday = uInt(t.date().day());
        // minizip counts months from 0, QDate from 1.
        info.tmz_date.tm_mon = uInt(t.date().month() - 1);
        info.tmz_date.tm_year = uInt(t.date().year());
        const QByteArray name = e.name.toUtf8();
        // Level 0 is taken as "default" and not as zlib's "no compression", so levels 1 to 9 are
        // the ones passed on unchanged.
        const int level = e.level == 0 ? Z_DEFAULT_COMPRESSION : e.level;
        // Bit 11 marks the entry name as UTF-8.
        if (zipOpenNewFileInZip4_64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    Z_DEFLATED, level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                    nullptr, 0, 0, 1u << 11, in.size() >= 0xffffffffLL ? 1 : 0)
            != ZIP_OK)
            throw std::runtime_error("zip: cannot add " + name.toStdString());
        char buf[65536];
        qint64 n;
        while ((n = in.read(buf, sizeof buf)) > 0) {
            if (zipWriteInFileInZip(zf, buf, unsigned(n)) != ZIP_OK) {
                zipCloseFileInZip(zf);
                throw std::runtime_error("zip: cannot write " + name.toStdString());
            }
        }
        // read gives 0 at the end and -1 on failure, so a negative n here means the source broke
        // off. The entry is closed first in both cases, which leaves the archive ready for
        // zipClose.
        if (zipCloseFileInZip(zf) != ZIP_OK || n < 0)
            throw std::runtime_error("zip: cannot finish " + name.toStdString());
    }

    QByteArray m_comment;
    std::vector<Entry> m_entries;
};

} // namespace

IKRVZipFile *createZipFile(const QString &name)
{
    return new ZipFile(name);
}
