/*
 * Shows the model table in a grid beside a preview and turns a chosen .3ds file into a new row.
 * The constructor builds the widgets, fills the grid and connects the signals; a change of the
 * current row then swaps the previewed node and restarts the shared AnimationDriver, whose ticks
 * advance the animation. Adding copies the file and its textures into a folder named by a new id,
 * packs that folder and appends the row last, so a failed copy or pack leaves no row. Placement
 * only reads the current row and emits its ids and name.
 */
#include "ModelLibraryDlg.h"

#include "AnimationDriver.h"
#include "Max3dsReader.h"
#include "SimModelViewer.h"

#include <ContextMenuTableView.h>
#include <GridMoveActions.h>
#include <IdHelpers.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <QVTDataSource.h>
#include <QVTDeleteAction.h>
#include <QVTMoveDownAction.h>
#include <QVTMoveUpAction.h>
#include <QVTTable.h>
#include <SafePaths.h>
#include <ZipFile.h>

#include <Global.h>
#include <KRVCommon.h>
#include <Singleton.h>

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

// Q_INIT_RESOURCE must be used outside any namespace, so this function stands apart from the
// unnamed namespace below. Without the call, resources linked from a static library might not be
// registered.
static void initModelLibraryResources()
{
    Q_INIT_RESOURCE(models3ds);
}

namespace {

const QString kTable = QStringLiteral("max3d_file");

// A texture named by the model, found in the model's folder. File names on
// Windows match whatever their case; the names in 3DS files rely on it.
QString findTexture(const QString &folder, const QString &name)
{
    // The exact spelling wins; otherwise the first entry that differs only in case is taken, so
    // WOOD.JPG finds wood.jpg on a case-sensitive file system. An empty result means that neither
    // was found.
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return QString();
}

} // namespace

