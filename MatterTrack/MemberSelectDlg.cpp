/*
 * Lets the user tick members in a list that a search field narrows. The constructor rebuilds the
 * shared search index, setSelectedMembers() seeds the selection, and initUi() then creates one row
 * per undeleted member and ticks those already selected. From then on ticks change m_selection,
 * while typing only hides or shows rows. The two getters turn the selection back into comma-joined
 * text.
 */
#include "MemberSelectDlg.h"

#include "GuardedSlot.h"
#include "MatterTrackResources.h"
#include "MemberSearchIndex.h"
#include "TrackTables.h"

#include <KRVMessages.h>
#include <LineEditEx.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVTTable.h>

namespace {

// Dynamic property that carries the cloud id on each check box, so onCheckChanged() can tell which
// member its sender stands for.
const char *const kIdProperty = "user_cloud_id";

QVTTable members()
{
    return TrackTables::table(QStringLiteral("project_member"));
}

QToolButton *sideButton(QWidget *parent, const QString &icon)
{
    auto *b = new QToolButton(parent);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setStyleSheet(QStringLiteral("border:none"));
    b->setFixedWidth(16);
    b->setIcon(QIcon(icon));
    return b;
}

} // namespace

MemberSelectDlg::MemberSelectDlg(QWidget *parent)
    : QDialog(parent)
{
    MatterTrackResources::init();
    // Done before initUi() reads the index, so the rows reflect the member table as it is now.
    memberSearchIndex().rebuild();
}

MemberSelectDlg::~MemberSelectDlg()
{
    // QDialog's destructor hides the window, and the field's focus-out would
    // reach this half-destroyed dialog.
    if (m_search)
        m_search->disconnect(this);
}

// Replaces any earlier selection. It only fills m_selection and touches no check box, which is why
// it has to run before the rows are made.
void MemberSelectDlg::setSelectedMembers(const QString &ids)
{
    m_selection.clear();
    if (ids.isEmpty())
        return;
    // Without the table no id can be checked against a member, so the selection stays empty.
    const QVTTable t = members();
    if (t.isNull())
        return;
    for (const QString &id : ids.split(QLatin1Char(',')))
        if (!TrackTables::memberByCloudId(id).isNull())
            m_selection.insert(id);
}

void MemberSelectDlg::initUi()
{
    setWindowTitle(QStringLiteral("单位成员"));
    auto *layout = new QVBoxLayout(this);

    m_search = new LineEditEx(this);
    m_search->setFixedWidth(280);
    m_searchIcon = sideButton(m_search, QStringLiteral(":/Res/Pic/Collision.png"));
    m_clear = sideButton(m_search, QStringLiteral(":/Res/Pic/CloseMini.png"));
    m_search->setSideWidget(m_searchIcon, 0);
    m_search->setSideWidget(m_clear, 1);
    m_search->setSideMargins(2, 0, 2, 0);
    connect(m_clear, &QToolButton::clicked, this, &MemberSelectDlg::onClear);
    connect(m_search, &LineEditEx::focusIn, this, &MemberSelectDlg::onFocusIn);
    connect(m_search, &LineEditEx::focusOut, this, &MemberSelectDlg::onFocusOut);
    connect(m_search, &QLineEdit::textChanged, this, &MemberSelectDlg::onFilter);

    m_list = new QListWidget(this);
    const QVTTable t = members();
    // These rows serve for the dialog's whole life; onFilter() adds none and removes none.
    if (!t.isNull())
        addMemberRows(memberSearchIndex().find(MemberSearchIndex::allKey()));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    layout->addWidget(m_search);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setFixedSize(300, 300);
}

void MemberSelectDlg::addMemberRows(const QVector<QVTRecord> &members)
{
    // Rows first, their check boxes after: every row added while rows hold
    // widgets lays out all of those widgets again.
    QVector<QListWidgetItem *> items;
    items.reserve(members.size());
    for (int i = 0; i < members.size(); ++i) {
        auto *item = new QListWidgetItem;
        // Without the selectable flag a click cannot highlight the row; the choice shows in the
        // check box alone.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // onFilter() matches rows by this record id; the cloud id used for the selection sits on
        // the check box.
        item->setData(Qt::UserRole, members[i].id64());
        m_list->addItem(item);
        items.append(item);
    }
    for (int i = 0; i < members.size(); ++i) {
        const QVTRecord &member = members[i];
        auto *box = new QCheckBox(m_list);
        box->setFixedWidth(300);
        box->setText(member.asString(QStringLiteral("name")) + QString(44, QLatin1Char(' ')));
        const QString id = member.asString(QStringLiteral("user_cloud_id"));
        box->setProperty(kIdProperty, id);
        m_list->setItemWidget(items[i], box);
        // Ticked before the signal is connected, so restoring a selection does not run
        // onCheckChanged() or its limit.
        if (m_selection.contains(id))
            box->setChecked(true);
        connect(box, &QCheckBox::stateChanged, this, &MemberSelectDlg::onCheckChanged);
    }
}

