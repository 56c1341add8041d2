/*
 * Shows a comment's text and its attachments in a popup, fetches thumbnails, and downloads or
 * opens files on request. setAttachments builds a row per attachment and starts the thumbnail
 * thread, whose replies reach slotThumb. Thumbnails and files then share one path: startDownload
 * creates a task writing to a temporary file, the scheduler runs it, and a finish slot renames the
 * file into place and updates the row. An application-wide event filter hides the popup on clicks
 * outside it, and hiding cancels downloads. m_tasks holds each task until its finish slot or the
 * destructor disposes of it.
 */
#include "CommentsDescription.h"

#include "AttachmentFiles.h"
#include "DownloadTableFileTask.h"
#include "FileHelpers.h"
#include "Global.h"
#include "MirelProject.h"
#include "NetworkDataServer.h"
#include "RecordFilters.h"
#include "TaskScheduler.h"

#include <KRVCommon.h>
#include <json/reader.h>
#include <json/value.h>

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

// Shared by all popups: the value last passed to setVisible on any of them.
bool CommentsDescription::s_bVisible = false;

namespace {
const char kTransparent[] = "background-color: rgba(0, 0, 0, 0);";
const char kRowButton[] = "background-color: rgba(0, 0, 0, 20);";
// These captions double as the row's state: slotDownloadAttach and cancelDownloads compare a
// button's text with kDownloading, so a caption must not be set from anywhere else with other
// wording.
const QString kDownload = QStringLiteral("下载");
const QString kDownloading = QStringLiteral("正在下载");
const QString kOpen = QStringLiteral("打开");
// Counts across all popups, so two downloads of the same target in this process write to different
// temporary files.
int s_tempCounter = 0;
std::function<void(const QString &)> &localOpener()
{
    // While this is empty, slotDownloadAttach opens files with the desktop's default application;
    // a function set through setLocalOpener takes over that step.
    static std::function<void(const QString &)> f;
    return f;
}

QFont formFont(int size = 10)
{
    QFont f(QStringLiteral("微软雅黑"), size);
    f.setBold(true);
    f.setWeight(75);
    return f;
}

QLabel *formLabel(QWidget *parent, const QString &text, const char *name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(formFont());
    l->setStyleSheet(QString::fromLatin1(kTransparent));
    return l;
}

// The "data" text of a service reply; false when there is none.
bool replyData(const QByteArray &body, QString *data)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(body.constData(), body.constData() + body.size(), &root, &errors))
        return false;
    // The object test comes before the member lookup, which jsoncpp does not accept on other
    // values such as an array.
    if (root.isNull() || !root.isObject() || !root.isMember("data"))
        return false;
    const Json::Value &v = root["data"];
    // A null "data" counts as an answer with empty text, which slotThumb takes to mean that there
    // is no thumbnail. A number or an object is a failure.
    if (!v.isString() && !v.isNull())
        return false;
    *data = v.isNull() ? QString() : QString::fromStdString(v.asString());
    return true;
}
} // namespace

namespace {
QPointer<QWidget> &popupHost()
{
    // The QPointer turns null when the host widget is destroyed, so host() then returns the
    // fallback rather than a dangling pointer.
    static QPointer<QWidget> host;
    return host;
}
} // namespace

void CommentsDescription::setHost(QWidget *host)
{
    popupHost() = host;
}

QWidget *CommentsDescription::host(QWidget *fallback)
{
    return popupHost() ? popupHost().data() : fallback;
}

void CommentsDescription::splitAttachments(const QString &names, const QString &ids, QVector<QString> *nameList,
                                           QVector<QString> *idList)
{
    // Names are separated by '?', ids by ';': "a.pdf?b.png" with "11;12" gives two of each. Empty
    // names leave both lists empty whatever the ids hold. The lengths are not compared here;
    // setAttachments ignores lists that differ.
    nameList->clear();
    idList->clear();
    if (names.isEmpty())
        return;
    for (const QString &n : names.split(QLatin1Char('?')))
        nameList->append(n);
    for (const QString &i : ids.split(QLatin1Char(';')))
        idList->append(i);
}

