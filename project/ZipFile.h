#pragma once
// Packs files into a 7z archive and unpacks one with the outside 7z
// program, waiting for it to end. A run fails when 7z cannot be started,
// crashes, ends with an exit code of 2 or more (1 is a warning) or writes
// to its error output; errorText() then tells why.
#include <QString>
#include <QStringList>

class ZipFile
{
public:
    ZipFile() = default;
    virtual ~ZipFile() = default;

    void setArchivePath(const QString &path) { m_archivePath = path; }
    QString archivePath() const { return m_archivePath; }
    void addFile(const QString &path);
    void addFiles(const QStringList &paths);
    void addFileOnce(const QString &path);
    QStringList files() const { return m_files; }
    void setWorkingFolder(const QString &folder);
    void clearWorkingFolder() { m_workingFolder.clear(); }
    // Unpack only: compress() then runs nothing.
    void setExtractPending() { m_packPending = false; }
    void setPending() { m_packPending = true; }

    bool compress();
    // Unpacks the whole archive into the folder, overwriting. Refuses an
    // archive holding an absolute path, a ".." entry, a link or device
    // entry, an entry of unknown size, or more than the limit in all.
    bool extract(const QString &folder);
    // The most bytes extract() unpacks: -1 (the default) for 100 times the
    // archive's size, at least 256 MiB and at most 16 GiB.
    void setMaxExtractedSize(qint64 bytes) { m_maxExtractedSize = bytes; }
    QString errorText() const { return m_errorText; }

    // The argument lists handed to 7z.
    QStringList compressArguments() const;
    QStringList extractArguments(const QString &folder) const;

    // The 7z program used; settable for tests.
    static QString program();
    static void setProgram(const QString &program);

private:
    static constexpr qint64 kMaxExtractedSize = qint64(16) << 30;
    static constexpr qint64 kMinExtractLimit = qint64(256) << 20;
    static constexpr qint64 kMaxPackRatio = 100;

    qint64 extractLimit(qint64 archiveSize) const;
    bool checkEntries(const QByteArray &listing);
    bool run(const QStringList &arguments, const QString &workingFolder, QByteArray *output = nullptr);

    QString m_errorText;
    bool m_packPending = false;
    QString m_archivePath;
    QString m_workingFolder;
    QStringList m_files;
    qint64 m_maxExtractedSize = -1;
};
