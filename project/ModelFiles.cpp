/*
 * Saves go through files on disk that carry the whole state: each model is first written under a
 * ".saving" name, then a journal in each folder lists the finished files, and only then are they
 * renamed over their targets. saveModelFiles leaves the renaming to recoverModelFiles, so a normal
 * save and the completion of an interrupted one take the same path. That makes the order of
 * writes, flushes and renames essential. Loading is separate: it reads one file, builds a notice
 * from the faulty cells and prepares the model for use.
 */
#include "ModelFiles.h"

#include <IdProcessor.h>

#include <KRVException.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <QVTEngine.h>
#include <QVTModelPersistent.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kNewSuffix = QStringLiteral(".saving");
const QString kModelSuffix = QStringLiteral(".qvt");
// Names of the files a save replaces, one a line; its presence marks every
// ".saving" file it names as complete.
const QString kJournal = QStringLiteral("ModelFiles.journal");
const QString kJournalTemp = kJournal + QStringLiteral(".tmp");

bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A rename lasts through a power loss only once the directory holding the entry is flushed, so
// flushing the file alone is not enough.
bool syncFolder(const QString &folder)
{
    return syncPath(folder, O_RDONLY | O_DIRECTORY);
}

// Replaces an existing target in one step, which QFile::rename refuses to do. On failure errno
// holds the reason.
bool renameFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A journal line names a model file of the journal's own folder, nothing
// else.
bool plainName(const QString &name)
{
    // "CostData.qvt" passes; "../CostData.qvt" fails on the slash, and a bare ".qvt" fails because
    // its 4 characters are not more than the suffix's own 4.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0))
        && name.endsWith(kModelSuffix, Qt::CaseInsensitive) && name.size() > kModelSuffix.size();
}

// The text is flushed under a temporary name before the rename, so a file with the journal's final
// name holds the full list.
bool writeJournal(const QString &folder, const QStringList &names, QString *why)
{
    const QString temp = QDir(folder).filePath(kJournalTemp);
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *why = QStringLiteral("Cannot write \"%1\": %2").arg(temp, f.errorString());
        return false;
    }
    const QByteArray text = names.join(QLatin1Char('\n')).toUtf8() + '\n';
    const bool written = f.write(text) == text.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    if (!written || !renameFile(temp, QDir(folder).filePath(kJournal)) || !syncFolder(folder)) {
        QFile::remove(temp);
        *why = QStringLiteral("Cannot write \"%1\"").arg(QDir(folder).filePath(kJournal));
        return false;
    }
    return true;
}

// A cell's text as the notice quotes it: one line, not too long.
QString quoted(const QString &text)
{
    const int kShown = 40;
    QString line = text.simplified();
    if (line.size() > kShown)
        line = line.left(kShown) + QStringLiteral("…");
    return line;
}

