/*
 * Lets the user choose a translated model for a new animation and manage the catalogs and files it
 * is chosen from. The current catalog drives the file list, whose items carry their data as JSON
 * and lead back to the table row by id. An upload goes to the service if there is one, else
 * through the local translator, and then becomes a file row and a version row. Signals of the
 * service update the items in place by file id. accept() checks the choice, and newAnimationInfo()
 * reads it out.
 */
#include "NodeModelListDialog.h"

#include "LocalModelTranslator.h"
#include "NodeModelFiles.h"
#include "NodeModelListDelegate.h"
#include "NodeModelListTemplate.h"
#include "NodeModelService.h"

#include <ContextMenuTableView.h>
#include <Global.h>
#include <IdHelpers.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <QVTDataSource.h>
#include <QVTField.h>
#include <QVTGridDataSource.h>
#include <QVTGridSetting.h>
#include <QVTView.h>
#include <ProgressBar.h>
#include <ProgressScope.h>

#include <QCheckBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kMaxUploadBytes = 500000000; // 500 million, not 500 MiB

QVTTable table(const char *name)
{
    MirelProject *p = MirelProject::instance();
    return p ? p->table(QString::fromLatin1(name)) : QVTTable();
}

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(24);
    b->setText(text);
    return b;
}

// camelCase member names into the snake_case columns of the row; "id" and
// members without a column are left out.
void fillRecordFromReply(QVTRecord &row, const QJsonObject &reply)
{
    for (auto it = reply.begin(); it != reply.end(); ++it) {
        if (it.key() == QLatin1String("id")) continue;
        // For example, nodeModelFileVersion becomes node_model_file_version: a capital turns into
        // an underscore and its small letter.
        QString column;
        for (const QChar c : it.key()) {
            if (c.isUpper()) {
                column += QLatin1Char('_');
                column += c.toLower();
            } else {
                column += c;
            }
        }
        if (row.fieldByName(column).isNull()) continue;
        row.setAsVariant(column, it.value().toVariant());
    }
}

} // namespace

// The static lives as long as the program, so the folder is remembered from one dialog to the
// next. Callers assign through the reference.
QString &NodeModelListDialog::lastUploadFolder()
{
    static QString folder;
    return folder;
}

// Holds the last answer to the up-axis question in the same way; it starts as Z up.
bool &NodeModelListDialog::lastUpAxisY()
{
    static bool yUp = false;
    return yUp;
}

