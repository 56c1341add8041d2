/*
 * Gives the craft_id cells of a grid a drop-down of the TrackItem records of craft_library and
 * leaves other cells to the default delegate. createEditor fills the combo through initComboBox,
 * setEditorData then selects the entry whose id the record holds, and setModelData returns early
 * for these cells. A choice therefore leaves through doComboBoxActivated, which closes the editor
 * and passes the combo on in sigCloseEditor. isCraftCell is the shared test that splits the two
 * paths.
 */
#include "CraftSelectorDelegate.h"

#include "TrackTables.h"

#include <KRVCustomComboBoxEx.h>
#include <QLineEdit>
#include <QVTCustomRowNode.h>
#include <QVTDataSource.h>
#include <QVTDataSourceModel.h>
#include <QVTRecord.h>
#include <QVTRecordList.h>

namespace {

const char *const kCraftField = "craft_id";

// Resolves an index to the field behind it. The result is a null field when the index belongs to
// another model class, such as a proxy, or when there is no row node or data source; isCraftCell
// then answers false.
QVTField cellFieldOf(const QModelIndex &index)
{
    auto *model = qobject_cast<const QVTDataSourceModel *>(index.model());
    QVTCustomRowNode *node = model ? model->rowNode(index) : nullptr;
    QVTDataSource *source = model ? model->dataSource() : nullptr;
    return node && source ? source->cellField(node, index.column()) : QVTField();
}

} // namespace

CraftSelectorDelegate::CraftSelectorDelegate(QObject *parent)
    : QVTDefaultItemDelegate(parent), m_crafts(TrackTables::table(QStringLiteral("craft_library")))
{
}

bool CraftSelectorDelegate::isCraftCell(const QModelIndex &index)
{
    const QVTField field = cellFieldOf(index);
    return !field.isNull() && field.name() == QLatin1String(kCraftField);
}

QWidget *CraftSelectorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    if (!isCraftCell(index))
        return QVTDefaultItemDelegate::createEditor(parent, option, index);
    auto *combo = new KRVCustomComboBoxEx(parent);
    combo->setHasBorder(false);
    // Both signals end in the same slot, which ignores the index and takes the combo from
    // sender().
    connect(combo, SIGNAL(activated(int)), this, SLOT(doComboBoxActivated(int)));
    connect(combo, SIGNAL(onSetCurrentIndex(int)), this, SLOT(doComboBoxActivated(int)));
    initComboBox(combo, index);
    return combo;
}

void CraftSelectorDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                 const QModelIndex &) const
{
    if (editor)
        editor->setGeometry(option.rect);
}

int CraftSelectorDelegate::editStyle(QVTCustomRowNode *node, int column, bool readOnly) const
{
    return QVTDefaultItemDelegate::editStyle(node, column, readOnly);
}

void CraftSelectorDelegate::initComboBox(QComboBox *combo, const QModelIndex &index) const
{
    if (!isCraftCell(index)) {
        QVTDefaultItemDelegate::initComboBox(combo, index);
        return;
    }
    if (QLineEdit *edit = combo->lineEdit())
        edit->setEnabled(false);
    combo->clear();
    if (m_crafts.isNull())
        return;
    QVTTable crafts = m_crafts;
    crafts.sort(QStringLiteral("order_no"));
    const QVTRecordList items = crafts.createRecordList(QStringLiteral("craft_type = 'TrackItem'"));
    for (int i = 0; i < items.count(); ++i) {
        const QVTRecord item = items.items(i);
        // The id is stored as quint64, the type findData searches for in setEditorData.
        combo->addItem(item.asString(QStringLiteral("Name")), QVariant::fromValue<quint64>(item.id64()));
    }
}

void CraftSelectorDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || !isCraftCell(index)) {
        QVTDefaultItemDelegate::setEditorData(editor, index);
        return;
    }
    const QVTField field = cellFieldOf(index);
    const quint64 current = field.record().asUInt64(QLatin1String(kCraftField));
    // An id that is not in the list gives -1, and the combo then shows no selection.
    const int at = combo->findData(QVariant::fromValue<quint64>(current));
    combo->setCurrentIndex(at);
}

void CraftSelectorDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (isCraftCell(index))
        return; // the plan page writes the item after its question
    QVTDefaultItemDelegate::setModelData(editor, model, index);
}

void CraftSelectorDelegate::doComboBoxActivated(int)
{
    // sender() is null when the slot is called directly instead of by a signal.
    auto *combo = qobject_cast<QComboBox *>(sender());
    if (!combo)
        return;
    combo->hidePopup();
    // No commitData goes out before the close, so this path does not ask the view to write the
    // choice.
    emit closeEditor(combo, QAbstractItemDelegate::NoHint);
    emit sigCloseEditor(combo);
}
