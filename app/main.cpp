// Quillon: start-up, the event loop and shutdown in a fixed order.
#include "MainWindow.h"
#include "MirelApplication.h"
#include "ProductConfig.h"
#include "ShellStartup.h"
#include "UpgradeServer.h"
#include "UsageStats.h"
#include "VersionMaganer.h"
#include "XCMCom.h"

#include <FileHelpers.h>
#include <Global.h>
#include <HeaderSector.h>
#include <LogonAndinHalvicMode.h>
#include <MessageBoxes.h>
#include <CloudNodeModelService.h>
#include <EngineProgress.h>
#include <LumoraSettings.h>
#include <IFlySpeechSynthesizer.h>
#include <MirelProject.h>
#include <ModelAnimation.h>
#include <NetworkDataServer.h>
#include <ProjectHooks.h>
#include <QVTEngine.h>
#include <SubtitleNarrationService.h>
#include <SyncErrorLog.h>
#include <ZYVProgressBar.h>
#include <vgx/CRenderEngine.h>

#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

const char kProductCode[] = "VRQ2020";
const int kProductId = 3132;

void upgradeRunningNotice()
{
    const QString text = QStringLiteral("程序正在执行升级，请稍后再试...");
    if (ShellStartup::unattended())
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    else
        QMessageBox::information(nullptr, QStringLiteral("提示"), text, QMessageBox::Ok);
}

