/*
 * Gives the tracker columns of a grid a member check list and a button for a selection dialog.
 * trackerField decides from the column's extra data whether a cell is concerned, and other cells
 * go to the base class. Opening the check list loads the row and its ids into m_row and m_chosen.
 * From then on each tick changes m_chosen and writes the complete comma-separated list to the row,
 * which leaves setModelData nothing to store for these cells.
 */
#include "MatterTrackPersonSelectorDelegate.h"

#include "MemberSelectDlg.h"
#include "TrackTables.h"

#include <KRVAbstractButtonEdit.h>
#include <KRVTableView.h>
#include <MessageBoxes.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QVTCustomRowNode.h>
#include <QVTDataSourceModel.h>
#include <QVTGridDataSource.h>
#include <QVTGridSetting.h>
#include <QVTGridTypes.h>
#include <QVTRecordList.h>

// The source is borrowed. It may be null, in which case no column counts as a tracker column and
// the ellipsis button does nothing.
MatterTrackPersonSelectorDelegate::MatterTrackPersonSelectorDelegate(QVTGridDataSource *source, QObject *parent)
    : QVTDefaultItemDelegate(parent), m_source(source)
{
}

MatterTrackPersonSelectorDelegate::~MatterTrackPersonSelectorDelegate() = default;

QWidget *MatterTrackPersonSelectorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                         const QModelIndex &index) const
{
    return QVTDefaultItemDelegate::createEditor(parent, option, index);
}

QString MatterTrackPersonSelectorDelegate::trackerField(int column) const
{
    const QVTGridSetting *s = m_source ? m_source->gridSetting() : nullptr;
    const KRVTableSetting *t = s ? s->tableSettings(0) : nullptr;
    // An invalid model index has column -1; the test keeps it away from fieldSettings.
    const KRVFieldSetting *f = t && column >= 0 ? t->fieldSettings(column) : nullptr;
    if (!f)
        return QString();
    // Exactly two parts are required, the first being "U". "U__42" is returned whole, while
    // "U__42__1" and "V__42" both give an empty string.
    const QStringList parts = f->extraData().split(QStringLiteral("__"));
    if (parts.size() == 2 && parts[0] == QLatin1String("U"))
        return f->extraData();
    return QString();
}

int MatterTrackPersonSelectorDelegate::editStyle(QVTCustomRowNode *node, int column, bool readOnly) const
{
    if (!trackerField(column).isEmpty())
        return esEllipsisButton;
    return QVTDefaultItemDelegate::editStyle(node, column, readOnly);
}

QList<QPair<QString, QString>> MatterTrackPersonSelectorDelegate::memberChoices()
{
    // QMap sorts its keys as strings, so the list runs in text order: "10" comes before "9".
    QMap<QString, QString> byId;
    const QVTTable members = TrackTables::table(QStringLiteral("project_member"));
    for (int i = 0; i < members.recordCount(); ++i) {
        const QVTRecord m = members.records(i);
        if (!m.asBoolean(QStringLiteral("is_delete")))
            byId.insert(m.asString(QStringLiteral("user_cloud_id")), m.asString(QStringLiteral("name")));
    }
    QList<QPair<QString, QString>> out;
    for (auto it = byId.cbegin(); it != byId.cend(); ++it)
        out.append({it.key(), it.value()});
    return out;
}

QSet<QString> MatterTrackPersonSelectorDelegate::liveIds(const QSet<QString> &ids)
{
    QSet<QString> live;
    const QVTTable members = TrackTables::table(QStringLiteral("project_member"));
    for (int i = 0; i < members.recordCount(); ++i) {
        const QVTRecord m = members.records(i);
        const QString id = m.asString(QStringLiteral("user_cloud_id"));
        // One undeleted row is enough to keep an id, even if another row with the same id is
        // marked deleted.
        if (ids.contains(id) && !m.asBoolean(QStringLiteral("is_delete")))
            live.insert(id);
    }
    return live;
}

QString MatterTrackPersonSelectorDelegate::trackUser(quint64 componentId, const QString &trackerField)
{
    // Skips the three characters of "U__", so "U__42" gives procedure 42. Text that is not a
    // number gives 0.
    const quint64 procedure = trackerField.mid(3).toULongLong();
    const QVTTable t = TrackTables::table(QStringLiteral("matter_track_detail_procedure"));
    const QVTRecord r = t.isNull() ? QVTRecord()
                                   : t.locate(QStringLiteral("matter_track_detail_id;craft_procedure_id"),
                                              QVariantList{QVariant(componentId), QVariant(procedure)});
    return r.asString(QStringLiteral("track_user"));
}