// Builds the widgets first, then connects and fills them. The template, the delegate and the
// service have to be in place before the first filling of the list at the end, which uses all
// three.
NodeModelListDialog::NodeModelListDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // Forces the resource to be registered, which the linker may otherwise drop when it comes from
    // a static library.
    Q_INIT_RESOURCE(models);
    setObjectName(QStringLiteral("NodeModelListDialog"));
    resize(857, 492);
    setWindowTitle(tr("新建动画"));

    auto *v4 = new QVBoxLayout(this);
    v4->setObjectName(QStringLiteral("verticalLayout_4"));
    v4->setSpacing(6);
    v4->setContentsMargins(2, 2, 2, 2);
    auto *widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *v3 = new QVBoxLayout(widget);
    v3->setObjectName(QStringLiteral("verticalLayout_3"));
    v3->setSpacing(6);
    v3->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Horizontal, widget);
    splitter->setObjectName(QStringLiteral("splitter"));
    v3->addWidget(splitter);
    v4->addWidget(widget);

    auto *left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("widget_2"));
    auto *v1 = new QVBoxLayout(left);
    v1->setObjectName(QStringLiteral("verticalLayout"));
    v1->setSpacing(3);
    v1->setContentsMargins(0, 0, 0, 0);
    auto *tools = new QWidget(left);
    tools->setObjectName(QStringLiteral("widget_3"));
    auto *h4 = new QHBoxLayout(tools);
    h4->setObjectName(QStringLiteral("horizontalLayout_4"));
    h4->setSpacing(6);
    h4->setContentsMargins(0, 0, 0, 0);
    m_addCatalog = toolButton(tools, "m_addCatalog", tr("添加同级目录"));
    m_addCatalog_2 = toolButton(tools, "m_addCatalog_2", tr("添加子目录"));
    m_del = toolButton(tools, "m_del", tr("删除"));
    h4->addWidget(m_addCatalog);
    h4->addWidget(m_addCatalog_2);
    h4->addWidget(m_del);
    h4->addStretch();
    v1->addWidget(tools);
    m_tvCatalog = new ContextMenuTableView(left);
    m_tvCatalog->setObjectName(QStringLiteral("m_tvCatalog"));
    v1->addWidget(m_tvCatalog);
    splitter->addWidget(left);

    auto *right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("widget_4"));
    auto *v2 = new QVBoxLayout(right);
    v2->setObjectName(QStringLiteral("verticalLayout_2"));
    v2->setSpacing(0);
    // The 27 on top equals the left column's minimum button height of 24 plus its spacing of 3, so
    // the list and the catalog grid start level while the buttons keep that height.
    v2->setContentsMargins(0, 27, 0, 0);
    m_lvFile = new QListWidget(right);
    m_lvFile->setObjectName(QStringLiteral("m_lvFile"));
    m_lvFile->setStyleSheet(QStringLiteral("QListView#m_lvFile{\nbackground: white;\npadding:10px;\n}"));
    v2->addWidget(m_lvFile);
    splitter->addWidget(right);

    auto *h2 = new QHBoxLayout();
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    h2->setSpacing(6);
    label = new QLabel(tr("动画名称"), this);
    label->setObjectName(QStringLiteral("label"));
    m_edtAddAnimationName = new QLineEdit(this);
    m_edtAddAnimationName->setObjectName(QStringLiteral("m_edtAddAnimationName"));
    h2->addWidget(label);
    h2->addWidget(m_edtAddAnimationName);
    v4->addLayout(h2);

    auto *h3 = new QHBoxLayout();
    h3->setObjectName(QStringLiteral("horizontalLayout_3"));
    h3->setSpacing(6);
    m_chkPart = new QCheckBox(tr("将族文件拆分为零件"), this);
    m_chkPart->setObjectName(QStringLiteral("m_chkPart"));
    // Stays off until SlotCurrentFileChanged() finds an .rvt file current.
    m_chkPart->setEnabled(false);
    h3->addWidget(m_chkPart);
    h3->addStretch();
    label_2 = new QLabel(this);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setTextFormat(Qt::PlainText);
    label_2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_2->setWordWrap(false);
    label_2->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    QPalette pal = label_2->palette();
    // Red is set for the active and the inactive state alike, so the notice keeps its colour when
    // the dialog loses the focus.
    pal.setColor(QPalette::Active, QPalette::WindowText, QColor(255, 0, 0));
    pal.setColor(QPalette::Inactive, QPalette::WindowText, QColor(255, 0, 0));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    label_2->setPalette(pal);
    label_2->setText(tr("说明：后台转化成功的模型才可用于制作Quillon，上传本地\n      模型需要花费几分钟的时间进行后台转化，请耐心等待。"));
    h3->addWidget(label_2);
    auto *h1 = new QHBoxLayout();
    h1->setObjectName(QStringLiteral("horizontalLayout"));
    h1->setSpacing(18);
    m_btnUploadModel = new QPushButton(tr("上传本地模型"), this);
    m_btnUploadModel->setObjectName(QStringLiteral("m_btnUploadModel"));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    h1->addWidget(m_btnUploadModel);
    h1->addWidget(buttonBox);
    h3->addLayout(h1);
    v4->addLayout(h3);

    // Leads to the override below, which may refuse the input and leave the dialog open.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &NodeModelListDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &NodeModelListDialog::reject);
    connect(m_btnUploadModel, &QPushButton::clicked, this, &NodeModelListDialog::SlotUploadModelClicked);
    connect(m_addCatalog, &QToolButton::clicked, this, &NodeModelListDialog::slotAddCatalog);
    connect(m_addCatalog_2, &QToolButton::clicked, this, &NodeModelListDialog::slotAddChildCatalog);
    connect(m_del, &QToolButton::clicked, this, &NodeModelListDialog::slotDelRecord);

    // Set-up.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 5);
    m_tvCatalog->initGridStyle(QStringLiteral(":/ModelAnimation/Res/KQZ/ModelAnimation/NodeModelListWidget_Catalog.KQZ"));
    const QVTTable catalogs = table("node_model_catalog");
    if (!catalogs.isNull()) m_tvCatalog->setViews({catalogs.createView(QString())});
    m_tvCatalog->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tvCatalog->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tvCatalog->sortViews(QStringLiteral("order_no"));
    // The name column takes the width the others leave: 数量 ends each row.
    if (const QVTGridDataSource *source = m_tvCatalog->gridSource(); source && source->gridSetting()) {
        const int name = source->gridSetting()->columnOfIdentity(QStringLiteral("col_name"));
        // A negative position means that the layout has no such column, and then no section is
        // stretched.
        if (name >= 0) m_tvCatalog->header()->setSectionResizeMode(name, QHeaderView::Stretch);
    }
    if (QVTDataSource *source = m_tvCatalog->dataSource())
        connect(source, &QVTDataSource::currentRecordChanged, this, &NodeModelListDialog::CurrentCatalogChanged);
    // Qt's item views discard their index widgets on a reset, so the count labels have to be put
    // in again afterwards.
    connect(m_tvCatalog, &ContextMenuTableView::tableViewReset, this, &NodeModelListDialog::SlotUpdateFileCount);
    m_fileTable = table("node_model_file");

    // Created without a parent, so the destructor has to delete it.
    m_itemTemplate = new NodeModelListTemplate();
    // With this attribute show() polishes and lays out the widget without putting a window on the
    // screen, so the size read below is the one it will be rendered at.
    m_itemTemplate->setAttribute(Qt::WA_DontShowOnScreen);
    m_itemTemplate->show();
    const QSize templateSize = m_itemTemplate->size();
    m_lvFile->setFlow(QListView::LeftToRight);
    // A cell is 15 pixels wider and higher than the template. As sizeHint() still reports the bare
    // template size, the difference becomes the gap between the items.
    m_lvFile->setGridSize(templateSize + QSize(15, 15));
    m_lvFile->setLayoutMode(QListView::Batched);
    m_lvFile->setMovement(QListView::Static);
    m_lvFile->setResizeMode(QListView::Adjust);
    m_lvFile->setWrapping(true);
    // Icon mode would let the user drag items about by default, but Qt leaves properties that were
    // set explicitly as they are, so the static movement from above holds.
    m_lvFile->setViewMode(QListView::IconMode);
    m_lvFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvFile->setMouseTracking(true);
    NodeModelListDelegate::s_templateWidget = m_itemTemplate;
    NodeModelListDelegate::s_templateSize = templateSize;
    m_lvFile->setItemDelegate(new NodeModelListDelegate(this));
    connect(m_lvFile, &QListWidget::currentItemChanged, this, &NodeModelListDialog::SlotCurrentFileChanged);

    connectService();
    if (QVTView v = m_tvCatalog->viewAt(0); !v.isNull()) {
        v.setFilter(QString());
        // Open on the first catalog, so its files show at once.
        if (currentCatalogRecord().isNull() && v.recordCount() > 0) m_tvCatalog->setCurrentRecord(v.records(0));
    }
    SlotUpdateFileCount();
    // Called outright, so that the list and the upload button get their first state without
    // depending on a signal from the grid. If one came already, the list is simply cleared and
    // filled once more.
    CurrentCatalogChanged();
}

