// The animation records of the workspace: new, open, close, store, the
// leave question, delete, the reaction to a cloud update and the insertion
// of a ready set of actions.
#include "ModelAnimation.h"
#include <AniActionKinds.h>
#include "ModelEditorLink.h"
#include "PrimaryDocumentScope.h"
#include "SceneBuildProgress.h"

#include <OpenAnimation.h>

#include <AniActionFactory.h>
#include <AniActionLogo.h>
#include <AniActionManager.h>
#include <AnimationDocument.h>
#include <Animations.h>
#include <Global.h>
#include <GroupNodeAni.h>
#include <KRVException.h>
#include <QVTField.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ModelViewerWidget.h>
#include <NetworkDataServer.h>
#include <NodeElementManager.h>
#include <NodeElementGrouping.h>
#include <NodeModelFileRecord.h>
#include <NodeModelFiles.h>
#include <NodeModelListDialog.h>
#include <ProgressBar.h>
#include <QemtModelAnalyze.h>
#include <QVTFilterText.h>
#include <SyncError.h>
#include <SyncServer.h>
#include <VeloTrandLoader.h>
#include <ZYVProgressBar.h>

#include <vgx/CGroupNode.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>

#include <json/json.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QRegularExpression>
#include <QToolButton>

namespace {

const QString kQuillon = QStringLiteral("quillon");
const QString kChangedModel = QStringLiteral("节点模型可能被其他人修改，请及时更新项目数据！");

QVTTable projectTable(const QString &name)
{
    return MirelProject::instance()->table(name);
}

// Projects made before the field existed have no modified_date: the
// date is then not kept.
void stampModified(QVTRecord &row)
{
    if (!row.fieldByName(QStringLiteral("modified_date")).isNull())
        row.setAsString(QStringLiteral("modified_date"),
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
}

// A file id and extension from a synced row name a file of the node-model
// folder only when they are plain names.
bool isPlainFileName(const QString &name)
{
    // At most one dot, with 1 to 64 characters before it and 1 to 16 after it: "a1b2.zip" passes,
    // while "../a", "a.b.c" and an empty name do not. Slashes are not in the allowed set, so a
    // match cannot lead into another folder.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}(\\.[A-Za-z0-9]{1,16})?$"));
    return plain.match(name).hasMatch();
}

// The path stays inside the node-model folder once resolved.
bool isInsideNodeModelFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(QDir(nodeModelFolder()).absolutePath());
    const QString resolved = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The slash is part of the test: with the folder /data/models, the path /data/models2/a begins
    // with the folder's text but not with that text plus a slash. cleanPath has already folded any
    // ".." steps, so /data/models/../a fails too.
    return resolved.startsWith(folder + QLatin1Char('/'));
}

// Hides the shared progress bar when its scope is left, be it normally or by an exception from the
// download or a loader. Without a bar it does nothing.
struct ProgressHider
{
    ~ProgressHider()
    {
        if (ZYVProgressBar *bar = Global::s_pProgressBar.get())
            bar->hide();
    }
};

} // namespace

QString defaultAnimationDocumentText()
{
    Json::Value camera(Json::objectValue);
    camera["m_aniType"] = AniKindCamera;
    camera["m_bEnabled"] = true;
    camera["m_bGroup"] = false;
    camera["m_bLoop"] = false;
    camera["m_bRecp"] = false;
    camera["m_mapKeyFrameTrans"] = Json::Value();
    camera["m_parentID"] = 0;
    camera["m_strName"] = "相机动画";
    camera["m_unID"] = 1;
    camera["m_vecRelationNode"] = "";
    Json::Value document(Json::arrayValue);
    document.append(camera);
    return encodeAnimationDocument(document);
}

QVTRecord currentNodeModelHistory(quint64 nodeModelFileId)
{
    return currentHistoryRecord(nodeModelFileId);
}

QVTRecord animationNodeModelHistory(quint64 animationId)
{
    return nodeModelFileRecord(animationId);
}

QString nodeModelPath(const QString &id)
{
    return nodeModelFolder() + QLatin1Char('/') + id;
}

