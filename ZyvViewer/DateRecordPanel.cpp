/*
 * Builds a panel with a bar of date buttons and lists above a grid that shows one integration
 * table. The constructor makes the widgets; init later hands the table's view to the grid,
 * connects the signals and registers the cell handlers. Date changes pass a range check before the
 * panel filters again. Link buttons exist for rows that have been on screen and are recycled: a
 * model reset moves them to a spare list, from which the rows shown next are served.
 */
#include "DateRecordPanel.h"

#include "CustomComboBox.h"
#include "CustomDateWidget.h"
#include "RotateButton.h"
#include "Global.h"
#include "IntegrationTables.h"
#include "LinkButtons.h"
#include "MessageBoxes.h"
#include "MirelProject.h"
#include "RecordFilters.h"
#include "SyncServer.h"
#include "TransBackgroundTableView.h"
#include "UrlColumnForegroundEventHandler.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVTCustomRowNode.h>
#include <QVTDataSource.h>
#include <QVBoxLayout>

namespace {
QFont panelFont(int points)
{
    QFont f(QStringLiteral("微软雅黑"), points);
    f.setBold(true);
    f.setWeight(75);
    return f;
}

// Captions of a state column whose field has none of its own.
class StateCaptions : public QVTQueryCellValueEvent
{
public:
    StateCaptions(int column, CustomComboBox *list) : m_column(column), m_list(list) {}
    void onQueryCellValue(QVTCustomRowNode *, int column, const QVTField &field, const QVTRecord &, int role,
                          QVariant &value) override
    {
        // Steps in just for the display text of the one column, and leaves fields with enum
        // captions of their own alone. The list is checked because it may be gone by now.
        if (role != Qt::DisplayRole || column != m_column || field.isNull() || field.dataIsNull() || !m_list
            || !field.fieldSchema().enumValues().isEmpty())
            return;
        bool ok = false;
        // The cell's text is read as a number and looked up among the list's ids: " 3 " becomes 3
        // and yields the text of the entry with id 3. Text that is no number, or an id the list
        // lacks, leaves the value as it was.
        const qint64 code = field.asString().trimmed().toLongLong(&ok);
        const QString caption = ok ? m_list->textOfId(code) : QString();
        if (!caption.isEmpty())
            value = caption;
    }

private:
    int m_column;
    // Turns null by itself when the list is destroyed, so the handler doesn't keep a dangling
    // pointer.
    QPointer<CustomComboBox> m_list;
};

} // namespace

DateRecordPanel::DateRecordPanel(const QString &name, const QString &formName, const QSize &formSize,
                                 QWidget *parent)
    : ComponentWidgetBase(name, parent)
{
    ensureRecordPanelResources();
    if (objectName().isEmpty())
        setObjectName(formName);
    resize(formSize);
    setWindowTitle(formName);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(7);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgb(130, 135, 144);"));
    layout->addWidget(line);
    m_bar = new QHBoxLayout;
    m_bar->setObjectName(QStringLiteral("horizontalLayout"));
    m_bar->setSpacing(30);
    m_bar->setContentsMargins(10, -1, -1, -1);
    m_dateLayout = new QHBoxLayout;
    m_dateLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_dateLayout->setSpacing(6);
    m_dateLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_startDate = new CustomDateWidget(this);
    m_startDate->setObjectName(QStringLiteral("m_startDate"));
    m_startDate->setPlaceholderText(QStringLiteral("选择开始时间"));
    auto *dash = new QLabel(QStringLiteral("-"), this);
    dash->setObjectName(QStringLiteral("label"));
    dash->setFixedWidth(5);
    dash->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    m_endDate = new CustomDateWidget(this);
    m_endDate->setObjectName(QStringLiteral("m_endDate"));
    m_endDate->setPlaceholderText(QStringLiteral("选择结束时间"));
    for (CustomDateWidget *d : {m_startDate, m_endDate}) {
        d->setFixedSize(140, 30);
        d->setFont(panelFont(9));
    }
    m_dateLayout->addWidget(m_startDate);
    m_dateLayout->addWidget(dash);
    m_dateLayout->addWidget(m_endDate);
    m_bar->addLayout(m_dateLayout);
    // This stretch stays the last item of the bar; addList and addClearButton count on that when
    // they insert in front of it.
    m_bar->addStretch(1);
    layout->addLayout(m_bar);
    m_tableView = new TransBackgroundTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    layout->addWidget(m_tableView, 1);
    m_pTableView = m_tableView;
    setAutoFillBackground(true);
}

