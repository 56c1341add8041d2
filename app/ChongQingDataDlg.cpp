/*
 * Fills a form and five grids from the open project's tables, then submits the form to the
 * regional platform through SyncChongQingData. Construction builds the widgets first, then
 * refreshes the synced data and loads it; submission walks the same row table that built the form,
 * stops at an empty value, commits, and on success stores the edited values back in the project.
 * The attachment grids are views of one table told apart by attach_type, and adding or deleting
 * files works on that table, not on the grids. The project is reached through the MirelProject
 * singleton at each use, so without a loaded project the dialog stays blank.
 */
#include "ChongQingDataDlg.h"

#include <ContextMenuTableView.h>
#include <Global.h>
#include <IdHelpers.h>
#include <KRVCommon.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <PinyinConverter.h>
#include <QVTModel.h>
#include <QVTTable.h>
#include <SyncChongQingData.h>

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <json/value.h>

namespace {

// Table behind four of the five grids, and the one that adding and deleting model files changes.
const char *const kAttach = "chongqing_special_attach";
// Matches rows of the two types addFiles writes, 3 for models and 4 for site models, while their
// upload_state is 1. Attachments of types 1 and 2 never match, whatever their state.
const char *const kPendingModels = "(upload_state = 1) and ((attach_type=3) or (attach_type=4))";
const char *const kAttachLayout = ":/Res/KQZ/ChongQing/SpecialAttach.KQZ";
const char *const kSegmentLayout = ":/Res/KQZ/ChongQing/ScheduleSegment.KQZ";

// Holds one chooser for the whole process. It starts out empty, and addFiles then opens the normal
// file dialog.
ChongQingDataDlg::FileChooser &chooser()
{
    static ChongQingDataDlg::FileChooser c;
    return c;
}

// Yields a null table when there is no project or it isn't loaded, so callers test isNull() before
// they use the result.
QVTTable projectTable(const char *name)
{
    MirelProject *p = MirelProject::instance();
    return p && p->isLoaded() ? p->table(QLatin1String(name)) : QVTTable();
}

// A null or empty table gives a null record. The null test has to come first, as recordCount() is
// asked of the table itself.
QVTRecord firstRecord(const QVTTable &table)
{
    return !table.isNull() && table.recordCount() > 0 ? table.createRecordList().at(0) : QVTRecord();
}

// Rows of the form: field name, label, editable, blue, member sent ("" none).
struct Row
{
    const char *field;
    const char *label;
    bool editable;
    bool blue;
    const char *member;
};
// Drives both buildForm and slotOk, so the order here is the order on screen. Two rows cross over:
// "county" shows the city and is not sent, while the code picked in "region" is sent under the
// member name "county".
const Row kRows[] = {
    {"id", "工程ID：", false, false, "id"},
    {"projectname", "工程名称：", false, false, "projectname"},
    {"projecttype", "工程类型：", false, false, "projecttype"},
    {"parentid", "父工程ID：", false, false, "parentid"},
    {"county", "城市：", false, false, ""},
    {"region", "地区编号：", true, true, "county"},
    {"projectaddress", "工程地址：", false, false, "projectaddress"},
    {"startdate", "开始时间：", false, false, "startdate"},
    {"buildingarea", "建筑面积：", false, false, "buildingarea"},
    {"buildingunitname", "建设单位：", false, false, "buildingunitname"},
    {"buildingunitresp", "建设点位负责人：", true, true, "buildingunitresp"},
    {"supervisionunitname", "监理单位：", false, true, "supervisionunitname"},
    {"supervisionunitresp", "监理单位负责人：", true, true, "supervisionunitresp"},
    {"constructionunitname", "施工单位：", false, true, "constructionunitname"},
    {"constructionunitresp", "施工单位负责人：", true, false, "constructionunitresp"},
    {"prospectunitname", "勘察单位：", true, true, "prospectunitname"},
    {"prospectunitresp", "勘察单位负责人：", true, true, "prospectunitresp"},
    {"designunitname", "设计单位：", false, false, "designunitname"},
    {"designunitresp", "设计单位负责人：", true, true, "designunitresp"},
    {"projectcode", "项目编码：", false, false, "projectcode"},
    {"zyvprojecttype", "工程zyv类型：", true, true, "zyvprojecttype"},
};

// Columns of chongqing_project that loadData reads and slotOk writes back. Each name must be a
// column there and also a line-edit row in kRows, because the same string looks up both.
const char *const kRegionalFields[] = {"buildingunitresp",    "supervisionunitresp", "constructionunitresp",
                                       "prospectunitname",    "prospectunitresp",    "designunitresp"};

} // namespace