// Returns a null record, after a warning, when the chosen model file has no current history; no
// row is added then. Otherwise the row is already in the table on return, so slotNewAnimation has
// to remove it again if the animation fails to open.
QVTRecord ModelAnimation::createAnimationRecord(QWidget *parent, const QString &name, quint64 nodeModelFileId)
{
    const QVTRecord history = currentNodeModelHistory(nodeModelFileId);
    if (history.isNull()) {
        showCaptionedWarning(parent ? parent->windowTitle() : QString(), kChangedModel, parent);
        return QVTRecord();
    }
    QVTTable table = projectTable(kQuillon);
    QVTRecord record = table.newRecord();
    record.setAsString(QStringLiteral("name"), name);
    record.setAsString(QStringLiteral("animation"), defaultAnimationDocumentText());
    stampModified(record);
    // The row joins the table with order_no 0, so the maximum taken after the append is not raised
    // by the row itself. With 1, 2 and 5 in the table the new row gets 6; as the sole row it gets
    // 1.
    record.setAsInteger(QStringLiteral("order_no"), 0);
    table.append(record);
    record.setAsInteger(QStringLiteral("order_no"), record.evalExpr(QStringLiteral("Max(order_no[])")).asInteger() + 1);
    record.setAsUInt64(QStringLiteral("node_model_history_id"), history.id64());
    return record;
}

bool ModelAnimation::askNewAnimation(QString *name, quint64 *fileId, bool *byPart)
{
    NodeModelListDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.newAnimationInfo(*name, *fileId, *byPart);
    return true;
}

void ModelAnimation::slotNewAnimation()
{
    if (!confirmLeaveAnimation())
        return;
    QString name;
    quint64 fileId = 0;
    bool byPart = false;
    if (!askNewAnimation(&name, &fileId, &byPart)) {
        // The dialog can remove node models and with them the open animation.
        if (m_idCurAnimation && projectTable(kQuillon).findByID64(m_idCurAnimation).isNull()) {
            closeAnimation();
            m_idCurAnimation = 0;
        }
        return;
    }
    AniActionManager::instance()->setByPart(byPart);
    QVTRecord record;
    try {
        record = createAnimationRecord(this, name, fileId);
    } catch (const KRVException &e) {
        showWarning(QStringLiteral("新建动画失败！") + e.message(), this);
        return;
    }
    if (record.isNull())
        return;
    const quint64 id = record.id64();
    if (slotEditAnimation(id)) {
        // The logo is added through the document like any other action. Both stacks are emptied
        // afterwards, so the user's first undo cannot take the logo away, and the event then has
        // the page take up the new undo state.
        addDefaultLogo();
        AniActionManager *doc = AniActionManager::instance();
        doc->clearRedoStack();
        doc->clearUndoStack();
        onEvent(AniActionManager::EventUndoState, nullptr);
        return;
    }
    m_idCurAnimation = 0;
    QVTTable table = projectTable(kQuillon);
    const QVTRecord again = table.findByID64(id);
    if (!again.isNull())
        table.remove(again);
}

// The logo is optional: a missing or unreadable file leaves the new animation without one and
// shows no message. The picture is written again as PNG in memory and handed over as Base64 text,
// so the action carries the image itself and not a path.
void ModelAnimation::addDefaultLogo()
{
    const QString path = Singleton<Global>::instance()->appDir + QStringLiteral("/logo.png");
    if (!QFileInfo::exists(path))
        return;
    const QImage image(path);
    if (image.isNull())
        return;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto *logo = dynamic_cast<AniActionLogo *>(createAniAction(AniKindLogo, uint32_t(m_keyFrameEdit->currentTime()), 0, {}));
    if (!logo)
        return;
    logo->setContent(QString::fromLatin1(bytes.toBase64()));
    AniActionManager::instance()->addAction(logo, true);
}

