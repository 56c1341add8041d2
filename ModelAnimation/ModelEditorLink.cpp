/*
 * Hands a node's model to a separate editor program and takes the edited model back. startEdit
 * converts the model, starts the program with a new file name and token, and connects to it as a
 * client on a local TCP port. Incoming bytes are cut into messages by m_reader; a saved message
 * must match the token, name and folder of the current edit before the model is reloaded and the
 * node's file replaced. m_editedPath, m_token and m_saved describe that one edit, which ends in
 * editorFinished or endEdit.
 */
#include "ModelEditorLink.h"

#include <FileHelpers.h>
#include <IdHelpers.h>
#include <MessageBoxes.h>
#include <ProcessRunner.h>
#include <ProgressBar.h>
#include <QemtModelAnalyze.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

#include <memory>

const char *const ModelEditorLink::kMinimumVersion = "1.8.0.0";

namespace {

const char *kProgram = "AppTovaro";

QString canonical(const QString &path)
{
    // canonicalFilePath resolves links and dots but is empty for a path that does not exist, so
    // the absolute path stands in then.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(path).absoluteFilePath() : c;
}

} // namespace

ModelEditorLink::ModelEditorLink(QObject *parent) : QObject(parent) {}

ModelEditorLink::~ModelEditorLink()
{
    // Runs first because it still uses the socket. The socket has no parent and is deleted by
    // hand.
    endEdit();
    delete m_socket;
}

void ModelEditorLink::inform(const QString &text) const
{
    if (m_inform)
        m_inform(text);
    else
        showInformation(text);
}

bool ModelEditorLink::versionAtLeast(const QString &version, const QString &minimum)
{
    const QStringList a = version.split(QLatin1Char('.')), b = minimum.split(QLatin1Char('.'));
    for (int i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qulonglong x = i < a.size() ? a[i].trimmed().toULongLong() : 0;
        const qulonglong y = i < b.size() ? b[i].trimmed().toULongLong() : 0;
        if (x != y)
            return x > y;
    }
    return true;
}

bool ModelEditorLink::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool ModelEditorLink::isModelBeingEdited() const
{
    // A lock on the handed-over file is taken as the sign that an editor still has it open.
    return !m_handedPath.isEmpty() && GlobalUtils::isFileLocked(m_handedPath);
}

// Waits for the connection while the window keeps painting.
bool ModelEditorLink::connectWithEvents(int timeoutMs)
{
    // Qt refuses connectToHost on a socket that is connecting or connected, so an earlier attempt
    // is dropped first.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(m_socket, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    m_socket->connectToHost(QStringLiteral("127.0.0.1"), m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    timer.start(timeoutMs);
    // The attempt may already have succeeded or failed inside connectToHost. Its signal would then
    // be past, and the loop would sit until the timer ran out.
    if (m_socket->state() != QAbstractSocket::ConnectedState && m_socket->state() != QAbstractSocket::UnconnectedState)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        return true;
    // Drops an attempt still under way after a timeout, so it cannot succeed after failure was
    // reported.
    m_socket->abort();
    return false;
}

