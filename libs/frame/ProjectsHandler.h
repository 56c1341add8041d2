#pragma once
// The project browser's data: the local records file of opened projects per
// user, and the tenant's cloud project list with its cover pictures.
#include "PanovaExport.h"
#include "ProjectData.h"

#include <QMap>
#include <QObject>

#include <memory>

class QJsonDocument;
class QJsonObject;

class PANOVA_EXPORT ProjectsHandler : public QObject
{
    Q_OBJECT

public:
    using ProjectMap = QMap<quint64, Kernova::ProjectData>;

    ProjectsHandler();
    ~ProjectsHandler() override;

    void SetJsonFileName(const QString &name);
    void SetProjectsUrl(const QString &url);
    QString JsonFileName() const;
    QString RecordsFilePath() const;
    QString ProjectsUrl();

    void ClearCache();
    // Both throw ZYVException "打开文件失败" when the file cannot be read,
    // parsed or written; a failed write leaves the old file in place.
    void ReadRecords();
    void WriteRecords();
    void AddRecord(const Kernova::ProjectData &data);
    void DeleteRecord(quint64 projectId);
    ProjectMap GetUserRecords();

    ProjectMap LoadWebProjects();
    ProjectMap LoadWebProjects(const QString &authorization);
    void DownloadCovers();

private:
    ProjectMap loadWebProjects(const QJsonObject &reply);
    QString downloadCover(quint64 projectId, const QString &downloadUrl) const;

    std::unique_ptr<QJsonDocument> m_jsonDoc;
    ProjectMap m_webProjects;
    QMap<QString, ProjectMap> m_records;
    QString m_jsonFileName;
    QString m_projectsUrl;
};