void CommentsDescription::setLocalOpener(std::function<void(const QString &)> opener)
{
    localOpener() = std::move(opener);
}

CommentsDescription::CommentsDescription(QWidget *parent) : QWidget(parent)
{
    attachmentfiles::initResources();
    buildForm();
    // Overrides the size set in buildForm, so it has to follow that call.
    setFixedSize(575, 500);
    setAttribute(Qt::WA_TranslucentBackground);
    move(630, 100);
    // Installed on the application, not on the popup, because clicks on other widgets must be seen
    // in order to close it.
    QCoreApplication::instance()->installEventFilter(this);
    // Has no parent, so the destructor deletes it itself, at a point where the order matters.
    m_pScheduler = new TaskScheduler(-1, nullptr);
    // Queued, so that slotThumb, which touches widgets and the maps, runs in the popup's thread
    // and not in the one that fetches.
    connect(&m_thumbThread, &DownloadThumbThread::sigThumb, this, &CommentsDescription::slotThumb,
            Qt::QueuedConnection);
    // Second half of closeAndDelete: when that found the thread still running, the popup goes only
    // after this signal.
    connect(&m_thumbThread, &QThread::finished, this, [this] {
        if (m_deleteWhenStopped)
            deleteLater();
    });
}

CommentsDescription::~CommentsDescription()
{
    // The order matters. The flag makes late slots return early, the thread must have ended before
    // its member object is destroyed, and the scheduler goes before the tasks it may still be
    // running.
    m_bClosing = true;
    m_thumbThread.stop();
    m_thumbThread.wait();
    cancelDownloads();
    delete m_pScheduler;
    // Tasks the cancel dropped never ran; the running ones have ended.
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        // What is left in the map has had no finish slot. Tasks that forgetTask handed to
        // deleteLater are no longer in it, so none is deleted twice.
        deleteFile(it.value().temp);
        delete it.key();
    }
}