// Builds items of the form "name code", where the code is 500000 plus the position in the list:
// "市管 500000", "万州区 500001", "渝中区 500004". Inserting or moving a name changes the code of those
// after it, so the order is part of the data.
QStringList ChongQingDataDlg::districts()
{
    static const char *const names[] = {
        "市管", "万州区", "黔江区", "涪陵区", "渝中区", "大渡口区", "江北区", "沙坪坝区", "九龙坡区", "南岸区", "北碚区",
        "渝北区", "巴南区", "长寿区", "江津区", "合川区", "永川区", "南川区", "綦江区", "大足区", "璧山区", "铜梁区",
        "潼南区", "荣昌区", "开州区", "梁平区", "武隆区", "城口县", "丰都县", "垫江县", "忠县", "云阳县", "奉节县",
        "巫山县", "巫溪县", "石柱县", "秀山县", "酉阳县", "彭水县", "两江新区", "经开区", "高新区", "万盛经开区",
        "双桥经开区"};
    QStringList list;
    int i = 0;
    for (const char *name : names)
        list << QStringLiteral("%1 %2").arg(QString::fromUtf8(name)).arg(500000 + i++);
    return list;
}

// The position plus one is what gets stored and sent as zyvprojecttype: the first item is 1,
// "通信工程" is 13. Reordering would change the meaning of values already stored.
QStringList ChongQingDataDlg::categories()
{
    return {QStringLiteral("房屋建筑工程"), QStringLiteral("市政公用工程"), QStringLiteral("机电安装工程"),
            QStringLiteral("冶炼工程"),     QStringLiteral("矿山工程"),     QStringLiteral("化工石油工程"),
            QStringLiteral("水利水电工程"), QStringLiteral("农林工程"),     QStringLiteral("铁路工程"),
            QStringLiteral("公路工程"),     QStringLiteral("港口与航道工程"), QStringLiteral("航天航空工程"),
            QStringLiteral("通信工程")};
}

// Takes the first item that fits in either direction. A longer text such as "重庆市渝中区" contains the
// name "渝中区", and a shorter one such as "渝中" or "500004" is contained in the item; both give index
// 4. Empty text, or text like "重庆市" that fits nothing, falls back to index 0.
int ChongQingDataDlg::districtIndex(const QString &wanted)
{
    if (wanted.isEmpty())
        return 0;
    const QStringList items = districts();
    for (int i = 0; i < items.size(); ++i) {
        const QString name = items[i].section(QLatin1Char(' '), 0, 0);
        if (wanted.contains(name) || items[i].contains(wanted))
            return i;
    }
    return 0;
}

// Splits at single spaces and shortens the text only when there are exactly two parts: "2020-05-01
// 08:00:00" becomes "2020-05-01". A bare date gives one part and two spaces in a row give three,
// so both come back unchanged.
QString ChongQingDataDlg::startDateText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    return parts.size() == 2 ? parts.first() : text;
}

// Applies to dialogs already open as well, since addFiles reads the shared chooser at each call.
// Passing an empty function brings the file dialog back.
void ChongQingDataDlg::setFileChooser(FileChooser c)
{
    chooser() = std::move(c);
}

ChongQingDataDlg::ChongQingDataDlg(QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Has to follow buildForm, because it writes into the line edits, combo boxes and grids
    // without checking that they exist.
    loadData();
}

ChongQingDataDlg::~ChongQingDataDlg() = default;