// Opens the animation with this id and returns whether it did. What was open is closed first,
// without a question, so a caller that must not lose edits asks confirmLeaveAnimation beforehand.
// An id of 0 opens nothing and so serves as a plain close, as in slotDelAnimation.
// m_idCurAnimation stays 0 until the scene and document are loaded, so a failed open leaves no
// animation current.
bool ModelAnimation::slotEditAnimation(quint64 id)
{
    if (m_idCurAnimation)
        closeAnimation();
    m_idCurAnimation = 0;
    const QVTRecord row = projectTable(kQuillon).findByID64(id);
    if (id == 0 || row.isNull())
        return false;
    const QVTRecord history = animationNodeModelHistory(id);
    if (history.isNull()) {
        showCaptionedWarning(windowTitle(), kChangedModel, this);
        return false;
    }
    vgx::CRefPtr<vgx::CGroupNode> model = loadNodeModel(history);
    if (!model)
        return false;

    m_strAnimation = row.asString(QStringLiteral("animation"));
    m_strGrouping = row.asString(QStringLiteral("grouping_name"));
    m_bUnreadableDocument = false;
    AniActionManager *doc = AniActionManager::instance();
    Json::Value document;
    bool haveDocument = false;
    if (!m_strAnimation.isEmpty()) {
        QString refusal;
        haveDocument = decodeAnimationDocument(m_strAnimation, document, &refusal);
        if (!haveDocument) {
            // Read as empty it would be written back empty at the next
            // project save; the stored text stays until the user decides.
            m_bUnreadableDocument = true;
            showInformation(refusal.isEmpty()
                                ? QStringLiteral("动画数据无法读取，已保留原有数据；编辑并保存后才会替换。")
                                : QStringLiteral("动画数据过大（%1），未打开，已保留原有数据；编辑并保存后才会替换。")
                                      .arg(refusal),
                            this);
        }
    }
    // The background belongs to the animation being opened: one without
    // settings shows the default sky, not the last one's.
    if (haveDocument && document.isObject() && document.isMember("SkyData")) {
        m_pViewer->applySkyData(document["SkyData"]);
    } else {
        doc->setSkyData(Json::Value());
        m_pViewer->applySkyData(Json::Value());
    }
    if (haveDocument && document.isObject() && document.isMember("ByPart"))
        doc->setByPart(document["ByPart"].asInt() != 0);

    buildAnimationScene(model.get());
    m_pViewer->zoomAllToScene();
    if (haveDocument) {
        // The document is moved away here and must not be read afterwards; the sky and ByPart
        // settings therefore have to be taken from it earlier.
        if (!doc->loadDocument(std::move(document))) {
            m_bUnreadableDocument = true;
            showInformation(QStringLiteral("动画数据无法读取，已保留原有数据；编辑并保存后才会替换。"), this);
        }
        m_keyFrameEdit->clearActionSelection();
    }
    doc->setModified(false);
    // Taken after the sky settings and loadDocument, since whatever those change in the document
    // would otherwise look like an edit by the user.
    m_strBaseline = currentDocumentText();
    m_keyFrameEdit->enableNewGroup();
    m_idCurAnimation = id;
    loadGrouping(row);
    // A tree opened without stored groups writes its default grouping on
    // the first store; that alone is no edit to ask about.
    m_strGroupingBaseline = groupingText();
    onEvent(AniActionManager::EventUndoState, nullptr);
    slotUpdateAniActionUI();
    m_keyFrameEdit->fitTimeScale();
    return true;
}

bool ModelAnimation::reopenAnimation(quint64 id)
{
    const QVTTable animations = MirelProject::instance()->table(QStringLiteral("quillon"));
    // Checked before slotEditAnimation is called, so an id that no longer exists leaves the open
    // animation alone; slotEditAnimation itself would close it first.
    if (!id || animations.isNull() || animations.findByID64(id).isNull())
        return false;
    return slotEditAnimation(id);
}

