#include "ReportTools.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QVector>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace reporttest {

QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1: %2 %3>").arg(program, p.errorString(), QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

namespace {

// Radicals to the ideographs they stand for (Unicode's own table).
const QHash<uint, uint> &radicalIdeographs()
{
    static const QHash<uint, uint> map = [] {
        QHash<uint, uint> m;
        QFile f(QStringLiteral("/usr/share/unicode/EquivalentUnifiedIdeograph.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return m;
        static const QRegularExpression line(QStringLiteral("^([0-9A-F]+)(?:\\.\\.([0-9A-F]+))?\\s*;\\s*([0-9A-F]+)"));
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const auto x = line.match(QString::fromLatin1(raw));
            if (!x.hasMatch())
                continue;
            const uint from = x.captured(1).toUInt(nullptr, 16);
            const uint to = x.captured(2).isEmpty() ? from : x.captured(2).toUInt(nullptr, 16);
            for (uint c = from; c <= to; ++c)
                m.insert(c, x.captured(3).toUInt(nullptr, 16));
        }
        return m;
    }();
    return map;
}

} // namespace

QString pdfText(const QString &pdf)
{
    // Qt's PDF text map names a glyph by its lowest code point, and Noto CJK
    // shares the glyphs of some ideographs with their radicals (页 comes out
    // as U+2EDA): fold those back as Unicode pairs them.
    const QString text = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QHash<uint, uint> &map = radicalIdeographs();
    QVector<uint> ucs = text.toUcs4();
    for (uint &c : ucs)
        c = map.value(c, c);
    return QString::fromUcs4(ucs.constData(), ucs.size());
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
    if (log.startsWith(QLatin1Char('<')))
        return {log};
    QStringList sheets;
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
        line = line.simplified();
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

} // namespace reporttest