// Creates the form tab from kRows, then five grid tabs through one lambda, then the button bar.
// The object names matter: grid() finds its view by them.
void ChongQingDataDlg::buildForm()
{
    setObjectName(QStringLiteral("ChongQingDataDlg"));
    setWindowTitle(QStringLiteral("重庆数据"));
    resize(599, 651);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_tabWidget = new QTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabWidget);

    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab"));
    auto *tabLayout = new QVBoxLayout(tab);
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    tabLayout->addLayout(grid);
    int row = 0;
    for (const Row &r : kRows) {
        auto *label = new QLabel(QString::fromUtf8(r.label), tab);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (r.blue)
            label->setStyleSheet(QStringLiteral("color: rgb(0, 85, 255);"));
        grid->addWidget(label, row, 0);
        QWidget *editor = nullptr;
        const QString name = QLatin1String(r.field);
        // These two rows become combo boxes kept in their own members. They are not entered in
        // m_fields, so field() returns null for them and other code must use m_region and
        // m_category.
        if (name == QLatin1String("region")) {
            m_region = new QComboBox(tab);
            m_region->addItems(districts());
            editor = m_region;
        } else if (name == QLatin1String("zyvprojecttype")) {
            m_category = new QComboBox(tab);
            m_category->addItems(categories());
            editor = m_category;
        } else {
            auto *edit = new QLineEdit(tab);
            m_fields.append(qMakePair(name, edit));
            editor = edit;
        }
        editor->setObjectName(name);
        // Rows that aren't editable are filled by loadData and can't be corrected in this dialog.
        editor->setEnabled(r.editable);
        grid->addWidget(editor, row, 2);
        ++row;
    }
    m_tabWidget->addTab(tab, QStringLiteral("工程和单位工程"));

    // Builds one page with a grid, plus a button bar when add is given. Only add is tested, so add
    // and del must both be passed or both be null.
    auto gridTab = [this](const char *tabName, const char *caption, const char *gridName, QPushButton **add,
                          QPushButton **del) {
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(tabName));
        auto *v = new QVBoxLayout(page);
        if (add) {
            auto *bar = new QWidget(page);
            auto *h = new QHBoxLayout(bar);
            h->setContentsMargins(0, 0, 0, 0);
            *add = new QPushButton(QStringLiteral("添加模型"), bar);
            *del = new QPushButton(QStringLiteral("删除模型"), bar);
            h->addWidget(*add);
            h->addWidget(*del);
            h->addStretch();
            v->addWidget(bar);
        }
        auto *view = new ContextMenuTableView(page);
        view->setObjectName(QLatin1String(gridName));
        v->addWidget(view);
        m_tabWidget->addTab(page, QString::fromUtf8(caption));
        return view;
    };
    // Filled by gridTab for the two model tabs, which have their own buttons; the pointers are
    // needed below to name and connect them.
    QPushButton *addModel = nullptr, *delModel = nullptr, *addSite = nullptr, *delSite = nullptr;
    m_tvSchemeAttach = gridTab("tab_2", "方案附件", "m_tvSchemeAttach", nullptr, nullptr);
    m_tvSafeAttach = gridTab("tab_3", "安全危大工程附件", "m_tvSafeAttach", nullptr, nullptr);
    m_tvScheduleSegment = gridTab("tab_4", "施工进度管理-流水段", "m_tvScheduleSegment", nullptr, nullptr);
    m_tvModelAttach = gridTab("tab_5", "模型", "m_tvModelAttach", &addModel, &delModel);
    m_tvSiteModelAttach = gridTab("tab_6", "场地模型", "m_tvSiteModelAttach", &addSite, &delSite);
    addModel->setObjectName(QStringLiteral("pushButton"));
    delModel->setObjectName(QStringLiteral("pushButton_2"));
    addSite->setObjectName(QStringLiteral("pushButton_3"));
    delSite->setObjectName(QStringLiteral("pushButton_4"));

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("widget"));
    bottom->setMaximumHeight(41);
    auto *h = new QHBoxLayout(bottom);
    // Clears the left and right margins but keeps the top and bottom ones that the style supplied.
    h->setContentsMargins(0, h->contentsMargins().top(), 0, h->contentsMargins().bottom());
    h->addStretch();
    auto *note = new QLabel(QStringLiteral("注意：模型和场地模型需手动添加"), bottom);
    note->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    h->addWidget(note);
    m_ok = new QPushButton(QStringLiteral("上传"), bottom);
    m_ok->setObjectName(QStringLiteral("m_ok"));
    m_cancel = new QPushButton(QStringLiteral("取消"), bottom);
    m_cancel->setObjectName(QStringLiteral("m_cancel"));
    m_ok->setMinimumSize(76, 26);
    m_cancel->setMinimumSize(76, 26);
    h->addWidget(m_ok);
    h->addWidget(m_cancel);
    layout->addWidget(bottom);
    m_tabWidget->setCurrentIndex(0);

    connect(m_ok, &QPushButton::clicked, this, &ChongQingDataDlg::slotOk);
    connect(m_cancel, &QPushButton::clicked, this, &ChongQingDataDlg::slotCancel);
    connect(addModel, &QPushButton::clicked, this, &ChongQingDataDlg::slotAddModel);
    connect(delModel, &QPushButton::clicked, this, &ChongQingDataDlg::slotDelModel);
    connect(addSite, &QPushButton::clicked, this, &ChongQingDataDlg::slotAddSiteModel);
    connect(delSite, &QPushButton::clicked, this, &ChongQingDataDlg::slotDelSiteModel);
}

