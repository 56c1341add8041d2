/*
 * Builds a frameless main window with a title bar above stacked pages and sends the user to the
 * cloud portal in the system browser. The constructor runs initUI, so the page area exists before
 * addModule can be called. slotOpenCloud requests the address made by getPointURL, reads the
 * "data" text of the reply and passes it on after checking it. Exceptions and refused addresses
 * are logged, not shown to the user.
 */
#include "AbstractMainWindow.h"
#include "WinTitleWidget.h"

#include "Global.h"
#include "HttpRequest.h"
#include "LogMessage.h"
#include "ZYVException.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QJsonObject>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

void logCloudFailure(const char *text)
{
    LogMessage("AbstractMainWindow", 73, LogError).logStream() << text;
}

} // namespace

AbstractMainWindow::AbstractMainWindow(QWidget *parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_Mapped);
    setMinimumSize(1024, 768);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_stackedWidget = nullptr;
    m_titleWidget = nullptr;
    m_centralLayout = nullptr;
    initUI();
}

AbstractMainWindow::~AbstractMainWindow() = default;

void AbstractMainWindow::initUI()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);

    m_centralLayout = new QVBoxLayout(central);
    m_centralLayout->setContentsMargins(0, 0, 0, 0);
    m_centralLayout->setSpacing(0);

    // winId() creates the native window now; the bar needs it for dragging.
    m_titleWidget = new WinTitleWidget(winId(), this, central);
    m_centralLayout->addWidget(m_titleWidget);

    m_stackedWidget = new QStackedWidget(central);
    m_stackedWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_centralLayout->addWidget(m_stackedWidget);
}

void AbstractMainWindow::addModule(int index, QWidget *page)
{
    // The stacked widget takes ownership of the page; an index out of range appends it, so its
    // final index can differ from the one passed.
    m_stackedWidget->insertWidget(index, page);
}

QString AbstractMainWindow::getPointURL()
{
    const Global *global = Singleton<Global>::instance();
    const QString tenant = QString::fromLatin1(QUrl::toPercentEncoding(global->tenantID));
    // The multi-argument arg() fills the markers in one pass. Chained calls would take the "%2" in
    // an encoded tenant such as "a%2Fb" for a marker.
    return QStringLiteral("%1identity/sso/%2/url/get?tenantId=%3")
        .arg(global->collaborationService, QString::number(global->projectId), tenant);
}

void AbstractMainWindow::slotClose()
{
    QCoreApplication::quit();
}

void AbstractMainWindow::slotOpenCloud()
{
    try {
        const QJsonObject reply = HttpRequest::HttpGet(getPointURL());
        // A reply with a missing or empty "data" ends quietly, without a log entry.
        if (!reply.contains(QStringLiteral("data")))
            return;
        const QString address = reply.value(QStringLiteral("data")).toString();
        if (address.isEmpty())
            return;
        const QUrl url(address, QUrl::TolerantMode);
        const QString scheme = url.scheme().toLower();
        // Only web addresses go to the browser; the reply is outside input.
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            url.host().isEmpty()) {
            logCloudFailure("sign-on address is not a web address; not opened");
            return;
        }
        QDesktopServices::openUrl(url);
    } catch (const ZYVException &e) {
        // Exceptions must end inside the slot, because Qt does not support their passing through
        // its event loop.
        logCloudFailure(e.what());
    } catch (const std::exception &e) {
        logCloudFailure(e.what());
    }
}

void AbstractMainWindow::showEvent(QShowEvent *event)
{
    setAttribute(Qt::WA_Mapped);
    QMainWindow::showEvent(event);
}
