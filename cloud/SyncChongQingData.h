#pragma once
// Submission of the project's acceptance data to the regional construction
// platform (project, unit project, attachments, flow segments, model files
// through the platform's file service), and the refresh of the regional
// tables from the collaboration service.
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <json/value.h>

class ProgressScope;
class QVTTable;

class SyncChongQingData : public QObject
{
    Q_OBJECT
public:
    // The platform's addresses and accounts (by default the product
    // configuration's). None of these values is logged or shown.
    struct Settings
    {
        QString chongQingUrl;
        QString chongQingToken;
        QString zhuZhiJianUrl;
        QString zhuZhiJianTokenUrl;
        QString zhuZhiJianUser;
        QString zhuZhiJianPassword;
        QString chongQingModelToken;
    };
    static Settings configuredSettings();
    // Replaces the configured settings (tests); an unset optional restores them.
    static void setSettingsOverride(const Settings *settings);

    SyncChongQingData();

    QString projectName;
    QString projectId;
    QString unitProjectId;

    // The five steps; empty when the run went through, else the text for
    // the user. "projectname" of the information ends with the dots that
    // the retries appended.
    QString commit(Json::Value &projectInfo);
    QString commitProject(const Json::Value &projectInfo);
    QString commitPlanAttachments();
    QString commitDangerAttachments();
    QString commitSchedule();
    QString commitModelFiles();

    void refresh();
    void refreshPlanAttachments();
    void refreshDangerAttachments();
    void refreshSchedule();

    // GET with the user's authorization and tenant; the network error (0
    // for none) and the body.
    int getJson(const QString &url, QByteArray &reply);

    bool uploadAttachmentFile(const QString &url, const QMap<QString, QString> &fields, const QString &path);
    bool uploadFileChunk(const QString &url, const QMap<QString, QString> &fields, const QString &path,
                         const QString &authorization, QString &fileId, QString &filePath);
    bool synchronousFile(const QString &url, const QString &hash, const QString &authorization, QString &fileId,
                         QString &filePath);
    bool postConvertModel(const QString &url, const QByteArray &body, const QString &authorization, QByteArray &reply);

    // MD5 of a file's contents as lower-case hex ("" when unreadable),
    // computed on a worker thread while this thread keeps handling events.
    static QString fileDigest(const QString &path);
    // MD5 of the password's UTF-8 bytes, upper-case hex.
    static QString passwordDigest(const QString &password);
    // The number in a fixed notation that keeps every digit ("12.5", "1000").
    static QString fixedNumber(double value);

private:
    QString commitAttachments(int attachType, const QString &downloadPrompt, const QString &uploadPrompt,
                              const QString &path);
    // POST of a JSON body to the platform: no authorization of the user.
    int postPlatform(const QString &url, const QByteArray &body, QByteArray &reply);
    bool readItem(const QByteArray &reply, QString &fileId, QString &filePath) const;

    Settings m_settings;
};