// The examples may be fewer than the count: with 12 faults and 5 examples, five cells are quoted
// and the last line reports the other 7. Positions count from 0 and are shown from 1.
QString textInNumbersNotice(const QString &path, const QVTTextInNumbers &notes)
{
    if (notes.count == 0)
        return QString();
    QStringList lines;
    lines << QStringLiteral("模型文件“%1”中有 %2 个数字字段的值不是数字，已按 0（日期字段按空值）读入：")
                 .arg(QDir::toNativeSeparators(path), QString::number(notes.count));
    for (const QVTTextInNumber &cell : notes.examples) {
        const QString row = cell.hasId ? QStringLiteral("第 %1 行（ID %2）").arg(cell.position + 1).arg(cell.id)
                                       : QStringLiteral("第 %1 行").arg(cell.position + 1);
        lines << QStringLiteral("表“%1”字段“%2”%3：“%4”").arg(cell.table, cell.field, row, quoted(cell.text));
    }
    if (notes.count > notes.examples.size())
        lines << QStringLiteral("……另有 %1 处。").arg(notes.count - notes.examples.size());
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// If the load throws, notice keeps its former value, since it is assigned only afterwards.
QVTModel loadTableModel(const QString &path, QString *notice)
{
    QVTModel model = qvtEngine(QString()).createModel(true, EVLEngine());
    QVTModelPersistent file(model);
    file.loadFromFile(path, false, false);
    if (notice)
        *notice = textInNumbersNotice(path, file.textInNumbers());
    Int64Processor::instance()->upgradeInt64Fields(model);
    model.setMode(2);
    return model;
}

bool recoverModelFiles(const QString &folder, QString *error)
{
    const QDir dir(folder);
    QFile journal(dir.filePath(kJournal));
    if (journal.open(QIODevice::ReadOnly)) {
        // the save reached its journal: finish it
        const QStringList names = QString::fromUtf8(journal.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        journal.close();
        for (const QString &name : names) {
            if (!plainName(name))
                continue;
            const QString target = dir.filePath(name);
            // A missing ".saving" file means an earlier attempt already renamed it, so running
            // this again after a partial failure is harmless. On an error the journal stays for
            // the next call.
            if (QFileInfo(target + kNewSuffix).isFile() && !renameFile(target + kNewSuffix, target)) {
                if (error)
                    *error = QStringLiteral("Cannot replace \"%1\": %2").arg(target, QString::fromLocal8Bit(strerror(errno)));
                return false;
            }
        }
        // The renames are flushed before the journal goes; otherwise a power loss could keep the
        // removal but lose a rename.
        syncFolder(folder);
        QFile::remove(journal.fileName());
    }
    // whatever is left belongs to a save or write that never finished
    const QString model = QLatin1Char('*') + kModelSuffix;
    // This must follow the journal step, because the same patterns match the completed files that
    // a journal still needs.
    const QStringList leftovers = dir.entryList({model + kNewSuffix, model + kNewSuffix + QStringLiteral(".tmp"),
                                                 model + QStringLiteral(".tmp"), kJournalTemp},
                                                QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : leftovers)
        QFile::remove(dir.filePath(name));
    return true;
}

bool saveModelFiles(const QVector<ModelFile> &files, QString *error)
{
    // the targets of each folder, in the order given
    QMap<QString, QStringList> folders;
    for (const ModelFile &f : files) {
        const QFileInfo info(f.path);
        folders[info.absolutePath()].append(info.fileName());
    }
    // For failures before a folder's journal is in place: drops the new files and leaves the
    // targets as they are.
    auto fail = [&](const QString &why) {
        for (const ModelFile &f : files)
            QFile::remove(f.path + kNewSuffix);
        if (error)
            *error = why;
        return false;
    };
    // An older journal must be dealt with before new files are written, or it would declare
    // half-written ".saving" files of the same names complete.
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        QString why;
        if (!recoverModelFiles(it.key(), &why))
            return fail(why);
    }
    try {
        for (const ModelFile &f : files) {
            if (QFileInfo(f.path).isDir())
                return fail(QStringLiteral("\"%1\" is a folder").arg(f.path));
            // Recovery skips journal names that fail this test and would then delete nothing but
            // leave the target old, so such names are refused up front.
            if (!plainName(QFileInfo(f.path).fileName()))
                return fail(QStringLiteral("\"%1\" is not a model file name").arg(f.path));
            QVTModelPersistent(f.model).saveToFile(f.path + kNewSuffix, true, false);
        }
    } catch (const KRVException &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    }
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        QString why;
        if (!writeJournal(it.key(), it.value(), &why))
            return fail(why);
        // from here the save is made: a failure now is finished at the next open
        if (!recoverModelFiles(it.key(), &why)) {
            // Returns without fail(), because the journal now vouches for the ".saving" files and
            // the next recovery needs them.
            if (error)
                *error = why;
            return false;
        }
    }
    // Reached only when each folder has been replaced, so a failed save keeps its pending changes.
    for (const ModelFile &f : files) {
        QVTModel model = f.model;
        model.fetchCommand();
    }
    return true;
}