// A load is tried for translate_status 1: first from the local folder, then, if that yields
// nothing, by download. Statuses 0, 2 and 3 end with a message and other values end silently; the
// model returned is then null and slotEditAnimation stops on it.
vgx::CRefPtr<vgx::CGroupNode> ModelAnimation::loadNodeModel(const QVTRecord &history)
{
    if (history.isNull()) {
        showInformation(QStringLiteral("模型文件不存在！"), this);
        return {};
    }
    const QString translateId = history.asString(QStringLiteral("translate_file_id"));
    const QString fileId = history.asString(QStringLiteral("file_id"));
    const QString fileName = history.asString(QStringLiteral("file_name"));
    const QString dataBag = history.asString(QStringLiteral("databagId"));
    const QString suffix = QFileInfo(fileName).suffix();
    // Built from the file id and the last suffix of the file name: id 77 with "part.v2.zip" gives
    // "77.zip", and a name without a suffix gives "77".
    const QString packageName = fileId + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    // The entry is emptied before the load and set again at the end, to null if the load failed.
    // slotSyncEndUpdate closes the open animation when it finds no model under its key.
    m_mapModelCache.remove(translateId);
    m_mapModelCache.insert(translateId, {});

    vgx::CRefPtr<vgx::CGroupNode> model;
    switch (history.asInteger(QStringLiteral("translate_status"))) {
    case 1: {
        // The ids come from synced rows and become folder and file names.
        if (!isSafeModelFileId(translateId)) {
            showInformation(QStringLiteral("模型文件加载失败！"), this);
            break;
        }
        model = vgx::CRefPtr<vgx::CGroupNode>(loadVeloTrandScene(nodeModelPath(translateId).toLocal8Bit().toStdString()));
        if (model)
            break;
        const bool plainPackage = isPlainFileName(packageName);
        {
            ProgressHider hide;
            if (ZYVProgressBar *bar = Global::s_pProgressBar.get())
                bar->ShowImmediately();
            NetworkDataServer client;
            bool isQemt = false;
            if (plainPackage && client.downloadNodeModel(translateId, dataBag, packageName, isQemt)) {
                // isQemt picks the loader. Such a package is read from its own file, whose path is
                // kept for slotEditModel; otherwise the scene comes from the folder named by
                // translateId, as in the first attempt. The same flag then switches model editing
                // on or off.
                if (isQemt) {
                    const QString path = nodeModelFolder() + QLatin1Char('/') + packageName;
                    if (isInsideNodeModelFolder(path)) {
                        m_strNodeModelQemtPath = path;
                        model = vgx::CRefPtr<vgx::CGroupNode>(loadQemtScene(QemtModelAnalyze::instance(), path));
                    }
                } else {
                    model = vgx::CRefPtr<vgx::CGroupNode>(loadVeloTrandScene(nodeModelPath(translateId).toLocal8Bit().toStdString()));
                }
            } else if (client.lastError()) {
                showInformation(client.lastError()->message(), this);
            }
            m_keyFrameEdit->setEditModelEnabled(isQemt);
        }
        if (!model)
            showInformation(QStringLiteral("模型文件加载失败！"), this);
        break;
    }
    case 0:
        showInformation(QStringLiteral("模型文件尚未转换完成，请稍后更新项目数据重试！"), this);
        break;
    case 2:
        showInformation(QStringLiteral("模型文件转换失败！"), this);
        break;
    case 3:
        showInformation(QStringLiteral("获取转换状态失败！"), this);
        break;
    default:
        break;
    }
    m_mapModelCache.insert(translateId, model);
    return model;
}

void ModelAnimation::buildAnimationScene(vgx::CGroupNode *model)
{
    if (!model)
        return;
    ProgressBar progress(this);
    progress.SetMaxRange(100);
    progress.UpdatePrompt(QStringLiteral("正在构造场景..."));
    progress.ShowImmediately();
    vgx::CRefPtr<vgx::CGroupNode> group(new vgx::CGroupNode);
    vgx::CViewer *viewer = m_pViewer->sceneViewer();
    Animations::instance()->setViewer(viewer);
    SceneBuildProgress steps(progress);
    AniActionManager::instance()->setModel(model, group.get(), &steps);
    viewer->Scene()->GetRootNode()->AddChild(group.get());
    m_pViewer->zoomAllToScene();
    m_pViewer->setDirty();
    progress.hide();
}

void ModelAnimation::loadGrouping(const QVTRecord &animation)
{
    QuillonModule::NodeElementManager *manager = QuillonModule::NodeElementManager::instance();
    if (!manager->loadRecord(animation))
        showInformation(manager->groupingError(), this);
}

QString ModelAnimation::currentDocumentText() const
{
    return AniActionManager::instance()->encodedDocument();
}

// Clears the scene, the document and the page's texts for the open animation, without a question
// and without saving. m_idCurAnimation is left as it is, so the callers here set it to 0
// themselves. The running command is stopped first, while the nodes it may work on are still in
// the scene.
void ModelAnimation::closeAnimation()
{
    stopViewerCommand(2);
    AniSelectionSet &selection = m_pViewer->selectionSet();
    {
        // Listeners must not react to a selection change while the scene is being taken down, so
        // the signals stay blocked until the end of this block. The hover node is dropped too,
        // because its node is about to leave the scene.
        const QSignalBlocker block(&selection);
        selection.clear();
        selection.setHoverNode(nullptr);
    }
    if (vgx::CScene *scene = m_pViewer->sceneViewer()->Scene()) {
        vgx::CGroupNode *root = scene->GetRootNode();
        while (root->NumChildren() > 0)
            root->RemoveChild(root->GetChild(root->NumChildren() - 1));
    }
    m_pViewer->setDirty();

    AniActionManager::instance()->clear();
    m_keyFrameEdit->clear();
    m_strGrouping.clear();
    m_strAnimation.clear();
    m_strBaseline.clear();
    m_strGroupingBaseline.clear();
    m_bUnreadableDocument = false;
    m_btnUndo->setEnabled(false);
    m_btnRedo->setEnabled(false);
    QuillonModule::NodeElementManager::instance()->clear();
    m_keyFrameEdit->setEditModelEnabled(false);
    m_editorLink->endEdit();
    m_strQemtEditedPath.clear();
    m_strNodeModelQemtPath.clear();
}