NodeModelListDialog::~NodeModelListDialog()
{
    // The pointer is cleared before the template goes, because the list and its delegate are
    // children that are destroyed after this body. The comparison leaves the pointer alone if
    // another dialog has put its own template there in the meantime.
    if (NodeModelListDelegate::s_templateWidget == m_itemTemplate) NodeModelListDelegate::s_templateWidget = nullptr;
    delete m_itemTemplate;
}

void NodeModelListDialog::connectService()
{
    // instance() may give null. That null is what makes the rest of the dialog translate locally,
    // offer the shorter file filter and skip the downloads.
    m_service = NodeModelService::instance();
    if (!m_service) return;
    connect(m_service, &NodeModelService::translateFinished, this, &NodeModelListDialog::SlotTranslateFinished);
    connect(m_service, &NodeModelService::thumbFinished, this, &NodeModelListDialog::SlotReloadItemThumb);
}

QVTRecord NodeModelListDialog::currentCatalogRecord() const
{
    QVTDataSource *source = m_tvCatalog->dataSource();
    const QVTRecord r = source ? source->currentRecord() : QVTRecord();
    // A removed catalog may stay current in the grid until its next reset.
    return r.isNull() || !r.isInTable() ? QVTRecord() : r;
}

// Rebuilds the whole list from the tables, so a change in the tables needs no matching work on
// single items. Files that still wait for translation and pictures that are not on disk are
// gathered on the way and requested together at the end.
void NodeModelListDialog::CurrentCatalogChanged()
{
    m_lvFile->clear();
    const QVTRecord catalog = currentCatalogRecord();
    // Switched before the early return, so that the button goes off when no catalog is current.
    m_btnUploadModel->setEnabled(!catalog.isNull());
    if (catalog.isNull()) return;
    QStringList toFetch;
    QMap<QString, QString> thumbs;
    for (const QVTRecord &row : NodeModelTables::catalogFiles(m_fileTable, catalog.id64())) {
        QVariantMap data;
        // The id travels as text because a JSON number is a double, which is exact for whole
        // numbers only up to 9007199254740992, while a 64-bit id can be larger.
        data.insert(QStringLiteral("id"), QString::number(row.id64()));
        data.insert(QStringLiteral("file_id"), row.asString(QStringLiteral("file_id")));
        data.insert(QStringLiteral("file_name"), row.asString(QStringLiteral("file_name")));
        data.insert(QStringLiteral("size"), QString::number(row.asInteger(QStringLiteral("size"))));
        const int status = row.asInteger(QStringLiteral("translate_status"));
        data.insert(QStringLiteral("translate_status"), status);
        data.insert(QStringLiteral("has_animation"), NodeModelTables::hasAnimation(row));
        QString thumbPath;
        const QString translateId = row.asString(QStringLiteral("translate_file_id"));
        // The id names a folder: anything but digits is not looked up.
        if (!row.dataIsNull(QStringLiteral("translate_file_id")) && isSafeModelFileId(translateId)) {
            thumbPath = nodeModelThumbnailPath(translateId);
            // The thumb entry is set only if the picture exists on disk. A path without a file is
            // kept for the download request further down.
            if (QFileInfo::exists(thumbPath)) data.insert(QStringLiteral("thumb"), thumbPath);
        }
        // The item's text is the file id and not a caption: the two service slots find their items
        // by comparing it. The delegate shows the file name from the JSON data instead.
        auto *item = new QListWidgetItem(row.asString(QStringLiteral("file_id")));
        item->setToolTip(row.asString(QStringLiteral("file_name")));
        item->setData(Qt::UserRole, QJsonObject::fromVariantMap(data));
        // Without these flags the item cannot be chosen, and the delegate reads the same flags to
        // show state 3. SlotTranslateFinished() sets them again.
        if (status != 1) item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        m_lvFile->addItem(item);
        if (status != 1) toFetch << row.asString(QStringLiteral("file_id"));
        if (!data.contains(QStringLiteral("thumb")) && !thumbPath.isEmpty())
            thumbs.insert(row.asString(QStringLiteral("file_id")), thumbPath);
    }
    // Asked after the list is complete, so that even an immediate answer finds its item.
    if (m_service && (!toFetch.isEmpty() || !thumbs.isEmpty())) {
        if (!toFetch.isEmpty()) m_service->syncTranslateStatus(toFetch);
        if (!thumbs.isEmpty()) m_service->downloadThumbs(thumbs);
    }
}

