#pragma once
// Brings an opened cloud project's data up to the program's template
// version: missing tables and fields come from the template models, field
// definitions follow the template's, template records missing in the
// project are copied in and logged, and older data is converted. Also
// gives the rows of a freshly copied template project their own ids.
#include <Singleton.h>

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVTModel.h>
#include <QVTTable.h>

#include <functional>

class ProjectUpgrade : public Singleton<ProjectUpgrade>
{
public:
    // Table name -> old record id -> new record id.
    using IdMap = QMap<QString, QMap<quint64, quint64>>;
    // A blocking GET of the URL: true with the reply object, or false with
    // the transport error text.
    using Fetch = std::function<bool(const QString &url, QJsonObject *reply, QString *error)>;

    bool upgrade();
    void initNewProject();
    QString errorText() const { return m_errorText; }
    QString templateVersion() const { return m_templateVersion; }

    // <0, 0, >0 as a orders before, equals or after b; dot-separated
    // components compare as numbers when both are numbers, else as text.
    static int compareVersions(const QString &a, const QString &b);
    // The id every computer gives to row n of the tenant's project.
    static quint64 deterministicId(quint64 n);

    // The request used for the cloud id mapping (tests replace it); null
    // restores the default, a GET through the program's HTTP client.
    static void setFetch(Fetch fetch);
    static Fetch defaultFetch();
    // Fills the map from a reply; false with errorText set.
    bool readIdMapping(const QJsonObject &reply, IdMap &map);
    bool fetchIdMapping(IdMap &map);
    void remapIds(const IdMap &map);

    void upgradeSchema(const QVTModel &templateModel, QVTModel projectModel);
    void copyTemplateRecords(const QVTModel &templateModel, QVTModel projectModel);

private:
    bool applyCloudIdMapping();
    void remapChangeLogIds(const IdMap &map);
    void deriveScheduleCustomerCodes();
    void dropDefaultTableRevisions();
    // The task states of older templates (three of them) get the six of
    // the template with their names and colours.
    void refreshScheduleStates(const QVTModel &templateModel);
    void fillMax3dUniqueIds();
    static void upgradeTableFields(const QVTTable &templateTable, QVTTable projectTable);

    QString m_templateVersion;
    QString m_errorText;
};

// Defined in ProjectUpgrade.cpp.
template <>
ProjectUpgrade *Singleton<ProjectUpgrade>::m_psInstance;