void ModelAnimation::saveAnimation()
{
    // storeAnimation throws when the document is too large; this wrapper turns the exception into
    // a warning. It also opens the PrimaryDocumentScope, which storeAnimation does not do itself.
    PrimaryDocumentScope primary;
    try {
        storeAnimation();
    } catch (const KRVException &e) {
        showWarning(QStringLiteral("动画保存失败！") + e.message(), this);
    }
}

void ModelAnimation::storeAnimation()
{
    AniActionManager *doc = AniActionManager::instance();
    QString text;
    if (m_idCurAnimation) {
        // Refused before anything changes: the stored record stays.
        bool tooLarge = false;
        text = doc->encodedDocument(&tooLarge);
        if (tooLarge)
            throw KRVException(QStringLiteral("动画数据过大，无法保存（上限 %1 MB、%2 个关键帧）。")
                                   .arg(kMaxAnimationDocumentBytes / (1024 * 1024))
                                   .arg(kMaxAnimationKeyFrames));
    }
    // Read before the flag is cleared: the branch for an unreadable document needs to know whether
    // there were edits, and sets the flag again if the user refuses the replacement.
    const bool edited = doc->isModified();
    doc->setModified(false);
    if (!m_idCurAnimation)
        return;
    QVTRecord row = projectTable(kQuillon).findByID64(m_idCurAnimation);
    if (row.isNull())
        return;
    row.setAsString(QStringLiteral("qemt_edited_path"), m_strQemtEditedPath);

    bool replaceDocument = true;
    if (m_bUnreadableDocument) {
        // The unreadable stored document goes only when the user has edited
        // the animation and agrees.
        replaceDocument = edited && askQuestion(QStringLiteral("动画原有数据无法读取，保存将以当前内容替换，是否继续？"),
                                                QMessageBox::Yes | QMessageBox::No, this) == QMessageBox::Yes;
        if (!replaceDocument && edited)
            doc->setModified(true);
    }
    // A refused replacement leaves the stored text and m_bUnreadableDocument as they were, so a
    // later store of the edited animation asks again. The grouping below is saved in either case.
    if (replaceDocument) {
        m_strBaseline = text;
        if (text != m_strAnimation) {
            row.setAsString(QStringLiteral("animation"), text);
            stampModified(row);
            m_strAnimation = text;
        }
        m_bUnreadableDocument = false;
    }

    // saveRecord writes straight into the row, so the old grouping must be read beforehand to tell
    // whether the row needs a new date. A difference from m_strGrouping alone updates the kept
    // copy and leaves the date.
    const QString before = row.asString(QStringLiteral("grouping_name"));
    QuillonModule::NodeElementManager::instance()->saveRecord(row);
    const QString after = row.asString(QStringLiteral("grouping_name"));
    m_strGroupingBaseline = after;
    if (after != m_strGrouping || after != before) {
        if (after != before)
            stampModified(row);
        m_strGrouping = after;
    }
}

bool ModelAnimation::isAnimationModified()
{
    PrimaryDocumentScope primary;
    if (!m_idCurAnimation)
        return false;
    const QVTTable table = projectTable(kQuillon);
    const QVTRecord row = table.findByID64(m_idCurAnimation);
    if (row.isNull())
        return false;
    if (!row.asString(QStringLiteral("qemt_edited_path")).isEmpty())
        return true;
    AniActionManager *doc = AniActionManager::instance();
    // After an unreadable document the manager's modified flag decides; the baseline comparison is
    // used for documents that could be read or were empty.
    if (m_bUnreadableDocument) {
        if (doc->isModified())
            return true;
    } else if (currentDocumentText() != m_strBaseline) {
        // Against the document as it was opened or last stored: an older
        // stored form that reads back unchanged is no edit.
        return true;
    }
    return groupingText() != m_strGroupingBaseline;
}

