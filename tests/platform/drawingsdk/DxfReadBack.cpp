/*
 * Runs outside programs on a written drawing and turns their results into values a test can check.
 * Every process goes through run(), which waits for it and collects its exit code and output.
 * read() parses the JSON printed by the dump script, while the two render functions return the
 * path of a picture or explain in *why what went wrong. ezdxfPython() chooses the interpreter for
 * both ezdxf paths, so a test should ask ezdxfMissing() first and skip if it gives a reason.
 */
#include "DxfReadBack.h"

#include "TestPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace dxfcheck {

namespace {

// A code of -1 covers a program that never started, timed out or crashed; started tells the first
// case from the others.
struct Run {
    bool started = false;
    int code = -1;
    QByteArray out, err;
};

Run run(const QString &program, const QStringList &args, int timeoutMs = 120000)
{
    Run r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets Qt programs and matplotlib work on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MPLBACKEND", "Agg");
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(30000))
        return r;
    r.started = true;
    // A child that reads its standard input sees the end at once instead of waiting until the
    // timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        // The second wait lets the killed process end before the QProcess object is destroyed.
        p.kill();
        p.waitForFinished(5000);
        r.err = "timed out";
        return r;
    }
    // exitCode() means nothing after a crash.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QString script()
{
    return testsupport::sourceDir() + "/tests/platform/drawingsdk/dxf_dump.py";
}

} // namespace

// Keeps the order of the file, which tests rely on when they compare by index.
QJsonArray Drawing::ofType(const QString &type) const
{
    QJsonArray out;
    for (const QJsonValue &e : entities())
        if (e.toObject().value("type").toString() == type)
            out.append(e);
    return out;
}

QString ezdxfPython()
{
    // The search runs once per process, and an empty result is remembered too.
    static const QString found = [] {
        QStringList candidates{"/usr/bin/python3"};
        const QString onPath = QStandardPaths::findExecutable("python3");
        if (!onPath.isEmpty())
            candidates << onPath;
        for (const QString &py : candidates) {
            if (!QFileInfo(py).isExecutable())
                continue;
            // Being executable is not enough; only a successful import shows that this interpreter
            // has ezdxf.
            const Run r = run(py, {"-c", "import ezdxf"}, 60000);
            if (r.started && r.code == 0)
                return py;
        }
        return QString();
    }();
    return found;
}

QString ezdxfMissing()
{
    return ezdxfPython().isEmpty() ? QStringLiteral("python3 with ezdxf is not installed") : QString();
}

QString libreCadMissing()
{
    if (QStandardPaths::findExecutable("librecad").isEmpty())
        return QStringLiteral("librecad is not installed");
    if (QStandardPaths::findExecutable("pdftoppm").isEmpty())
        return QStringLiteral("pdftoppm is not installed");
    return QString();
}

Drawing read(const QString &dxfPath)
{
    Drawing d;
    const Run r = run(ezdxfPython(), {script(), dxfPath});
    if (!r.started || r.code != 0) {
        d.error = QString::fromUtf8(r.err);
        return d;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &pe);
    if (pe.error != QJsonParseError::NoError) {
        d.error = pe.errorString();
        return d;
    }
    d.json = doc.object();
    d.ok = true;
    return d;
}

QString renderWithLibreCad(const QString &dxfPath, const QString &outStem, QString *why)
{
    // dxf2pdf writes "<name>.pdf" next to its input (this version's -o
    // takes no value), so it converts a copy named after the stem.
    const QString pdf = outStem + ".pdf", copy = outStem + ".dxf";
    // Removes an earlier result, so that it cannot pass for the output of a failed conversion.
    QFile::remove(pdf);
    // If the input already has the stem's name, removing the "copy" would delete the drawing
    // itself. Otherwise the old copy must go, because QFile::copy() does not overwrite.
    if (QFileInfo(copy).absoluteFilePath() != QFileInfo(dxfPath).absoluteFilePath()) {
        QFile::remove(copy);
        if (!QFile::copy(dxfPath, copy)) {
            *why = "cannot copy the drawing to " + copy;
            return QString();
        }
    }
    const Run conv = run("librecad", {"dxf2pdf", "-a", copy});
    if (!conv.started || conv.code != 0 || !QFileInfo(pdf).isFile() || QFileInfo(pdf).size() == 0) {
        *why = "librecad dxf2pdf failed: " + QString::fromUtf8(conv.err);
        return QString();
    }
    // With -singlefile the page number is left out of the name, so a stem "plan" gives "plan.png".
    const Run png = run("pdftoppm", {"-png", "-r", "40", "-singlefile", pdf, outStem});
    const QString out = outStem + ".png";
    if (!png.started || png.code != 0 || !QFileInfo(out).isFile()) {
        *why = "pdftoppm failed: " + QString::fromUtf8(png.err);
        return QString();
    }
    return out;
}

QString renderWithEzdxf(const QString &dxfPath, const QString &pngPath, QString *why)
{
    QFile::remove(pngPath);
    const Run r = run(ezdxfPython(), {"-m", "ezdxf", "draw", "-o", pngPath, dxfPath});
    if (!r.started || r.code != 0 || !QFileInfo(pngPath).isFile()) {
        *why = "ezdxf draw failed: " + QString::fromUtf8(r.err);
        return QString();
    }
    return pngPath;
}

} // namespace dxfcheck
