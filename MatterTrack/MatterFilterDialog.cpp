/*
 * Builds a filter form from a tracking item's tree and turns the checked conditions into one
 * expression. initUI creates the two groups, then walk descends through the craft_library records
 * and adds conditions with their widgets. Signal handlers copy each widget change into its
 * MatterFilterData, so filterText reads plain values and never the widgets. Changes made by code
 * go the other way, through the widgets, so that the same handlers run. The dialog owns the
 * conditions and frees them in its destructor.
 */
#include "MatterFilterDialog.h"

#include "MatterFilterData.h"
#include "TrackTables.h"

#include <KRVCustomComboBox.h>
#include <KRVDateTimeEditEx.h>
#include <KRVMessages.h>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVTFilterText.h>
#include <QVTRecordList.h>

// Sets only the window's appearance. The form stays empty until initUI is called.
MatterFilterDialog::MatterFilterDialog(const QVTRecord &trackItem, QWidget *parent)
    : QDialog(parent), m_trackItem(trackItem)
{
    setWindowTitle(tr("条件过滤"));
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(750, 600);
}

MatterFilterDialog::~MatterFilterDialog()
{
    // The widgets outlive this body (a focused one may still finish its
    // editing): they let go of their conditions first.
    for (const Widgets &w : qAsConst(m_widgets))
        for (QWidget *widget :
             std::initializer_list<QWidget *>{w.checkBox, w.textEdit, w.trackerBox, w.startEdit, w.endEdit})
            if (widget)
                widget->disconnect(this);
    // The handlers capture raw condition pointers and use this dialog as their context, so the
    // disconnect above has to cut them before the conditions are freed.
    qDeleteAll(m_conditions);
}

namespace {

// Adds one titled group to the row and returns the form layout inside its scroll area. The two
// buttons are handed back unconnected, because each group needs its own slots.
QFormLayout *addGroup(QHBoxLayout *row, const QString &title, QWidget *owner, QPushButton **selectAll,
                      QPushButton **cancelAll)
{
    auto *group = new QGroupBox(title, owner);
    auto *v = new QVBoxLayout(group);
    auto *buttons = new QHBoxLayout;
    *selectAll = new QPushButton(QObject::tr("全选"), group);
    *cancelAll = new QPushButton(QObject::tr("取消"), group);
    for (QPushButton *b : {*selectAll, *cancelAll}) {
        // Without a focus policy, a click on these buttons leaves the keyboard focus in the field
        // being edited.
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    auto *scroll = new QScrollArea(group);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget(scroll);
    auto *form = new QFormLayout(inner);
    form->setContentsMargins(10, 10, 20, 10);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setSizeConstraint(QLayout::SetMinAndMaxSize);
    scroll->setWidget(inner);
    v->addWidget(scroll);
    row->addWidget(group);
    return form;
}

} // namespace

void MatterFilterDialog::initUI()
{
    // The form doubles as the mark that the interface exists, so a second call adds neither
    // widgets nor conditions.
    if (m_componentForm)
        return;
    auto *main = new QVBoxLayout(this);
    auto *groups = new QHBoxLayout;
    QPushButton *gjAll = nullptr, *gjNone = nullptr, *trAll = nullptr, *trNone = nullptr;
    m_componentForm = addGroup(groups, tr("构件信息"), this, &gjAll, &gjNone);
    m_trackForm = addGroup(groups, tr("跟踪信息"), this, &trAll, &trNone);
    connect(gjAll, &QPushButton::clicked, this, &MatterFilterDialog::slotGJSelectAllPBtn_clicked);
    connect(gjNone, &QPushButton::clicked, this, &MatterFilterDialog::slotGJCancelAllPBtn_clicked);
    connect(trAll, &QPushButton::clicked, this, &MatterFilterDialog::slotTrackInfoSelectAllPBtn_clicked);
    connect(trNone, &QPushButton::clicked, this, &MatterFilterDialog::slotTrackInfoCancelAllPBtn_clicked);
    main->addLayout(groups);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 10, 0, 0);
    buttons->setSpacing(10);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *ok = new QPushButton(tr("确定"), this);
    auto *cancel = new QPushButton(tr("取消"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &MatterFilterDialog::slotOK);
    connect(cancel, &QPushButton::clicked, this, &MatterFilterDialog::slotCancel);
    main->addLayout(buttons);
    cancel->setFocus();

    // Comes after both forms are created, since addCondition places its rows in them. A null item
    // leaves both groups empty.
    if (!m_trackItem.isNull())
        walk(m_trackItem);
}

// Creates a condition together with its row in the component or the tracking form. The caller adds
// the records that expand and procedure columns are named from.
MatterFilterData *MatterFilterDialog::addCondition(const QString &fieldName, const QString &caption, int kind, int type,
                                                   bool component)
{
    auto *d = new MatterFilterData(kind, type, component);
    d->fieldName = fieldName;
    d->caption = caption;
    QFormLayout *form = component ? m_componentForm : m_trackForm;
    QWidget *host = form->parentWidget();
    // A reference into m_widgets, valid here because nothing else is inserted before the function
    // ends.
    Widgets &w = m_widgets[d];
    w.checkBox = new QCheckBox(caption, host);
    // Both sides start unchecked, so no initial copy is needed.
    connect(w.checkBox, &QCheckBox::toggled, this, [d](bool on) { d->checked = on; });
    connect(w.checkBox, &QCheckBox::stateChanged, this, &MatterFilterDialog::slotCheckBoxChanged);
    if (type == MatterFilterData::DateRange) {
        // A date range takes two rows: the check box alone, then the start and end edits side by
        // side.
        form->addRow(w.checkBox);
        w.startEdit = new KRVDateTimeEditEx(QStringLiteral("yyyy-MM-dd"), true, host);
        w.endEdit = new KRVDateTimeEditEx(QStringLiteral("yyyy-MM-dd"), true, host);
        w.startEdit->setFixedWidth(150);
        w.endEdit->setFixedWidth(150);
        // dateChanged reports changes only. Without this copy, a range the user never touched
        // would have null dates although the edits show some.
        d->startDate = w.startEdit->date();
        d->endDate = w.endEdit->date();
        connect(w.startEdit, &QDateTimeEdit::dateChanged, this, [d](const QDate &day) { d->startDate = day; });
        connect(w.endEdit, &QDateTimeEdit::dateChanged, this, [d](const QDate &day) { d->endDate = day; });
        // The order of the dates is checked when editing is finished, so a half-typed date does
        // not raise the prompt.
        connect(w.startEdit, &QDateTimeEdit::editingFinished, this, [this, d] { checkStartDate(d); });
        connect(w.endEdit, &QDateTimeEdit::editingFinished, this, [this, d] { checkEndDate(d); });
        form->addRow(w.startEdit, w.endEdit);
    } else if (fieldName == QLatin1String("tracker")) {
        w.trackerBox = new KRVCustomComboBox(host);
        w.trackerBox->setFixedWidth(150);
        connect(w.trackerBox, &QComboBox::currentTextChanged, this,
                [d](const QString &text) { d->trackerText = text; });
        form->addRow(w.checkBox, w.trackerBox);
    } else {
        w.textEdit = new QLineEdit(host);
        w.textEdit->setFixedWidth(150);
        // Only digits can be typed, so "12" passes and "-3" does not. The field may still be left
        // empty, which MatterFilterData treats as a test for null.
        if (type == MatterFilterData::NumberCondition)
            w.textEdit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]+$")), w.textEdit));
        connect(w.textEdit, &QLineEdit::textChanged, this, [d](const QString &text) { d->text = text; });
        form->addRow(w.checkBox, w.textEdit);
    }
    // This order is also the order of the parts in filterText and of the search in condition.
    m_conditions.append(d);
    return d;
}