void CommentsDescription::buildForm()
{
    // A name set before the form is built is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CommentsDescription"));
    setWindowTitle(QStringLiteral("CommentsDescription"));
    resize(643, 506);
    setFont(formFont());
    setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));

    auto *verticalLayout_5 = new QVBoxLayout(this);
    verticalLayout_5->setSpacing(0);
    verticalLayout_5->setContentsMargins(0, 0, 0, 0);
    auto *widget_3 = new QWidget(this);
    widget_3->setObjectName(QStringLiteral("widget_3"));
    widget_3->setStyleSheet(
        QStringLiteral("color: rgb(255, 255, 255);\nborder-radius:4px;\nbackground-color: rgba(0, 0, 0, 150);"));
    verticalLayout_5->addWidget(widget_3);
    auto *verticalLayout_4 = new QVBoxLayout(widget_3);
    verticalLayout_4->setSpacing(10);
    verticalLayout_4->setContentsMargins(0, 0, 0, 0);

    auto *widget_4 = new QWidget(widget_3);
    widget_4->setObjectName(QStringLiteral("widget_4"));
    widget_4->setStyleSheet(QString::fromLatin1(kTransparent));
    widget_4->setMinimumSize(0, 41);
    widget_4->setMaximumSize(16777215, 41);
    auto *verticalLayout = new QVBoxLayout(widget_4);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_windowTitle = formLabel(widget_4, QStringLiteral("批注详情"), "m_windowTitle");
    m_windowTitle->setFont(formFont(12));
    horizontalLayout->addWidget(m_windowTitle);
    horizontalLayout->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnClose = new QToolButton(widget_4);
    m_btnClose->setObjectName(QStringLiteral("m_btnClose"));
    m_btnClose->setFixedSize(16, 16);
    m_btnClose->setCursor(Qt::PointingHandCursor);
    m_btnClose->setIcon(QIcon(QStringLiteral(":/Res/Pic/Close.png")));
    m_btnClose->setStyleSheet(QString::fromLatin1(kTransparent));
    horizontalLayout->addWidget(m_btnClose);
    horizontalLayout->addSpacerItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);
    auto *line_2 = new QFrame(widget_4);
    line_2->setObjectName(QStringLiteral("line_2"));
    line_2->setFrameShape(QFrame::HLine);
    line_2->setFrameShadow(QFrame::Plain);
    line_2->setLineWidth(1);
    line_2->setMinimumSize(0, 1);
    line_2->setMaximumSize(16777215, 1);
    line_2->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);\nbackground-color: rgb(255, 255, 255);"));
    verticalLayout->addWidget(line_2);
    verticalLayout_4->addWidget(widget_4);

    auto *widget_2 = new QWidget(widget_3);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    widget_2->setStyleSheet(QString::fromLatin1(kTransparent));
    auto *verticalLayout_3 = new QVBoxLayout(widget_2);
    verticalLayout_3->setSpacing(10);
    verticalLayout_3->setContentsMargins(10, 10, 10, 10);
    auto *widget = new QWidget(widget_2);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setStyleSheet(QString::fromLatin1(kTransparent));
    verticalLayout_3->addWidget(widget);
    verticalLayout_4->addWidget(widget_2);

    // Kept as a member because hideDescription later takes the two description labels out of it.
    verticalLayout_2 = new QVBoxLayout(widget);
    verticalLayout_2->setSpacing(10);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    label = formLabel(widget, QStringLiteral("批注描述："), "label");
    m_description = new QLabel(widget);
    m_description->setObjectName(QStringLiteral("m_description"));
    m_description->setFont(formFont());
    m_description->setWordWrap(true);
    verticalLayout_2->addWidget(label);
    verticalLayout_2->addWidget(m_description);
    auto *gridLayout = new QGridLayout;
    gridLayout->setVerticalSpacing(10);
    label_2 = formLabel(widget, QStringLiteral("创建人："), "label_2");
    label_2->setMaximumWidth(50);
    m_creater = formLabel(widget, QString(), "m_creater");
    label_3 = formLabel(widget, QStringLiteral("创建时间："), "label_3");
    label_3->setMaximumWidth(60);
    m_date = formLabel(widget, QString(), "m_date");
    m_attach = formLabel(widget, QStringLiteral("附件："), "m_attach");
    gridLayout->addWidget(label_2, 0, 0);
    gridLayout->addWidget(m_creater, 0, 1);
    gridLayout->addWidget(label_3, 1, 0);
    gridLayout->addWidget(m_date, 1, 1);
    gridLayout->addWidget(m_attach, 2, 0);
    verticalLayout_2->addLayout(gridLayout);
    scrollArea = new QScrollArea(widget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setStyleSheet(QString::fromLatin1(kTransparent));
    // Created without a parent; setWidget below makes the scroll area its owner.
    scrollAreaWidgetContents = new QWidget;
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setGeometry(0, 0, 623, 288);
    // Receives one line per attachment from setAttachments, each followed by an expanding spacer.
    verticalLayout_6 = new QVBoxLayout(scrollAreaWidgetContents);
    scrollArea->setWidget(scrollAreaWidgetContents);
    verticalLayout_2->addWidget(scrollArea);

    connect(m_btnClose, &QToolButton::clicked, this, &CommentsDescription::slotClose);
}

void CommentsDescription::setTitle(const QString &title)
{
    m_windowTitle->setText(title);
}

void CommentsDescription::setDescription(const QString &text)
{
    m_description->setText(text);
    m_description->adjustSize();
}

void CommentsDescription::setCreator(const QString &creator)
{
    m_creater->setText(creator);
}

void CommentsDescription::setDate(const QString &date)
{
    m_date->setText(date);
}

void CommentsDescription::hideDescription()
{
    // Hiding comes first: removeWidget only ends the layout's control over a label, which would
    // otherwise stay drawn where it was. The other four stay in the grid, where hidden widgets
    // take no space.
    for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(m_description),
                       static_cast<QWidget *>(label_2), static_cast<QWidget *>(label_3),
                       static_cast<QWidget *>(m_creater), static_cast<QWidget *>(m_date)})
        w->hide();
    verticalLayout_2->removeWidget(label);
    verticalLayout_2->removeWidget(m_description);
}

