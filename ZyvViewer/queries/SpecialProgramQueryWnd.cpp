/*
 * Lets the user tick queries, runs them over the current model and shows the hits as a tree. The
 * constructor creates the queries first, then the query page, whose check boxes and edits write
 * straight into m_hashQueryEnabled and the query objects, then the result page. slotQuery reads
 * that state, passes the ids of a query through filterByFloorAndType and sortByFloor, fills
 * m_resultModel and turns to the result page; goBack returns. The viewer's transparency is handled
 * apart from the queries, in setTransparent, goBack and onClose.
 */
#include "SpecialProgramQueryWnd.h"

#include "LongSpanBeamQuery.h"

#include <EdoManager.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <ModelViewer.h>
#include <TreeWidget.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <cfloat>
#include <cmath>

namespace {

// The result page: resets the expand level whenever it is shown.
class ResultPage : public QWidget
{
public:
    using QWidget::QWidget;
    // Receives the level to select, 0 here; buildResultPage sets it once the combo box exists.
    std::function<void(int)> m_onShow;
    // The stacked layout shows its current page through this virtual call, so a page switch
    // reaches the hook without a signal.
    void setVisible(bool visible) override
    {
        QWidget::setVisible(visible);
        if (visible && m_onShow)
            m_onShow(0);
    }
};

// Standard items are editable by default, which would let the user overwrite hits in the tree. The
// caller owns the item until it is appended to a model or parent item.
QStandardItem *item(const QString &text)
{
    auto *i = new QStandardItem(text);
    i->setEditable(false);
    return i;
}

// Uses the class name as context, the same one that tr() inside the class would use, for texts in
// this file.
QString trText(const char *text)
{
    return QCoreApplication::translate("SpecialProgramQueryWnd", text);
}

} // namespace