DateRecordPanel::~DateRecordPanel()
{
    // The grid goes with the panel's children, after this: its last reset
    // must not reach the panel's slots any more.
    m_tableView->disconnect(this);
    if (QAbstractItemModel *model = m_tableView->model())
        model->disconnect(this);
    // The data source holds plain pointers to handlers this panel owns. The members are destroyed
    // before the child widgets, so the handlers must leave the lists while both sides still exist.
    if (m_urlHandler && m_tableView->dataSource())
        m_tableView->dataSource()->queryCellAttributeEventList().remove(m_urlHandler.get());
    if (m_stateCaptions && m_tableView->dataSource())
        m_tableView->dataSource()->queryCellValueEventList().remove(m_stateCaptions.get());
}

CustomComboBox *DateRecordPanel::addList(const QString &objectName, int width, const QString &placeholder)
{
    auto *list = new CustomComboBox(this);
    list->setObjectName(objectName);
    list->setFixedSize(width, 30);
    list->setFont(panelFont(9));
    list->setPlaceholderText(placeholder);
    // Goes in just before the closing stretch. With the dates and the stretch the count is 2, so
    // the first list lands at 1, the next at 2, and the order of calls is the order on screen.
    m_bar->insertWidget(m_bar->count() - 1, list);
    // Chains the tab order: the first list follows the end date, later ones follow the list added
    // before them.
    QWidget::setTabOrder(m_lastTab ? m_lastTab : m_endDate, list);
    m_lastTab = list;
    return list;
}

QToolButton *DateRecordPanel::addClearButton()
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("m_btnClear"));
    button->setText(QStringLiteral("清空选项"));
    button->setFixedHeight(30);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(QIcon(QStringLiteral(":/ZyvViewer/Res/Pic/ZyvViewer/clear_brush_white_16x16.png")));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setStyleSheet(QStringLiteral(
        "QToolButton{background:transparent;border-radius:4px;padding:2px 4px;color: rgb(255, 255, 255);"
        "border:1px solid rgb(221,221,221);} QToolButton:pressed{border:1px solid rgb(27,131,230);}"));
    m_bar->insertWidget(m_bar->count() - 1, button);
    return button;
}

void DateRecordPanel::init()
{
    // A grid that has a view is already set up, and a second run would connect everything twice.
    // When the table was not found no view is set, so a later call tries again.
    if (!m_tableView->viewAt(0).isNull())
        return;
    m_tableView->initGrid(gridLayoutPath());
    const QVTTable table = integrationTable(tableName());
    if (table.isNull())
        return;
    m_tableView->setViews({table.createView(QString())});
    afterViewSet();
    connect(SyncServer::instance(), &SyncServer::sigUpdateZyvViewerData, this, &DateRecordPanel::slotUpdateView);
    // Must be the signal before the reset: once the grid has dropped its index widgets, the
    // buttons in them could no longer be saved. The reset signal connected next then fills the
    // visible rows again.
    connect(m_tableView->model(), &QAbstractItemModel::modelAboutToBeReset, this, &DateRecordPanel::spareLinkButtons);
    connect(m_tableView, &ContextMenuTableView::tableViewReset, this, &DateRecordPanel::slotUpdateUrlColumn);
    connect(m_tableView, &ContextMenuTableView::scrollContentsBySignal, this, &DateRecordPanel::slotUpdateUrlColumn);
    // Rows that come into view as the grid grows get their buttons too.
    m_tableView->viewport()->installEventFilter(this);
    m_urlHandler = std::make_unique<UrlColumnForegroundEventHandler>(linkColumns());
    m_tableView->dataSource()->queryCellAttributeEventList().append(m_urlHandler.get());
    // Checked after afterViewSet, so captions set there are still picked up.
    if (m_stateCaptions)
        m_tableView->dataSource()->queryCellValueEventList().append(m_stateCaptions.get());
    firstFill();
    // The view was handed over before the reset connection existed.
    slotUpdateUrlColumn();
    ComponentWidgetBase::init();
}

