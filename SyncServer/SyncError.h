#pragma once
// A failure of the cloud client: what failed, where it was detected and
// when. Created, owned and finally deleted by the sync-error log; everyone
// else keeps plain pointers.
#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>

class QIODevice;
class QTextStream;

class SyncError
{
public:
    SyncError(const QString &typeName, const QString &message, const QString &sourceFile, int sourceLine);
    SyncError(const QString &typeName, const QString &message, const QByteArray &body, const QString &sourceFile,
              int sourceLine);
    SyncError(const QString &typeName, const QString &sourceFile, int sourceLine);
    virtual ~SyncError();

    SyncError(const SyncError &) = delete;
    SyncError &operator=(const SyncError &) = delete;

    // Writes the error's line into the device; the base writes nothing.
    virtual void writeTo(QIODevice *device) const;

    QString typeName() const { return m_typeName; }
    QString message() const { return m_message; }
    QByteArray body() const { return m_body; }
    QString sourceFile() const { return m_sourceFile; }
    int sourceLine() const { return m_sourceLine; }
    QDateTime time() const { return m_time; }

    // The clock of every error and of the log's day files (tests move it).
    static QDateTime now();
    static void setClock(QDateTime (*clock)());

protected:
    // "[<time>] [<type>] " of every line.
    void writePrefix(QTextStream &out) const;
    // "[<source file>(<line>)]" and the line end.
    void writeSuffix(QTextStream &out) const;

private:
    QString m_typeName;
    QString m_message;
    QByteArray m_body;
    QString m_sourceFile;
    int m_sourceLine = 0;
    QDateTime m_time;
};

Q_DECLARE_METATYPE(SyncError *)