// With QUILLON_QUIT_WHEN_SHOWN set the program says when the main window
// is shown and when it first painted, then ends (start-up timing). The
// window can paint while the last project opens, before the event loop
// runs: the watch starts before the window is shown, and the program ends
// once both were said. A window that never paints ends a few seconds after
// it was shown.
class FirstPaintQuitter : public QObject
{
public:
    explicit FirstPaintQuitter(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // Said once the paint is done and put on screen.
            QTimer::singleShot(0, this, [this] {
                std::fprintf(stdout, "first paint\n");
                std::fflush(stdout);
                m_said = true;
                if (m_shown)
                    QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

    // Called from the running event loop.
    void shown()
    {
        m_shown = true;
        if (m_said)
            QCoreApplication::quit();
    }

private:
    bool m_painted = false;
    bool m_said = false;
    bool m_shown = false;
};

FirstPaintQuitter *watchFirstPaint(MainWindow *window)
{
    if (qEnvironmentVariableIsEmpty("QUILLON_QUIT_WHEN_SHOWN"))
        return nullptr;
    return new FirstPaintQuitter(window);
}

void quitWhenShown(MainWindow *window, FirstPaintQuitter *quitter)
{
    if (!quitter)
        return;
    QTimer::singleShot(0, window, [window, quitter] {
        if (window->isVisible()) {
            std::fprintf(stdout, "main window shown\n");
            std::fflush(stdout);
            QTimer::singleShot(5000, window, [] { QCoreApplication::quit(); });
            quitter->shown();
        }
    });
}

} // namespace

int main(int argc, char *argv[])
{
    ShellStartup::mark("main");
    // Before any other thread: the table engine's page thread, which maps
    // the memory of growing tables ahead.
    qvtStartPageThread();
    // Desktop OpenGL on this platform: no OpenGL ES attribute; contexts
    // share their resources.
    vgx::PrepareRenderEngine();
    // Models are drawn by Mesa's software rasteriser on most machines: keep
    // the heap it churns through every frame.
    vgx::KeepHeapForSoftwareRendering(true);
    const ShellStartup::ImagePluginPreload imagePlugins;
    auto *app = new MirelApplication(argc, argv);
    ShellStartup::mark("application");
    setMessageBoxesUnattended(ShellStartup::unattended());
    ProjectHooks::reportOpenFailure = [](const QString &message) { showInformation(message); };
    QList<QTranslator *> translators;
    int exitCode = 0;
    {
        UpgradeServer guard;
        if (guard.isUpgradeRunning()) {
            upgradeRunningNotice();
            delete app;
            return 0;
        }
        if (VersionMaganer::instance()->checkForUpgrade()) {
            QCoreApplication::exit(0);
            return 0;
        }
        guard.stop();
    }
    const QString version = GlobalUtils::getFileVersion(QCoreApplication::applicationFilePath());

    g_pXCMCom = new XCMCom(kProductCode, version.toStdString(), std::string());
    g_pXCMCom->connect();
    startUsageStatistics();
    vgx::InitRenderEngine();

    Global *global = Singleton<Global>::instance();
    global->appName = QStringLiteral("Quillon");
    global->appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    HeaderSector::registerWithGrids();
    const QString syncErrors = ShellStartup::createSyncErrorFolder(QCoreApplication::applicationDirPath());
    if (!syncErrors.isEmpty())
        SyncErrorLog::instance()->open(QDir(syncErrors).filePath(SyncErrorLog::todayFileName()), true);
    translators = ShellStartup::installTranslators(QCoreApplication::applicationDirPath());
    ShellStartup::useChineseLocale();

    const ProductConfig *config = ProductConfig::instance();
    LogonAndinHalvicModeSpace::Initialize(kProductId, QString::fromLatin1(kProductCode), version,
                                          config->VersionType == 1, config->WebengineRemoteDebugging);
    ShellStartup::mark("services");
    ILogonAndinHalvicMode *login = LogonAndinHalvicModeSpace::GetInstance();
    if (login && login->firstLogin()) {
        const LoginRecord record = login->loginInfo();
        ShellStartup::mark("login");
        // The model-viewing cloud's token becomes the authorization of every
        // later request; without an installed cloud the program stays offline.
        LumoraSettings::load(QDir(QCoreApplication::applicationDirPath()).filePath(LumoraSettings::fileName()));
        auto tokenClient = std::make_unique<NetworkDataServer>();
        std::unique_ptr<CloudNodeModelService> nodeModelService;
        if (LumoraSettings::current().configured()) {
            tokenClient->fetchAccessToken();
            nodeModelService = std::make_unique<CloudNodeModelService>();
            NodeModelService::setInstance(nodeModelService.get());
        }

        // The narration engine serves the subtitle panel and the export.
        IFlySpeechSynthesizer::instance();
        SubtitleNarrationService::install();
        MainWindow::setAnimationWorkspaceFactory([] { return new ModelAnimation; });
        ShellStartup::mark("cloud and narration");
        auto *window = new MainWindow;
        window->applyLoginInfo(record);
        Global::s_pProgressBar = std::make_shared<ZYVProgressBar>(window);
        Global::s_pProgressBar->setFixedSize(516, 102);
        Global::s_pProgressBar->setStyleSheet(
            QStringLiteral("QProgressBar{padding:30px; border: 1px solid #DBE6F4; background:#f1f5f8;}"));
        Global::s_pProgressBar->hide();
        EngineProgress::setWindow(Global::s_pProgressBar.get());
        setMessageBoxMainWindow(window);
        g_pMainWindow = window;
        app->installEventFilter(window);
        FirstPaintQuitter *firstPaint = watchFirstPaint(window);
        ShellStartup::mark("window built");
        ShellStartup::showMaximized(window);
        ShellStartup::mark("shown maximised");
        window->openLastProject();
        ShellStartup::mark("last project opened");
        quitWhenShown(window, firstPaint);

        exitCode = app->exec();

        window->deletePages();
        MirelProject::instance();
        Project::destory();
        // The progress window cannot outlive the application object.
        EngineProgress::setWindow(nullptr);
        Global::s_pProgressBar->setParent(nullptr);
        Global::s_pProgressBar.reset();
        setMessageBoxMainWindow(nullptr);
        g_pMainWindow = nullptr;
        delete window;
        nodeModelService.reset();
        tokenClient.reset();
    }

    delete g_pXCMCom;
    g_pXCMCom = nullptr;
    LogonAndinHalvicModeSpace::UnInitialize();
    SyncErrorLog::instance()->close();
    vgx::UnInitRenderEngine();
    stopUsageStatistics();
    delete app;
    qDeleteAll(translators);
    return exitCode;
}