void CommentsDescription::hideAttachmentCaption()
{
    m_attach->hide();
}

void CommentsDescription::setAttachments(const QVector<QString> &names, const QVector<QString> &ids)
{
    // Names and ids are paired by position, so lists of different length cannot be matched and no
    // row is built.
    if (ids.isEmpty() || names.size() != ids.size())
        return;
    m_vecFileNames = names;
    m_vecFileIds = ids;
    QFont font(QStringLiteral("微软雅黑"), 10);
    font.setBold(true);
    const QString projectId = MirelProject::instance()->projectIdText();
    const QString base = attachmentfiles::serviceBase();
    for (int i = 0; i < ids.size(); ++i) {
        auto *row = new QHBoxLayout;
        const QMargins m = row->contentsMargins();
        row->setContentsMargins(m.left(), m.top(), 10, m.bottom());

        auto *thumb = new QLabel(scrollAreaWidgetContents);
        thumb->setFixedSize(64, 64);
        thumb->setScaledContents(true);
        const QString thumbFile = attachmentfiles::thumbPath(ids[i]);
        // Three cases. A stored thumbnail is shown at once; an id without a thumbnail path gets
        // its type's icon, since nothing can be fetched for it; any other shows the waiting icon
        // until slotThumb or the download's finish replaces it.
        if (!thumbFile.isEmpty() && fileExists(thumbFile))
            setAttachmentIcon(thumb, thumbFile, names[i], true, ids[i]);
        else if (thumbFile.isEmpty())
            setAttachmentIcon(thumb, QString(), names[i], false, ids[i]);
        else
            setAttachmentIcon(thumb, QString(), names[i], true, ids[i]);
        // Replies arrive later and know only the file id, so the label must be found by it.
        m_mapThumbLabels.insert(ids[i], thumb);
        row->addWidget(thumb);

        auto *link = new QPushButton(names[i], scrollAreaWidgetContents);
        link->setFixedHeight(40);
        link->setFont(font);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QString::fromLatin1(kRowButton));
        // The slots are shared by all rows and learn which attachment is meant only from the
        // properties of the button that was clicked.
        link->setProperty("url", attachmentfiles::fileViewerUrl(Global::instance()->cloudDomain,
                                                                 Global::instance()->token, projectId, ids[i],
                                                                 names[i]));
        connect(link, &QPushButton::clicked, this, &CommentsDescription::slotOpenUrl);
        row->addWidget(link);
        row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

        auto *download = new QPushButton(kDownload, scrollAreaWidgetContents);
        download->setMaximumSize(50, 40);
        download->setFont(font);
        download->setCursor(Qt::PointingHandCursor);
        download->setStyleSheet(QString::fromLatin1(kRowButton));
        // Not the address of the file itself: a request to this one returns a reply whose "data"
        // holds the address to download from.
        download->setProperty("url", attachmentfiles::downloadUrlRequest(base, projectId, ids[i], names[i]));
        download->setProperty("fileId", ids[i]);
        download->setProperty("fileName", names[i]);
        const QString local = attachmentfiles::localPath(ids[i], names[i]);
        // A name or id that would leave the attachment folder is not downloaded.
        download->setEnabled(!local.isEmpty());
        // A copy from an earlier download makes the button open it at once; the "filePath"
        // property is what switches slotDownloadAttach to opening.
        if (!local.isEmpty() && fileExists(local)) {
            download->setText(kOpen);
            download->setProperty("filePath", local);
        }
        connect(download, &QPushButton::clicked, this, &CommentsDescription::slotDownloadAttach);
        m_mapDownloadButtons.insert(ids[i], download);
        row->addWidget(download);

        verticalLayout_6->addLayout(row);
        verticalLayout_6->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    }
    // Comes last because the thread works on m_vecFileIds and its results look for the labels
    // entered above.
    slotLoadThumb();
}