SpecialProgramQueryWnd::SpecialProgramQueryWnd(QWidget *parent, TreeWidget *floorTree, TreeWidget *elementTypeTree,
                                               ModelViewer *viewer)
    : QDialog(parent), m_pFloorTree(floorTree), m_pElementTypeTree(elementTypeTree), m_pViewer(viewer),
      m_progressBar(nullptr, 0, 100)
{
    m_queries.push_back(std::make_unique<LongSpanBeamQuery>());
    // m_listQuery holds plain pointers; the objects stay at their addresses while m_queries owns
    // them. This loop must run before buildQueryPage, which makes one row per entry.
    for (const auto &q : m_queries) {
        m_listQuery.append(q.get());
        m_hashQueryEnabled.insert(q.get(), false);
    }
    setWindowTitle(QStringLiteral("专项方案查询"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Given the dialog as parent, it becomes the dialog's layout and adopts the pages, which are
    // built without a parent.
    m_pStackedLayout = new QStackedLayout(this);
    // The order fixes the indexes: 0 is the query page, 1 the result page. goBack and slotQuery
    // switch by these numbers.
    m_pStackedLayout->addWidget(buildQueryPage());
    m_pStackedLayout->addWidget(buildResultPage());
    m_pStackedLayout->setCurrentIndex(0);
}

SpecialProgramQueryWnd::~SpecialProgramQueryWnd()
{
    // The model has no parent and a view doesn't own its model, so it is deleted by hand. The tree
    // view still exists at this point; Qt's views let go of a model that is destroyed.
    delete m_resultModel;
}

QWidget *SpecialProgramQueryWnd::buildQueryPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    grid->setAlignment(Qt::AlignTop);
    v->addLayout(grid);
    // The row number r is both the grid row and the suffix of the edit's object name, so the first
    // query's edit is "condition0".
    for (int r = 0; r < m_listQuery.size(); ++r) {
        SpecialProgramQueryBase *q = m_listQuery[r];
        auto *check = new QCheckBox(QStringLiteral("启用"), page);
        check->setChecked(false);
        grid->addWidget(check, r, 0);
        m_hashQueryEnabled[q] = false;
        // The caption template is shown without its placeholder, since the condition stands in the
        // edit beside it.
        const QString caption = q->name().replace(QStringLiteral("%1"), QString());
        auto *label = new QLabel(caption, page);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (q->needsCondition()) {
            grid->addWidget(label, r, 1);
            auto *edit = new QLineEdit(page);
            edit->setObjectName(QStringLiteral("condition%1").arg(r));
            edit->setEnabled(false);
            // Set before textChanged is connected, so filling the box doesn't write back to the
            // query.
            edit->setText(q->condition());
            if (q->conditionType() == 1) {
                // The range is left open and only the decimals are limited: with one decimal, 8.5
                // can be typed but 8.55 can't. The edit owns the validator.
                auto *validator = new QDoubleValidator(-DBL_MAX, DBL_MAX, q->conditionDecimals(), edit);
                validator->setNotation(QDoubleValidator::StandardNotation);
                // Keeps the decimal point a dot whatever the system's locale, so the stored
                // condition text has one form.
                validator->setLocale(QLocale::c());
                edit->setValidator(validator);
            }
            grid->addWidget(edit, r, 2);
            // Unticking only disables the edit; its text and the query's condition stay for the
            // next time the box is ticked.
            connect(check, &QCheckBox::toggled, this, [this, q, edit](bool on) {
                edit->setEnabled(on);
                m_hashQueryEnabled[q] = on;
            });
            // An empty box stores the null text.
            connect(edit, &QLineEdit::textChanged, this,
                    [q](const QString &text) { q->setCondition(text.isEmpty() ? QString() : text); });
        } else {
            // Without a condition there is no edit, so the label takes its column too.
            grid->addWidget(label, r, 1, 1, 2);
            connect(check, &QCheckBox::toggled, this, [this, q](bool on) { m_hashQueryEnabled[q] = on; });
        }
    }
    auto *buttons = new QDialogButtonBox(page);
    QPushButton *run = buttons->addButton(QStringLiteral("查询"), QDialogButtonBox::ActionRole);
    run->setObjectName(QStringLiteral("queryButton"));
    connect(run, &QPushButton::clicked, this, &SpecialProgramQueryWnd::slotQuery);
    v->addWidget(buttons);
    return page;
}

QWidget *SpecialProgramQueryWnd::buildResultPage()
{
    auto *page = new ResultPage;
    auto *v = new QVBoxLayout(page);
    m_pResultTree = new QTreeView(page);
    m_pResultTree->setHeaderHidden(true);
    m_pResultTree->header()->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_pResultTree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The hidden header still sizes the column. Fitting it to the contents, with no stretched last
    // section, makes long names scroll sideways instead of being cut off.
    m_pResultTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pResultTree->header()->setStretchLastSection(false);
    m_resultModel = new QStandardItemModel;
    m_pResultTree->setModel(m_resultModel);
    v->addWidget(m_pResultTree);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(trText("Expand Level: "), page));
    m_expandLevel = new QComboBox(page);
    // The index in this box is the number of levels to open, so the order of the entries matters.
    m_expandLevel->addItems({trText("None"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    row->addWidget(m_expandLevel);
    auto *exportButton = new QPushButton(trText("export"), page);
    exportButton->setEnabled(false);
    row->addWidget(exportButton);
    auto *examExport = new QPushButton(trText("ExamExport"), page);
    examExport->setVisible(false);
    row->addWidget(examExport);
    auto *buttons = new QDialogButtonBox(page);
    QPushButton *back = buttons->addButton(trText("Go Back"), QDialogButtonBox::ActionRole);
    back->setObjectName(QStringLiteral("goBackButton"));
    buttons->addButton(trText("Locate"), QDialogButtonBox::ActionRole);
    buttons->addButton(trText("Previous"), QDialogButtonBox::ActionRole);
    buttons->addButton(trText("Next"), QDialogButtonBox::ActionRole);
    row->addWidget(buttons);
    v->addLayout(row);

    // expandToDepth counts from 0, hence i - 1: level 1 opens the query rows to show floors, level
    // 3 gives depth 2 and also opens floors and types, down to the elements.
    connect(m_expandLevel, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i == 0)
            m_pResultTree->collapseAll();
        else
            m_pResultTree->expandToDepth(i - 1);
    });
    // Selecting 0 collapses the tree through the connection above only if the box stood at another
    // level, as an unchanged index emits nothing.
    page->m_onShow = [this](int i) { m_expandLevel->setCurrentIndex(i); };
    connect(back, &QPushButton::clicked, this, &SpecialProgramQueryWnd::goBack);
    return page;
}

// Resets the flag together with the viewer, so that a later setTransparent(true) applies the
// effect anew. The result model keeps its rows until the next run.
void SpecialProgramQueryWnd::goBack()
{
    if (m_pViewer)
        m_pViewer->clearAllTransparency();
    m_bTransparent = false;
    m_pStackedLayout->setCurrentIndex(0);
}

// Takes a visibility flag and acts only on false, which is also the default for a call without
// argument.
void SpecialProgramQueryWnd::onClose(bool visible)
{
    if (!visible && m_pViewer)
        m_pViewer->clearAllTransparency();
}

void SpecialProgramQueryWnd::setTransparent(bool on)
{
    if (!on) {
        if (m_pViewer)
            m_pViewer->clearAllTransparency();
        m_bTransparent = false;
        return;
    }
    // The effect is already applied, so the walk over the whole model is skipped.
    if (m_bTransparent)
        return;
    if (m_pViewer) {
        m_pViewer->clearAllTransparency();
        // The model is nested by floor; the ids are the keys of the inner containers.
        QSet<quint64> ids;
        const EdoManager::AllEdos &all = MirelEdoManager::instance()->getAllEdo();
        for (const auto &floor : all)
            for (auto it = floor.cbegin(); it != floor.cend(); ++it)
                ids.insert(it.key());
        m_pViewer->setTransparency(ids, 150);
    }
    m_bTransparent = true;
}

void SpecialProgramQueryWnd::slotQuery(bool)
{
    // The first pass checks conditions before anything is cleared, so one missing condition stops
    // the whole run and leaves the earlier results in place. It also counts the queries that share
    // the progress range.
    int enabled = 0;
    for (SpecialProgramQueryBase *q : m_listQuery) {
        if (!m_hashQueryEnabled.value(q))
            continue;
        ++enabled;
        if (q->needsCondition() && q->condition().isEmpty()) {
            QMessageBox box(QMessageBox::Information, QStringLiteral("提示"),
                            QStringLiteral("必须输入查询条件: ") + q->name().replace(QStringLiteral("%1"), QString()) +
                                QStringLiteral("\""),
                            QMessageBox::NoButton, this);
            box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
            box.exec();
            return;
        }
    }
    MirelProject *project = MirelProject::instance();
    QVTTable buildings = project->table(QStringLiteral("building"));
    QVTTable floors = project->table(QStringLiteral("floor"));
    QVTTable specialties = project->table(QStringLiteral("specialty"));
    QVTTable types = project->table(QStringLiteral("element_type"));

    // Deletes all items of the last run, so no item pointer may be kept across runs.
    m_resultModel->clear();
    // Each enabled query gets 100 steps; two queries make a range of 200.
    m_progressBar.SetMaxRange(enabled * 100);
    m_progressBar.UpdateProgress(0);
    m_progressBar.ShowImmediately();

    EdoManager *manager = MirelEdoManager::instance();
    // Position among the enabled queries only, not the row in m_listQuery.
    int k = 0;
    for (SpecialProgramQueryBase *q : m_listQuery) {
        if (!m_hashQueryEnabled.value(q))
            continue;
        // Turns a query's own fraction into overall progress: the second query (k = 1) at 0.5
        // gives 150. k is captured by value, so it stays fixed during the run.
        const QList<quint64> found = q->query([this, k](double f) {
            // Clamped while still a double, because converting a value outside int's range is
            // undefined.
            const double v = std::clamp((k + f) * 100.0, 0.0, double(INT_MAX));
            m_progressBar.UpdateProgress(int(v));
        });
        // Filtering comes first, so the count in the title covers only the hits that pass it.
        const QList<quint64> ids = sortByFloor(filterByFloorAndType(found));
        QString title = q->name();
        if (q->needsCondition())
            title.replace(QStringLiteral("%1"), q->condition());
        // arg() works on the "(%1)" part alone, so a "%1" inside the title or the condition can't
        // swallow the count.
        QStandardItem *queryItem = item(title + QStringLiteral("(%1)").arg(ids.size()));
        m_resultModel->appendRow(queryItem);
        // Both maps start empty for each query, so queries don't share branches. Types are keyed
        // with their floor, giving a type found on two floors a branch under each. Branches appear
        // in the order of first hit, which is why ids must come sorted.
        QMap<quint64, QStandardItem *> floorItems;
        QMap<QPair<quint64, int>, QStandardItem *> typeItems;
        for (quint64 id : ids) {
            const Edo *edo = manager->getEdo(id);
            if (!edo)
                continue;
            QStandardItem *floorItem = floorItems.value(edo->floorID());
            if (!floorItem) {
                const QVTRecord floor = floors.findByID64(edo->floorID());
                // A missing record leaves its side of the "building-floor" text empty; the dash
                // stays.
                const QVTRecord building =
                    floor.isNull() ? QVTRecord() : buildings.findByID64(floor.asUInt64(QStringLiteral("building_id")));
                floorItem = item((building.isNull() ? QString() : building.asString(QStringLiteral("name"))) +
                                 QStringLiteral("-") +
                                 (floor.isNull() ? QString() : floor.asString(QStringLiteral("name"))));
                queryItem->appendRow(floorItem);
                floorItems.insert(edo->floorID(), floorItem);
            }
            const QPair<quint64, int> typeKey(edo->floorID(), edo->elementTypeID());
            QStandardItem *typeItem = typeItems.value(typeKey);
            if (!typeItem) {
                // Searches by the element_type_id column with a text such as "element_type_id =
                // 1015", not by record id.
                const QVTRecord type = types.locateEx(
                    QStringLiteral("%1 = %2").arg(QStringLiteral("element_type_id")).arg(edo->elementTypeID()));
                const QVTRecord specialty =
                    type.isNull() ? QVTRecord() : specialties.findByID64(type.asUInt64(QStringLiteral("specialty_id")));
                typeItem = item((specialty.isNull() ? QString() : specialty.asString(QStringLiteral("name"))) +
                                QStringLiteral("-") + (type.isNull() ? QString() : type.asString(QStringLiteral("name"))));
                floorItem->appendRow(typeItem);
                typeItems.insert(typeKey, typeItem);
            }
            QStandardItem *leaf = item(edo->name());
            // Only leaves carry an element id; query, floor and type rows have no data in this
            // role.
            leaf->setData(QVariant::fromValue<quint64>(edo->ID()), Qt::UserRole);
            typeItem->appendRow(leaf);
        }
        // Completes the query's share even if it reported less or nothing.
        m_progressBar.UpdateProgress(k * 100 + 100);
        ++k;
    }
    m_pResultTree->setModel(m_resultModel);
    // At least one query ran, possibly without hits. With none ticked the query page stays, though
    // the model has been emptied.
    if (k > 0)
        m_pStackedLayout->setCurrentIndex(1);
    m_progressBar.hide();
}

// Keeps an id only if both its floor and its type were collected from the host's trees; order and
// duplicates are preserved.
QList<quint64> SpecialProgramQueryWnd::filterByFloorAndType(const QList<quint64> &ids) const
{
    if (ids.isEmpty())
        return {};
    // An empty set matches nothing, so a null tree leads to an empty result, not to an unfiltered
    // one.
    QSet<UINT64> floors, types;
    if (m_pFloorTree)
        m_pFloorTree->collectLeafIds(floors, 1);
    if (m_pElementTypeTree)
        m_pElementTypeTree->collectLeafIds(types, 1);
    EdoManager *manager = MirelEdoManager::instance();
    QList<quint64> out;
    for (quint64 id : ids) {
        const Edo *edo = manager->getEdo(id);
        if (edo && floors.contains(edo->floorID()) && types.contains(UINT64(edo->elementTypeID())))
            out.append(id);
    }
    return out;
}

// Groups ids by building and floor order, then joins the groups. QMap iterates by ascending key,
// so (2,1), (1,3), (1,-1) come out as (1,-1), (1,3), (2,1). Buildings are ordered by id, and ids
// within a group keep their incoming order.
QList<quint64> SpecialProgramQueryWnd::sortByFloor(const QList<quint64> &ids) const
{
    QVTTable floors = MirelProject::instance()->table(QStringLiteral("floor"));
    EdoManager *manager = MirelEdoManager::instance();
    // (building id, floor order) -> ids in list order.
    QMap<QPair<quint64, qint32>, QList<quint64>> groups;
    for (quint64 id : ids) {
        const Edo *edo = manager->getEdo(id);
        if (!edo)
            continue;
        const QVTRecord floor = floors.findByID64(edo->floorID());
        // Without a floor record the key is (0, 0), so such elements are kept.
        const quint64 building = floor.isNull() ? 0 : floor.asUInt64(QStringLiteral("building_id"));
        const qint32 order = floor.isNull() ? 0 : floor.asInteger(QStringLiteral("order_no"));
        groups[qMakePair(building, order)].append(edo->ID());
    }
    QList<quint64> out;
    for (const auto &g : groups)
        out += g;
    return out;
}
