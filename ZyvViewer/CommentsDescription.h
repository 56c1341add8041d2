#pragma once
// The popup over the 3D view with a record's text and its attachments:
// a thumbnail, a link to the file's web page and a download/open button
// per file. A press anywhere outside hides it and cancels its downloads.
#include "DownloadThumbThread.h"

#include <QMap>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>

class DownloadTableFileTask;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class TaskScheduler;

class CommentsDescription : public QWidget
{
    Q_OBJECT
public:
    explicit CommentsDescription(QWidget *parent);
    ~CommentsDescription() override;

    static bool s_bVisible;
    // The widget popups are made over: the viewer page's overlay once it
    // has registered itself, else the fallback.
    static void setHost(QWidget *host);
    static QWidget *host(QWidget *fallback);
    // Splits a record's "?"-joined names and ";"-joined ids (empty parts
    // kept); both empty when the names are.
    static void splitAttachments(const QString &names, const QString &ids, QVector<QString> *nameList,
                                 QVector<QString> *idList);
    // Opens a local copy (empty: the desktop's handler for its type).
    static void setLocalOpener(std::function<void(const QString &path)> opener);

    void setTitle(const QString &title);
    void setDescription(const QString &text);
    void setCreator(const QString &creator);
    void setDate(const QString &date);
    void hideDescription();
    void hideAttachmentCaption();
    void setAttachments(const QVector<QString> &names, const QVector<QString> &ids);
    // Stops the thumbnails and deletes the popup once its thread has ended.
    void closeAndDelete();

    void setVisible(bool visible) override;

    // Tests and pictures look at the rows through these.
    QPushButton *downloadButton(const QString &fileId) const { return m_mapDownloadButtons.value(fileId); }
    QLabel *thumbLabel(const QString &fileId) const { return m_mapThumbLabels.value(fileId); }
    QToolButton *closeButton() const { return m_btnClose; }
    QString thumbPicture(const QString &fileId) const { return m_thumbPictures.value(fileId); }
    bool thumbsRunning() const { return m_thumbThread.isRunning(); }

public slots:
    void slotDownloadAttach();
    void slotOpenUrl();
    void slotClose();
    void slotDownloadFileFinished();
    void slotLoadThumb();
    void slotThumb(int index, const QByteArray &context);
    void slotDownloadThumbFinished();

signals:
    // A local copy is to be opened (tests listen instead of the desktop).
    void fileOpened(const QString &path);
    void thumbShown(const QString &fileId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    void setAttachmentIcon(QLabel *label, const QString &imagePath, const QString &fileName, bool waiting,
                           const QString &fileId);
    // Starts a download of the address into target (through a temporary
    // name); the token goes only to the service's own host.
    DownloadTableFileTask *startDownload(const QString &address, const QString &target, const QString &key);
    void cancelDownloads();
    void forgetTask(DownloadTableFileTask *task);

    QVBoxLayout *verticalLayout_2 = nullptr;
    QVBoxLayout *verticalLayout_6 = nullptr;
    QLabel *m_windowTitle = nullptr;
    QToolButton *m_btnClose = nullptr;
    QLabel *label = nullptr;
    QLabel *m_description = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *m_creater = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_attach = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;

    QMap<QString, QPushButton *> m_mapDownloadButtons;
    QMap<QString, QLabel *> m_mapThumbLabels;
    QMap<QString, QString> m_thumbPictures;
    TaskScheduler *m_pScheduler = nullptr;
    QVector<QString> m_vecFileIds;
    QVector<QString> m_vecFileNames;
    bool m_bClosing = false;
    DownloadThumbThread m_thumbThread;

    struct Pending
    {
        QString temp;
        QString target;
        bool thumb = false;
    };
    // Tasks not yet finished (queued, running, or dropped by a cancel).
    QMap<DownloadTableFileTask *, Pending> m_tasks;
    // The download each file's button waits for.
    QMap<QString, DownloadTableFileTask *> m_fileTasks;
    QPoint m_lastPress;
    bool m_havePress = false;
    bool m_deleteWhenStopped = false;
};