void CommentsDescription::closeAndDelete()
{
    // Set before hide(), because setVisible would otherwise ignore the call while the cursor is
    // over the popup.
    m_bClosing = true;
    m_thumbThread.stop();
    m_thumbThread.quit();
    // Deleted only once the thread has ended: no thread object goes while it runs.
    if (m_thumbThread.isRunning()) {
        // Set before hiding, so that a finish arriving from now on finds it. Should the thread end
        // meanwhile, deleteLater may be called here and from the finished handler; Qt still
        // deletes the object once.
        m_deleteWhenStopped = true;
        hide();
        if (!m_thumbThread.isRunning())
            deleteLater();
    } else {
        deleteLater();
    }
}

void CommentsDescription::setVisible(bool visible)
{
    // QWidget's hide() and show() end up here as well, so this decides about every attempt to
    // close the popup.
    s_bVisible = visible;
    if (visible) {
        QWidget::setVisible(true);
        return;
    }
    // Within the event filter the place of the click counts; for a call from elsewhere it is the
    // cursor's present position.
    const QPoint pos = m_havePress ? m_lastPress : QCursor::pos();
    m_havePress = false;
    // The cross lies inside the popup too, so it needs its own test, or a click on it would be
    // ignored like any other inside click.
    const bool onClose = m_btnClose->isVisible() && m_btnClose->rect().contains(m_btnClose->mapFromGlobal(pos));
    const bool inside = isVisible() && rect().contains(mapFromGlobal(pos));
    // Keeps the popup open on inside clicks. With its corner at screen (630, 100), a click at
    // (700, 200) maps to (70, 100) and is inside, while (600, 200) maps to x = -30 and closes it.
    // A hide() from code is ignored in the same way while the cursor is over the popup, unless
    // m_bClosing is set.
    if (!m_bClosing && !onClose && inside) {
        s_bVisible = false;
        return;
    }
    // Reached only when the popup really goes, so an ignored hide leaves running downloads alone.
    cancelDownloads();
    QWidget::setVisible(false);
}

bool CommentsDescription::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // Only widget events: the window's copy of the same press comes too.
        if (watched->isWidgetType()) {
            // Taken from the event, since the cursor may have moved on by the time it is handled.
            m_lastPress = static_cast<QMouseEvent *>(event)->globalPos();
            m_havePress = true;
            // Called for every click in the application; setVisible sorts out which ones close the
            // popup.
            hide();
            m_havePress = false;
        }
        break;
    default:
        break;
    }
    // The event is only watched, not consumed, so the clicked widget still receives it.
    return QWidget::eventFilter(watched, event);
}

void CommentsDescription::slotOpenUrl()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    recordfilters::openWithDefaultApplication(button->property("url").toString(), Global::instance()->cloudDomain);
}

void CommentsDescription::slotClose()
{
    hide();
}

void CommentsDescription::slotDownloadAttach()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const QString url = button->property("url").toString();
    const QString fileId = button->property("fileId").toString();
    const QString fileName = button->property("fileName").toString();
    const QString filePath = button->property("filePath").toString();
    // One button, several stages: with a file path it opens the file, while downloading it does
    // nothing, and otherwise it looks for a local copy before asking the service.
    if (!filePath.isEmpty()) {
        emit fileOpened(filePath);
        if (localOpener())
            localOpener()(filePath);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
        return;
    }
    if (button->text() == kDownloading)
        return;
    const QString local = attachmentfiles::localPath(fileId, fileName);
    if (local.isEmpty())
        return;
    // The copy may have appeared since the row was built. This click only turns the button into
    // "打开"; the next one opens the file.
    if (fileExists(local)) {
        button->setText(kOpen);
        button->setProperty("filePath", local);
        return;
    }
    NetworkDataServer server;
    QByteArray reply;
    // Any failure up to the start of the download leaves the caption unchanged, so the user can
    // simply click again.
    if (server.get(reply, url, 0, true) != 0)
        return;
    QString address;
    if (!replyData(reply, &address) || address.isEmpty())
        return;
    // The popup may have been told to close while the request ran.
    if (m_bClosing || !m_mapDownloadButtons.contains(fileId))
        return;
    DownloadTableFileTask *task = startDownload(address, local, fileId);
    // Connected and entered in m_fileTasks before the scheduler gets the task, so even a very
    // quick finish finds everything in place.
    connect(task, &Task::finished, this, &CommentsDescription::slotDownloadFileFinished, Qt::QueuedConnection);
    m_fileTasks.insert(fileId, task);
    button->setText(kDownloading);
    m_pScheduler->addTask(task);
}

