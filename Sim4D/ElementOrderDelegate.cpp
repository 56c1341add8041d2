/*
 * Supplies the drop-down of the element-order grid. createEditor() makes an empty combo box,
 * setEditorData() asks the dialog for the current scheme, specialty and row and fills the box from
 * candidates(), and setModelData() hands the editor on through sigCloseEditor without touching the
 * model. The delegate's parent must therefore be the SimDisplaySettingDlg; with another parent the
 * box stays empty.
 */
#include "ElementOrderDelegate.h"

#include "SimDisplaySettingDlg.h"

#include <ContextMenuTableView.h>
#include <GridCurrentRecord.h>
#include <MirelProject.h>
#include <QVTFilterText.h>
#include <QVTRecordList.h>

#include <QComboBox>
#include <QSet>

namespace Sim4DModule {

QStringList ElementOrderDelegate::excludedNames()
{
    return {QStringLiteral("辅助轴线"), QStringLiteral("轴网")};
}

int ElementOrderDelegate::editStyle(const QModelIndex &index) const
{
    return index.column() == 1 ? 15 : 0;
}

QWidget *ElementOrderDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (index.column() != 1)
        return nullptr;
    auto *combo = new QComboBox(parent);
    combo->setEditable(false);
    return combo;
}

// Collects the names the scheme already orders, then keeps the specialty's parentless types that
// are not among them. With A and B ordered, ownType A and the types A, B and C, the result is A
// and C.
QList<QPair<QString, quint64>> ElementOrderDelegate::candidates(quint64 specialtyId, quint64 schemeId,
                                                               const QString &ownType)
{
    MirelProject *project = MirelProject::instance();
    QSet<QString> used;
    const QString specialty = QVTFilterText::number(specialtyId);
    const QVTRecordList orders = project->table(QStringLiteral("element_order"))
                                     .createRecordList(QStringLiteral("(specialty_id = %1) and (simulate_display_plan_id = %2)")
                                                           .arg(specialty, QVTFilterText::number(schemeId)));
    for (const QVTRecord &row : orders)
        used.insert(row.asString(QStringLiteral("element_type_name")));
    // Taken out before the excluded names go in, so an excluded name is not offered even as the
    // row's own type.
    used.remove(ownType);
    for (const QString &name : excludedNames())
        used.insert(name);
    QList<QPair<QString, quint64>> out;
    const QVTTable types = project->table(QStringLiteral("element_type"));
    if (types.isNull())
        return out;
    const QVTRecordList rows =
        types.createRecordList(QStringLiteral("(specialty_id = %1) and (parent_id is null)").arg(specialty));
    for (const QVTRecord &row : rows) {
        const QString name = row.asString(QStringLiteral("name"));
        if (!used.contains(name))
            out.append({name, row.id64()});
    }
    return out;
}

void ElementOrderDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    auto *dialog = qobject_cast<SimDisplaySettingDlg *>(parent());
    if (index.column() != 1 || !combo || !dialog)
        return;
    const QString own = gridCurrentRecord(dialog->elementOrderGrid()).asString(QStringLiteral("element_type_name"));
    combo->clear();
    int current = -1;
    for (const auto &candidate : candidates(dialog->currentSpecialtyId(), dialog->currentSchemeId(), own)) {
        // The record id goes along as the item's data, so the choice can be read back as a record
        // and not just as a name.
        combo->addItem(candidate.first, candidate.second);
        if (candidate.first == own)
            current = combo->count() - 1;
    }
    // If the row's own type is not on offer, the box stays on its first item, which Qt selects
    // when it is added.
    if (current >= 0)
        combo->setCurrentIndex(current);
}

void ElementOrderDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const
{
    bool canClose = true;
    // The cast is needed because this method is const and the signal is not.
    emit const_cast<ElementOrderDelegate *>(this)->sigCloseEditor(editor, canClose, QAbstractItemDelegate::NoHint);
}

void ElementOrderDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &) const
{
    if (editor)
        editor->setGeometry(option.rect);
}

} // namespace Sim4DModule
