#pragma once
// The cloud project browser with a switch between the user's project list
// and the enterprise's project list.
#include <ProjectsView.h>

class QComboBox;

class MirelProjectsView : public ProjectsView
{
    Q_OBJECT
public:
    explicit MirelProjectsView(QWidget *parent = nullptr);

    void initData() override;

    // "<service>departments?tenantId=<tenant>", the tenant percent-encoded.
    static QString enterpriseProjectsUrl(const QString &serviceUrl, const QString &tenantId);
    static QString enterpriseRecordsFile() { return QStringLiteral("EnterpriseProjRecords.json"); }
    // True when the product-service URL is an http or https address.
    static bool isServiceConfigured(const QString &serviceUrl);

    QComboBox *projectTypeBox() const { return m_cbProjectType; }

signals:
    void sigProjectTypeChanged(int index);

public slots:
    void SlotProjectTypeChanged(int index);

private:
    QComboBox *m_cbProjectType = nullptr;
};