ModelLibraryDlg::ModelLibraryDlg(QWidget *parent)
    : QDialog(parent, Qt::WindowFlags(0x8048003)), m_form(std::make_unique<Form>())
{
    initModelLibraryResources();
    Form &f = *m_form;
    setObjectName(QStringLiteral("ModelLibraryDlg"));
    setWindowTitle(tr("其他模型"));
    resize(717, 429);
    setBaseSize(1270, 720);
    setFont(QFont(QStringLiteral("微软雅黑"), 9));

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    f.m_toolBar = new QWidget(this);
    f.m_toolBar->setObjectName(QStringLiteral("m_toolBar"));
    f.m_toolBar->setFixedHeight(32);
    auto *tools = new QHBoxLayout(f.m_toolBar);
    tools->setObjectName(QStringLiteral("horizontalLayout_2"));
    tools->setSpacing(5);
    tools->setContentsMargins(tools->contentsMargins().left(), 0, tools->contentsMargins().right(), 0);
    auto toolButton = [&](const char *name, const QString &text) {
        auto *b = new QToolButton(f.m_toolBar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        tools->addWidget(b);
        return b;
    };
    f.m_btnAppend = toolButton("m_btnAppend", tr("添加"));
    f.m_btnDelete = toolButton("m_btnDelete", tr("删除"));
    f.m_btnMoveUp = toolButton("m_btnMoveUp", tr("上移"));
    f.m_btnMoveDown = toolButton("m_btnMoveDown", tr("下移"));
    tools->addItem(new QSpacerItem(405, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(f.m_toolBar);

    f.splitter = new QSplitter(Qt::Horizontal, this);
    f.splitter->setObjectName(QStringLiteral("splitter"));
    // The splitter lines its children up in the order they are made: the list on the left, the
    // viewer on the right.
    f.m_tvModelList = new ContextMenuTableView(f.splitter);
    f.m_tvModelList->setObjectName(QStringLiteral("m_tvModelList"));
    f.m_modelViewer = new SimModelViewer(f.splitter);
    f.m_modelViewer->setObjectName(QStringLiteral("m_modelViewer"));
    layout->addWidget(f.splitter);

    f.widget = new QWidget(this);
    f.widget->setObjectName(QStringLiteral("widget"));
    f.widget->setMaximumHeight(25);
    auto *buttons = new QHBoxLayout(f.widget);
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto pushButton = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, f.widget);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    f.m_btnAddModelRotate = pushButton("m_btnAddModelRotate", tr("插入模型(旋转)"));
    f.m_btnAddModel = pushButton("m_btnAddModel", tr("插入模型"));
    f.m_btnClose = pushButton("m_btnClose", tr("关闭"));
    layout->addWidget(f.widget);
    // The sizes act as weights: the splitter shares its real width out as 55 to 45.
    f.splitter->setSizes({550, 450});

    const QVTTable table = MirelProject::instance()->table(kTable);
    f.m_tvModelList->initGridStyle(QStringLiteral(":/Res/KQZ/CommonCtrl/ModelFile.KQZ"));
    if (!table.isNull())
        f.m_tvModelList->setViews({table.createView(QString(), QVTFilterRecordEvent())});
    f.m_tvModelList->setSelectionMode(QAbstractItemView::SingleSelection);

    // Connected after the grid has its views: QAbstractItemView::setModel installs a new selection
    // model, and a connection made to a former one would no longer report anything.
    connect(f.m_tvModelList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ModelLibraryDlg::slotCurrentChanged);
    // These three buttons act as soon as they are pressed, the append button below only on a
    // completed click.
    connect(f.m_btnAddModel, &QPushButton::pressed, this, &ModelLibraryDlg::slotAddModel);
    connect(f.m_btnAddModelRotate, &QPushButton::pressed, this, &ModelLibraryDlg::slotAddModelRotate);
    connect(f.m_btnClose, &QPushButton::pressed, this, &ModelLibraryDlg::slotClose);
    connect(f.m_btnAppend, &QToolButton::clicked, this, &ModelLibraryDlg::slotAppend);
    connect(AnimationDriver::instance(), &AnimationDriver::sigTick, this, &ModelLibraryDlg::slotAnimationTick);

    m_preview = nullptr;
    f.m_modelViewer->initToobar(0);

    auto *remove = new QVTDeleteAction(QIcon(QStringLiteral(":/Res/Pic/Delete.png")), tr("删除"), this);
    remove->setDataSource(f.m_tvModelList->dataSource());
    // A default action gives the button its own text, icon and enabled state, so the labels set
    // when these three buttons were made are replaced.
    f.m_btnDelete->setDefaultAction(remove);
    f.m_btnMoveUp->setDefaultAction(GlobalUtils::createMoveUpAction(f.m_tvModelList));
    f.m_btnMoveDown->setDefaultAction(GlobalUtils::createMoveDownAction(f.m_tvModelList));
    // Disabled through the action, not the button, because the button follows the state of its
    // default action.
    for (QToolButton *b : {f.m_btnDelete, f.m_btnMoveUp, f.m_btnMoveDown})
        b->defaultAction()->setEnabled(false);
}

ModelLibraryDlg::~ModelLibraryDlg()
{
    // The preview viewer first (it holds the shown models), then the form.
    delete m_form->m_modelViewer;
    // Deleting the viewer has also taken it out of the splitter's children, so the base class
    // destructor does not delete it again.
    m_form->m_modelViewer = nullptr;
    m_preview = nullptr;
}

ContextMenuTableView *ModelLibraryDlg::modelList() const
{
    return m_form->m_tvModelList;
}

SimModelViewer *ModelLibraryDlg::modelViewer() const
{
    return m_form->m_modelViewer;
}

// Null when there is no data source, no current row or a row of another table, so callers need
// only test isNull.
QVTRecord ModelLibraryDlg::currentModelRecord() const
{
    QVTDataSource *source = m_form->m_tvModelList->dataSource();
    const QVTRecord record = source ? source->currentRecord() : QVTRecord();
    if (record.isNull() || record.table().isNull() || record.table().name() != kTable)
        return QVTRecord();
    return record;
}

// The former preview is hidden before the next one is fetched, so that two models do not stand in
// the view together. The animation is paused during the swap and then plays from 0, so each newly
// chosen model starts at its beginning.
void ModelLibraryDlg::slotCurrentChanged()
{
    AnimationDriver *driver = AnimationDriver::instance();
    driver->pause();
    if (m_preview)
        m_preview->SetVisible(false);
    const QVTRecord record = currentModelRecord();
    if (!record.isNull())
        m_preview = m_form->m_modelViewer->modelFileGroupNode(record.asUInt64(QStringLiteral("unique_id")));
    if (m_preview)
        m_preview->SetVisible(true);
    m_form->m_modelViewer->setViewPoint(9);
    driver->setPosition(0);
    driver->play();
}

void ModelLibraryDlg::slotAnimationTick()
{
    // The driver's position is divided by 1000 for the viewer: 1500 arrives as 1.5.
    m_form->m_modelViewer->animationTick(float(AnimationDriver::instance()->position() / 1000.0));
}

void ModelLibraryDlg::emitAddModel(bool rotate)
{
    const QVTRecord record = currentModelRecord();
    if (record.isNull())
        return;
    // The record was read beforehand, and hiding comes before the signal, so a receiver that
    // starts placing at once already finds the dialog out of the way.
    hide();
    emit sigAddModel(record.id64(), record.asUInt64(QStringLiteral("unique_id")),
                     record.asString(QStringLiteral("name")), rotate);
}

void ModelLibraryDlg::slotAddModel()
{
    emitAddModel(false);
}

void ModelLibraryDlg::slotAddModelRotate()
{
    emitAddModel(true);
}

void ModelLibraryDlg::slotClose()
{
    // Emits the signal without calling reject(), so the dialog does not hide itself here.
    emit rejected();
}

void ModelLibraryDlg::closeEvent(QCloseEvent *event)
{
    // The driver is a shared instance that slotCurrentChanged set playing, so it has to be stopped
    // when the dialog closes.
    AnimationDriver::instance()->stop();
    emit rejected();
    // QDialog's own handler would reject (and report) a second time.
    event->accept();
}

void ModelLibraryDlg::keyPressEvent(QKeyEvent *event)
{
    // QDialog would call reject() for this key.
    if (event->key() == Qt::Key_Escape)
        return; // neither rejects nor closes
    QDialog::keyPressEvent(event);
}

QString ModelLibraryDlg::chooseModelFile()
{
    // Virtual, so that a subclass can supply a path without opening the dialog. The two filter
    // entries are separated by ";;".
    return QFileDialog::getOpenFileName(this, tr("选择模型文件"), QString(),
                                        tr("所有支持的文件(*.3ds);;3DsMAX 模型文件(*.3ds)"));
}

void ModelLibraryDlg::slotAppend()
{
    const QString path = chooseModelFile();
    if (!path.isEmpty())
        appendModelFile(path);
}

bool ModelLibraryDlg::appendModelFile(const QString &path)
{
    // One id serves for everything: 42 gives the folder max3d_file/42/ with 42.3ds and 42.7z in
    // it, and becomes both the row's id and its unique_id.
    const quint64 id = GlobalUtils::newId64();
    const QString folder =
        QStringLiteral("%1max3d_file/%2/").arg(Singleton<Global>::instance()->projectAppDir).arg(id);
    QDir().mkpath(folder);
    const QString copy = folder + QString::number(id) + QStringLiteral(".3ds");
    // Nothing else can be done without the copy, because the reader below works on it and not on
    // the chosen file.
    if (!copyFile(path, copy, false)) {
        showInformation(tr("文件复制失败!"));
        return false;
    }
    // Both reading the model and packing may throw; either way the user sees one message and no
    // row is added.
    try {
        // Textures are looked for beside the chosen file, since the new folder holds only the copy
        // so far.
        const QString source = extractFilePath(path);
        for (const QByteArray &raw : Max3dsReader(copy).textureFiles()) {
            // Only the file-name part: a name with folders or ".." would
            // read or write outside the model's own folder.
            const QString name = plainFileName(QString::fromLocal8Bit(raw));
            if (name.isEmpty())
                continue;
            const QString from = findTexture(source, name);
            if (!from.isEmpty())
                copyFile(from, folder + name, false); // a missing texture is not an error
        }
        // Packed after the textures are in place, so that they go into the archive together with
        // the model.
        ZipFile zip;
        zip.setArchivePath(folder + QString::number(id) + QStringLiteral(".7z"));
        zip.setPending();
        // Every file of the folder: 7z reads "*" itself (on Linux "*.*" would
        // leave out names without a dot).
        zip.addFile(folder + QStringLiteral("*"));
        zip.compress();
    } catch (const std::exception &) {
        showInformation(tr("添加文件失败!"));
        return false;
    }

    QVTTable table = MirelProject::instance()->table(kTable);
    if (table.isNull())
        return false;
    QVTRecord record = table.newRecord();
    record.setID64(id);
    record.setAsUInt64(QStringLiteral("unique_id"), id);
    record.setAsString(QStringLiteral("name"), extractFileNameOnly(path));
    record.setAsString(QStringLiteral("file_name"), extractFileName(path));
    // New rows go to the end: order numbers 1, 2 and 7 give 8. An empty table has no maximum to
    // ask for, so its first row gets 1.
    int order = 1;
    if (table.recordCount() > 0)
        order = table.evalExpr(QStringLiteral("Max(order_no[])")).asInteger() + 1;
    record.setAsInteger(QStringLiteral("order_no"), order);
    table.append(record);
    return true;
}