bool DateRecordPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_tableView->viewport() && !m_tableView->viewAt(0).isNull())
        slotUpdateUrlColumn();
    return ComponentWidgetBase::eventFilter(watched, event);
}

void DateRecordPanel::setStateCaptions(int column, CustomComboBox *list)
{
    // Just stores the handler; init registers it with the data source, so this has to be called
    // before that point.
    m_stateCaptions = std::make_unique<StateCaptions>(column, list);
}

bool DateRecordPanel::checkDateRange(bool startChanged)
{
    const QString start = m_startDate->dateText();
    const QString end = m_endDate->dateText();
    // Comparing text works because "yyyy-MM-dd" sorts by time: "2024-09-30" is less than
    // "2024-10-01". Equal dates pass, and so does a range with one end open.
    if (start.isEmpty() || end.isEmpty() || !(end < start))
        return true;
    CustomDateWidget *changed = startChanged ? m_startDate : m_endDate;
    // Takes back the pick that broke the range. With a start of 2024-05-10, an end moved from
    // 2024-05-12 to 2024-05-03 returns to 2024-05-12. setDate emits no signal, so this doesn't set
    // off another check.
    changed->setDate(changed->lastDate());
    showInformation(QStringLiteral("结束时间不能小于开始时间！"));
    return false;
}

void DateRecordPanel::applyFilter(const QString &filter)
{
    QVTView view = m_tableView->viewAt(0);
    if (view.isNull())
        return;
    view.setFilter(filter);
    // Selection and current cell belong to the rows of the old filter and are not carried over.
    m_tableView->clearSelection();
    m_tableView->clearCurrentIndex();
}

void DateRecordPanel::dateChanged(bool start)
{
    // A refused range leaves the filter in force untouched.
    if (checkDateRange(start))
        refilter();
}

void DateRecordPanel::linkRecordsByCode(const QString &page)
{
    // Covers the rows on screen, so it has to run again after scrolling, resizing or a reset.
    // Repeating it is harmless, as setUrlButton passes over cells that already have a button.
    for (const QVTRecord &r : recordsInView()) {
        const QString detail = cloudDetailUrl(page, r.asUInt64(QStringLiteral("target_id")));
        setUrlButton(m_tableView->treeIndex(r, linkColumn()), r.asString(QStringLiteral("code")), productPageUrl(detail));
    }
}

QString DateRecordPanel::productPageUrl(const QString &detailUrl) const
{
    Global *g = Global::instance();
    // Domain, token and project are read at the time of the call. The finished address is stored
    // with the button, so later changes don't reach links already made.
    return recordfilters::productPageUrl(g->cloudDomain, g->token, MirelProject::instance()->projectIdText(),
                                         detailUrl);
}

QString DateRecordPanel::cloudDetailUrl(const QString &page, quint64 id) const
{
    Global *g = Global::instance();
    return recordfilters::detailUrl(g->cloudDomain, page, id, g->tenantID);
}

QList<QVTRecord> DateRecordPanel::recordsInView() const
{
    QList<QVTRecord> records;
    const QRect area = m_tableView->viewport()->rect();
    // Walks down from the row at the top left corner to the first one wholly outside the viewport.
    // With rows 30 px high from the top of a 100 px viewport, those at 0, 30, 60 and 90 count and
    // the one at 120 ends the walk. An empty grid gives no valid start and thus an empty list.
    for (QModelIndex i = m_tableView->indexAt(QPoint(1, 1)); i.isValid(); i = m_tableView->indexBelow(i)) {
        if (!m_tableView->visualRect(i).intersects(area))
            break;
        // Rows without a record are skipped but don't end the walk.
        if (QVTCustomRowNode *node = m_tableView->rowNode(i))
            if (!node->record().isNull())
                records << node->record();
    }
    return records;
}

