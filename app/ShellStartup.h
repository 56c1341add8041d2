#pragma once
// Steps of start-up that tests run on their own.
#include <QString>
#include <QStringList>

#include <thread>

class QTranslator;
class QWidget;

namespace ShellStartup {

// The translation files, in the order they are installed.
QStringList translatorFiles();
// Loads and installs every translation file found in the folder; missing
// files are skipped, except Qt's own, which then comes from the system's
// Qt translations. The translators belong to the caller.
QList<QTranslator *> installTranslators(const QString &folder);
// Chinese dates, numbers and calendars (month and day names) in every
// widget, whatever the system's locale.
void useChineseLocale();
// Creates "<folder>/Error/Sync" with its parents; its path, "" on failure.
QString createSyncErrorFolder(const QString &folder);
// True when QUILLON_UNATTENDED is set: boxes before the main window and
// the program's message boxes after it are written to standard error
// instead of waiting for a click.
bool unattended();
// Start-up timing (QUILLON_QUIT_WHEN_SHOWN set): says the end of a step
// of the start-up as "startup STEP NANOSECONDS" on the monotonic clock on
// standard output, so that the timing can tell where the time goes.
// Nothing otherwise.
void mark(const char *step);
// Shows the window maximised. Its normal geometry is the screen's available
// area first, so that it fills the screen where nothing maximises it (an X
// server without a window manager).
void showMaximized(QWidget *window);

// Loads Qt's image-format plugins on a thread of their own while the GUI
// thread connects to the display and makes its GL context. The first
// picture the program reads (the window icon, then every tool icon) asks
// each of these plugins whether it reads that picture, which loads them all
// and their codec libraries; already loaded, they cost the GUI thread
// nothing. The plugins stay loaded, as Qt keeps them; the thread is joined
// when the object goes.
class ImagePluginPreload
{
public:
    ImagePluginPreload();
    ~ImagePluginPreload();
    ImagePluginPreload(const ImagePluginPreload &) = delete;
    ImagePluginPreload &operator=(const ImagePluginPreload &) = delete;

private:
    std::thread m_thread;
};

} // namespace ShellStartup
