/*
 * Shows the properties of one element in a grid under its QR code, and turns the same data into
 * PNG labels, singly or by the floor, or into a printed page. showEdo loads an element into the
 * text labels, the QR widget, m_printContent and m_propTable; exporting and printing read that
 * state, so an element has to be shown first. SlotExportSetting copies m_propTable into
 * m_settingTable, and the rows marked there choose the lines that saveQRLabel draws. The batch
 * export shows its elements one after another through the same panel and then returns to the one
 * shown before.
 */
#include "EdoPropertyPanel.h"

#include "EdoPropertyText.h"
#include "ExportQRSettingDlg.h"
#include "LabelFonts.h"
#include "SelectExportFloors.h"

#include <CommonServices.h>
#include <ContextMenuTableView.h>
#include <EdoManager.h>
#include <EdoNode.h>
#include <Global.h>
#include <IdHelpers.h>
#include <KRVCommon.h>
#include <ProductConfig.h>
#include <ProgressBar.h>
#include <QRWidget.h>
#include <QVT.h>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryFile>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

// Stands outside the namespace because Q_INIT_RESOURCE declares a global function and does not
// work from within one. The call matters when the resources sit in a static library, where the
// linker may otherwise drop them.
static void initElementPanelQrc()
{
    Q_INIT_RESOURCE(ElementPanel);
}

