/*
 * Common base of the feature-animation dialogs: it creates the name, date, task grid and button
 * widgets, fills them from a stored row and checks them on OK. The constructor only prepares
 * widgets; init() must follow, and it has the derived class lay them out before loading. Dates and
 * task boxes depend on each other: ticking a task copies its planned dates, and editing a date
 * drops the task, with signal blockers stopping the two from answering each other. The outcome is
 * reported through accepted() and rejected().
 */
#include "FeatureAnimationDlg.h"

#include "FeatureAnimationWriter.h"
#include "FeatureKeyFrame.h"
#include "Sim4DFeatureResources.h"

#include <ContextMenuTableView.h>
#include <CurrentSchedulePlan.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <QVTGridDataSource.h>
#include <QVTTable.h>
#include <QVTView.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Index of the grid column that receives the tick boxes. It has to agree with the columns of the
// grid style loaded in initTaskGrid.
const int kSelectColumn = 6;
const QString kGreenHint = QStringLiteral("color: rgb(0, 85, 0);");
} // namespace

// The form is not built here, because a virtual call from this constructor would not reach the
// derived class. The widgets have no parent until a layout of the dialog takes them in.
FeatureAnimationDlg::FeatureAnimationDlg(int featureType, const QString &objectName, const QString &title,
                                         const QString &defaultName, QWidget *parent)
    : QDialog(parent), m_featureType(featureType), m_defaultName(defaultName)
{
    initSim4DFeatureResources();
    setObjectName(objectName);
    setWindowTitle(title);
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSize(9);
    setFont(f);
    m_editName = new QLineEdit(defaultName);
    m_editName->setObjectName(QStringLiteral("m_editName"));
    m_editName->setMaximumWidth(300);
    auto makeDate = [](const char *name, const QDate &date) {
        auto *edit = new QDateEdit(date);
        edit->setObjectName(QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-M-d"));
        return edit;
    };
    m_startDate = makeDate("m_startDate", QDate(2019, 1, 1));
    m_endDate = makeDate("m_endDate", QDate(2019, 3, 1));
    label_3 = new QLabel(QStringLiteral("——"));
    label_3->setObjectName(QStringLiteral("label_3"));
    label_3->setMaximumWidth(10);
    // Placeholder text; writeDayCount replaces it during init().
    m_lblDays = new QLabel(QStringLiteral("共10天"));
    m_lblDays->setObjectName(QStringLiteral("m_lblDays"));
    m_lblDays->setMaximumWidth(100);
    label_5 = new QLabel(QStringLiteral("提示：日期可从某条计划提取"));
    label_5->setObjectName(QStringLiteral("label_5"));
    label_5->setStyleSheet(kGreenHint);
    m_tvSchedulePlan = new ContextMenuTableView;
    m_tvSchedulePlan->setObjectName(QStringLiteral("m_tvSchedulePlan"));
    m_btnOk = new QPushButton(QStringLiteral("确定"));
    m_btnOk->setObjectName(QStringLiteral("m_btnOk"));
    m_btnOk->setFixedWidth(80);
    m_btnCancel = new QPushButton(QStringLiteral("取消"));
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_btnCancel->setFixedWidth(80);
}

FeatureAnimationDlg::~FeatureAnimationDlg() = default;

QGroupBox *FeatureAnimationDlg::durationBox()
{
    groupBox = new QGroupBox(QStringLiteral("持续时间"));
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto *v = new QVBoxLayout(groupBox);
    v->setObjectName(QStringLiteral("verticalLayout"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->addWidget(m_startDate);
    row->addWidget(label_3);
    row->addWidget(m_endDate);
    row->addWidget(m_lblDays);
    row->addWidget(label_5);
    row->addStretch();
    v->addLayout(row);
    v->addWidget(m_tvSchedulePlan);
    return groupBox;
}

// Takes row 0, columns 1 and 2, so a derived form adds its own rows from row 1, as the colour
// dialog does.
void FeatureAnimationDlg::addNameRow(QGridLayout *grid)
{
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(10);
    auto *label = new QLabel(QStringLiteral("动画名称："));
    label->setMaximumHeight(25);
    grid->addWidget(label, 0, 1);
    grid->addWidget(m_editName, 0, 2);
}

// The leading stretch pushes the buttons to the right; the widgets in "before" stand left of OK in
// list order.
QHBoxLayout *FeatureAnimationDlg::buttonRow(const QList<QWidget *> &before)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_3"));
    row->addStretch();
    for (QWidget *w : before)
        row->addWidget(w);
    row->addWidget(m_btnOk);
    row->addWidget(m_btnCancel);
    return row;
}

// Call once per dialog, since a second call would build the form again and double the connections.
// An id of 0 means a new animation: no row is looked up, loadContent is skipped and the
// constructor's defaults stand.
void FeatureAnimationDlg::init(quint64 featureAnimationId)
{
    m_featureAnimationId = featureAnimationId;
    buildForm();
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    initTaskGrid();
    connect(m_btnOk, &QPushButton::pressed, this, &FeatureAnimationDlg::slotOk);
    connect(m_btnCancel, &QPushButton::pressed, this, &FeatureAnimationDlg::slotCancel);
    initKind();
    MirelProject *project = MirelProject::instance();
    if (featureAnimationId != 0 && project) {
        const QVTTable table = project->table(FeatureAnimationWriter::tableName());
        m_row = table.isNull() ? QVTRecord() : table.findByID64(featureAnimationId);
        if (!m_row.isNull()) {
            m_editName->setText(m_row.asString(QStringLiteral("name")));
            const QDate start = QDate::fromString(m_row.asString(QStringLiteral("start_date")), Qt::ISODate);
            const QDate end = QDate::fromString(m_row.asString(QStringLiteral("end_date")), Qt::ISODate);
            // A date that does not parse as ISO leaves the default in the field.
            if (start.isValid())
                m_startDate->setDate(start);
            if (end.isValid())
                m_endDate->setDate(end);
            // A null schedule_id becomes 0, the value that stands for "no task" throughout this
            // class.
            m_chosenTaskId = m_row.dataIsNull(QStringLiteral("schedule_id"))
                                 ? 0
                                 : m_row.asUInt64(QStringLiteral("schedule_id"));
            loadContent(FeatureKeyFrame::content(m_row.asString(QStringLiteral("key_frame"))));
        }
    }
    // Comes after the row is loaded, because the boxes are ticked by comparing with
    // m_chosenTaskId.
    addTaskBoxes();
    writeDayCount();
    // Connected last, so that filling the dates above does not run slotDateChanged, which treats a
    // change as an edit by the user.
    connect(m_startDate, &QDateEdit::dateChanged, this, &FeatureAnimationDlg::slotDateChanged);
    connect(m_endDate, &QDateEdit::dateChanged, this, &FeatureAnimationDlg::slotDateChanged);
}

void FeatureAnimationDlg::initTaskGrid()
{
    MirelProject *project = MirelProject::instance();
    const QVTTable schedule = project ? project->table(QStringLiteral("schedule")) : QVTTable();
    if (schedule.isNull())
        return;
    m_tvSchedulePlan->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/AnimationRelateSchedule.KQZ"));
    m_tvSchedulePlan->setViews({schedule.createView(CurrentSchedulePlan::instance()->filterText())});
    m_tvSchedulePlan->sortViews(QStringLiteral("gantt_row"));
    m_tvSchedulePlan->setColumnHiddenByIdentity(QStringLiteral("col_RealStart"), true);
    m_tvSchedulePlan->setColumnHiddenByIdentity(QStringLiteral("col_RealEnd"), true);
}

void FeatureAnimationDlg::addTaskBoxes()
{
    const QVTView view = m_tvSchedulePlan->viewAt(0);
    if (view.isNull())
        return;
    m_tvSchedulePlan->expandAll();
    // Looking up an index may rebuild the rows: take the records first.
    QVector<QVTRecord> tasks;
    for (int i = 0; i < view.recordCount(); ++i)
        tasks.append(view.records(i));
    for (const QVTRecord &task : tasks) {
        auto *box = new QCheckBox;
        box->setMaximumWidth(15);
        // The test against 0 keeps a task with id 0 from being ticked when no task is chosen.
        box->setChecked(task.id64() == m_chosenTaskId && m_chosenTaskId != 0);
        // The id and dates travel with the box, so slotDateSelectChanged can read them from its
        // sender without going back to the record.
        box->setProperty("id", QVariant::fromValue<quint64>(task.id64()));
        box->setProperty("startDatePlan", task.asString(QStringLiteral("start_date_plan")));
        box->setProperty("endDatePlan", task.asString(QStringLiteral("end_date_plan")));
        box->setProperty("startDateReal", task.asString(QStringLiteral("start_date_real")));
        box->setProperty("endDateReal", task.asString(QStringLiteral("end_date_real")));
        // Connected after setChecked. Otherwise ticking the stored task would run
        // slotDateSelectChanged while the dialog is still being filled.
        connect(box, &QCheckBox::stateChanged, this, &FeatureAnimationDlg::slotDateSelectChanged);
        auto *holder = new QWidget;
        auto *h = new QHBoxLayout(holder);
        h->setContentsMargins(5, 0, 5, 0);
        h->addWidget(box);
        // A valid cell hands the holder to the view. Without one the holder becomes a child of the
        // grid, so it is still freed with it and the pointer kept in m_taskBoxes stays usable.
        const QModelIndex cell = m_tvSchedulePlan->treeIndex(task, kSelectColumn);
        if (cell.isValid())
            m_tvSchedulePlan->setIndexWidget(cell, holder);
        else
            holder->setParent(m_tvSchedulePlan);
        m_taskBoxes.insert(task.id64(), box);
    }
}

QString FeatureAnimationDlg::dayCountText(const QDate &start, const QDate &end)
{
    // Both end days count: 2019-01-01 to 2019-03-01 are 59 days apart and show 60, and equal dates
    // show 1. An end one day before the start shows 0.
    return QStringLiteral("共%1天").arg(start.daysTo(end) + 1);
}

void FeatureAnimationDlg::writeDayCount()
{
    m_lblDays->setText(dayCountText(m_startDate->date(), m_endDate->date()));
}

QString FeatureAnimationDlg::animationName() const
{
    // Trimming makes a name of blanks only count as empty in validate().
    return m_editName->text().trimmed();
}

QDate FeatureAnimationDlg::startDate() const
{
    return m_startDate->date();
}

QDate FeatureAnimationDlg::endDate() const
{
    return m_endDate->date();
}

// A date edited by hand no longer belongs to a task, so the ticked box is cleared and the chosen
// id goes back to 0.
void FeatureAnimationDlg::slotDateChanged()
{
    writeDayCount();
    for (QCheckBox *box : qAsConst(m_taskBoxes)) {
        if (!box->isChecked())
            continue;
        const QSignalBlocker block(box);
        box->setChecked(false);
    }
    m_chosenTaskId = 0;
}

void FeatureAnimationDlg::slotDateSelectChanged()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot does
    // nothing.
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!box)
        return;
    const quint64 id = box->property("id").toULongLong();
    // Unticking forgets the task but leaves the dates as they are.
    if (!box->isChecked()) {
        m_chosenTaskId = 0;
        return;
    }
    m_chosenTaskId = id;
    const QDate start = QDate::fromString(box->property("startDatePlan").toString(), Qt::ISODate);
    const QDate end = QDate::fromString(box->property("endDatePlan").toString(), Qt::ISODate);
    {
        // Without the blockers, setDate would run slotDateChanged, which would untick the box just
        // ticked and reset m_chosenTaskId. That slot also writes the day count, hence the call by
        // hand below: planned dates 2024-05-06 to 2024-05-10 show 5 days.
        const QSignalBlocker a(m_startDate);
        const QSignalBlocker b(m_endDate);
        if (start.isValid())
            m_startDate->setDate(start);
        if (end.isValid())
            m_endDate->setDate(end);
        writeDayCount();
    }
    // Keeps at most one task ticked. The blocker is needed because an unticked box sent through
    // this slot would set m_chosenTaskId to 0 and lose the id stored above.
    for (QCheckBox *other : qAsConst(m_taskBoxes)) {
        if (other == box || !other->isChecked())
            continue;
        const QSignalBlocker block(other);
        other->setChecked(false);
    }
}