QString ModelAnimation::groupingText() const
{
    // The grouping as storing would write it, on a record outside the table.
    QVTRecord probe = projectTable(kQuillon).newRecord();
    probe.setAsString(QStringLiteral("grouping_name"), m_strGrouping);
    QuillonModule::NodeElementManager::instance()->saveRecord(probe);
    return probe.asString(QStringLiteral("grouping_name"));
}

// True means the caller may go on to close or replace the open animation. Up to two questions are
// asked: whether to end a running model edit and, if isAnimationModified reports a change, whether
// to save. Declining the first or cancelling the second returns false, and the animation stays
// open.
bool ModelAnimation::confirmLeaveAnimation()
{
    PrimaryDocumentScope primary;
    if (isModelBeingEdited()) {
        if (askQuestion(QStringLiteral("当前Quillon模型正在编辑，是否结束编辑？"), QMessageBox::Yes | QMessageBox::No, this) !=
            QMessageBox::Yes)
            return false;
        // What the editor saved so far stays with the page for the store.
        m_editorLink->endEdit();
    }
    if (!m_idCurAnimation || !isAnimationModified())
        return true;
    QVTRecord row = projectTable(kQuillon).findByID64(m_idCurAnimation);
    if (row.isNull())
        return true;
    const QString text = QStringLiteral("是否将更改保存到 ") + row.asString(QStringLiteral("name")) + QStringLiteral("?");
    // Cancel is the starting value, so with unattended message boxes the question is passed on but
    // the page stays with its animation.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    if (messageBoxesUnattended()) {
        askQuestion(text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    } else {
        answer = QMessageBox::warning(this, QStringLiteral("ZYV技术管理系统"), text,
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::NoButton);
    }
    if (answer == QMessageBox::Cancel || answer == QMessageBox::Escape || answer == QMessageBox::NoButton)
        return false;
    if (answer == QMessageBox::Yes)
        saveAnimation();
    // The path leaves the row after Yes and after No alike: isAnimationModified counts a filled
    // path as a change and would ask about it again the next time.
    if (!row.asString(QStringLiteral("qemt_edited_path")).isEmpty())
        row.setAsString(QStringLiteral("qemt_edited_path"), QString());
    return true;
}

bool ModelAnimation::slotDelAnimation(quint64 id)
{
    QVTTable table = projectTable(kQuillon);
    const QVTRecord row = table.findByID64(id);
    if (id == 0 || row.isNull())
        return false;
    if (id == m_idCurAnimation)
        slotEditAnimation(0);
    table.remove(row);
    return true;
}

// Brings the page in line with updated project data. The open animation is closed when its history
// record is gone, is not in status 1 or has no cached model. Otherwise it is opened again from its
// row, unless it has unsaved edits, which a reload would discard.
void ModelAnimation::slotSyncEndUpdate()
{
    const QVTTable history = projectTable(QStringLiteral("node_model_file_history"));
    // keys() returns a copy, so entries can be removed inside the loop. An entry goes when no
    // history row carries its translate_file_id; the key is quoted because it becomes part of the
    // filter text.
    for (const QString &key : m_mapModelCache.keys()) {
        const QVTRecordList rows = history.createRecordList(
            QStringLiteral("translate_file_id=%1").arg(QVTFilterText::quote(key)));
        if (rows.count() == 0)
            m_mapModelCache.remove(key);
    }
    const QVTRecord current = animationNodeModelHistory(m_idCurAnimation);
    if (current.isNull()) {
        closeAnimation();
        m_idCurAnimation = 0;
        return;
    }
    if (current.asInteger(QStringLiteral("translate_status")) != 1) {
        slotEditAnimation(0);
        return;
    }
    const QString key = current.asString(QStringLiteral("translate_file_id"));
    if (!m_mapModelCache.value(key)) {
        m_mapModelCache.insert(key, {});
        slotEditAnimation(0);
    } else if (!isAnimationModified()) {
        slotEditAnimation(m_idCurAnimation);
    }
}