// Gives -1 when the grid has no source or no layout yet, which SlotUpdateFileCount() takes as
// nothing to do.
int NodeModelListDialog::fileCountColumn() const
{
    QVTGridDataSource *source = m_tvCatalog->gridSource();
    if (!source || !source->gridSetting()) return -1;
    // The row-number column is a column of this grid's model too, so the
    // layout's position is the model's.
    return source->gridSetting()->columnOfIdentity(QStringLiteral("col_file_count"));
}

void NodeModelListDialog::SlotUpdateFileCount()
{
    const int column = fileCountColumn();
    if (column < 0) return;
    // Counted once for the whole tree, because a catalog's number includes the files of its
    // sub-catalogs.
    const QMap<quint64, int> counts =
        NodeModelTables::catalogFileCounts(table("node_model_catalog"), table("node_model_file"));
    const QVTView view = m_tvCatalog->viewAt(0);
    if (view.isNull()) return;
    for (int i = 0; i < view.recordCount(); ++i) {
        const QVTRecord r = view.records(i);
        const QModelIndex index = m_tvCatalog->treeIndex(r, column);
        // A record of the view without a place in the tree has no cell to put a label in.
        if (!index.isValid()) continue;
        // A label that is already there is reused. A new one needs no parent, as setIndexWidget()
        // hands it over to the view.
        auto *l = qobject_cast<QLabel *>(m_tvCatalog->indexWidget(index));
        if (!l) {
            l = new QLabel();
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_tvCatalog->setIndexWidget(index, l);
        }
        // A catalog that is missing from the map shows 0. The trailing blank keeps the
        // right-aligned number off the edge of the cell.
        l->setText(QString::number(counts.value(r.id64())) + QLatin1Char(' '));
    }
}

