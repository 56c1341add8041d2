/*
 * Edits the custom filter of the task grid and turns the stored filter into query text. initFilter
 * loads the row of schedule_filter into the widgets, SlotSetFilter keeps the enabled states and
 * the readable summary in step with them, and accept writes the widgets back to the row.
 * filterText and segmentFilterText read that row and not the widgets, so edits have no effect on
 * them before accept. The date edits push each other so that the start does not pass the end.
 * Stored numbers are tied to widget order: the combo index is the time type, and a state is its
 * box position plus one.
 */
#include "ScheduleFilterDlg.h"

#include "CheckFilterDlg.h"
#include "SegmentWBSTree.h"

#include <MirelProject.h>
#include <ScheduleQueries.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QVBoxLayout>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <algorithm>

namespace Sim4DModule {

namespace {

// Gives a null table when no project is loaded, so callers test isNull instead of looking at the
// project.
QVTTable projectTable(const char *name)
{
    MirelProject *project = MirelProject::instance();
    return project && project->isLoaded() ? project->table(QLatin1String(name)) : QVTTable();
}

// The filter lives in the first row; a missing or empty table gives a null record. Setters called
// on the result are how accept and setTimeLineRange store values.
QVTRecord filterRecord()
{
    const QVTTable t = projectTable("schedule_filter");
    return t.isNull() || t.recordCount() == 0 ? QVTRecord() : t.records(0);
}

QDate isoDate(const QString &text)
{
    // The first ten characters are the date part, so a text with a time behind it is read as well.
    // Empty or malformed text gives an invalid date, which callers test with isValid.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

// The unsigned integer each part of a comma list starts with; whatever
// follows it, and parts without one, are dropped.
QStringList unsignedParts(const QString &text)
{
    // At most 19 digits are taken, which cannot overflow 64 bits. Numbers are printed anew, so "
    // 12abc,x,007" gives "12" and "7". Only digits come out, which lets the filter builders put
    // the parts straight into an expression and lets initFilter compare them as text.
    static const QRegularExpression leading(QStringLiteral("^\\s*(\\d{1,19})"));
    QStringList out;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = leading.match(part);
        bool ok = false;
        const quint64 v = m.hasMatch() ? m.captured(1).toULongLong(&ok) : 0;
        if (ok)
            out << QString::number(v);
    }
    return out;
}

// The order is part of the stored format: position plus one is written to work_state and compared
// with schedule_status_dict_id. Moving an entry would change the meaning of saved filters.
const char *const kStateCaptions[] = {"未开始", "正常开始", "延迟开始", "可能延迟", "正常完成", "延迟完成"};

} // namespace

ScheduleFilterDlg::ScheduleFilterDlg(QWidget *parent) : QDialog(parent)
{
    resize(509, 500);
    setWindowTitle(tr("自定义过滤"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);

    auto *timeBox = new QGroupBox(tr("时间类型"), this);
    auto *timeRow = new QHBoxLayout(timeBox);
    m_pCbTimeType = new QComboBox(timeBox);
    // The index is stored as time_type: 0 (blank) for no time condition, 1 for planned and 2 for
    // actual dates.
    m_pCbTimeType->addItems({QString(), tr("计划时间"), tr("实际时间")});
    m_pCbTimeType->setCurrentIndex(0);
    m_pckFilterByTimeLine = new QCheckBox(tr("按时间轴过滤"), timeBox);
    m_pEdtStartTime = new QDateEdit(timeBox);
    m_pEdtEndTime = new QDateEdit(timeBox);
    for (QDateEdit *e : {m_pEdtStartTime, m_pEdtEndTime}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        e->setCalendarPopup(true);
    }
    timeRow->addWidget(m_pCbTimeType);
    timeRow->addWidget(m_pckFilterByTimeLine);
    timeRow->addWidget(new QLabel(tr("开始时间:"), timeBox));
    timeRow->addWidget(m_pEdtStartTime);
    timeRow->addWidget(new QLabel(tr("完成时间:"), timeBox));
    timeRow->addWidget(m_pEdtEndTime);
    timeRow->addStretch();
    layout->addWidget(timeBox);

    auto *stateBox = new QGroupBox(tr("任务状态过滤"), this);
    auto *stateRow = new QHBoxLayout(stateBox);
    for (const char *caption : kStateCaptions) {
        auto *box = new QCheckBox(tr(caption), stateBox);
        m_stateBoxes << box;
        stateRow->addWidget(box);
    }
    layout->addWidget(stateBox);

    auto *criticalBox = new QGroupBox(tr("关键任务过滤"), this);
    auto *criticalRow = new QHBoxLayout(criticalBox);
    criticalRow->setSpacing(6);
    m_pBtnNone = new QRadioButton(tr("全部"), criticalBox);
    m_pBtnCriticalPath = new QRadioButton(tr("关键任务"), criticalBox);
    m_pBtnUnCriticalPath = new QRadioButton(tr("非关键任务"), criticalBox);
    auto *group = new QButtonGroup(this);
    for (QRadioButton *b : {m_pBtnNone, m_pBtnCriticalPath, m_pBtnUnCriticalPath}) {
        group->addButton(b);
        criticalRow->addWidget(b);
    }
    m_pBtnNone->setChecked(true);
    layout->addWidget(criticalBox);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    auto *segmentBox = new QGroupBox(tr("流水段过滤"), splitter);
    auto *segmentLayout = new QGridLayout(segmentBox);
    segmentLayout->setSpacing(6);
    segmentLayout->setContentsMargins(11, 11, 11, 11);
    m_pSegmentFilterWnd = new SegmentWBSTree(segmentBox);
    segmentLayout->addWidget(m_pSegmentFilterWnd, 0, 0);
    splitter->addWidget(segmentBox);
    // An empty pane that takes the remaining width, at first about two thirds, beside the segment
    // tree.
    splitter->addWidget(new QWidget(splitter));
    splitter->setSizes({200, 400});
    layout->addWidget(splitter, 1);

    auto *buttons = new QHBoxLayout;
    m_pBtnFilter = new QPushButton(tr("查看过滤条件"), this);
    m_pBtnOk = new QPushButton(tr("确定"), this);
    m_pBtnCancel = new QPushButton(tr("取消"), this);
    buttons->addWidget(m_pBtnFilter);
    buttons->addStretch();
    buttons->addWidget(m_pBtnOk);
    buttons->addWidget(m_pBtnCancel);
    layout->addLayout(buttons);

    connect(m_pBtnOk, &QPushButton::clicked, this, &ScheduleFilterDlg::accept);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &ScheduleFilterDlg::reject);
    connect(m_pBtnFilter, &QPushButton::clicked, this, &ScheduleFilterDlg::SlotCheckFilter);
    // Slots on one signal run in the order they were connected. The slots that correct the dates
    // are therefore connected before SlotSetFilter, which then builds its summary from the
    // corrected dates.
    connect(m_pCbTimeType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ScheduleFilterDlg::SlotInitStartEndDate);
    connect(m_pckFilterByTimeLine, &QCheckBox::stateChanged, this, &ScheduleFilterDlg::SlotFilterTimeModeChanged);
    connect(m_pEdtStartTime, &QDateEdit::dateChanged, this, &ScheduleFilterDlg::SlotSDateChanged);
    connect(m_pEdtEndTime, &QDateEdit::dateChanged, this, &ScheduleFilterDlg::SlotEDateChanged);
    connect(m_pCbTimeType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ScheduleFilterDlg::SlotSetFilter);
    connect(m_pEdtStartTime, &QDateEdit::dateChanged, this, &ScheduleFilterDlg::SlotSetFilter);
    connect(m_pEdtEndTime, &QDateEdit::dateChanged, this, &ScheduleFilterDlg::SlotSetFilter);
    for (QCheckBox *box : m_stateBoxes)
        connect(box, &QCheckBox::stateChanged, this, &ScheduleFilterDlg::SlotSetFilter);
    // The clicked signal comes from the user and not from setChecked, so code that sets these
    // buttons has to call SlotSetFilter itself, as initFilter does.
    for (QRadioButton *b : {m_pBtnNone, m_pBtnCriticalPath, m_pBtnUnCriticalPath})
        connect(b, &QRadioButton::clicked, this, &ScheduleFilterDlg::SlotSetFilter);
    connect(m_pSegmentFilterWnd, &QTreeView::clicked, this, &ScheduleFilterDlg::SlotSetFilter);
}

ScheduleFilterDlg::~ScheduleFilterDlg() = default;

// Loads the widgets from the stored row, falling back to defaults where there is no row. The dates
// come from the first source with two valid ends: the time line if that mode is on, the stored
// range, the overall range in schedule_option, then today.
void ScheduleFilterDlg::initFilter(const QDate &timeLineStart, const QDate &timeLineEnd)
{
    const QVTRecord f = filterRecord();
    const QVTTable options = projectTable("schedule_option");
    const QVTRecord option = options.isNull() || options.recordCount() == 0 ? QVTRecord() : options.records(0);
    // Set before the combo changes, because SlotInitStartEndDate reads these dates when the time
    // line box is checked.
    m_timeLineStart = timeLineStart;
    m_timeLineEnd = timeLineEnd;
    // Clamped to the three combo entries: a stored 7 becomes 2 and -1 becomes 0.
    const int type = f.isNull() ? 0 : std::max(0, std::min(2, f.asInteger(QStringLiteral("time_type"))));
    // A changed index runs SlotInitStartEndDate, which may put its own dates into the edits; the
    // setDate calls below overwrite them.
    m_pCbTimeType->setCurrentIndex(type);
    m_pckFilterByTimeLine->setChecked(!f.isNull() && f.asBoolean(QStringLiteral("is_filter_by_time_line")));
    m_pckFilterByTimeLine->setEnabled(type != 0);
    QDate start, end;
    if (m_pckFilterByTimeLine->isChecked() && m_timeLineStart.isValid() && m_timeLineEnd.isValid()) {
        start = m_timeLineStart;
        end = m_timeLineEnd;
    } else if (!f.isNull() && isoDate(f.asString(QStringLiteral("start_date"))).isValid()
               && isoDate(f.asString(QStringLiteral("end_date"))).isValid()) {
        start = isoDate(f.asString(QStringLiteral("start_date")));
        end = isoDate(f.asString(QStringLiteral("end_date")));
    } else if (!option.isNull() && isoDate(option.asString(QStringLiteral("grand_start_time"))).isValid()
               && isoDate(option.asString(QStringLiteral("grand_end_time"))).isValid()) {
        start = isoDate(option.asString(QStringLiteral("grand_start_time")));
        end = isoDate(option.asString(QStringLiteral("grand_end_time")));
    } else {
        start = end = QDate::currentDate();
    }
    // The change slots may move the other edit in between. With 1 to 5 shown and 10 to 20 wanted,
    // setting the start to 10 pushes the end to 10, and the next line sets it to 20.
    m_pEdtStartTime->setDate(start);
    m_pEdtEndTime->setDate(end);
    const bool edits = type != 0 && !m_pckFilterByTimeLine->isChecked();
    m_pEdtStartTime->setEnabled(edits);
    m_pEdtEndTime->setEnabled(edits);
    const QStringList states = f.isNull() ? QStringList() : unsignedParts(f.asString(QStringLiteral("work_state")));
    // A work_state of "1,4" checks the first and the fourth box.
    for (int i = 0; i < m_stateBoxes.size(); ++i)
        m_stateBoxes.at(i)->setChecked(states.contains(QString::number(i + 1)));
    const int critical = f.isNull() ? 0 : f.asInteger(QStringLiteral("critical_path"));
    (critical == 1 ? m_pBtnCriticalPath : critical == 2 ? m_pBtnUnCriticalPath : m_pBtnNone)->setChecked(true);
    QList<quint64> ids;
    const QVTTable segments = projectTable("segment");
    // Ids whose segment is no longer in the project are dropped, so they also vanish from the row
    // at the next accept.
    if (!f.isNull() && !segments.isNull()) {
        for (const QString &part : unsignedParts(f.asString(QStringLiteral("segment_ids"))))
            if (!segments.findByID64(part.toULongLong()).isNull())
                ids << part.toULongLong();
    }
    m_pSegmentFilterWnd->setCheckedSegments(ids);
    // Needed at the end because setting the radio buttons and the checked segments in code does
    // not pass through their clicked signals.
    SlotSetFilter();
}

QString ScheduleFilterDlg::filterText() const
{
    // Starting with a true term lets each condition be appended with "and", and leaves a valid
    // expression when none applies. Segments are not part of this text; segmentFilterText gives
    // them separately.
    QString text = QStringLiteral("(true) ");
    const QVTRecord f = filterRecord();
    if (f.isNull())
        return text;
    const QDate start = isoDate(f.asString(QStringLiteral("start_date")));
    const QDate end = isoDate(f.asString(QStringLiteral("end_date")));
    const int type = f.asInteger(QStringLiteral("time_type"));
    // Both dates and a type of 1 or 2 are needed, otherwise time does not restrict the tasks. The
    // time line flag is not read here, since accept and setTimeLineRange store the time line's
    // dates in the same two fields.
    if (start.isValid() && end.isValid() && (type == 1 || type == 2)) {
        const QString s = start.toString(Qt::ISODate);
        const QString e = end.toString(Qt::ISODate);
        // Accepts tasks that overlap the range: inside it, across its start, or across its end.
        // For a range of days 10 to 20, a task on 12 to 15 passes the first test, 5 to 12 the
        // second and 18 to 25 the third, while 21 to 25 passes none.
        if (type == 1)
            text += QStringLiteral(" and ((start_date_plan >= \"%1\") and (end_date_plan<= \"%2\") \t\t\t\t\t\t\t\t\tor "
                                   "((start_date_plan<= \"%1\") and (end_date_plan>= \"%1\")) \t\t\t\t\t\t\t\t\tor "
                                   "((start_date_plan<= \"%2\") and (end_date_plan>= \"%2\")))")
                        .arg(s, e);
        else
            text += QStringLiteral(" and ((IsNull(start_date_real)=false) and (IsNull(end_date_real)=false)\t\t\t\t\t\t\t\t\tand "
                                   "(start_date_real>= \"%1\") and (end_date_real<= \"%2\") \t\t\t\t\t\t\t\t\tor "
                                   "((start_date_real<= \"%1\") and (end_date_real>= \"%1\")) \t\t\t\t\t\t\t\t\tor "
                                   "((start_date_real<= \"%2\") and (end_date_real>= \"%2\")))")
                        .arg(s, e);
    }
    const QStringList states = unsignedParts(f.asString(QStringLiteral("work_state")));
    if (!states.isEmpty()) {
        // The leading false is neutral for "or", so each state is appended alike. "1,4" gives and
        // (false or (schedule_status_dict_id=1)or (schedule_status_dict_id=4)).
        text += QStringLiteral("and (false ");
        for (const QString &s : states)
            text += QStringLiteral("or (schedule_status_dict_id=%1)").arg(s);
        text += QLatin1Char(')');
    }
    const int critical = f.asInteger(QStringLiteral("critical_path"));
    if (critical == 1)
        text += QStringLiteral("and (is_critical_path=true)");
    else if (critical == 2)
        text += QStringLiteral("and (is_critical_path=false)");
    // No widget here edits implement_unit and accept leaves it alone, yet a stored value still
    // narrows the filter.
    const QStringList units = unsignedParts(f.asString(QStringLiteral("implement_unit")));
    if (!units.isEmpty()) {
        text += QStringLiteral("and (false ");
        for (const QString &u : units)
            text += QStringLiteral("or (project_stakeholders_id=%1)").arg(u);
        text += QLatin1Char(')');
    }
    return text;
}

QList<quint64> ScheduleFilterDlg::checkedSegmentIds() const
{
    return m_pSegmentFilterWnd->checkedSegmentIds();
}

// Built from the stored ids, unlike checkedSegmentIds, which asks the tree. "5,8" gives segment_id
// in [5,8]; an empty result means no segment condition.
QString ScheduleFilterDlg::segmentFilterText() const
{
    const QVTRecord f = filterRecord();
    const QStringList ids = f.isNull() ? QStringList() : unsignedParts(f.asString(QStringLiteral("segment_ids")));
    return ids.isEmpty() ? QString() : QStringLiteral("segment_id in [%1]").arg(ids.join(QLatin1Char(',')));
}

int ScheduleFilterDlg::timeType() const
{
    return m_pCbTimeType->currentIndex();
}

bool ScheduleFilterDlg::isFilterByTimeLine() const
{
    // The box can stay checked while type 0 disables it, so both are tested.
    return m_pckFilterByTimeLine->isChecked() && timeType() != 0;
}

// Writes the new range straight into the stored row, so filterText follows without an accept. The
// date edits and the summary are not touched, and the time line box is not consulted. An invalid
// date is stored as empty text, which filterText treats as no time condition.
void ScheduleFilterDlg::setTimeLineRange(QDateTime start, QDateTime end)
{
    m_timeLineStart = start.date();
    m_timeLineEnd = end.date();
    QVTRecord f = filterRecord();
    if (f.isNull())
        return;
    f.setAsString(QStringLiteral("start_date"), m_timeLineStart.toString(Qt::ISODate));
    f.setAsString(QStringLiteral("end_date"), m_timeLineEnd.toString(Qt::ISODate));
}

// Proposes a range after the time type changes: the time line if its box is checked, the overall
// range of schedule_option for planned dates, or the span of the recorded dates for actual ones.
// Type 0 keeps the dates as they are.
void ScheduleFilterDlg::SlotInitStartEndDate()
{
    const int type = timeType();
    if (type == 0)
        return;
    if (m_pckFilterByTimeLine->isChecked()) {
        m_pEdtStartTime->setDate(m_timeLineStart);
        m_pEdtEndTime->setDate(m_timeLineEnd);
        return;
    }
    if (type == 1) {
        const QVTTable options = projectTable("schedule_option");
        if (options.isNull() || options.recordCount() != 1)
            return;
        const QVTRecord o = options.records(0);
        m_pEdtStartTime->setDate(QDateTime::fromString(o.asString(QStringLiteral("grand_start_time")), Qt::ISODate).date());
        m_pEdtEndTime->setDate(QDateTime::fromString(o.asString(QStringLiteral("grand_end_time")), Qt::ISODate).date());
        return;
    }
    const QVTTable tasks = projectTable("schedule");
    if (tasks.isNull())
        return;
    // Starts and ends are scanned apart, because a task may have begun without having finished.
    // With starts on days 4 and 9 and one end on day 6, the range is 4 to 6. Texts that do not
    // parse are skipped.
    QDate first, last;
    const QVTRecordList starts = tasks.createRecordList(QStringLiteral("isNull(start_date_real)=false"));
    for (int i = 0; i < starts.count(); ++i) {
        const QDate d = isoDate(starts.items(i).asString(QStringLiteral("start_date_real")));
        if (d.isValid() && (!first.isValid() || d < first))
            first = d;
    }
    const QVTRecordList ends = tasks.createRecordList(QStringLiteral("isNull(end_date_real)=false"));
    for (int i = 0; i < ends.count(); ++i) {
        const QDate d = isoDate(ends.items(i).asString(QStringLiteral("end_date_real")));
        if (d.isValid() && (!last.isValid() || d > last))
            last = d;
    }
    // Without at least one start and one end the edits keep their dates.
    if (first.isValid() && last.isValid()) {
        m_pEdtStartTime->setDate(first);
        m_pEdtEndTime->setDate(last);
    }
}

void ScheduleFilterDlg::SlotFilterTimeModeChanged(int)
{
    SlotSetFilter();
}

void ScheduleFilterDlg::SlotSDateChanged(const QDate &date)
{
    // Moves the end along instead of refusing the input: start 12 with end 10 makes the end 12.
    // That triggers SlotEDateChanged, whose strict comparison finds 12 < 12 false, so the two
    // slots do not call each other endlessly.
    if (date > m_pEdtEndTime->date())
        m_pEdtEndTime->setDate(date);
}

void ScheduleFilterDlg::SlotEDateChanged(const QDate &date)
{
    if (date < m_pEdtStartTime->date())
        m_pEdtStartTime->setDate(date);
}

// Brings the enabled states and m_filterTexts in line with the widgets. It does not write the
// stored row, so it can run on every change and cancelling discards the edits.
void ScheduleFilterDlg::SlotSetFilter()
{
    const int type = timeType();
    m_pckFilterByTimeLine->setEnabled(type != 0);
    QDate start, end;
    // In time line mode the edits are locked and may show other dates than those used, so the
    // range is read from the members.
    if (m_pckFilterByTimeLine->isChecked()) {
        m_pEdtStartTime->setEnabled(false);
        m_pEdtEndTime->setEnabled(false);
        start = m_timeLineStart;
        end = m_timeLineEnd;
    } else {
        m_pEdtStartTime->setEnabled(type != 0);
        m_pEdtEndTime->setEnabled(type != 0);
        start = m_pEdtStartTime->date();
        end = m_pEdtEndTime->date();
    }
    m_filterTexts.clear();
    const QString typeText = m_pCbTimeType->currentText();
    // Left empty when the type is blank or a date is invalid.
    m_filterTexts.insert(1, start.isValid() && end.isValid() && !typeText.isEmpty()
                                ? typeText + QStringLiteral("  ") + start.toString(QStringLiteral("yyyy-MM-dd"))
                                      + QStringLiteral(" 至 ") + end.toString(QStringLiteral("yyyy-MM-dd"))
                                : QString());
    QStringList states;
    for (QCheckBox *box : m_stateBoxes)
        if (box->isChecked())
            states << box->text();
    m_filterTexts.insert(2, states.join(QLatin1Char(',')));
    // The choice of all tasks is no restriction and gives an empty text.
    m_filterTexts.insert(3, m_pBtnCriticalPath->isChecked() ? m_pBtnCriticalPath->text()
                            : m_pBtnUnCriticalPath->isChecked() ? m_pBtnUnCriticalPath->text()
                                                                : QString());
    QStringList names;
    for (quint64 id : checkedSegmentIds())
        names << GlobalUtils::segmentFullNameById(id);
    m_filterTexts.insert(4, names.join(QLatin1Char('\n')));
}

void ScheduleFilterDlg::SlotCheckFilter()
{
    SlotSetFilter();
    CheckFilterDlg dlg(m_filterTexts, this);
    dlg.exec();
}

// Stores the widgets in the filter row and closes the dialog. Without a row nothing is stored, but
// the dialog still closes as accepted.
void ScheduleFilterDlg::accept()
{
    SlotSetFilter();
    QVTRecord f = filterRecord();
    if (!f.isNull()) {
        f.setAsInteger(QStringLiteral("time_type"), timeType());
        f.setAsBoolean(QStringLiteral("is_filter_by_time_line"), m_pckFilterByTimeLine->isChecked());
        const bool line = m_pckFilterByTimeLine->isChecked();
        const QDate start = line ? m_timeLineStart : m_pEdtStartTime->date();
        const QDate end = line ? m_timeLineEnd : m_pEdtEndTime->date();
        // An invalid date is saved as empty text, since filterText then leaves out the time
        // condition.
        f.setAsString(QStringLiteral("start_date"), start.isValid() ? start.toString(Qt::ISODate) : QString());
        f.setAsString(QStringLiteral("end_date"), end.isValid() ? end.toString(Qt::ISODate) : QString());
        QStringList states;
        // Counterpart of the loop in initFilter: the first and fourth box give "1,4". With no box
        // checked the text is empty and the state does not restrict.
        for (int i = 0; i < m_stateBoxes.size(); ++i)
            if (m_stateBoxes.at(i)->isChecked())
                states << QString::number(i + 1);
        f.setAsString(QStringLiteral("work_state"), states.join(QLatin1Char(',')));
        f.setAsInteger(QStringLiteral("critical_path"), m_pBtnCriticalPath->isChecked() ? 1 : m_pBtnUnCriticalPath->isChecked() ? 2 : 0);
        QStringList ids;
        for (quint64 id : checkedSegmentIds())
            ids << QString::number(id);
        f.setAsString(QStringLiteral("segment_ids"), ids.join(QLatin1Char(',')));
    }
    QDialog::accept();
}

void ScheduleFilterDlg::showEvent(QShowEvent *event)
{
    // The tree is filled from the project's current tables each time the dialog is shown, and from
    // null tables when no project is loaded.
    m_pSegmentFilterWnd->loadSegments(projectTable("segment_group"), projectTable("segment"), false);
    QDialog::showEvent(event);
}

} // namespace Sim4DModule
