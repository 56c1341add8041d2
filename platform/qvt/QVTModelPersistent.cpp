/*
 * Loads a model from a file, a Qt resource or a byte array, and saves it to a file or to bytes.
 * The leading bytes, not the file name, decide whether the SQLite or the JSON reader runs. A load
 * first builds a separate Loaded value and only then installs it into the shared model data, so a
 * failed read leaves the current model as it was. File saves go through a temporary file that is
 * renamed over the target.
 */
#include "QVTModelPersistent.h"

#include "KRVException.h"
#include "QVTModelFile_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace qvtd;

namespace qvtfile {

// The count goes up for each call, even once the examples list is full, so count may exceed the
// number of examples. The position is kept so that noteRowIds can find the record later.
void noteTextInNumber(QVTTextInNumbers &notes, const TableSchemaData &s, const FieldSchemaData &f, int position, const QString &text)
{
    ++notes.count;
    if (notes.examples.size() >= QVTTextInNumbers::kExamples)
        return;
    QVTTextInNumber cell;
    cell.table = s.name;
    cell.field = f.name;
    cell.position = position;
    cell.text = text;
    notes.examples.append(cell);
}

// Here `from` indexes notes.examples, not the table's rows; each example's position indexes
// t.recs. Without a primary key, or with a position outside the records, hasId is left untouched.
void noteRowIds(QVTTextInNumbers &notes, int from, const TableData &t)
{
    if (!t.schema->primaryKey())
        return;
    for (int i = from; i < notes.examples.size(); ++i) {
        QVTTextInNumber &cell = notes.examples[i];
        if (cell.position >= 0 && size_t(cell.position) < t.recs.size()) {
            cell.hasId = true;
            cell.id = recordKey(t.recs[size_t(cell.position)].get());
        }
    }
}

} // namespace qvtfile

namespace {

// The sizeof includes the terminating NUL, so the comparisons cover 16 bytes: 15 characters and
// the zero.
const char kSqliteHeader[] = "SQLite format 3";

// Accepts an opening brace preceded only by whitespace or UTF-8 byte order mark bytes. Empty
// input, a top-level array, or a brace beyond the bytes passed in gives false.
bool looksJson(const QByteArray &head)
{
    for (char c : head) {
        if (c == '{')
            return true;
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\xEF' && c != '\xBB' && c != '\xBF')
            return false;
    }
    return false;
}

// Replaces the content and resets the undo list, transaction depth and modified flag, which
// belonged to the old content. The databases' model pointers are not set here; the callers do that
// afterwards.
void install(ModelData &m, qvtfile::Loaded loaded)
{
    m.dbs = std::move(loaded.dbs);
    tablePlacesChanged();
    m.ext = loaded.ext ? loaded.ext : std::make_shared<ExtPropsData>();
    m.mode = loaded.mode;
    m.modified = false;
    m.undo.clear();
    m.txDepth = 0;
}

qvtfile::Loaded readBytes(const QByteArray &bytes, const QString &name)
{
    if (bytes.startsWith(QByteArray(kSqliteHeader, sizeof kSqliteHeader)))
        return qvtfile::readSqlite(bytes, name);
    if (looksJson(bytes.left(64)))
        return qvtfile::readJson(bytes, name);
    throw KRVException(QStringLiteral("Cannot read model file \"%1\": not a model file").arg(name), KRVException::File);
}

// Every failure of a read, whatever raised it, reaches the caller as a
// KRVException naming the file.
template <typename Read>
qvtfile::Loaded guardedRead(const QString &name, Read read)
{
    try {
        return read();
    } catch (const KRVException &) {
        // Passed on unchanged, so its message does not get a second prefix.
        throw;
    } catch (const std::bad_alloc &) {
        throw KRVException(QStringLiteral("Cannot read model file \"%1\": out of memory").arg(name), KRVException::File);
    } catch (const std::exception &e) {
        throw KRVException(QStringLiteral("Cannot read model file \"%1\": %2").arg(name, QString::fromLocal8Bit(e.what())),
                           KRVException::File);
    }
}

qvtfile::Loaded readFile(const QString &path)
{
    qvtfile::Loaded loaded;
    if (path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:"))) {
        // Dropping three characters turns "qrc:/a" into ":/a", the form QFile opens.
        QFile f(path.startsWith(QLatin1String("qrc:")) ? path.mid(3) : path);
        if (!f.open(QIODevice::ReadOnly))
            throw KRVException(QStringLiteral("Cannot read model file \"%1\": %2").arg(path, f.errorString()), KRVException::File);
        loaded = readBytes(f.readAll(), path);
    } else {
        // a FIFO or device would block the open or never end
        const QFileInfo info(path);
        // A missing path passes this test, so that the open below reports the system's reason.
        if (info.exists() && !info.isFile())
            throw KRVException(QStringLiteral("Cannot read model file \"%1\": not a regular file").arg(path), KRVException::File);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw KRVException(QStringLiteral("Cannot read model file \"%1\": %2").arg(path, f.errorString()), KRVException::File);
        const QByteArray head = f.read(64);
        if (head.startsWith(QByteArray(kSqliteHeader, sizeof kSqliteHeader))) {
            // The SQLite reader takes the path and not this handle, so the file is closed first.
            f.close();
            loaded = qvtfile::readSqliteFile(path);
        } else if (looksJson(head)) {
            // The probe consumed up to 64 bytes; without the rewind the JSON reader would miss the
            // start.
            f.seek(0);
            loaded = qvtfile::readJson(f.readAll(), path);
        } else {
            throw KRVException(QStringLiteral("Cannot read model file \"%1\": not a model file").arg(path), KRVException::File);
        }
    }
    return loaded;
}

} // namespace