QString FeatureAnimationDlg::dateMessage() const
{
    return QStringLiteral("开始日期不能大于结束日期");
}

// Returns an empty string when all is well. Every check runs and a later message replaces an
// earlier one, so checkAfterDates wins over the date order, then checkBeforeDates, then the name.
// With an empty name and a start after the end, only the date message is shown, unless
// checkAfterDates adds its own. Equal dates pass.
QString FeatureAnimationDlg::validate() const
{
    QString message;
    if (animationName().isEmpty())
        message = QStringLiteral("动画名称不能为空!");
    const QString before = checkBeforeDates();
    if (!before.isEmpty())
        message = before;
    if (startDate() > endDate())
        message = dateMessage();
    const QString after = checkAfterDates();
    if (!after.isEmpty())
        message = after;
    return message;
}

void FeatureAnimationDlg::slotOk()
{
    // Runs before validate(), so the checks see the state it leaves behind.
    commitEdits();
    const QString message = validate();
    if (!message.isEmpty()) {
        m_lastMessage = message;
        showWarning(message, this);
        return;
    }
    // 1 equals QDialog::Accepted. The signal is emitted directly instead of calling accept(), so
    // this slot neither hides the dialog nor sends finished(); that is up to whoever listens.
    setResult(1);
    emit accepted();
}

void FeatureAnimationDlg::slotCancel()
{
    setResult(0);
    emit rejected();
}

// Closing the window counts as cancelling. The QDialog version is not called, since for a visible
// dialog it would call reject() and send rejected() a second time.
void FeatureAnimationDlg::closeEvent(QCloseEvent *event)
{
    slotCancel();
    event->accept();
}

void FeatureAnimationDlg::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer Escape with reject(); accepting the event here keeps the dialog open.
    // Other keys go on to the base class.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
