/*
 * Runs external command-line readers on files the report tests have produced and hands their
 * answers back as plain text. Failure travels in the same string: it starts with "<", so a broken
 * tool shows up as a readable message in a failed comparison.
 */
#include "ReportTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace reporttest {

QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // A program that cannot start, one still running after 120 seconds, a crash and a non-zero
    // exit code all end here.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1: %2 %3>").arg(program, p.errorString(), QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &pdf)
{
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

int pdfPages(const QString &pdf)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QStringList sheetsAsCsv(const QString &xls)
{
    const QFileInfo info(xls);
    const QString out = info.dir().filePath(info.completeBaseName() + QStringLiteral("-sheet%n.csv"));
    // The content decides the reader, not the ".xls" name.
    const QString log = runTool(QStringLiteral("ssconvert"),
                                {QStringLiteral("-I"), QStringLiteral("Gnumeric_Excel:excel_xml"), QStringLiteral("-S"),
                                 xls, out});
    // The failure text becomes the sole entry, so a caller has to look at the content and not just
    // at the count.
    if (log.startsWith(QLatin1Char('<')))
        return {log};
    QStringList sheets;
    // ssconvert replaces %n in the output name by the sheet number, so the files are read back
    // from 0 up to the first number that has no file.
    for (int n = 0;; ++n) {
        QFile f(info.dir().filePath(info.completeBaseName() + QStringLiteral("-sheet%1.csv").arg(n)));
        if (!f.open(QIODevice::ReadOnly))
            break;
        sheets << QString::fromUtf8(f.readAll());
    }
    return sheets;
}

QStringList textLines(const QString &text)
{
    QStringList out;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Collapsing the blanks lets two layouts of the same text compare equal.
        line = line.simplified();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

} // namespace reporttest