// Linear search over the line edits, giving null for an unknown name or a combo-box row. loadData
// and slotOk use the result directly, so the names they pass must be line-edit rows of kRows.
QLineEdit *ChongQingDataDlg::field(const QString &name) const
{
    for (const auto &f : m_fields) {
        if (f.first == name)
            return f.second;
    }
    return nullptr;
}

// Searches the whole widget tree below the dialog by object name, for example "m_tvModelAttach",
// and gives null when no grid has that name.
ContextMenuTableView *ChongQingDataDlg::grid(const QString &name) const
{
    return findChild<ContextMenuTableView *>(name);
}

// Refreshes, fills the form, then sets up the grids. The project code is the pinyin of the text in
// the projectname field, so it is set after that field.
void ChongQingDataDlg::loadData()
{
    {
        // The refresh comes before any table is read, so the form and grids show its results. The
        // block ends the sync object before the reading starts.
        SyncChongQingData sync;
        sync.refresh();
    }
    const QVTRecord project = firstRecord(projectTable("project"));
    const QVTRecord regional = firstRecord(projectTable("chongqing_project"));
    // Without both records the form stays blank and the grids get no view. slotOk then finds empty
    // values and refuses to submit.
    if (project.isNull() || regional.isNull())
        return;
    const Global *g = Singleton<Global>::instance();
    auto set = [this](const char *name, const QString &text) { field(QLatin1String(name))->setText(text); };
    set("id", QString::number(g->projectId));
    // A name stored by an earlier submission wins over the project's own name, which is used only
    // while the stored one is empty.
    const QString storedName = regional.asString(QStringLiteral("projectname"));
    set("projectname", storedName.isEmpty() ? g->projectName : storedName);
    set("projecttype", QStringLiteral("1"));
    set("parentid", QStringLiteral("0"));
    const QString city = project.asString(QStringLiteral("city"));
    set("county", city);
    // The stored district is preferred; the project's city is only a first guess for a project
    // that has none yet.
    const QString storedRegion = regional.asString(QStringLiteral("region"));
    m_region->setCurrentIndex(districtIndex(storedRegion.isEmpty() ? city : storedRegion));
    set("projectaddress", project.asString(QStringLiteral("location")));
    set("startdate", startDateText(project.asString(QStringLiteral("contract_start_date"))));
    // Kept unrounded because the field shows six significant digits: 123456.78 appears as
    // "123457". slotOk sends this member and not the text.
    m_area = project.asFloat(QStringLiteral("area"));
    set("buildingarea", QString::number(m_area, 'g', 6));
    set("buildingunitname", project.asString(QStringLiteral("investor_company")));
    set("supervisionunitname", project.asString(QStringLiteral("supervision_company")));
    set("constructionunitname", project.asString(QStringLiteral("construction_company")));
    set("designunitname", project.asString(QStringLiteral("design_company")));
    for (const char *name : kRegionalFields)
        set(name, regional.asString(QLatin1String(name)));
    // Stored values count from 1 and combo indexes from 0, so 2 selects "市政公用工程". A stored 0 gives
    // -1, which leaves nothing selected and makes slotOk treat the category as empty.
    m_category->setCurrentIndex(regional.asInteger(QStringLiteral("zyvprojecttype")) - 1);
    set("projectcode", pinyinConverter().textToPinyin(field(QStringLiteral("projectname"))->text()));

    // One entry per grid: its table, the row filter, the layout resource and whether the zyType
    // column is hidden.
    struct GridSetup
    {
        ContextMenuTableView *view;
        const char *table;
        const char *filter;
        const char *layout;
        bool hideType;
    } grids[] = {
        {m_tvSchemeAttach, kAttach, "attach_type=1", kAttachLayout, true},
        {m_tvSafeAttach, kAttach, "attach_type=2", kAttachLayout, true},
        {m_tvScheduleSegment, "chongqing_schedule_segment", "", kSegmentLayout, false},
        {m_tvModelAttach, kAttach, "attach_type=3", kAttachLayout, false},
        {m_tvSiteModelAttach, kAttach, "attach_type=4", kAttachLayout, true},
    };
    for (const GridSetup &s : grids) {
        s.view->initGridStyle(QLatin1String(s.layout));
        const QVTTable table = projectTable(s.table);
        // The grid keeps its layout but gets no view; the remaining grids are still set up.
        if (table.isNull())
            continue;
        s.view->setViews({table.createView(QLatin1String(s.filter))});
        if (s.hideType)
            s.view->setColumnHiddenByIdentity(QStringLiteral("zyType"), true);
    }
    m_tvScheduleSegment->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A Qt item view gets its selection model along with its model, so this comes after setViews
    // and is skipped if no model was set.
    if (m_tvScheduleSegment->selectionModel())
        connect(m_tvScheduleSegment->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &ChongQingDataDlg::slotScheduleWorkItemChanged);
}