void NodeModelListDialog::SlotCurrentFileChanged(QListWidgetItem *current, QListWidgetItem *)
{
    // Reset before the lookup, so the tick and the name of the previous file do not linger when
    // there is no current item or its row is gone.
    m_chkPart->setChecked(false);
    m_chkPart->setEnabled(false);
    m_edtAddAnimationName->clear();
    const QVTRecord row = recordOfItem(current);
    if (row.isNull() || row.table().name() != QLatin1String("node_model_file")) return;
    const QString name = row.asString(QStringLiteral("file_name"));
    // The last four characters are compared in lower case, so House.RVT counts as well.
    m_chkPart->setEnabled(name.right(4).toLower() == QLatin1String(".rvt"));
    // Only the last suffix is cut off: plan.v2.rvt suggests the name plan.v2. The user can still
    // change it.
    m_edtAddAnimationName->setText(QFileInfo(name).completeBaseName());
}

QVTRecord NodeModelListDialog::recordOfItem(QListWidgetItem *item) const
{
    if (!item || m_fileTable.isNull()) return {};
    const QJsonObject o = item->data(Qt::UserRole).toJsonObject();
    // The row is looked up afresh from the id held in the item, so callers see the table's present
    // values and have to expect an empty record.
    return m_fileTable.findByID64(o.value(QStringLiteral("id")).toString().toULongLong());
}

void NodeModelListDialog::SlotReloadItemThumb(const QString &fileId, const QString &thumbFullPath)
{
    for (int i = 0; i < m_lvFile->count(); ++i) {
        QListWidgetItem *item = m_lvFile->item(i);
        // The loop goes on after a match, so every item with this file id gets the picture.
        if (item->text() != fileId) continue;
        QJsonObject o = item->data(Qt::UserRole).toJsonObject();
        o.insert(QStringLiteral("thumb"), thumbFullPath);
        // o is a copy, so it has to be written back; setData() also makes the view repaint the
        // item.
        item->setData(Qt::UserRole, o);
    }
}

