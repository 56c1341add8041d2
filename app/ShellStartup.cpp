/*
 * Holds separate start-up helpers for translations, locale, folders, timing output and window
 * placement, plus an object that loads image plugins in the background. Environment variables
 * decide what unattended and mark do. installTranslators needs the application object to exist
 * already. The preload object ties its thread to its own lifetime: the constructor starts it and
 * the destructor waits for it.
 */
#include "ShellStartup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace ShellStartup {

namespace {

// The plugin files of the folder, in name order.
QStringList pluginFiles(const QString &folder)
{
    const QDir dir(folder);
    QStringList files;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        if (QLibrary::isLibrary(name))
            files.append(dir.filePath(name));
    return files;
}

} // namespace

QStringList translatorFiles()
{
    // The order matters: Qt searches the most recently installed translator first, so a later file
    // wins where two translate the same text. The leading slash lets a name be appended directly
    // to a folder.
    return {QStringLiteral("/KRV_zh_CN.qm"), QStringLiteral("/JKQ7_zh_CN.qm"), QStringLiteral("/QVT_zh_CN.qm"),
            QStringLiteral("/qt_zh_CN.qm"), QStringLiteral("/Velkor_Chn.qm")};
}

QList<QTranslator *> installTranslators(const QString &folder)
{
    QList<QTranslator *> installed;
    for (const QString &name : translatorFiles()) {
        QString path = folder + name;
        // Qt's own texts (OK, Cancel, the file dialog) from the system's Qt
        // translations when the program folder has none.
        if (!QFileInfo::exists(path) && name == QLatin1String("/qt_zh_CN.qm"))
            path = QLibraryInfo::location(QLibraryInfo::TranslationsPath) + name;
        if (!QFileInfo::exists(path))
            continue;
        auto *translator = new QTranslator;
        if (translator->load(path)) {
            QCoreApplication::installTranslator(translator);
            installed.append(translator);
        } else {
            delete translator;
        }
    }
    return installed;
}

void useChineseLocale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

QString createSyncErrorFolder(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("Error/Sync"));
    return QDir().mkpath(path) ? path : QString();
}

bool unattended()
{
    return !qEnvironmentVariableIsEmpty("QUILLON_UNATTENDED");
}

void mark(const char *step)
{
    // Read once, on the first call; later changes of the variable have no effect.
    static const bool timing = !qEnvironmentVariableIsEmpty("QUILLON_QUIT_WHEN_SHOWN");
    if (!timing)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stdout, "startup %s %lld\n", step, (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
}

void showMaximized(QWidget *window)
{
    if (const QScreen *screen = window->screen())
        window->setGeometry(screen->availableGeometry());
    window->showMaximized();
}

ImagePluginPreload::ImagePluginPreload()
{
    const QString folder = QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats");
    // The folder is captured by value because the thread can outlive the constructor's locals.
    m_thread = std::thread([folder] {
        for (const QString &file : pluginFiles(folder)) {
            QLibrary plugin(file);
            // QLibrary's destructor does not unload, so the plugin stays in the process after this
            // local goes.
            plugin.load();
        }
    });
}

ImagePluginPreload::~ImagePluginPreload()
{
    // Destroying a std::thread that is still joinable would terminate the program.
    m_thread.join();
}

} // namespace ShellStartup