// Returns true only once the started editor has accepted the connection. Each failure is reported
// to the user here, so the caller need not add a message.
bool ModelEditorLink::startEdit(const QString &nodeModelQemtPath, const QString &nodeModelFolder)
{
    if (isModelBeingEdited()) {
        inform(tr("模型文件已打开，请关闭TOVAro重试！"));
        return false;
    }
    m_handedPath = convertQemtToQbp(QemtModelAnalyze::instance(), nodeModelQemtPath);
    if (m_handedPath.isEmpty()) { // nothing the editor could open
        inform(tr("编辑模型失败！"));
        return false;
    }

    if (!m_socket) {
        m_socket = new QTcpSocket;
        connect(m_socket, &QTcpSocket::readyRead, this, &ModelEditorLink::slotWorkerReceiveData);
    }
    // No editor of this edit runs yet, so whatever answers on the port is one opened earlier, and
    // starting a second is refused.
    if (isConnected() || connectWithEvents(m_timing.connectWaitMs)) {
        inform(tr("TOVAro已打开，请关闭TOVAro重试！"));
        return false;
    }

    std::unique_ptr<QSettings> settings =
        m_settingsFile.isEmpty() ? std::make_unique<QSettings>(QStringLiteral("Korvan"), QStringLiteral("TOVARO"))
                                 : std::make_unique<QSettings>(m_settingsFile, QSettings::IniFormat);
    settings->beginGroup(QStringLiteral("1.2"));
    const QString installFolder = settings->value(QStringLiteral("Path")).toString();
    const QString version = settings->value(QStringLiteral("Version")).toString();
    if (installFolder.isEmpty()) {
        inform(tr("请先安装TovAro软件！"));
        return false;
    }
    if (!versionAtLeast(version, QLatin1String(kMinimumVersion))) {
        inform(tr("此TovAro软件版本不支持模型编辑，请使用最新TovAro版本！"));
        return false;
    }

    // The new id names the package on both sides: it goes to the editor as an argument and forms
    // the path expected back. Id 4711 gives 4711.qemt in the node's model folder.
    const QString n = QString::number(GlobalUtils::newId64());
    m_nodeModelQemt = nodeModelQemtPath;
    m_expectedFolder = nodeModelFolder;
    m_editedPath = nodeModelFolder + QLatin1Char('/') + n + QStringLiteral(".qemt");
    m_saved = false;
    // A new token for each start lets handleSaved turn away messages that belong to another edit.
    m_token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QFileInfo handed(m_handedPath);
    // Only the last suffix is cut off: part.v2.qbp is passed on as part.v2.
    const QString handedBase = handed.path() + QLatin1Char('/') + handed.completeBaseName();
    const QStringList arguments = {QStringLiteral("-qbp"),       handedBase,         QStringLiteral("-startFrom"),
                                   QStringLiteral("orvendi"),    QStringLiteral("-qemtName"), n,
                                   QStringLiteral("-linkToken"), m_token};
    // Only an executable file inside the configured folder is started.
    const QFileInfo program(QDir(installFolder).filePath(QLatin1String(kProgram)));

    ProgressBar progress(nullptr, 0, 100);
    progress.SetMaxRange(1);
    progress.UpdatePrompt(tr("正在打开TOVAro软件并编辑模型..."));
    progress.ShowImmediately();
    progress.GotoNextPos();

    if (m_process) {
        // Otherwise the end of the previous process would still call editorFinished and clear the
        // path just set for the new edit.
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }
    // Half a message left over from an earlier connection would spoil the framing of the new
    // stream.
    m_reader.clear();
    if (QDir::isAbsolutePath(installFolder) && program.isFile() && program.isExecutable())
        m_process = ProcessRunner::start(program.absoluteFilePath(), arguments);
    if (!m_process) {
        progress.hide();
        inform(tr("TOVAro启动失败！"));
        m_editedPath.clear();
        return false;
    }
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &ModelEditorLink::editorFinished);

    // The editor needs time before it listens, so connecting is retried. The longest wait is about
    // tries times the sum of both delays; 10 tries with 500 ms and 1000 ms, for example, make 15
    // seconds.
    for (int i = 0; i < m_timing.tries; ++i) {
        GlobalUtils::waitWithEvents(m_timing.retryDelayMs);
        // Events run during the wait, so endEdit may have removed the process in the meantime;
        // hence the null check on each round.
        if (!m_process || m_process->state() != QProcess::Running)
            break; // an editor that ended will not answer
        if (connectWithEvents(m_timing.connectWaitMs))
            return true;
    }
    progress.hide();
    inform(tr("编辑模型失败！"));
    m_editedPath.clear();
    return false;
}

void ModelEditorLink::slotWorkerReceiveData()
{
    m_reader.append(m_socket->readAll());
    // Bytes from a peer while no editor of ours runs are not listened to.
    if (!m_process || m_process->state() != QProcess::Running) {
        m_reader.clear();
        return;
    }
    EditorMessageReader::Message message;
    // One read can bring several messages or only part of one. Complete messages are handled in
    // turn, and an unfinished rest stays in m_reader until more bytes arrive.
    for (;;) {
        const EditorMessageReader::Status status = m_reader.next(message);
        if (status == EditorMessageReader::Status::NeedMore)
            return;
        if (status == EditorMessageReader::Status::Refused) {
            m_socket->abort(); // the rest of the stream cannot be framed
            inform(tr("载入模型失败！"));
            return;
        }
        // Messages of other types are taken off the stream and ignored.
        if (message.type == EditorMessageReader::kSavedType)
            handleSaved(message.payload);
    }
}