QPushButton *DateRecordPanel::setUrlButton(const QModelIndex &index, const QString &text, const QString &url)
{
    // Buttons are made for rows on screen, and for others as they scroll in.
    if (!index.isValid() || m_tableView->indexWidget(index))
        return nullptr;
    QPushButton *button = nullptr;
    // Takes spares until one is still alive; null entries are dropped on the way.
    while (!button && !m_spareButtons.isEmpty())
        button = m_spareButtons.takeLast();
    if (!button) {
        button = makeLinkButton(this);
        // Connected once, when the button is made. A reused button keeps this connection, so one
        // click opens one page.
        connect(button, &QPushButton::clicked, this, &DateRecordPanel::slotLinkClicked);
    }
    button->setText(text);
    // slotOpenUrl reads the address back from this property of the clicked button.
    button->setProperty("url", url);
    m_shownButtons << button;
    putLinkButtonInCell(m_tableView, index, button);
    return button;
}

void DateRecordPanel::spareLinkButtons()
{
    // The grid drops its index widgets at a reset: the buttons leave their
    // containers first and serve the rows shown after it.
    for (const QPointer<QPushButton> &b : qAsConst(m_shownButtons)) {
        // Null when the button was destroyed in the meantime.
        if (!b)
            continue;
        b->hide();
        b->setParent(this);
        m_spareButtons << b;
    }
    // Without this the same buttons would be spared twice at the next reset. If 12 were shown, all
    // 12 are now spare; 10 rows filled afterwards take 10 and leave 2.
    m_shownButtons.clear();
}

QList<QPushButton *> DateRecordPanel::linkButtons(int column) const
{
    QList<QPushButton *> buttons;
    const QVTView view = m_tableView->viewAt(0);
    // A negative column stands for the panel's own link column.
    if (column < 0)
        column = linkColumn();
    for (int i = 0; !view.isNull() && i < view.recordCount(); ++i) {
        // Records whose cell has not been given a button have no index widget, so the result can
        // be shorter than the record count.
        QWidget *box = m_tableView->indexWidget(m_tableView->treeIndex(view.records(i), column));
        if (auto *b = box ? box->findChild<QPushButton *>() : nullptr)
            buttons << b;
    }
    return buttons;
}

void DateRecordPanel::slotLinkClicked()
{
    // A direct call, so sender() in slotOpenUrl still gives the clicked button.
    slotOpenUrl();
}

void DateRecordPanel::slotOpenUrl()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    // Without a push button as sender, as in a plain call from code, nothing is opened.
    if (!button)
        return;
    recordfilters::openWithDefaultApplication(button->property("url").toString(), Global::instance()->cloudDomain);
}

QStringList DateRecordPanel::namesOf(const QString &tableName)
{
    QStringList names;
    const QVTTable t = integrationTable(tableName);
    // A missing table yields an empty list. Names come in record order, with duplicates and empty
    // ones kept, so positions match the records.
    for (int i = 0; !t.isNull() && i < t.recordCount(); ++i)
        names << t.records(i).asString(QStringLiteral("name"));
    return names;
}

void DateRecordPanel::setNamedItems(CustomComboBox *list, const QString &tableName)
{
    QStringList names;
    QVariantList ids;
    const QVTTable t = integrationTable(tableName);
    for (int i = 0; !t.isNull() && i < t.recordCount(); ++i) {
        names << t.records(i).asString(QStringLiteral("name"));
        // Added in the same pass as the name, which keeps one id per text as setItems demands. A
        // missing table gives two empty lists, and that empties the drop-down.
        ids << QVariant::fromValue<quint64>(t.records(i).id64());
    }
    list->setItems(names, ids);
}
