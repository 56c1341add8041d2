/*
 * Keeps panels findable by name and links a panel's grid with ids coming from outside. A derived
 * class supplies m_pTableView and then calls init(), which passes the grid's current-row changes
 * on as sigSelectionChanged. In the other direction, one method makes a record current by its own
 * id, and another selects the rows whose edo_id text lists a given id. The methods using the grid
 * tolerate its absence.
 */
#include "ComponentWidgetBase.h"

#include "GridCurrentRecord.h"
#include "TransBackgroundTableView.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QVTDataSource.h>

QMap<QString, QWidget *> ComponentWidgetBase::s_mapWidgets;

ComponentWidgetBase::ComponentWidgetBase(const QString &name, QWidget *parent)
    : QWidget(parent), m_name(name)
{
    // A second panel of the same name replaces the first in the registry.
    s_mapWidgets.insert(name, this);
    setAutoFillBackground(true);
}

ComponentWidgetBase::~ComponentWidgetBase()
{
    // Drop our own entry only: a later panel of the same name keeps its.
    auto it = s_mapWidgets.find(m_name);
    if (it != s_mapWidgets.end() && it.value() == this)
        s_mapWidgets.erase(it);
}

void ComponentWidgetBase::init()
{
    // Nothing is connected until the grid and its selection model exist. The unique connection
    // lets init() run again without doubling the signal.
    if (!m_pTableView || !m_pTableView->selectionModel())
        return;
    connect(m_pTableView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &ComponentWidgetBase::sigSelectionChanged, Qt::UniqueConnection);
}

quint64 ComponentWidgetBase::currentRecordId() const
{
    const QVTRecord r = gridCurrentRecord(m_pTableView);
    // 0 stands for no current record, and selectRecordById() takes 0 in the same sense.
    return r.isNull() ? 0 : r.id64();
}

void ComponentWidgetBase::selectRecordById(quint64 id)
{
    if (!m_pTableView)
        return;
    QVTRecord found;
    const QVTView view = m_pTableView->viewAt(0);
    if (id != 0 && !view.isNull())
        found = view.table().findByID64(id);
    // An id of 0 or one not in the table clears the current record, and the grid is left alone if
    // it had none.
    if (!found.isNull())
        m_pTableView->setCurrentRecord(found);
    else if (!gridCurrentRecord(m_pTableView).isNull())
        m_pTableView->setCurrentRecord(QVTRecord());
}

bool ComponentWidgetBase::edoIdTextHolds(const QString &edoIdText, quint64 edoId)
{
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]+"));
    const QStringList parts = edoIdText.split(nonDigits, Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        bool ok = false;
        // toULongLong() returns 0 for a number too large, so without ok such a part would match an
        // edoId of 0. With "12;512", 12 and 512 match but 51 does not.
        if (p.toULongLong(&ok) == edoId && ok)
            return true;
    }
    return false;
}

void ComponentWidgetBase::selectRecordsByEdoId(quint64 edoId)
{
    if (!m_pTableView)
        return;
    const QVTView view = m_pTableView->viewAt(0);
    if (view.isNull())
        return;
    // The like prefilter is the engine's fast path; the exact test drops
    // the ids that only contain the digits (12 in 1234 or 512).
    const QString filter = QStringLiteral("edo_id like '%%1%'").arg(edoId);
    const QVTRecordList candidates = view.table().createRecordList(filter);
    QList<QVTRecord> matches;
    for (int i = 0; i < candidates.count(); ++i) {
        const QVTRecord r = candidates.at(i);
        if (edoIdTextHolds(r.asString(QStringLiteral("edo_id")), edoId))
            matches.append(r);
    }
    // The current record moves for a single match; with several there is no one record to prefer,
    // so their rows are just selected below.
    if (matches.size() == 1)
        m_pTableView->setCurrentRecord(matches.first());
    QItemSelection selection;
    QModelIndex last;
    QAbstractItemModel *model = m_pTableView->model();
    const int lastColumn = model ? model->columnCount(QModelIndex()) - 1 : 0;
    QVTDataSource *source = m_pTableView->dataSource();
    for (const QVTRecord &r : matches) {
        // A matching record need not have a row in the grid at present, so those without a node or
        // a valid index are skipped.
        if (!source || !source->findRowNode(r))
            continue;
        const QModelIndex first = m_pTableView->treeIndex(r, 0);
        if (!first.isValid())
            continue;
        selection.select(first, m_pTableView->treeIndex(r, lastColumn));
        last = first;
    }
    // The Select flag adds these rows to what is already selected instead of replacing it.
    if (m_pTableView->selectionModel() && !selection.isEmpty())
        m_pTableView->selectionModel()->select(selection, QItemSelectionModel::Select);
    m_pTableView->scrollTo(last);
}