void MatterTrackPersonSelectorDelegate::fillCheckList(QComboBox *combo, QVTCustomRowNode *node, const QString &field) const
{
    // Both members are mutable because the init overrides are const. They describe the check list
    // filled last, and slotCheckBoxChanged relies on them.
    m_chosen.clear();
    m_row = node ? node->record() : QVTRecord();
    const QString users = trackUser(m_row.id64(), field);
    QSet<QString> ids;
    for (const QString &id : users.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.insert(id);
    // Removed members are dropped here, before anything is ticked. With "7,8" stored and 8
    // removed, only 7 is ticked; the stored text stays as it is until the next tick, and ticking 9
    // then writes just 7 and 9.
    m_chosen = liveIds(ids);
    // No typing into the text: the ids may change only through the ticks or the dialog.
    if (combo->lineEdit())
        combo->lineEdit()->setEnabled(false);
    auto *list = new QListWidget(combo);
    for (const auto &member : memberChoices()) {
        auto *item = new QListWidgetItem(list);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        auto *box = new QCheckBox(member.second);
        box->setFixedWidth(300);
        // The slot learns only which box sent the signal, so each box carries its member id and
        // field name as properties.
        box->setProperty("UserCloudID", member.first);
        box->setProperty("EditFeildName", field);
        // Set before the connection is made; otherwise opening the list would fire the slot for
        // each ticked box and write to the row.
        box->setChecked(m_chosen.contains(member.first));
        connect(box, &QCheckBox::stateChanged, this, &MatterTrackPersonSelectorDelegate::slotCheckBoxChanged);
        list->setItemWidget(item, box);
    }
    // The model has to be set before the view, as Qt requires for convenience views such as
    // QListWidget that bring their own model.
    combo->setModel(list->model());
    combo->setView(list);
    if (combo->count() == 0)
        showInformation(QStringLiteral("请在WEB端单位字典下添加单位成员！"));
}

void MatterTrackPersonSelectorDelegate::initComboBox(QComboBox *combo, const QModelIndex &index) const
{
    auto *model = qobject_cast<const QVTDataSourceModel *>(index.model());
    QVTCustomRowNode *node = model ? model->rowNode(index) : nullptr;
    const QString field = trackerField(index.column());
    // An index from another kind of model fails the cast above, gives no node and is left to the
    // base class too.
    if (field.isEmpty() || !node) {
        QVTDefaultItemDelegate::initComboBox(combo, index);
        return;
    }
    fillCheckList(combo, node, field);
}

void MatterTrackPersonSelectorDelegate::initEllipsisButtonEdit(KRVAbstractButtonEdit *edit, const QModelIndex &index) const
{
    if (!edit || trackerField(index.column()).isEmpty()) {
        QVTDefaultItemDelegate::initEllipsisButtonEdit(edit, index);
        return;
    }
    connect(edit, &KRVAbstractButtonEdit::ellipsisButtonClicked, this, &MatterTrackPersonSelectorDelegate::buttonClicked);
    // The drop-down inside the ellipsis editor is filled by the same path as a plain combo box.
    initComboBox(edit->dropDown(), index);
}

void MatterTrackPersonSelectorDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // Ticks and the dialog write tracker cells themselves.
    if (!trackerField(index.column()).isEmpty())
        return;
    QVTDefaultItemDelegate::setModelData(editor, model, index);
}

void MatterTrackPersonSelectorDelegate::slotCheckBoxChanged()
{
    // sender() is null when the slot is called directly, and then nothing is written.
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!box || m_row.isNull())
        return;
    const QString field = box->property("EditFeildName").toString();
    const QString id = box->property("UserCloudID").toString();
    if (box->isChecked())
        m_chosen.insert(id);
    else
        m_chosen.remove(id);
    // QSet has no fixed order, so the ids may be joined as "7,9" or "9,7". Clearing the last tick
    // writes an empty string.
    const QStringList ids(m_chosen.begin(), m_chosen.end());
    // The write goes to the row's "U__" field, whereas the ticks were loaded from track_user in
    // the procedure table.
    m_row.setAsString(field, ids.join(QLatin1Char(',')));
}

void MatterTrackPersonSelectorDelegate::doComboBoxActivated(int)
{
    if (auto *combo = qobject_cast<QComboBox *>(sender()))
        combo->hidePopup();
    // The editor is closed only if the delegate's parent is a KRVTableView; with another parent
    // just the popup closes.
    if (auto *view = qobject_cast<KRVTableView *>(parent()))
        view->forceCloseEditor();
}

void MatterTrackPersonSelectorDelegate::buttonClicked()
{
    if (!m_source)
        return;
    // Row and column come from the grid's current position, not from m_row. Without a KRVTableView
    // as parent the field stays empty and no dialog opens.
    const QVTRecord row = m_source->currentRecord();
    QString field;
    if (auto *view = qobject_cast<KRVTableView *>(parent()))
        field = trackerField(view->currentIndex().column());
    if (field.isEmpty() || row.isNull())
        return;
    MemberSelectDlg dlg(nullptr);
    dlg.setSelectedMembers(trackUser(row.id64(), field));
    dlg.initUi();
    if (dlg.exec() != QDialog::Accepted)
        return;
    QVTRecord(row).setAsString(field, dlg.selectedMembers());
}