// Recurses by craft_type: a TrackItem adds the component conditions, a Stage only passes on to its
// children, and a Procedure feeds the tracking conditions. An entry of another type is ignored
// together with what lies below it.
void MatterFilterDialog::walk(const QVTRecord &entry)
{
    const QString type = entry.asString(QStringLiteral("craft_type"));
    const auto children = [&]() {
        QList<QVTRecord> out;
        const QVTRecordList list = TrackTables::table(QStringLiteral("craft_library"))
                                       .createRecordList(QStringLiteral("parent_id = %1").arg(QVTFilterText::number(entry.id64())));
        for (int i = 0; i < list.count(); ++i)
            out.append(list.records(i));
        return out;
    };
    if (type == QLatin1String("TrackItem")) {
        addCondition(QStringLiteral("code"), tr("跟踪编号"), 0, 1, true);
        addCondition(QStringLiteral("name"), tr("跟踪名称"), 0, 1, true);
        addCondition(QStringLiteral("floor"), tr("楼层"), 0, 1, true);
        addCondition(QStringLiteral("segment"), tr("流水段"), 0, 1, true);
        for (const QVTRecord &child : children())
            walk(child);
        const QVTRecordList columns = TrackTables::table(QStringLiteral("matter_track_expand_column"))
                                          .createRecordList(QStringLiteral("craft_id = %1").arg(QVTFilterText::number(entry.id64())));
        for (int i = 0; i < columns.count(); ++i) {
            const QVTRecord column = columns.records(i);
            // The field name stays empty because the column is named from the record's id;
            // condition finds it by caption.
            MatterFilterData *d = addCondition(QString(), column.asString(QStringLiteral("name")), 1, 1, true);
            d->records.append(column);
        }
    } else if (type == QLatin1String("Stage")) {
        for (const QVTRecord &child : children())
            walk(child);
    } else if (type == QLatin1String("Procedure")) {
        // The first procedure creates the three shared conditions and later ones only add their
        // record. Procedures 5 and 8 thus give one check box for the real finish that covers
        // "_5_real_end_date" and "_8_real_end_date".
        if (!m_planFinish) {
            m_planFinish = addCondition(QStringLiteral("plan_end_date"), tr("计划完成时间"), 2, 2, false);
            m_realFinish = addCondition(QStringLiteral("real_end_date"), tr("实际完成时间"), 2, 2, false);
            m_tracker = addCondition(QStringLiteral("tracker"), tr("跟踪人"), 2, 1, false);
        }
        for (MatterFilterData *d : {m_planFinish, m_realFinish, m_tracker})
            d->records.append(entry);
    }
}