namespace Sim4DModule {

namespace {

// Each name serves twice: as the table's name and as the master table of its own parent key, so
// the two cannot drift apart.
const QString kProperties = QStringLiteral("properties");
const QString kSetting = QStringLiteral("ExportQRSetting");
// Across the label: 15 pixels of margin, 285 of text up to 300, a gap of 15, the code from 315 to
// 545 and 15 of margin again, which makes 560. A change to one width has to be carried through the
// rectangles in saveQRLabel.
constexpr int kLabelWidth = 560;
constexpr int kLineWidth = 285;
constexpr int kLineHeight = 35;

// Without a loaded translation this returns the source text. A translation must keep the "number =
// name" pairs, since the numbers are the values stored in the type fields.
QString enumNames(const char *text, const char *disambiguation)
{
    return QCoreApplication::translate("EdoPropertyPanel", text, disambiguation);
}

// Callers go on to set enum names, precision and defaults on the returned schema, and rely on it
// still referring to the field in the table although it is returned by value.
QVTFieldSchema addField(QVTTable &table, int kind, const QString &name, int dataType)
{
    QVTFieldSchema f = table.tableSchema().fieldSchemas().add(kind);
    f.setFieldName(name);
    f.setDataType(dataType);
    return f;
}

// Both callers pass the name of the table that holds the field, so parent and child rows live in
// one table.
void makeTree(QVTFieldSchema f, const QString &table)
{
    f.foreignKeySchema().setMasterTableName(table);
    f.foreignKeySchema().setAggregate(true);
    f.foreignKeySchema().setRelationship(0);
}

// Type and specialty names of an element type; false when the type (or,
// with needSpecialty, its specialty) has no record.
bool typeNames(quint64 typeId, QString *type, QString *specialty, bool needSpecialty)
{
    // Cleared first, so that a type without a record, or one without a specialty, yields empty
    // strings instead of what the caller's variables held before.
    type->clear();
    specialty->clear();
    const QVTTable types = CommonServices::table(QStringLiteral("element_type"));
    const QVTRecord t = types.isNull() ? QVTRecord() : types.locate(QStringLiteral("element_type_id"), QVariant(qint64(typeId)));
    if (t.isNull())
        return false;
    *type = t.asString(QStringLiteral("name"));
    // The specialty is reached through the foreign key's master record first. If that gives
    // nothing, the specialty table is searched by the stored id.
    const QVTField key = t.fieldByName(QStringLiteral("specialty_id"));
    QVTRecord s;
    if (key.isValid() && !key.isNull())
        s = key.masterRecord();
    if (s.isNull()) {
        const QVTTable specialties = CommonServices::table(QStringLiteral("specialty"));
        if (!specialties.isNull() && key.isValid())
            s = specialties.findByID64(t.asUInt64(QStringLiteral("specialty_id")));
    }
    // The panel passes false and shows an empty specialty. The batch passes true, because there
    // the specialty names a folder.
    if (s.isNull())
        return !needSpecialty;
    *specialty = s.asString(QStringLiteral("name"));
    return true;
}

// text is the joined form for the panel; building and floor stay apart for the separate lines of a
// label. All three are empty when the floor has no record.
struct FloorNames
{
    QString text, building, floor;
};

FloorNames floorNames(quint64 floorId)
{
    FloorNames out;
    const QVTTable floors = CommonServices::table(QStringLiteral("floor"));
    const QVTRecord f = floors.isNull() ? QVTRecord() : floors.findByID64(floorId);
    if (f.isNull())
        return out;
    out.floor = f.asString(QStringLiteral("name"));
    const QVTTable buildings = CommonServices::table(QStringLiteral("building"));
    const QVTRecord b = buildings.isNull() ? QVTRecord() : buildings.findByID64(f.asUInt64(QStringLiteral("building_id")));
    if (b.isNull()) {
        // A floor whose building is gone: its own name only.
        out.text = out.floor;
        return out;
    }
    out.building = b.asString(QStringLiteral("name"));
    // Building "A" and floor "F3" give "A-F3".
    out.text = out.building + QLatin1Char('-') + out.floor;
    return out;
}

// Both measuredHeight and saveQRLabel take their font from here. If one of them used another, the
// counted lines would no longer match the drawn ones.
QFont settingFont(const QVTRecord &r)
{
    return LabelFonts::lineFont(int(r.asInt64(QStringLiteral("FontSize"))), r.asBoolean(QStringLiteral("IsBold")));
}

} // namespace

EdoPropertyPanel::EdoPropertyPanel(QWidget *parent)
    : QWidget(parent), m_printContent(std::make_shared<PrintContent>())
{
    initElementPanelQrc();
    LabelFonts::install();
    // buildForm makes the actions, buttons and grid, and buildModel the property table; the rest
    // of the constructor connects them, so both have to come first.
    buildForm();
    buildModel();
    m_pToolBtnExport->addAction(m_pacExportQR);
    m_pToolBtnExport->addAction(m_pacBtachExport);
    m_pToolBtnExport->addAction(m_pacExportSetting);
    connect(m_pacExportQR, &QAction::triggered, this, &EdoPropertyPanel::SlotExportQRImage);
    connect(m_pacBtachExport, &QAction::triggered, this, &EdoPropertyPanel::SlotBatchExport);
    connect(m_pacExportSetting, &QAction::triggered, this, &EdoPropertyPanel::SlotExportSetting);
    connect(m_pBtnPrintQR, &QToolButton::clicked, this, &EdoPropertyPanel::SlotPrintQRCode);
    m_tvEdoProp->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/Property.KQZ"));
    m_tvEdoProp->setViews({m_propTable.createView()});
    QPalette pal = m_tvEdoProp->palette();
    pal.setColor(QPalette::Highlight, QColor(51, 153, 255, 255));
    m_tvEdoProp->setPalette(pal);
    // Hidden until an element is shown; before that the value labels hold placeholder text.
    m_pQRWgtTotal->hide();
}

EdoPropertyPanel::~EdoPropertyPanel()
{
    // The grid goes with the children; it must not outlive its views.
    m_tvEdoProp->setViews({});
}

// Two rows: the QR block above, the property grid below. The whole block hangs under
// m_pQRWgtTotal, so a single hide or show switches it. Widgets and actions have the panel or that
// block as parent and are deleted with it.
void EdoPropertyPanel::buildForm()
{
    setWindowTitle(QStringLiteral("EdoPropertyPanel"));
    resize(292, 454);
    m_pacExportQR = new QAction(QStringLiteral("导出"), this);
    m_pacBtachExport = new QAction(QStringLiteral("批量导出"), this);
    m_pacExportSetting = new QAction(QStringLiteral("导出设置"), this);

    auto *gridLayout_3 = new QGridLayout(this);
    gridLayout_3->setSpacing(6);
    gridLayout_3->setContentsMargins(0, 0, 0, 0);
    m_pQRWgtTotal = new QWidget(this);
    m_pQRWgtTotal->setObjectName(QStringLiteral("m_pQRWgtTotal"));
    gridLayout_3->addWidget(m_pQRWgtTotal, 0, 0);
    auto *verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setSpacing(6);
    // Reading the current top margin back keeps the style's value while the other three are fixed.
    // The margin calls below use the same trick.
    verticalLayout_2->setContentsMargins(5, verticalLayout_2->contentsMargins().top(), 5, 5);
    m_tvEdoProp = new ContextMenuTableView(this);
    m_tvEdoProp->setObjectName(QStringLiteral("m_tvEdoProp"));
    verticalLayout_2->addWidget(m_tvEdoProp);
    gridLayout_3->addLayout(verticalLayout_2, 1, 0);

    auto *gridLayout_2 = new QGridLayout(m_pQRWgtTotal);
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    auto *horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(5, 5, 5, horizontalLayout_2->contentsMargins().bottom());
    gridLayout_2->addLayout(horizontalLayout_2, 0, 0);

    auto *verticalLayout = new QVBoxLayout;
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(verticalLayout->contentsMargins().left(), verticalLayout->contentsMargins().top(), 0,
                                       verticalLayout->contentsMargins().bottom());
    m_pQRWidget = new QRWidget(m_pQRWgtTotal);
    m_pQRWidget->setObjectName(QStringLiteral("m_pQRWidget"));
    m_pQRWidget->setFixedSize(130, 130);
    verticalLayout->addWidget(m_pQRWidget);
    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setSpacing(10);
    horizontalLayout->setContentsMargins(horizontalLayout->contentsMargins().left(), 5,
                                         horizontalLayout->contentsMargins().right(), horizontalLayout->contentsMargins().bottom());
    m_pToolBtnExport = new QToolButton(m_pQRWgtTotal);
    m_pToolBtnExport->setObjectName(QStringLiteral("m_pToolBtnExport"));
    m_pToolBtnExport->setText(QStringLiteral("导出"));
    m_pToolBtnExport->setMinimumSize(60, 28);
    m_pToolBtnExport->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A click opens the menu at once. Its entries are the actions that the constructor adds, so
    // the button itself needs no clicked handler.
    m_pToolBtnExport->setPopupMode(QToolButton::InstantPopup);
    m_pToolBtnExport->setAutoRaise(false);
    m_pBtnPrintQR = new QToolButton(m_pQRWgtTotal);
    m_pBtnPrintQR->setObjectName(QStringLiteral("m_pBtnPrintQR"));
    m_pBtnPrintQR->setText(QStringLiteral("打印"));
    m_pBtnPrintQR->setMinimumSize(60, 28);
    m_pBtnPrintQR->setToolButtonStyle(Qt::ToolButtonTextOnly);
    horizontalLayout->addWidget(m_pToolBtnExport);
    horizontalLayout->addWidget(m_pBtnPrintQR);
    verticalLayout->addLayout(horizontalLayout);
    horizontalLayout_2->addLayout(verticalLayout);

    auto *gridLayout = new QGridLayout;
    gridLayout->setSpacing(6);
    gridLayout->setHorizontalSpacing(0);
    gridLayout->setContentsMargins(6, gridLayout->contentsMargins().top(), 0, gridLayout->contentsMargins().bottom());
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 3);
    const auto caption = [this](const QString &text) {
        auto *l = new QLabel(text, m_pQRWgtTotal);
        // 35 pixels, or what the caption needs in the face shown here.
        l->setFixedWidth(std::max(35, l->fontMetrics().horizontalAdvance(text) + 2));
        l->setMinimumHeight(20);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // The text set here stays until showEdo or SlotSelectionChanged replaces it. The object name
    // lets style sheets and findChild reach the label.
    const auto value = [this](const char *name) {
        auto *l = new QLabel(QStringLiteral("TextLabel"), m_pQRWgtTotal);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    };
    m_pLabelElementType = value("m_pLabelElementType");
    m_pLabelEDOName = value("m_pLabelEDOName");
    m_pLabelSpecialty = value("m_pLabelSpecialty");
    m_pLabelPosition = value("m_pLabelPosition");
    m_pLabelAxisR = value("m_pLabelAxisR");
    m_pLabelAxisR->setMargin(0);
    // Unlike the other captions this one is kept in a member, because it has to be hidden together
    // with its value when the element has no position.
    m_pLabelAxisL = caption(QStringLiteral("轴网:"));
    m_pLabelAxisL->setObjectName(QStringLiteral("m_pLabelAxisL"));
    gridLayout->addWidget(caption(QStringLiteral("类型:")), 0, 0);
    gridLayout->addWidget(m_pLabelElementType, 0, 1);
    gridLayout->addWidget(caption(QStringLiteral("名称:")), 1, 0);
    gridLayout->addWidget(m_pLabelEDOName, 1, 1);
    gridLayout->addWidget(caption(QStringLiteral("专业:")), 2, 0);
    gridLayout->addWidget(m_pLabelSpecialty, 2, 1);
    gridLayout->addWidget(caption(QStringLiteral("楼层:")), 3, 0);
    gridLayout->addWidget(m_pLabelPosition, 3, 1);
    gridLayout->addWidget(m_pLabelAxisL, 4, 0);
    gridLayout->addWidget(m_pLabelAxisR, 4, 1);
    horizontalLayout_2->addLayout(gridLayout);
    horizontalLayout_2->addSpacerItem(new QSpacerItem(88, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Item 0 is the code with its buttons, item 1 the texts and item 2 the spacer. Giving the
    // stretch to the spacer keeps the texts next to the code when the panel grows.
    horizontalLayout_2->setStretch(2, 1);
}

// Both tables are defined while the model is in design mode, and the mode goes back to normal at
// the end, before any row is written.
void EdoPropertyPanel::buildModel()
{
    m_model = qvtEngine(QString()).createModel(false, EVLEngine());
    m_model.setMode(qmDesign);
    QVTDatabase db = m_model.New(QStringLiteral("DB"), QStringLiteral("Prop"));
    m_model.add(db);
    // Within this method the string hides the typeNames function above. Both tables use it, so 1
    // marks a group and 2 an attribute in either of them.
    const QString typeNames = enumNames("1 = Group|2 = Attribute", "1 = 分组|2 = 属性");

    m_propTable = db.tables().New(qtkNormal);
    m_propTable.setName(kProperties);
    addField(m_propTable, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    // An attribute points to the row of its group in the same table. Group rows and ungrouped
    // attributes leave the key unset.
    makeTree(addField(m_propTable, qfkForeignKey, QStringLiteral("PropertyPID"), qdtUInt64), kProperties);
    addField(m_propTable, qfkData, QStringLiteral("name"), qdtString);
    addField(m_propTable, qfkEnum, QStringLiteral("type"), qdtInteger).setEnumNames(typeNames);
    addField(m_propTable, qfkData, QStringLiteral("value"), qdtMemo);
    // A decimal, because writeRows puts a group row halfway between two attributes, for example at
    // 4.5 between 4 and 5.
    addField(m_propTable, qfkData, QStringLiteral("Index"), qdtDecimal).setPrecision(3);
    db.tables().add(m_propTable);

    m_settingTable = db.tables().New(qtkNormal);
    m_settingTable.setName(kSetting);
    addField(m_settingTable, qfkPrimaryKey, QStringLiteral("id"), qdtUInt64);
    // The same kind of tree as in the property table. SlotExportSetting reuses the property ids,
    // so the parent links can be copied unchanged.
    makeTree(addField(m_settingTable, qfkForeignKey, QStringLiteral("parent_id"), qdtUInt64), kSetting);
    addField(m_settingTable, qfkEnum, QStringLiteral("type"), qdtInteger).setEnumNames(typeNames);
    addField(m_settingTable, qfkData, QStringLiteral("PropName"), qdtString);
    addField(m_settingTable, qfkData, QStringLiteral("PropValue"), qdtString);
    addField(m_settingTable, qfkData, QStringLiteral("IsExport"), qdtBoolean);
    addField(m_settingTable, qfkData, QStringLiteral("IsBold"), qdtBoolean).setDefaultExpr(QStringLiteral("false"));
    addField(m_settingTable, qfkData, QStringLiteral("Index"), qdtDecimal).setPrecision(3);
    QStringList sizes;
    // Builds "9 = 9|10 = 10" and so on up to 20. One arg call fills both markers, since they carry
    // the same number.
    for (int s = 9; s <= 20; ++s)
        sizes << QStringLiteral("%1 = %1").arg(s);
    QVTFieldSchema size = addField(m_settingTable, qfkEnum, QStringLiteral("FontSize"), qdtInteger);
    size.setEnumNames(sizes.join(QLatin1Char('|')));
    size.setDefaultExpr(QStringLiteral("15"));
    db.tables().add(m_settingTable);
    m_model.setMode(qmNormal);
}

// These getters read the widgets, which act as the store for the shown texts. labelCaption and
// printText build on them, so whatever is written into these labels also ends up in exports.
QString EdoPropertyPanel::typeText() const { return m_pLabelElementType->text(); }
QString EdoPropertyPanel::nameText() const { return m_pLabelEDOName->text(); }
QString EdoPropertyPanel::specialtyText() const { return m_pLabelSpecialty->text(); }
QString EdoPropertyPanel::floorText() const { return m_pLabelPosition->text(); }
QString EdoPropertyPanel::axisText() const { return m_pLabelAxisR->text(); }
// isHidden reports only an explicit hide, so the answer stays right while the panel itself is not
// on screen; isVisible would then be false.
bool EdoPropertyPanel::axisShown() const { return !m_pLabelAxisR->isHidden() && !m_pLabelAxisL->isHidden(); }

// Empties the rows and the ids only. The texts, the QR code, m_printContent and the settings keep
// their values, and callers replace or clear what they need to.
void EdoPropertyPanel::clearShown()
{
    m_propTable.clear();
    m_edoId = 0;
    m_typeId = 0;
}

// Goes from the element to its link row, from there to the detail record, and turns that record's
// id into the key. An empty string comes back as soon as one step is missing.
QString EdoPropertyPanel::trackKey(EDOID id) const
{
    const QVTTable links = CommonServices::table(QStringLiteral("matter_track_detail_edo"));
    if (links.isNull())
        return QString();
    const QVTRecord link = links.locate(QStringLiteral("edo_id"), QVariant(quint64(id)));
    if (link.isNull())
        return QString();
    const QVTField key = link.fieldByName(QStringLiteral("matter_track_detail_id"));
    if (!key.isValid() || key.isNull())
        return QString();
    const QVTRecord detail = key.masterRecord();
    if (detail.isNull())
        return QString();
    QString text;
    GlobalUtils::matterTrackDetailQrKey(detail.id64(), text);
    return text;
}

void EdoPropertyPanel::showEdo(Edo *edo, bool showDetail)
{
    if (!edo)
        return;
    // A slice is represented by its parent, one level up. From here on the id, the QR text and the
    // file name belong to the parent; a slice without a parent is shown as itself.
    if (edo->isSlice() && edo->getParent())
        edo = edo->getParent();
    clearShown();
    m_edoId = edo->edoID();
    m_typeId = quint64(edo->elementTypeID());

    QString typeName, specialtyName;
    // The result can be ignored, as the names are empty when the records are missing.
    typeNames(m_typeId, &typeName, &specialtyName, false);
    const EdoPropertyText::NameParts parts = EdoPropertyText::splitName(edo->name());
    QString position = parts.position;
    const FloorNames floor = floorNames(edo->floorID());

    std::vector<Row> rows;
    QString hoisting;
    const QMap<QString, EdoProperty> &props = edo->getProperty();
    for (auto it = props.cbegin(); it != props.cend(); ++it) {
        const EdoProperty &p = it.value();
        // These properties are dropped before the tests below, so a property that is not shown
        // cannot supply the position or the hoisting order either.
        if (p.code == QLatin1String("QRCode") || p.code == QStringLiteral("二维码") || !p.shown)
            continue;
        Row row;
        row.index = p.displayIndex;
        row.name = p.name.trimmed();
        row.value = EdoPropertyText::formatValue(p);
        row.group = p.group.trimmed();
        // A position found in the element's name wins and the property is only the fallback. It
        // takes the raw value, not the formatted text written to the grid.
        if (position.isEmpty() && row.name == QStringLiteral("构件位置"))
            position = p.value;
        if (row.name == QStringLiteral("吊装顺序"))
            hoisting = p.value;
        rows.push_back(row);
    }

    // The code encodes the project, the track key, the element id and its unique key. m_edoId has
    // to be set by now, because trackKey looks up the link with it.
    const QString base = EdoPropertyText::scanPageBase(ProductConfig::instance()->collaborationServiceUrl());
    m_pQRWidget->setQRData(EdoPropertyText::scanText(base, QString::number(Global::instance()->projectId), trackKey(m_edoId),
                                                     m_edoId, edo->uniqueKey()),
                           3);

    m_pLabelElementType->setText(typeName);
    m_pLabelEDOName->setText(parts.name);
    m_pLabelSpecialty->setText(specialtyName);
    m_pLabelPosition->setText(floor.text);
    // The text is emptied as well as hidden, since labelCaption and printText test the text and
    // not the visibility.
    if (position.isEmpty()) {
        m_pLabelAxisL->hide();
        m_pLabelAxisR->hide();
        m_pLabelAxisR->setText(QString());
    } else {
        m_pLabelAxisL->show();
        m_pLabelAxisR->show();
        m_pLabelAxisR->setText(position);
    }
    m_pQRWgtTotal->show();
    *m_printContent = PrintContent{parts.name, floor.building, floor.floor, position, hoisting};

    // The rows come from a map in key order. Sorting by display index gives writeRows the
    // neighbours it needs to place groups, and a stable sort keeps rows with equal indexes in key
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.index < b.index; });
    writeRows(std::move(rows));
    m_propTable.sort(QStringLiteral("Index"));
    // This decides the final visibility. With showDetail false the element is still fully loaded;
    // only the QR block stays hidden.
    m_pQRWgtTotal->setVisible(showDetail);
}

// Turns the sorted rows into a two-level tree. A group row is made when its name first appears,
// attributes point to it by id, and all records are appended in a single call.
void EdoPropertyPanel::writeRows(std::vector<Row> rows)
{
    QVTRecordList out = QVTRecordList::create();
    QHash<QString, quint64> groups;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        // Tested before the group is looked up, so a group whose rows are all unnamed is not
        // created.
        if (row.name.isEmpty())
            continue;
        quint64 groupId = 0;
        if (!row.group.isEmpty()) {
            // Later rows of a group find it here even when rows of other groups lie between them,
            // so each group name gets one row.
            auto found = groups.constFind(row.group);
            if (found == groups.constEnd()) {
                QVTRecord g = m_propTable.newRecord();
                g.setAsInteger(QStringLiteral("type"), 1);
                g.setAsString(QStringLiteral("name"), row.group);
                // Puts the group just ahead of its first attribute: between rows at 10 and 20 it
                // gets 15, and as the very first row, before 10, it gets 5. The previous row
                // counts even if it was skipped for lack of a name.
                const double index = i == 0 ? row.index / 2.0 : (double(rows[i - 1].index) + row.index) / 2.0;
                g.setAsFloat(QStringLiteral("Index"), index);
                out.add(g);
                // The attributes link to this id before anything is appended, so the code relies
                // on newRecord having assigned it already.
                found = groups.insert(row.group, g.id64());
            }
            groupId = found.value();
        }
        QVTRecord a = m_propTable.newRecord();
        a.setAsInteger(QStringLiteral("type"), 2);
        // 0 stands for no group. The key is then left unset, which SlotExportSetting tests before
        // it copies a parent.
        if (groupId)
            a.setAsUInt64(QStringLiteral("PropertyPID"), groupId);
        a.setAsString(QStringLiteral("name"), row.name);
        a.setAsString(QStringLiteral("value"), row.value);
        a.setAsFloat(QStringLiteral("Index"), row.index);
        out.add(a);
    }
    if (out.count() > 0)
        m_propTable.append(out);
}

void EdoPropertyPanel::showEdoById(EDOID id, bool showDetail)
{
    clearShown();
    // Id 0 means that no element is selected. The batch export also gets here when it ends and
    // nothing was shown before it.
    if (id == 0) {
        m_pQRWgtTotal->hide();
        return;
    }
    EdoManager *manager = EdoManager::instance();
    Edo *edo = manager ? manager->getEdo(id) : nullptr;
    if (!edo)
        return;
    // If the element found carries a different id, it is fetched again under its own id, and
    // nothing more is shown if that fails.
    if (edo->edoID() != id) {
        edo = manager->getEdo(edo->edoID());
        if (!edo)
            return;
    }
    showEdo(edo, showDetail);
}

void EdoPropertyPanel::SlotSelectionChanged(QHash<quint64, EdoNode *> &hashNodes)
{
    // Details appear only for exactly one selected node that has an element. An empty selection,
    // several nodes or a node without an element all fall through to the clearing below.
    if (hashNodes.size() == 1) {
        EdoNode *node = hashNodes.begin().value();
        if (node && node->getEdo()) {
            showEdo(node->getEdo(), true);
            return;
        }
    }
    clearShown();
    m_pQRWgtTotal->hide();
    m_pQRWidget->setQRData(QString(), 3);
    m_pLabelElementType->setText(QString());
    m_pLabelEDOName->setText(QString());
    m_pLabelSpecialty->setText(QString());
    m_pLabelPosition->setText(QString());
}

// ---- labels ----

QImage EdoPropertyPanel::qrImage() const
{
    // Drawn into an image of its own: a grab of the shown widget goes
    // through the window system for every label of a batch.
    QImage image(m_pQRWidget->size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, and with DrawChildren alone the widget's background is
    // not painted, so the white has to come from here.
    image.fill(Qt::white);
    m_pQRWidget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Serves as the caption under the code and, through labelPath, as the base of the file name, so a
// change here alters both.
QString EdoPropertyPanel::labelCaption() const
{
    QString text = typeText() + QLatin1Char(';') + nameText() + QLatin1Char(';') + specialtyText() + QLatin1Char(';') +
                   floorText();
    if (!axisText().isEmpty())
        text += axisText();
    return text;
}

// Puts a semicolon before the position, which labelCaption does not: floor "A-F3" and position
// "X1" give "A-F3;X1" here and "A-F3X1" there.
QString EdoPropertyPanel::printText() const
{
    QString text = typeText() + QLatin1Char(';') + nameText() + QLatin1Char(';') + specialtyText() + QLatin1Char(';') +
                   floorText();
    if (!axisText().isEmpty())
        text += QLatin1Char(';') + axisText();
    return text;
}

// The folder must end with a slash, because the file name is attached directly.
QString EdoPropertyPanel::labelPath(const QString &folder) const
{
    return folder + EdoPropertyText::labelFileName(labelCaption(), m_edoId);
}

// Only attribute rows count. A group row that is marked for export adds no line.
QVTRecordList EdoPropertyPanel::labelRows() const
{
    return m_settingTable.createRecordList(QStringLiteral("(IsExport=True)and(type=2)"));
}

// Finds the text for one chosen row in the element shown now, not in the value stored with the
// setting. That lets one set of choices serve every element of a batch. False means that the
// element has no such attribute and the line is left out.
bool EdoPropertyPanel::lineText(const QVTRecord &setting, QString *text) const
{
    const QString name = setting.asString(QStringLiteral("PropName"));
    // The three fixed names are answered from m_printContent before the table is searched, so they
    // win over a property of the same name.
    if (name == QStringLiteral("单体")) {
        *text = QStringLiteral("单体：") + m_printContent->building;
        return true;
    }
    if (name == QStringLiteral("楼层")) {
        *text = QStringLiteral("楼层：") + m_printContent->floor;
        return true;
    }
    if (name == QStringLiteral("轴网")) {
        *text = QStringLiteral("轴网：") + m_printContent->position;
        return true;
    }
    // The name goes into a quoted literal of the filter, where a single quote has to be doubled:
    // 5' becomes 5''. Otherwise it would end the literal early.
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QVTRecord p = m_propTable.locateEx(QStringLiteral("(name='%1')and(type=2)").arg(quoted));
    if (p.isNull())
        return false;
    *text = p.asString(QStringLiteral("name")) + QLatin1Char(':') + p.asString(QStringLiteral("value"));
    return true;
}

// Computes the label height from the wrapped lines of all chosen rows. With remember set it also
// stores their names under the current element type, including names for which this element has no
// line.
int EdoPropertyPanel::measuredHeight(bool remember)
{
    const QVTRecordList rows = labelRows();
    int lines = 1;
    for (int i = 0; i < rows.count(); ++i) {
        const QVTRecord r = rows.items(i);
        if (remember)
            m_exportNames.insert(m_typeId, r.asString(QStringLiteral("PropName")));
        QString text;
        if (lineText(r, &text))
            lines += EdoPropertyText::lineCount(settingFont(r), text, kLineWidth);
    }
    // The count starts at 1, which leaves a spare line at the bottom. Seven text lines give 8 * 35
    // + 30 = 310; three give 170 and are raised to 300, enough for the caption under the code,
    // which ends at 295.
    return std::max(300, lines * kLineHeight + 30);
}

// Writes the label of the element currently loaded into the folder, which is created if missing
// and must end with a slash. False means that the folder or the file could not be written.
bool EdoPropertyPanel::saveQRLabel(const QString &folder)
{
    if (!directoryExists(folder) && !forceDirectories(folder))
        return false;
    const QString caption = labelCaption();
    const QString path = labelPath(folder);
    const QVTRecordList rows = labelRows();
    const QFlags<Qt::AlignmentFlag> lineAlign = Qt::AlignLeft | Qt::AlignTop;
    // Breaking anywhere keeps a long code without spaces inside its column instead of running into
    // the QR image.
    const int lineFlags = int(lineAlign) | Qt::TextWrapAnywhere;

    QImage image;
    // Without chosen rows the label has four fixed lines. The position gets 70 pixels, room for
    // two lines, and the others 35 each.
    if (rows.count() == 0) {
        image = QImage(kLabelWidth, m_labelHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(LabelFonts::lineFont(15, false));
        p.drawText(QRect(15, 15, 285, 35), lineFlags, QStringLiteral("名称：") + m_printContent->name);
        p.drawText(QRect(15, 50, 285, 35), lineFlags, QStringLiteral("单体：") + m_printContent->building);
        p.drawText(QRect(15, 85, 285, 35), lineFlags, QStringLiteral("楼层：") + m_printContent->floor);
        p.drawText(QRect(15, 120, 285, 70), lineFlags, QStringLiteral("构件位置：") + m_printContent->position);
        p.drawImage(QRect(315, 15, 230, 230), qrImage());
        p.setFont(LabelFonts::captionFont());
        p.drawText(QRect(315, 260, 230, 35), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, caption);
    } else {
        // Measured anew for each label, since the same rows wrap differently with another
        // element's values.
        m_labelHeight = measuredHeight(true);
        image = QImage(kLabelWidth, m_labelHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        // Counts lines of text, not rows. If the first row wraps into two lines it fills 15 to 85,
        // and the next one starts at 15 + 35 * 2 = 85.
        int line = 0;
        for (int i = 0; i < rows.count(); ++i) {
            const QVTRecord r = rows.items(i);
            QString text;
            // A row without text leaves no gap, just as measuredHeight does not count it.
            if (!lineText(r, &text))
                continue;
            const QFont font = settingFont(r);
            const int count = EdoPropertyText::lineCount(font, text, kLineWidth);
            p.setFont(font);
            p.drawText(QRect(15, 15 + kLineHeight * line, kLineWidth, kLineHeight * count), lineFlags, text);
            line += count;
        }
        p.drawImage(QRect(315, 15, 230, 230), qrImage());
        p.setFont(LabelFonts::captionFont());
        p.drawText(QRect(315, 260, 230, 35), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, caption);
    }
    // Written whole or not at all: a temporary file beside it, renamed over
    // it (an export, so no sync to disk for each of thousands of labels).
    QTemporaryFile file(folder + QStringLiteral(".label-XXXXXX.part"));
    // The temporary file lies in the target folder because a rename cannot cross file systems.
    if (!file.open())
        return false;
    // On an early return auto-removal is still on, so the half-written file is deleted with the
    // object.
    if (!image.save(&file, "PNG") || !file.flush())
        return false;
    file.close();
    // QTemporaryFile creates its file for the owner alone. The finished label should be readable
    // by others too.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // On POSIX systems std::rename replaces an existing label in one step, whereas QFile::rename
    // refuses when the target exists.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    // The file has its final name now, so the destructor has nothing left to delete.
    file.setAutoRemove(false);
    return true;
}

// Matches the rows of both tables by name and gives the settings rows the order of the grid. Rows
// without a matching property, such as the fixed ones, keep their index.
void EdoPropertyPanel::renumberSettings()
{
    for (int i = 0; i < m_propTable.recordCount(); ++i) {
        const QVTRecord p = m_propTable.records(i);
        const QString name = p.asString(QStringLiteral("name"));
        // The same offset as in SlotExportSetting: a property at 0 moves to 10, behind the fixed
        // rows at 1, 2 and 3. The two places have to agree.
        const double index = p.asFloat(QStringLiteral("Index")) + 10;
        for (int j = 0; j < m_settingTable.recordCount(); ++j) {
            QVTRecord s = m_settingTable.records(j);
            if (s.asString(QStringLiteral("PropName")) == name)
                s.setAsFloat(QStringLiteral("Index"), index);
        }
    }
    m_settingTable.sort(QStringLiteral("Index"));
}

// Returns an empty string when the user cancels, and the callers then stop without a message.
QString EdoPropertyPanel::chooseFolder()
{
    return QFileDialog::getExistingDirectory(this, QStringLiteral("导出二维码"), QString(), QFileDialog::ShowDirsOnly);
}

void EdoPropertyPanel::inform(const QString &text)
{
    QMessageBox::information(this, QStringLiteral("提示"), text, QMessageBox::Ok);
}

// The dialog stays with the caller, which still reads the choices from it after it closes.
bool EdoPropertyPanel::runDialog(QDialog *dialog)
{
    return dialog->exec() == QDialog::Accepted;
}

// The dialog changes the printer object in place, so the caller paints with the settings chosen
// here.
bool EdoPropertyPanel::choosePrinter(QPrinter *printer)
{
    QPrintDialog dialog(printer, this);
    return dialog.exec() == QDialog::Accepted;
}

void EdoPropertyPanel::SlotExportQRImage()
{
    renumberSettings();
    const QString folder = chooseFolder();
    if (folder.isEmpty())
        return;
    // The slash is added because saveQRLabel expects a folder that ends with one.
    inform(saveQRLabel(folder + QLatin1Char('/')) ? QStringLiteral("导出成功") : QStringLiteral("导出失败"));
}

// ---- settings ----

void EdoPropertyPanel::addFixedSettingRow(const QString &name, const QString &value, double index)
{
    // The copied rows keep the ids of their properties, so a fixed row takes one above the
    // largest: 42 after 41, or 1 in an empty table. The copies therefore have to be appended
    // first.
    quint64 id = 0;
    for (int i = 0; i < m_settingTable.recordCount(); ++i)
        id = std::max(id, m_settingTable.records(i).id64());
    QVTRecord r = m_settingTable.newRecord();
    r.setID64(id + 1);
    r.setAsInteger(QStringLiteral("type"), 2);
    r.setAsString(QStringLiteral("PropName"), name);
    r.setAsString(QStringLiteral("PropValue"), value);
    r.setAsBoolean(QStringLiteral("IsExport"), true);
    r.setAsBoolean(QStringLiteral("IsBold"), false);
    r.setAsInteger(QStringLiteral("FontSize"), 15);
    r.setAsFloat(QStringLiteral("Index"), index);
    m_settingTable.append(r);
}

void EdoPropertyPanel::SlotExportSetting()
{
    // The settings are rebuilt from the shown element each time; only the names kept in
    // m_exportNames carry earlier choices over.
    m_settingTable.clear();
    QSet<QString> premarked;
    // Names chosen before for this element type are marked again. If there are none for it, the
    // names kept for other types are dropped.
    if (m_exportNames.contains(m_typeId)) {
        const QList<QString> names = m_exportNames.values(m_typeId);
        premarked = QSet<QString>(names.begin(), names.end());
    } else {
        m_exportNames.clear();
    }
    QVTRecordList copies = QVTRecordList::create();
    for (int i = 0; i < m_propTable.recordCount(); ++i) {
        const QVTRecord p = m_propTable.records(i);
        const QString name = p.asString(QStringLiteral("name"));
        QVTRecord s = m_settingTable.newRecord();
        // With the id taken over, the parent links copied below point to the right group without
        // any translation.
        s.setID64(p.id64());
        if (!p.isNull(QStringLiteral("PropertyPID")))
            s.setAsUInt64(QStringLiteral("parent_id"), p.asUInt64(QStringLiteral("PropertyPID")));
        s.setAsString(QStringLiteral("PropName"), name);
        s.setAsString(QStringLiteral("PropValue"), p.asString(QStringLiteral("value")));
        // The two name attributes always start marked, the others only if they were chosen before
        // for this type.
        s.setAsBoolean(QStringLiteral("IsExport"), name == QStringLiteral("名称") || name == QStringLiteral("构件名称") ||
                                                       premarked.contains(name));
        s.setAsInteger(QStringLiteral("type"), int(p.asInt64(QStringLiteral("type"))));
        s.setAsFloat(QStringLiteral("Index"), p.asFloat(QStringLiteral("Index")) + 10);
        s.setAsBoolean(QStringLiteral("IsBold"), false);
        s.setAsInteger(QStringLiteral("FontSize"), 15);
        copies.add(s);
    }
    if (copies.count() > 0)
        m_settingTable.append(copies);
    // Without property rows the settings stay empty, and the fixed rows are not offered either.
    if (m_propTable.recordCount() > 0) {
        // Indexes 1 to 3 put the fixed rows ahead of the copied ones, whose indexes were moved up
        // by 10.
        addFixedSettingRow(QStringLiteral("单体"), m_printContent->building, 1);
        addFixedSettingRow(QStringLiteral("楼层"), m_printContent->floor, 2);
        if (!m_printContent->position.isEmpty())
            addFixedSettingRow(QStringLiteral("轴网"), m_printContent->position, 3);
    }
    m_settingTable.sort(QStringLiteral("Index"));

    ExportQRSettingDlg dialog(m_model, this);
    if (runDialog(&dialog)) {
        // Emptied before measuredHeight stores the names marked now; otherwise names that were
        // just unmarked would come back the next time.
        m_exportNames.clear();
        // The label takes its lines in the order the rows were moved to.
        m_settingTable.sort(QStringLiteral("Index"));
        m_labelHeight = measuredHeight(true);
    } else {
        // On cancel the height returns to 300, the smallest that measuredHeight gives.
        m_labelHeight = 300;
    }
}

// ---- batch and print ----

void EdoPropertyPanel::SlotBatchExport()
{
    QWidget *owner = parentWidget() ? parentWidget() : this;
    auto *dialog = new SelectExportFloors(owner);
    dialog->init(QString(), 0);
    if (!runDialog(dialog))
        return;
    const quint64 buildingId = dialog->buildingId();
    // "12;15;" gives two ids; the empty part after the last separator is dropped.
    const QStringList floorIds = dialog->floorIds().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QString folder = chooseFolder();
    if (folder.isEmpty())
        return;
    // Checked once before the work starts: if the chosen building has no record, nothing is
    // exported.
    const QVTTable buildings = CommonServices::table(QStringLiteral("building"));
    if (buildings.isNull() || buildings.findByID64(buildingId).isNull()) {
        inform(QStringLiteral("导出失败"));
        return;
    }
    ProgressBar progress(this, 0, 100);
    // A provisional range in floors, replaced below once the number of elements is known.
    progress.SetMaxRange(floorIds.size());
    progress.UpdatePrompt(QStringLiteral("正在导出二维码..."));
    progress.UpdateProgress(0);
    progress.ShowImmediately();

    // The loop shows its elements in this panel and overwrites m_edoId, so the current id is kept
    // for the end.
    const EDOID saved = m_edoId;
    // Keeps observers of the model quiet while the rows change for each element. The lock has to
    // be released on both ways out, after the loop and in the catch block.
    m_model.beginLockObservers();
    int written = 0, failed = 0;
    try {
        EdoManager *manager = EdoManager::instance();
        // Gives the reference below something to bind to when there is no manager; the loops then
        // find no elements.
        EdoManager::AllEdos empty;
        EdoManager::AllEdos &all = manager ? manager->getAllEdo() : empty;
        int total = 0;
        for (const QString &f : floorIds)
            total += all.value(f.toULongLong()).size();
        progress.SetMaxRange(total);
        progress.UpdateProgress(0);
        const QVTTable floors = CommonServices::table(QStringLiteral("floor"));
        int counter = 0;
        QElapsedTimer sinceRepaint;
        sinceRepaint.start();
        for (const QString &f : floorIds) {
            const quint64 floorId = f.toULongLong();
            const QVTRecord floor = floors.isNull() ? QVTRecord() : floors.findByID64(floorId);
            const QString floorName = floor.isNull() ? QString() : floor.asString(QStringLiteral("name"));
            progress.UpdatePrompt(QStringLiteral("正在导出") + floorName);
            sinceRepaint.restart();
            const QString floorPart = EdoPropertyText::folderPart(floorName);
            // Names are looked up once per type and floor, as each lookup may search two tables. A
            // type without names is remembered too, through known.
            struct Names { bool known; QString type, specialty; };
            QHash<quint64, Names> cache;
            const auto edos = all.constFind(floorId);
            if (edos == all.constEnd())
                continue;
            for (auto it = edos->cbegin(); it != edos->cend(); ++it) {
                // Counted before the tests that skip an element, so the bar still reaches the
                // total.
                ++counter;
                // Limits updates of the bar to about ten a second, because drawing it for each
                // element would slow the export.
                if (sinceRepaint.elapsed() >= 100) {
                    progress.UpdateProgress(counter);
                    sinceRepaint.restart();
                }
                if (floor.isNull())
                    continue; // no record: nothing to name the folder by
                Edo *edo = it.value();
                if (!edo)
                    continue;
                const quint64 typeId = quint64(edo->elementTypeID());
                auto names = cache.constFind(typeId);
                if (names == cache.constEnd()) {
                    Names n;
                    n.known = typeNames(typeId, &n.type, &n.specialty, true);
                    names = cache.insert(typeId, n);
                }
                // An element without a type or specialty record is passed over and not counted as
                // failed.
                if (!names->known)
                    continue;
                const QString typePart = EdoPropertyText::folderPart(names->type);
                const QString specialtyPart = EdoPropertyText::folderPart(names->specialty);
                // A name that leaves nothing usable for a folder would drop a level from the
                // floor/type/specialty path, so the element counts as failed.
                if (floorPart.isEmpty() || typePart.isEmpty() || specialtyPart.isEmpty()) {
                    ++failed;
                    continue;
                }
                // Loads the state that saveQRLabel reads, so the two calls belong together in this
                // order.
                showEdoById(it.key(), true);
                if (saveQRLabel(folder + QLatin1Char('/') + floorPart + QLatin1Char('/') + typePart + QLatin1Char('/') +
                                specialtyPart + QLatin1Char('/')))
                    ++written;
                else
                    ++failed;
            }
        }
        // The time limit may have held back the last steps, so the final count is set here.
        progress.UpdateProgress(counter);
        // Released before the earlier element is shown again, so that observers hear of the rows
        // that stay.
        m_model.endLockObservers();
        showEdoById(saved, true);
        delete dialog;
        inform(failed == 0 ? QStringLiteral("导出成功")
                           : QStringLiteral("导出失败：%1 个二维码未能导出").arg(failed));
        progress.close();
    } catch (...) {
        // The exception may also come after the lock was released above, and the test prevents a
        // second release.
        if (m_model.observersLocked())
            m_model.endLockObservers();
        delete dialog;
        progress.close();
        inform(QStringLiteral("导出失败"));
    }
    // Sent after success and after an exception, then with the counts reached so far. The early
    // returns above do not send it.
    emit batchExportFinished(written, failed);
}

void EdoPropertyPanel::SlotPrintQRCode()
{
    // At screen resolution a unit is about a screen pixel, so the fixed offsets below and the text
    // keep a sensible size on paper.
    QPrinter printer(QPrinter::ScreenResolution);
    if (!choosePrinter(&printer))
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        inform(QStringLiteral("打印失败"));
        return;
    }
    const QImage image = qrImage();
    // The code takes the middle third of the page. With a width of 900 it covers 300 to 600 across
    // and 30 to 330 down, and the text starts at 345, 15 below it.
    const int w = painter.viewport().width() / 3;
    painter.drawImage(QRect(w, 30, w, w), image);
    painter.drawText(QRect(w, w + 45, w, w), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, printText());
    painter.end();
}

} // namespace Sim4DModule