void NodeModelListDialog::SlotTranslateFinished(const QString &fileId, const QString &idTranslateFile)
{
    // The tables come first, because they may hold rows of this file id outside the catalog on
    // show. The items below merely follow them, without a rebuild that would lose the user's
    // current item.
    NodeModelTables::markTranslated(fileId, idTranslateFile);
    for (int i = 0; i < m_lvFile->count(); ++i) {
        QListWidgetItem *item = m_lvFile->item(i);
        if (item->text() != fileId) continue;
        QJsonObject o = item->data(Qt::UserRole).toJsonObject();
        o.insert(QStringLiteral("translate_status"), 1);
        item->setData(Qt::UserRole, o);
        // Makes the item selectable again, which also takes it out of the delegate's state 3.
        item->setFlags(item->flags() | Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // The picture is requested under fileId because markTranslated() stores that same id as
    // translate_file_id, from which CurrentCatalogChanged() later builds the path.
    if (m_service && isSafeModelFileId(fileId)) m_service->downloadThumbs({{fileId, nodeModelThumbnailPath(fileId)}});
}

QString NodeModelListDialog::uploadFilter(bool service)
{
    // What nodemodel-pack reads; the model-viewing service reads far more.
    static const char *local = "*.obj *.3ds *.gltf *.glb *.fbx *.dae *.zae *.ply *.stl *.ifc";
    static const char *cloud =
        "*.rvt *.rfa *.rte *.skp *.nwd *.nwc *.ifc *.dwg *.dxf *.3dm *.stl *.dgn *.stp *.step *.rvm *.osgb *.3ds "
        "*.obj *.dae *.ply *.fbx *.gltf *.glb *.dwf *.qlm *.rwm *.xbq *.hvd *.fyx *.mkw *.zun *.pwy *.qemt *.xnh "
        "*.yfd *.bwn *.mzt *.vrx *.nqy *.hwr";
    return tr("自定义文件 ") + QStringLiteral("(%1)").arg(QString::fromLatin1(service ? cloud : local));
}

QString NodeModelListDialog::chooseUploadFile()
{
    return QFileDialog::getOpenFileName(this, tr("打开"), lastUploadFolder(), uploadFilter(m_service != nullptr));
}

QString NodeModelListDialog::chooseUpAxis(const QString &fileName, const QStringList &choices, int current)
{
    bool ok = false;
    // The false argument rules out free text, so the answer is one of the choices and the caller
    // can compare it with them.
    const QString choice = QInputDialog::getItem(
        this, windowTitle(), tr("模型文件 %1 没有说明哪个轴朝上，请选择：").arg(fileName), choices, current, false, &ok);
    // A cancelled question gives a null string, which the caller recognises as empty.
    return ok ? choice : QString();
}

void NodeModelListDialog::SlotUploadModelClicked()
{
    // Asked here as well as through the button's state, since uploadFile() reads the id of the
    // current catalog without a check of its own.
    if (currentCatalogRecord().isNull()) {
        QMessageBox::warning(this, windowTitle(), tr("请选择上传目录！"), QMessageBox::Ok);
        return;
    }
    const QString path = chooseUploadFile();
    if (path.isEmpty()) return;
    const QFileInfo info(path);
    // Remembered before the size check, so that after a refusal the file dialog opens in the same
    // folder again.
    lastUploadFolder() = info.absolutePath();
    // Weighs the chosen file alone; the buffers and pictures beside a .gltf enter only the size
    // that uploadFile() stores.
    if (info.size() > kMaxUploadBytes) {
        QMessageBox::warning(this, windowTitle(), tr("请选择小于 500M 的文件(") + info.fileName() + QStringLiteral(")"),
                             QMessageBox::Ok);
        return;
    }
    uploadFile(path);
}

// There are three outcomes: true, false with a text in error for a failure, and false with an
// empty error for a cancel, be it at the axis question or during the work. uploadFile() depends on
// that difference.
bool NodeModelListDialog::translateLocally(const QString &path, quint64 id, QString *error)
{
    LocalModelTranslator::Options options;
    // OBJ, STL and PLY files do not say which axis is up: the user does.
    static const QStringList undeclared = {QStringLiteral("obj"), QStringLiteral("stl"), QStringLiteral("ply")};
    if (undeclared.contains(QFileInfo(path).suffix().toLower())) {
        const QStringList choices = {tr("Z 轴朝上"), tr("Y 轴朝上")};
        // The last answer is preselected: index 1 is the Y entry, which is also the one compared
        // below, so the order of choices must stay as it is.
        const QString choice = chooseUpAxis(QFileInfo(path).fileName(), choices, lastUpAxisY() ? 1 : 0);
        if (choice.isEmpty()) {
            error->clear();
            return false; // cancelled
        }
        options.yUp = choice == choices[1];
        lastUpAxisY() = options.yUp;
    }
    ProgressBar progress(this, 0, 100);
    progress.setObjectName(QStringLiteral("translateProgress"));
    progress.setWindowTitle(windowTitle());
    progress.UpdatePrompt(tr("正在转化模型 %1...").arg(QFileInfo(path).fileName()));
    progress.setCancelButtonText(tr("取消"));
    progress.ShowImmediately();
    bool cancelled = false;
    QStringList missing;
    // The result goes into a folder named by the new id under nodeModelFolder(), which is where
    // nodeModelThumbnailPath() looks for the picture of that id.
    const bool ok = LocalModelTranslator::translate(
        path, nodeModelFolder() + QLatin1Char('/') + QString::number(id), error,
        [&progress](int percent) {
            // A negative percentage leaves the bar where it is, but the cancel button is still
            // asked on that call.
            if (percent >= 0) progress.UpdateProgress(percent);
            return !progress.wasCanceled();
        },
        &cancelled, options, &missing);
    // A cancelled translation is no failure to report.
    if (cancelled) error->clear();
    // Missing pictures do not make the translation fail: the user is told their names and the
    // model is recorded all the same.
    if (ok && !missing.isEmpty())
        showInformation(tr("模型已转化，但模型文件所在的文件夹中找不到这些纹理图片：%1。"
                           "相应的表面将不显示图片；请把图片放到模型文件旁边后重新上传。")
                            .arg(missing.join(QStringLiteral("、"))),
                        this);
    return ok;
}

// Goes from a file on disk to saved rows. No row is created until the upload or the translation
// has succeeded, so a failure or a cancel before that leaves the tables as they were.
void NodeModelListDialog::uploadFile(const QString &path)
{
    // Read before the long work starts, so the file goes into the catalog that was current when
    // the upload began.
    const QVTRecord catalog = currentCatalogRecord();
    const QFileInfo info(path);
    // The size column is an int: a larger model shows the largest it holds.
    const int size = int(std::min<qint64>(modelFileSetSize(path), std::numeric_limits<int>::max()));
    ProgressScope progress(tr("添加上传记录到本地项目文件..."), 2);
    progress.advance();

    // One id serves the file row, its first version row and, without a service, the name of the
    // folder on disk.
    const quint64 id = GlobalUtils::newId64();
    QJsonObject reply;
    QString error;
    // All the code after these branches needs is a text in error or a fileId in reply, whichever
    // way the model was translated.
    if (m_service) {
        error = m_service->uploadModelFile(id, path, reply);
    } else if (translateLocally(path, id, &error)) {
        // A local translation is named by the new id, as the cloud's file id
        // would name it.
        reply.insert(QStringLiteral("fileId"), QString::number(id));
    } else if (error.isEmpty()) {
        return; // cancelled
    }
    if (!error.isEmpty()) {
        showInformation(error, this);
        return;
    }
    qDebug().noquote() << "node model upload:" << QJsonDocument(reply).toJson(QJsonDocument::Compact);
    // fileId may come as a number or as text, hence the way through QVariant. The conversion to a
    // number and back leaves plain digits: "0012" becomes "12", and text that is no number becomes
    // "0".
    const QString fileId = QString::number(reply.value(QStringLiteral("fileId")).toVariant().toString().toULongLong());

    QVTTable files = table("node_model_file");
    QVTTable history = table("node_model_file_history");
    if (files.isNull() || history.isNull()) return;
    QVTRecord file = files.newRecord();
    file.setID64(id);
    file.setAsString(QStringLiteral("file_name"), info.fileName());
    file.setAsInteger(QStringLiteral("size"), size);
    file.setAsString(QStringLiteral("translate_file_id"), fileId);
    file.setAsString(QStringLiteral("file_id"), fileId);
    file.setAsUInt64(QStringLiteral("catalog_id"), catalog.id64());
    QVTRecord version = history.newRecord();
    // Done first, so that the values set below win over members of the reply with the same column.
    // The fileId of the reply fills file_id here, which must equal the file row's for
    // currentHistoryRecord() to find this version.
    fillRecordFromReply(version, reply);
    version.setID64(id);
    version.setAsInteger(QStringLiteral("size"), size);
    version.setAsUInt64(QStringLiteral("node_model_file_id"), id);
    version.setAsString(QStringLiteral("file_name"), info.fileName());
    // A version number from the reply is kept; without one the numbering starts at 1.
    if (version.dataIsNull(QStringLiteral("node_model_file_version")))
        version.setAsInteger(QStringLiteral("node_model_file_version"), 1);
    files.append(file);
    history.append(version);
    if (!m_service) {
        // Done here and now: recorded exactly as a finished cloud translation.
        NodeModelTables::markTranslated(fileId, QString());
    }

    SlotUpdateFileCount();
    // The new row is in the table but not in the list yet, and filling the list again brings it in
    // at its sorted place.
    CurrentCatalogChanged();
    // Saved after the status has been set, so the project on disk holds a local translation as
    // finished.
    if (MirelProject *p = MirelProject::instance()) p->save();
    progress.advance();
}

void NodeModelListDialog::slotAddCatalog()
{
    QVTTable catalogs = table("node_model_catalog");
    if (catalogs.isNull()) return;
    const QVTRecord current = currentCatalogRecord();
    // The new catalog takes the parent of the current one and so lands beside it. With no current
    // catalog the 0 stays, and the new one goes to the top level.
    quint64 parent = 0;
    if (!current.isNull()) {
        if (current.table().name() == QLatin1String("node_model_catalog"))
            parent = current.asUInt64(QStringLiteral("parent_id"));
        else
            parent = catalogs.findByID64(current.asUInt64(QStringLiteral("catalog_id"))).asUInt64(QStringLiteral("parent_id"));
    }
    QVTRecord row = catalogs.newRecord();
    row.setAsString(QStringLiteral("name"), tr("名称"));
    // A parent of 0 leaves parent_id unset, because catalogFileCounts() recognises a root by the
    // null column and not by the number 0.
    if (parent != 0) row.setAsUInt64(QStringLiteral("parent_id"), parent);
    catalogs.append(row);
}

void NodeModelListDialog::slotAddChildCatalog()
{
    QVTTable catalogs = table("node_model_catalog");
    const QVTRecord current = currentCatalogRecord();
    if (catalogs.isNull() || current.isNull()) return;
    // Here the current catalog itself becomes the parent, where slotAddCatalog() takes the
    // parent's id. For a file row it is the catalog the file lies in.
    const quint64 parent = current.table().name() == QLatin1String("node_model_catalog")
                               ? current.id64()
                               : current.asUInt64(QStringLiteral("catalog_id"));
    QVTRecord row = catalogs.newRecord();
    row.setAsString(QStringLiteral("name"), tr("名称"));
    if (parent != 0) row.setAsUInt64(QStringLiteral("parent_id"), parent);
    catalogs.append(row);
}

void NodeModelListDialog::slotDelRecord()
{
    const QVTRecord current = currentCatalogRecord();
    if (current.isNull()) return;
    const bool isCatalog = current.table().name() == QLatin1String("node_model_catalog");
    const QString question = isCatalog ? tr("是否删除此目录及目录下所有文件？") : tr("是否删除此文件？");
    // Asked before anything is touched, since the removal takes the versions and their animations
    // along.
    if (askQuestion(question, QMessageBox::Yes | QMessageBox::No, this) == QMessageBox::No) return;
    if (isCatalog) {
        // A local copy, so the callback holds the service pointer itself and not the dialog.
        NodeModelService *service = m_service;
        NodeModelTables::removeCatalog(current, [service](const QVTRecord &file) {
            const QString fileId = file.asString(QStringLiteral("file_id"));
            // The id goes into a request, so anything but digits is left out. The row is removed
            // from the project either way.
            if (service && isSafeModelFileId(fileId)) service->deleteFile(fileId);
        });
    } else {
        NodeModelTables::removeFile(current);
    }
    // Taken anew after the removal, because the list is filled from this table just below.
    m_fileTable = table("node_model_file");
    SlotUpdateFileCount();
    // The removed catalog may still be current in the grid, but currentCatalogRecord() then gives
    // an empty record, so the list is emptied and the upload button goes off.
    CurrentCatalogChanged();
}

// Each check that fails returns without reaching QDialog::accept(), so the dialog stays open with
// the user's input intact.
void NodeModelListDialog::accept()
{
    const QVTRecord row = recordOfItem(m_lvFile->currentItem());
    if (row.isNull() || row.table().name() != QLatin1String("node_model_file")) {
        QMessageBox::warning(this, windowTitle(), tr("请选择一个模型！"), QMessageBox::Ok);
        return;
    }
    // Blanks at both ends do not count: a name of 50 characters between blanks passes, one of 51
    // is refused, and one of blanks alone is treated as empty.
    const QString name = m_edtAddAnimationName->text().trimmed();
    if (name.size() > 50) {
        showInformation(tr("字数不能超过50!"), this);
        return;
    }
    if (name.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), tr("动画名称不能为空！"), QMessageBox::Ok);
        return;
    }
    const QVTTable quillon = table("quillon");
    bool duplicate = false;
    // The comparison is exact, so names that differ in case are not duplicates. The loop stops at
    // the first match and does not start when there is no table.
    for (int i = 0; !quillon.isNull() && i < quillon.recordCount() && !duplicate; ++i)
        duplicate = quillon.records(i).asString(QStringLiteral("name")) == name;
    // A repeated name is allowed once the user confirms it. No is the default button, so pressing
    // Enter goes back to the dialog.
    if (duplicate &&
        QMessageBox::warning(this, windowTitle(), tr("该动画名称与其他动画名称有重复，是否继续新建！"),
                             QMessageBox::Ok | QMessageBox::No, QMessageBox::No) == QMessageBox::No)
        return;
    QDialog::accept();
}

void NodeModelListDialog::newAnimationInfo(QString &name, quint64 &fileId, bool &splitParts) const
{
    // Trimmed as in accept(), so the caller gets the very name that was checked.
    name = m_edtAddAnimationName->text().trimmed();
    const QVTRecord row = recordOfItem(m_lvFile->currentItem());
    // Without a current row fileId keeps the value the caller gave it, so the caller should set it
    // beforehand.
    if (!row.isNull()) fileId = row.id64();
    splitParts = m_chkPart->isChecked();
}