// Stores the text before showing it, so lastMessage() already returns it while the message is on
// screen.
void ChongQingDataDlg::inform(const QString &text)
{
    m_lastMessage = text;
    showInformation(text, this);
}

// Collects the form into JSON, checks it, commits, then stores the edited values. An incomplete
// form or a failed commit returns early with the dialog open and the project's stored values
// unchanged.
void ChongQingDataDlg::slotOk()
{
    Json::Value info(Json::objectValue);
    bool complete = true;
    for (const Row &r : kRows) {
        // Skips rows without a member name, here the city, so an empty city doesn't block the
        // submission.
        if (!*r.member)
            continue;
        const QString name = QLatin1String(r.field);
        QString value;
        // Sends what follows the first space, so "渝中区 500004" goes out as "500004".
        if (name == QLatin1String("region"))
            value = m_region->currentText().section(QLatin1Char(' '), 1);
        else if (name == QLatin1String("zyvprojecttype"))
            // No chosen category counts as empty.
            value = m_category->currentIndex() >= 0 ? QString::number(m_category->currentIndex() + 1) : QString();
        else
            value = field(name)->text().trimmed();
        // The shown area is rounded; the platform gets every digit.
        if (name == QLatin1String("buildingarea") && !value.isEmpty())
            value = SyncChongQingData::fixedNumber(m_area);
        // Applies to greyed-out rows too. An empty design unit name, for example, stops the
        // submission although it can't be typed in here.
        if (value.isEmpty())
            complete = false;
        info[r.member] = value.toStdString();
    }
    if (!complete) {
        inform(QStringLiteral("请检查所有工程信息是否有为空项!"));
        return;
    }
    const QVTTable attach = projectTable(kAttach);
    QString result;
    int notSent = 0;
    {
        SyncChongQingData sync;
        result = sync.commit(info);
        // Counted after the commit, so rows whose upload_state the commit changed from 1 are no
        // longer included.
        notSent = attach.isNull() ? 0 : attach.createRecordList(QLatin1String(kPendingModels)).count();
    }
    // An empty result means success; any other text is the error and is shown as it stands.
    if (!result.isEmpty()) {
        inform(result);
        return;
    }
    // Files that did not go stay pending for the next submission.
    inform(notSent > 0 ? QStringLiteral("上传成功! %1个模型文件未上传,下次上传时重试.").arg(notSent)
                       : QStringLiteral("上传成功!"));
    QVTTable regional = projectTable("chongqing_project");
    // Writes back only when there is exactly one record, so the values can't land in the wrong
    // row.
    if (!regional.isNull() && regional.recordCount() == 1) {
        QVTRecord r = regional.createRecordList().at(0);
        // Stored so that the next loadData prefers this name over the project's own.
        r.setAsString(QStringLiteral("projectname"), QString::fromStdString(info["projectname"].asString()));
        for (const char *name : kRegionalFields)
            r.setAsString(QLatin1String(name), field(QLatin1String(name))->text());
        r.setAsInteger(QStringLiteral("zyvprojecttype"), m_category->currentIndex() + 1);
        // Keeps the whole item, name and code, unlike the bare code that was sent.
        r.setAsString(QStringLiteral("region"), m_region->currentText());
    }
    removePendingModelFiles();
    accept();
}

