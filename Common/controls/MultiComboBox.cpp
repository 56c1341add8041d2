/*
 * A combo box whose popup is a QListWidget with checkable entries and whose read-only edit shows
 * the checked texts. The check states in the list are the source: stateChanged() rebuilds the
 * joined text from them after an entry is added or toggled or the list is cleared. hidePopup()
 * does the toggling, because a click on an entry makes the combo try to close.
 */
#include "MultiComboBox.h"

#include <QCursor>
#include <QLineEdit>
#include <QListWidget>

namespace {
const int kDataRole = Qt::UserRole + 1;
}

MultiComboBox::MultiComboBox(QWidget *parent)
    : QComboBox(parent)
{
    m_list = new QListWidget(this);
    m_list->setFixedHeight(220);
    m_edit = new QLineEdit(this);
    m_edit->setReadOnly(true);
    m_edit->setFixedHeight(20);
    m_edit->setContentsMargins(0, 2, 0, 2);
    // The model is set before the view: setView() would otherwise give the list the combo's model,
    // and a QListWidget has to keep its own.
    setModel(m_list->model());
    setView(m_list);
    setLineEdit(m_edit);
    setFixedSize(150, 22);
    connect(m_edit, &QLineEdit::textChanged, this, &MultiComboBox::textChanged);
}

void MultiComboBox::addItem(const QVariant &data, const QString &text, bool checked)
{
    auto *item = new QListWidgetItem(text);
    item->setData(kDataRole, data);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setSizeHint(QSize(22, 22));
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    m_list->addItem(item);
    m_edit->clear();
    stateChanged(checked);
}

void MultiComboBox::clearItems()
{
    m_list->clear();
    m_edit->clear();
    m_text.clear();
    m_checkedData.clear();
    stateChanged(0);
}

// Rebuilds the stored list from the check states; checkedData() returns the result of the last
// such call without refreshing it.
QVector<QVariant> MultiComboBox::checkedItemData()
{
    m_checkedData.clear();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (item->checkState() == Qt::Checked)
            m_checkedData.append(item->data(kDataRole));
    }
    return m_checkedData;
}

void MultiComboBox::stateChanged(int state)
{
    m_updating = true;
    QStringList texts;
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        if (item->checkState() == Qt::Checked)
            texts.append(item->text());
    }
    m_text = texts.join(QLatin1Char(';'));
    m_edit->setText(m_text);
    m_edit->setToolTip(m_text);
    m_updating = false;
    // The value varies by origin: addItem() passes 0 or 1 and hidePopup() 0 or 2, so test for
    // non-zero.
    emit signalStateChanged(state);
}

void MultiComboBox::textChanged(const QString &)
{
    // Puts the joined text back when something else, such as a change of current entry, alters the
    // edit. The nested signal ends there, as setting an equal text emits nothing.
    if (!m_updating)
        m_edit->setText(m_text);
}

void MultiComboBox::hidePopup()
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    // The position is relative to the closed combo, with the list expected below it. At height 22,
    // y = 10 closes the popup, while y = 60 within the width toggles the entry and leaves it open.
    if (p.x() < 0 || p.x() > width() || p.y() <= height()) {
        QComboBox::hidePopup();
        return;
    }
    // Without a current entry the row is -1 and item() returns null.
    QListWidgetItem *item = m_list->item(m_list->selectionModel()->currentIndex().row());
    if (!item)
        return;
    if (item->checkState() == Qt::Checked) {
        item->setCheckState(Qt::Unchecked);
        stateChanged(Qt::Unchecked);
    } else {
        item->setCheckState(Qt::Checked);
        stateChanged(Qt::Checked);
    }
}
