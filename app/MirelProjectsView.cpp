/*
 * Switches the project list between two sources through a combo box. A choice sets the URL and
 * record file name for its source and refreshes the list, and is then announced by
 * sigProjectTypeChanged. The enterprise entry needs a usable service URL; without one the box
 * falls back to the first entry.
 */
#include "MirelProjectsView.h"

#include "ProductConfig.h"

#include <Global.h>
#include <MsgDialog.h>
#include <ZYVException.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QUrl>

namespace {

QString productServiceUrl()
{
    ProductConfig::instance(); // its first use fills the user context's service URL
    return Singleton<Global>::instance()->productServiceUrl;
}

} // namespace

MirelProjectsView::MirelProjectsView(QWidget *parent)
    : ProjectsView(parent)
{
}

void MirelProjectsView::initData()
{
    m_cbProjectType = new QComboBox(this);
    m_cbProjectType->setObjectName(QStringLiteral("m_cbProjectType"));
    m_cbProjectType->insertItem(0, tr("技术管理-项目列表"));
    m_cbProjectType->insertItem(1, tr("技术管理-企业列表"));
    WidgetToolLayout()->insertWidget(0, m_cbProjectType);
    m_cbProjectType->setStyleSheet(QStringLiteral(
        "QComboBox#m_cbProjectType{color: rgb(102, 102, 102);font: 16px \"Microsoft YaHei UI\";background:transparent;}"));
    m_cbProjectType->setCurrentIndex(0);

    // Connected after the box is filled, so filling it starts no refresh. Qt calls slots in
    // connection order, so the list is handled before the signal is passed on.
    connect(m_cbProjectType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MirelProjectsView::SlotProjectTypeChanged);
    connect(m_cbProjectType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MirelProjectsView::sigProjectTypeChanged);
    TitleLabel()->hide();
    ProjectsView::initData();
}

// A tenant "a&b" is sent as "a%26b". One arg call inserts both values, so such percent sequences
// aren't taken for place markers.
QString MirelProjectsView::enterpriseProjectsUrl(const QString &serviceUrl, const QString &tenantId)
{
    return QStringLiteral("%0departments?tenantId=%1")
        .arg(serviceUrl, QString::fromLatin1(QUrl::toPercentEncoding(tenantId)));
}

bool MirelProjectsView::isServiceConfigured(const QString &serviceUrl)
{
    const QUrl url(serviceUrl, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

void MirelProjectsView::SlotProjectTypeChanged(int index)
{
    if (index == 1) {
        const QString service = productServiceUrl();
        if (!isServiceConfigured(service)) {
            // The list stays as it is; the box goes back once this change
            // has been announced.
            MsgDialog::showError(tr("项目列表"),
                                 tr("未配置产品服务地址（ORVENDI.xml 的 MirelService），无法获取企业项目列表。"));
            // An immediate reset would announce 0 before the outer 1, leaving listeners on the
            // wrong entry. The index is checked again in case the user has already switched back.
            QTimer::singleShot(0, this, [this] {
                if (m_cbProjectType->currentIndex() == 1)
                    m_cbProjectType->setCurrentIndex(0);
            });
            return;
        }
        SetProjectsUrl(enterpriseProjectsUrl(service, Singleton<Global>::instance()->tenantID));
        SetJsonFileName(enterpriseRecordsFile());
    } else {
        SetProjectsUrl(QString());
        SetJsonFileName(QString());
    }
    // Caught here because an exception must not escape from a slot into Qt's signal delivery.
    try {
        RefreshProjectRecords();
    } catch (const ZYVException &e) {
        MsgDialog::showError(tr("项目列表"), e.message());
    }
}
