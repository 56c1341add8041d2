/*
 * Maps a text and a voice to file paths below one root folder, and reads the length of a narration
 * file and the application id. The path functions build on each other: the voice gives the folder,
 * the hash of the text the name, and a rejected voice makes the whole path empty, which callers
 * must test for.
 */
#include "SpeechFiles.h"

#include <MediaCommands.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>

#include <cmath>

namespace {

// Guards g_rootFolder, as paths are built on the worker thread as well as on the callers' threads.
QMutex g_rootMutex;
QString g_rootFolder;

} // namespace

QString speechRootFolder()
{
    QMutexLocker lock(&g_rootMutex);
    if (!g_rootFolder.isEmpty())
        return g_rootFolder;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ProcessTextSpeech");
}

void setSpeechRootFolder(const QString &folder)
{
    QMutexLocker lock(&g_rootMutex);
    g_rootFolder = folder;
}

// The voice becomes a folder name, so dots and slashes must not match: "../x" gets no folder.
bool isPlainVoiceName(const QString &voice)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return plain.match(voice).hasMatch();
}

QString speechVoiceFolder(const TTSSetting &setting)
{
    if (!isPlainVoiceName(setting.voice))
        return QString();
    return speechRootFolder() + QLatin1Char('/') + setting.voice;
}

QString speechFileName(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString speechMp3Path(const QString &text, const TTSSetting &setting)
{
    const QString folder = speechVoiceFolder(setting);
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + speechFileName(text) + QStringLiteral(".mp3");
}

QString speechPcmPath(const QString &text, const TTSSetting &setting)
{
    const QString folder = speechVoiceFolder(setting);
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + speechFileName(text) + QStringLiteral(".pcm");
}

// A duration of -1 s passes through the same sum: ceil(-100.000001) is -100, times 10 gives -1000.
int speechFileDurationMs(const QString &path)
{
    const double seconds = GlobalUtils::mediaDuration(path.toUtf8());
    // Up to whole hundredths: 2.001 s gives 2010 ms. The slack keeps a
    // length of exactly 2.34 s (234.00000000000003 hundredths) at 2340.
    return static_cast<int>(std::ceil(seconds * 100.0 - 1e-6) * 10.0);
}

// Values are trimmed before the test, so a variable holding only blanks counts as unset and the
// settings file is asked next.
QString speechAppId()
{
    const QString fromEnvironment = qEnvironmentVariable("QUILLON_SPEECH_APPID").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QSettings settings(QCoreApplication::applicationDirPath() + QStringLiteral("/speech.ini"),
                             QSettings::IniFormat);
    const QString configured = settings.value(QStringLiteral("Speech/AppId")).toString().trimmed();
    return configured.isEmpty() ? QStringLiteral("local") : configured;
}