DownloadTableFileTask *CommentsDescription::startDownload(const QString &address, const QString &target,
                                                          const QString &key)
{
    // The login token goes only to the service's own scheme, host and port; a download address
    // elsewhere, such as on a storage host, gets an empty one.
    const bool ownHost = attachmentfiles::sameHost(address, attachmentfiles::serviceBase());
    auto *task = new DownloadTableFileTask(ownHost, nullptr);
    // For "plan.pdf" the third download in this process writes "plan.pdf.part3". It lies in the
    // target's folder, so finishing takes just a rename and the target's name never shows a
    // half-written file.
    const QString temp = QStringLiteral("%1.part%2").arg(target).arg(++s_tempCounter);
    task->setRequest(address, ownHost ? Global::instance()->token : QString(), temp, QString(), 0, -1);
    task->setDeadline(NetworkDataServer::requestDeadlineMs(), NetworkDataServer::minBytesPerSecond());
    task->setKey(key);
    // The task has no parent, so this entry is what keeps track of it. The caller still has to
    // connect its finish and hand it to the scheduler.
    m_tasks.insert(task, Pending{temp, target, false});
    return task;
}

void CommentsDescription::forgetTask(DownloadTableFileTask *task)
{
    m_tasks.remove(task);
    // Searched by task and not by key: a thumbnail task carries the same file id as a file
    // download, and removing by key would drop that download's entry.
    for (auto it = m_fileTasks.begin(); it != m_fileTasks.end();) {
        if (it.value() == task)
            it = m_fileTasks.erase(it);
        else
            ++it;
    }
    // Not deleted at once, because the caller is handling this task's signal and
    // slotDownloadFileFinished still reads its key afterwards.
    task->deleteLater();
}

void CommentsDescription::cancelDownloads()
{
    if (!m_pScheduler)
        return;
    m_pScheduler->cancel();
    // Queued tasks are dropped without a finish; running ones report as
    // cancelled. Either way the buttons go back to "下载".
    for (auto it = m_fileTasks.begin(); it != m_fileTasks.end(); ++it) {
        if (QPushButton *b = m_mapDownloadButtons.value(it.key()); b && b->text() == kDownloading)
            b->setText(kDownload);
    }
    // After this a cancelled task no longer counts as current. If the user starts the same file
    // again, the old task's late finish finds the new one entered and leaves "正在下载" alone. The
    // cancelled tasks stay in m_tasks until they finish or the popup is destroyed.
    m_fileTasks.clear();
}

void CommentsDescription::slotDownloadFileFinished()
{
    auto *task = qobject_cast<DownloadTableFileTask *>(sender());
    // Only tasks still entered are handled; their paths are found nowhere else.
    if (!task || !m_tasks.contains(task))
        return;
    // Copied, and the next line evaluated here, because forgetTask below removes the entries both
    // are read from.
    const Pending pending = m_tasks.value(task);
    const bool current = m_fileTasks.value(task->key()) == task;
    bool done = false;
    // The target is checked again, since a folder on the way to it may have become a link during
    // the download.
    if (task->result() == DownloadTableFileTask::Result::Success && attachmentfiles::liesUnderRoot(pending.target)) {
        // QFile::rename does not overwrite, so an older copy has to go first.
        QFile::remove(pending.target);
        done = QFile::rename(pending.temp, pending.target);
        // The permissions set here include no execute flag.
        if (done)
            QFile::setPermissions(pending.target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                      | QFile::ReadOther);
    }
    if (!done)
        deleteFile(pending.temp);
    forgetTask(task);
    QPushButton *button = m_mapDownloadButtons.value(task->key());
    if (!button)
        return;
    if (done) {
        button->setText(kOpen);
        button->setProperty("filePath", pending.target);
    } else if (current) {
        button->setText(kDownload);
    }
}