// Keeps m_selection in step with the box that sent the signal. It relies on sender(), so a direct
// call from elsewhere does nothing.
void MemberSelectDlg::onCheckChanged(int state)
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!box)
        return;
    MatterTrackSlots::guarded(this, [this, box, state] {
        const QString id = box->property(kIdProperty).toString();
        if (state == Qt::Unchecked) {
            m_selection.remove(id);
        } else if (m_selection.size() < kMaxMembers) {
            // With nine members selected the tenth tick still lands here; with ten, 10 < 10 fails
            // and an eleventh goes to the branch below.
            m_selection.insert(id);
        } else if (!m_selection.contains(id)) {
            // Unticking emits stateChanged again, this time as unchecked; removing an id that was
            // never inserted changes nothing.
            box->setChecked(false);
            showPrompt(QStringLiteral("人数限制，不能超过10个"), true, nullptr);
        }
    });
}

void MemberSelectDlg::onFilter(const QString &text)
{
    MatterTrackSlots::guarded(this, [this, &text] {
        // The empty text is not a part in the index, so it is mapped to the key that lists every
        // undeleted member.
        const QString key = text.isEmpty() ? MemberSearchIndex::allKey() : text;
        if (members().isNull())
            return;
        // Every member has its row from the start, in record order; the
        // search shows the matching ones and hides the others, so a
        // keystroke builds no widgets and the checks stay where they are.
        QSet<quint64> shown;
        for (const QVTRecord &member : memberSearchIndex().find(key))
            shown.insert(member.id64());
        for (int i = 0; i < m_list->count(); ++i) {
            QListWidgetItem *item = m_list->item(i);
            // A text that matches nobody leaves the set empty and hides every row. Hidden rows
            // keep their ticks, and their members stay selected.
            item->setHidden(!shown.contains(item->data(Qt::UserRole).toULongLong()));
        }
    });
}

// Works in two stages. With text in the field it empties it, and the resulting textChanged makes
// onFilter() show all rows again; with the field already empty it gives up the focus.
void MemberSelectDlg::onClear()
{
    if (m_search->text().isEmpty())
        m_search->clearFocus();
    else
        m_search->setText(QString());
}

void MemberSelectDlg::onFocusIn()
{
    m_searchIcon->setIcon(QIcon(QStringLiteral(":/Res/Pic/focusIn-search.png")));
    m_clear->show();
}

void MemberSelectDlg::onFocusOut()
{
    m_searchIcon->setIcon(QIcon(QStringLiteral(":/Res/Pic/focusOut-search.png")));
    m_clear->hide();
}

QString MemberSelectDlg::selectedMembers() const
{
    // The set has no fixed order, so a map keyed by record id sorts the result: members with
    // records 7 and 3 come out as 3, then 7. Ids whose member is no longer found are left out.
    QMap<quint64, QString> byRecord;
    for (const QString &id : m_selection) {
        const QVTRecord member = TrackTables::memberByCloudId(id);
        if (!member.isNull())
            byRecord.insert(member.id64(), id);
    }
    return QStringList(byRecord.values()).join(QLatin1Char(','));
}

// Works like selectedMembers() but also skips members marked as deleted, so the two lists can
// differ in length and must not be paired by position.
QString MemberSelectDlg::selectedMemberNames() const
{
    QMap<quint64, QString> byRecord;
    for (const QString &id : m_selection) {
        const QVTRecord member = TrackTables::memberByCloudId(id);
        if (!member.isNull() && !member.asBoolean(QStringLiteral("is_delete")))
            byRecord.insert(member.id64(), member.asString(QStringLiteral("name")));
    }
    return QStringList(byRecord.values()).join(QLatin1Char(','));
}

// Return and Enter stop here, because QDialog would otherwise press its default button and close
// the dialog while the user is typing a search.
void MemberSelectDlg::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}
