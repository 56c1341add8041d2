/*
 * Runs external programs to read codes back, and PDF pages are first turned into a picture and
 * then take the same path as image files.
 */
#include "QrDecode.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace qrdecode {

bool available(bool pdf)
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty() &&
           (!pdf || !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty());
}

QString decodeImage(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), file});
    // A reader that does not finish within 20 seconds gives an empty text; trimming removes the
    // line end it prints.
    return p.waitForFinished(20000) ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
}

QString decodePdf(const QString &pdf, const QString &workDir)
{
    QProcess ppm;
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                                           QStringLiteral("-singlefile"), pdf, workDir + QStringLiteral("/page")});
    if (!ppm.waitForFinished(30000) || ppm.exitCode() != 0)
        return QString();
    // With -singlefile the picture is named without a page number, so the path is known
    // beforehand.
    return decodeImage(workDir + QStringLiteral("/page.png"));
}

} // namespace qrdecode