// The list must start with the top action and hold each parent before its children, because newIds
// is filled as the actions are added. If the top action arrives with id 5 and is added as 12, a
// child with parent 5 gets parent 12; a parent not met yet gives 0.
void ModelAnimation::AddAnimationAniActions(QList<AniAction *> &lsAniAction, QVector<CSceneNodePtr> vecNode,
                                            int nCurTime)
{
    if (lsAniAction.isEmpty())
        return;
    PrimaryDocumentScope primary;
    m_keyFrameEdit->blockViewSignals(true);
    stopViewerCommand(2);
    AniActionManager *doc = AniActionManager::instance();
    QHash<uint32_t, uint32_t> newIds;
    AniAction *top = lsAniAction.first();
    const uint32_t topOld = top->id();
    newIds.insert(topOld, doc->addAction(top, true));
    // Switched on after the first add, so the additions that follow are merged with it for undo.
    // The former setting is put back at the end, since the caller may already be merging.
    const bool merging = doc->isUndoMerging();
    doc->setUndoMerging(true);
    const AniNodeList nodes(vecNode.begin(), vecNode.end());
    for (int i = 1; i < lsAniAction.size(); ++i) {
        AniAction *action = lsAniAction[i];
        const uint32_t oldId = action->id();
        const uint32_t oldParent = action->parentId();
        action->setId(0);
        action->setRelatedNodes(nodes);
        // The nodes and the time offset are applied from the second action on; the top action is
        // added as the caller prepared it. With nCurTime 2000, a key frame at 500 moves to 2500.
        action->offsetKeyFrames(nCurTime);
        action->setParentId(newIds.value(oldParent, 0));
        newIds.insert(oldId, doc->addAction(action, true));
    }
    doc->setUndoMerging(merging);
    m_keyFrameEdit->blockViewSignals(false);
}

bool ModelAnimation::isModelBeingEdited() const
{
    return m_editorLink && m_editorLink->isModelBeingEdited();
}

void ModelAnimation::slotEditModel()
{
    if (m_idCurAnimation && !m_strNodeModelQemtPath.isEmpty())
        m_editorLink->startEdit(m_strNodeModelQemtPath, nodeModelFolder());
}

// Puts the edited package in place of the model under the open animation. It is loaded before the
// scene is touched, so a missing or unreadable package returns false and leaves the old model
// standing. The animation text is not read again from the row, but the grouping is.
bool ModelAnimation::reloadEditedModel(const QString &package)
{
    if (!m_idCurAnimation || !QFileInfo::exists(package))
        return false;
    vgx::CRefPtr<vgx::CGroupNode> model(loadQemtScene(QemtModelAnalyze::instance(), package));
    if (!model)
        return false;
    m_btnUndo->setEnabled(false);
    m_btnRedo->setEnabled(false);
    stopViewerCommand(2);
    AniSelectionSet &selection = m_pViewer->selectionSet();
    selection.clear();
    selection.setHoverNode(nullptr);
    vgx::CViewer *viewer = m_pViewer->sceneViewer();
    vgx::CGroupNode *root = viewer->Scene()->GetRootNode();
    while (root->NumChildren() > 0)
        root->RemoveChild(root->GetChild(root->NumChildren() - 1));
    vgx::CRefPtr<vgx::CGroupNode> group(new vgx::CGroupNode);
    root->AddChild(group.get());
    Animations::instance()->setViewer(viewer);
    PrimaryDocumentScope primary;
    ProgressBar progress(this);
    progress.UpdatePrompt(QStringLiteral("正在构造场景..."));
    progress.ShowImmediately();
    SceneBuildProgress steps(progress);
    AniActionManager::instance()->setModel(model.get(), group.get(), &steps);
    progress.hide();
    m_pViewer->setDirty();
    const QVTRecord row = projectTable(kQuillon).findByID64(m_idCurAnimation);
    if (!row.isNull())
        loadGrouping(row);
    return true;
}

// Returns 0 when the dialog is cancelled. Animations can be deleted from inside the dialog, so the
// current one may already be closed when this returns.
quint64 ModelAnimation::chooseAnimation()
{
    OpenAnimation dlg(this, m_idCurAnimation);
    connect(&dlg, &OpenAnimation::sigDeleteAnimation, this, [this](quint64 id) { slotDelAnimation(id); });
    return dlg.exec() == QDialog::Accepted ? dlg.chosenAnimationId() : 0;
}

void ModelAnimation::slotOpenAnimation()
{
    const quint64 id = chooseAnimation();
    // The leave question comes last, so choosing nothing or the animation already open asks
    // nothing. m_idCurAnimation is read after the dialog, which may have deleted the open
    // animation and so set it to 0; there are then no changes to ask about.
    if (!id || id == m_idCurAnimation || !confirmLeaveAnimation())
        return;
    slotEditAnimation(id);
}