void QVTModelPersistent::loadFromFile(const QString &path, bool, bool)
{
    if (!m_model.data())
        throw KRVException(QStringLiteral("loadFromFile on a null model"), KRVException::State);
    qvtfile::Loaded loaded = guardedRead(path, [&] { return readFile(path); });
    auto d = m_model.data();
    // Must come before install, which takes the whole of loaded by move.
    m_textInNumbers = std::move(loaded.textInNumbers);
    install(*d, std::move(loaded));
    // The databases were built apart from this model, so each is now pointed at it.
    for (auto &db : d->dbs)
        db->model = d;
}

void QVTModelPersistent::loadFromData(const QByteArray &bytes, const QString &nameForMessages)
{
    if (!m_model.data())
        throw KRVException(QStringLiteral("loadFromData on a null model"), KRVException::State);
    // The name is used only in messages and passed to the readers, so a placeholder serves when
    // none is given.
    const QString name = nameForMessages.isEmpty() ? QStringLiteral("<data>") : nameForMessages;
    qvtfile::Loaded loaded = guardedRead(name, [&] { return readBytes(bytes, name); });
    auto d = m_model.data();
    m_textInNumbers = std::move(loaded.textInNumbers);
    install(*d, std::move(loaded));
    for (auto &db : d->dbs)
        db->model = d;
}

void QVTModelPersistent::saveToFile(const QString &path, bool, bool)
{
    if (!m_model.data())
        throw KRVException(QStringLiteral("saveToFile on a null model"), KRVException::State);
    // Being in the same directory keeps the temporary file on the target's file system, which
    // rename normally requires. For "a.db" it is "a.db.tmp"; a leftover one is deleted first.
    const QString tmp = path + QStringLiteral(".tmp");
    QFile::remove(tmp);
    try {
        qvtfile::writeSqliteFile(*m_model.data(), tmp);
        const QByteArray native = QFile::encodeName(tmp);
        const int fd = ::open(native.constData(), O_RDONLY);
        // Flushing before the rename keeps the target name from pointing at contents that have not
        // reached the disk.
        if (fd < 0 || ::fsync(fd) != 0) {
            if (fd >= 0)
                ::close(fd);
            throw KRVException(QStringLiteral("Cannot write model file \"%1\": flush failed").arg(path), KRVException::File);
        }
        ::close(fd);
        // On POSIX, rename replaces an existing target in one step, so readers see either the old
        // file or the new one.
        if (std::rename(native.constData(), QFile::encodeName(path).constData()) != 0)
            throw KRVException(QStringLiteral("Cannot write model file \"%1\": %2").arg(path, QString::fromLocal8Bit(strerror(errno))),
                               KRVException::File);
    } catch (...) {
        // Any failure up to and including the rename leaves the target as it was; only the
        // temporary file is dropped.
        QFile::remove(tmp);
        throw;
    }
}

QByteArray QVTModelPersistent::saveToData()
{
    if (!m_model.data())
        throw KRVException(QStringLiteral("saveToData on a null model"), KRVException::State);
    return qvtfile::writeSqliteData(*m_model.data());
}

QByteArray QVTModelPersistent::saveToJson()
{
    if (!m_model.data())
        throw KRVException(QStringLiteral("saveToJson on a null model"), KRVException::State);
    return qvtfile::writeJson(*m_model.data());
}