// Checks a saved message, reloads the edited model and then replaces the node's model file. The
// reported path is only compared; loading and copying use m_editedPath.
void ModelEditorLink::handleSaved(const QByteArray &payload)
{
    const QJsonDocument doc = QJsonDocument::fromJson(payload);
    const QJsonObject object = doc.object();
    const QString reported = object.value(QStringLiteral("filePath")).toString();
    if (!doc.isObject() || object.value(QStringLiteral("token")).toString() != m_token || reported.isEmpty()
        || m_editedPath.isEmpty()) {
        inform(tr("载入模型失败！"));
        return;
    }
    // The editor may save only the package it was asked for, where it was
    // asked to, as a file of its own (a link could point anywhere).
    const QFileInfo expected(m_editedPath), got(reported);
    if (got.fileName() != expected.fileName() || canonical(got.absolutePath()) != canonical(m_expectedFolder)
        || !got.isFile() || got.isSymLink() || expected.isSymLink()) {
        inform(tr("载入模型失败！"));
        return;
    }
    ProgressBar progress(nullptr, 0, 100);
    progress.SetMaxRange(1);
    progress.UpdatePrompt(tr("正在载入模型..."));
    progress.ShowImmediately();
    progress.GotoNextPos();
    // Without a reload callback this counts as a failed load, and the node's file stays untouched.
    const bool loaded = m_reload && m_reload(m_editedPath);
    progress.hide();
    if (!loaded) {
        inform(tr("载入模型失败！"));
        return;
    }
    // Set before the replacement, so editorFinished keeps the path of a package that was loaded
    // even if the original could not be replaced.
    m_saved = true;
    QString error;
    if (!replaceNodeModelFile(&error)) {
        inform(tr("编辑后的模型无法替换原模型文件：%1").arg(error));
        return;
    }
    emit sigEditedModelLoaded(m_editedPath);
}

// Later opens load the edited model: the node-model file is replaced as a
// whole or left as it was.
bool ModelEditorLink::replaceNodeModelFile(QString *error) const
{
    QFile source(m_editedPath);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString();
        return false;
    }
    QSaveFile target(m_nodeModelQemt);
    if (!target.open(QIODevice::WriteOnly)) {
        *error = target.errorString();
        return false;
    }
    // Copies in blocks of 64 KB: a 150 KB file takes reads of 64, 64 and 22 KB, and a fourth that
    // returns 0 ends the loop.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = source.read(buffer, sizeof buffer);
        if (n < 0) {
            *error = source.errorString();
            target.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (target.write(buffer, n) != n) {
            *error = target.errorString();
            target.cancelWriting();
            return false;
        }
    }
    // QSaveFile writes to a temporary file, and the original gives way only in commit, so its
    // result decides success.
    if (!target.commit()) {
        *error = target.errorString();
        return false;
    }
    return true;
}

// Runs when the editor ends by itself. The process object stays until the next startEdit or
// endEdit, which is why other methods test its state and not just the pointer.
void ModelEditorLink::editorFinished()
{
    m_reader.clear();
    if (m_socket)
        m_socket->abort();
    // Nothing saved: there is no edited package to keep for the record.
    if (!m_saved)
        m_editedPath.clear();
    emit sigEditorEnded();
}

// Ends the edit from this side and resets its state; calling it with nothing running does no harm.
void ModelEditorLink::endEdit()
{
    if (m_process) {
        // Disconnected before the kill, so that a forced end does not run editorFinished or emit
        // sigEditorEnded.
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            // Gives the killed process up to five seconds to end before its object is deleted.
            m_process->waitForFinished(5000);
        }
        delete m_process;
        m_process = nullptr;
    }
    if (m_socket)
        m_socket->abort();
    m_reader.clear();
    m_handedPath.clear();
    m_editedPath.clear();
    m_saved = false;
}