void CommentsDescription::slotLoadThumb()
{
    // A running thread keeps the list and context it was given; both are set only before a start.
    if (m_thumbThread.isRunning())
        return;
    m_thumbThread.setFileIds(m_vecFileIds);
    m_thumbThread.setRequestContext(attachmentfiles::serviceBase(), MirelProject::instance()->projectIdText(),
                                    Global::instance()->token);
    m_thumbThread.start(QThread::InheritPriority);
}

void CommentsDescription::slotThumb(int index, const QByteArray &context)
{
    // The index is a position in m_vecFileIds, the list the thread was given, and is checked
    // before use because the signal arrives queued.
    if (m_bClosing || index < 0 || index >= m_vecFileIds.size())
        return;
    QString address;
    // An unreadable reply leaves the present picture in place, unlike an empty address, which
    // means there is nothing to wait for and brings up the type's icon.
    if (!replyData(context, &address))
        return;
    const QString fileId = m_vecFileIds.at(index);
    if (address.isEmpty()) {
        setAttachmentIcon(m_mapThumbLabels.value(fileId), QString(), m_vecFileNames.at(index), false, fileId);
        return;
    }
    const QString target = attachmentfiles::thumbPath(fileId);
    // For such an id setAttachments has already shown the type's icon, so there is nothing left to
    // do.
    if (target.isEmpty())
        return;
    DownloadTableFileTask *task = startDownload(address, target, fileId);
    m_tasks[task].thumb = true;
    connect(task, &Task::finished, this, &CommentsDescription::slotDownloadThumbFinished, Qt::QueuedConnection);
    m_pScheduler->addTask(task);
}

void CommentsDescription::slotDownloadThumbFinished()
{
    auto *task = qobject_cast<DownloadTableFileTask *>(sender());
    if (!task || !m_tasks.contains(task))
        return;
    // Same steps as for a file: copy the entry, put the temporary file in place or delete it, then
    // let the task go.
    const Pending pending = m_tasks.value(task);
    bool done = false;
    if (task->result() == DownloadTableFileTask::Result::Success) {
        QFile::remove(pending.target);
        done = QFile::rename(pending.temp, pending.target);
    }
    if (!done)
        deleteFile(pending.temp);
    const QString key = task->key();
    forgetTask(task);
    // The thumbnail file is kept even when the popup is closing; only the label is left alone.
    if (m_bClosing)
        return;
    setAttachmentIcon(m_mapThumbLabels.value(key), done ? pending.target : QString(), pending.target, false, key);
}

void CommentsDescription::setAttachmentIcon(QLabel *label, const QString &imagePath, const QString &fileName,
                                            bool waiting, const QString &fileId)
{
    // The label comes from a map lookup, which gives null for an unknown id.
    if (!label)
        return;
    QString picture;
    QPixmap pixmap;
    // Tried in order: the picture if it exists and loads, then the waiting icon, then the type's
    // icon. A damaged thumbnail therefore shows the waiting icon while its replacement is being
    // fetched.
    if (!imagePath.isEmpty() && fileExists(imagePath) && pixmap.load(imagePath)) {
        picture = imagePath;
    } else if (waiting) {
        picture = attachmentfiles::waitingIcon();
        pixmap.load(picture);
    } else {
        // A picture that does not load shows its type's icon instead.
        picture = attachmentfiles::iconFor(fileName);
        // A name without extension has no icon, and the empty pixmap then clears the label.
        pixmap = picture.isEmpty() ? QPixmap() : QPixmap(picture);
    }
    label->setPixmap(pixmap);
    // Records the path actually shown, empty when there is no picture, before the signal, so a
    // receiver already finds the new value.
    m_thumbPictures.insert(fileId, picture);
    emit thumbShown(fileId);
}