// Returns the first match in creation order, or null. An expand column captioned "name" therefore
// does not hide the built-in name condition, which is created earlier.
MatterFilterData *MatterFilterDialog::condition(const QString &key) const
{
    for (MatterFilterData *d : m_conditions)
        if ((!d->fieldName.isEmpty() && d->fieldName == key) || d->caption == key)
            return d;
    return nullptr;
}

// Looked up with value(), so an unknown condition adds no entry to m_widgets.
QCheckBox *MatterFilterDialog::checkBox(const MatterFilterData *c) const
{
    return m_widgets.value(c).checkBox;
}

QLineEdit *MatterFilterDialog::textEdit(const MatterFilterData *c) const
{
    return m_widgets.value(c).textEdit;
}

KRVCustomComboBox *MatterFilterDialog::trackerBox(const MatterFilterData *c) const
{
    return m_widgets.value(c).trackerBox;
}

// Null for a condition that is not a date range, which the two date checks test for.
KRVDateTimeEditEx *MatterFilterDialog::startEdit(const MatterFilterData *c) const
{
    return m_widgets.value(c).startEdit;
}

KRVDateTimeEditEx *MatterFilterDialog::endEdit(const MatterFilterData *c) const
{
    return m_widgets.value(c).endEdit;
}

// Replaces the choices and keeps the selected tracker if the new list still has it. Without a
// procedure in the tree there is no tracker condition and nothing happens.
void MatterFilterDialog::setTrackers(const QStringList &trackers)
{
    if (!m_tracker)
        return;
    KRVCustomComboBox *box = trackerBox(m_tracker);
    // Read before clear(), which empties the box and its current text.
    const QString current = box->currentText();
    box->clear();
    if (!trackers.isEmpty())
        box->addItems(trackers);
    if (trackers.contains(current, Qt::CaseSensitive))
        box->selectText(current);
}

// Takes a snapshot of the check marks only; texts, trackers and dates are not part of it. Each
// call discards the previous snapshot.
void MatterFilterDialog::saveCheckStates()
{
    m_savedStates.clear();
    for (MatterFilterData *d : m_conditions)
        m_savedStates.insert(d, d->checked);
}

void MatterFilterDialog::restoreCheckStates()
{
    // Going through the check box updates both the screen and the condition's checked value. With
    // no snapshot taken, nothing changes.
    for (auto it = m_savedStates.cbegin(); it != m_savedStates.cend(); ++it)
        checkBox(it.key())->setChecked(it.value());
}

QString MatterFilterDialog::filterText() const
{
    QStringList parts;
    for (const MatterFilterData *d : m_conditions) {
        const QString f = d->filterText();
        if (!f.isEmpty())
            parts.append(QStringLiteral("(%1)").arg(f));
    }
    return parts.join(QStringLiteral(" and "));
}

void MatterFilterDialog::checkGroup(bool component, bool checked)
{
    for (MatterFilterData *d : m_conditions)
        if (d->componentGroup == component)
            checkBox(d)->setChecked(checked);
}

// Pulls a start date that lies after the end back to the end: start 9th and end 5th become 5th and
// 5th. Equal dates are allowed and mean a single day.
void MatterFilterDialog::checkStartDate(const MatterFilterData *c)
{
    KRVDateTimeEditEx *start = startEdit(c), *end = endEdit(c);
    if (!start || !end || start->date() <= end->date())
        return;
    showPrompt(tr("开始时间不能大于结束时间！"), false, nullptr);
    // setDate emits dateChanged, which carries the corrected day into the condition.
    start->setDate(end->date());
}

// The mirror case moves the end instead: with start 9th and end 5th, both become the 9th. The
// field just edited is the one that gives way.
void MatterFilterDialog::checkEndDate(const MatterFilterData *c)
{
    KRVDateTimeEditEx *start = startEdit(c), *end = endEdit(c);
    if (!start || !end || end->date() >= start->date())
        return;
    showPrompt(tr("结束时间不能小于开始时间！"), false, nullptr);
    end->setDate(start->date());
}

void MatterFilterDialog::slotGJSelectAllPBtn_clicked() { checkGroup(true, true); }
void MatterFilterDialog::slotGJCancelAllPBtn_clicked() { checkGroup(true, false); }
void MatterFilterDialog::slotTrackInfoSelectAllPBtn_clicked() { checkGroup(false, true); }
void MatterFilterDialog::slotTrackInfoCancelAllPBtn_clicked() { checkGroup(false, false); }
// Does nothing, as the handler on toggled already stores the state.
void MatterFilterDialog::slotCheckBoxChanged(int) {}
// Closing hands over no result; the caller reads it through filterText.
void MatterFilterDialog::slotOK() { accept(); }
// Rejecting leaves the check marks as they are; going back to earlier ones takes
// restoreCheckStates.
void MatterFilterDialog::slotCancel() { reject(); }