// Removes the matching rows in one batch. A missing table or an empty match leaves the model
// untouched.
void ChongQingDataDlg::removePendingModelFiles()
{
    const QVTTable attach = projectTable(kAttach);
    if (attach.isNull())
        return;
    const QVTRecordList rows = attach.createRecordList(QLatin1String(kPendingModels));
    if (rows.count() > 0)
        attach.model().batchRemoveRecord(rows);
}

void ChongQingDataDlg::slotCancel()
{
    removePendingModelFiles();
    reject();
}

// Adds one row per chosen file with the given attach_type, 3 or 4. Files that are missing, can't
// be digested or are already listed are skipped without a message.
void ChongQingDataDlg::addFiles(int attachType)
{
    const QStringList paths =
        chooser() ? chooser()(this)
                  : QFileDialog::getOpenFileNames(this, QStringLiteral("模型文件"), QString(),
                                                  QStringLiteral("Revit文件 (*.rvt)"));
    QVTTable attach = projectTable(kAttach);
    if (paths.isEmpty() || attach.isNull())
        return;
    for (const QString &path : paths) {
        if (!QFileInfo::exists(path))
            continue;
        const QString digest = SyncChongQingData::fileDigest(path);
        // The digest serves as file_id, so the same content under another name counts as a
        // duplicate. The query doesn't look at attach_type: a file listed as a model can't be
        // added again as a site model.
        if (digest.isEmpty() || attach.createRecordList(QStringLiteral("file_id = '%1'").arg(digest)).count() > 0)
            continue;
        QVTRecord row = attach.newRecord();
        row.setAsString(QStringLiteral("file_name"), extractFileName(path));
        row.setAsString(QStringLiteral("file_id"), digest);
        row.setAsString(QStringLiteral("url"), path);
        row.setAsInteger(QStringLiteral("attach_type"), attachType);
        // Appended inside the loop, so a later path with the same content is compared with this
        // row too.
        attach.append(row);
    }
}

void ChongQingDataDlg::slotAddModel()
{
    addFiles(3);
}

void ChongQingDataDlg::slotAddSiteModel()
{
    addFiles(4);
}

// Reads the selection from the view but removes the records through the attachment table's model.
// With nothing selected or no table it returns before asking the user.
void ChongQingDataDlg::deleteSelected(ContextMenuTableView *view)
{
    const QVector<QVTRecord> selected = view->selectedRecords();
    QVTTable attach = projectTable(kAttach);
    if (selected.isEmpty() || attach.isNull())
        return;
    if (askQuestion(QStringLiteral("是否删除选中记录？"), QMessageBox::Yes | QMessageBox::No, this) == QMessageBox::No)
        return;
    // batchRemoveRecord works on a QVTRecordList, so the selected records are gathered first and
    // removed in one call.
    QVTRecordList rows;
    for (const QVTRecord &r : selected)
        rows.add(r);
    attach.model().batchRemoveRecord(rows);
}

void ChongQingDataDlg::slotDelModel()
{
    deleteSelected(m_tvModelAttach);
}

void ChongQingDataDlg::slotDelSiteModel()
{
    deleteSelected(m_tvSiteModelAttach);
}

void ChongQingDataDlg::slotScheduleWorkItemChanged()
{
    const QModelIndex current = m_tvScheduleSegment->currentIndex();
    // Style 3 applies while the current cell is in column 2 and style 0 elsewhere. With no current
    // cell the column is -1, which also gives 0.
    m_tvScheduleSegment->setRangeFillingStyle(current.column() == 2 ? 3 : 0);
}
