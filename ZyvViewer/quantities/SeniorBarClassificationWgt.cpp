/*
 * Lets the user narrow rebar rows by type, classification, grade, diameter and joint. The grid
 * shows one row per criterion, and its ellipsis button opens a dialog that starts from the model's
 * current choice and writes an accepted one back. collectFilter then turns the model's texts into
 * the entries that the filter record points to.
 */
#include "SeniorBarClassificationWgt.h"

#include "BarQueryDelegate.h"
#include "BarQueryDlg.h"
#include "BarQueryModel.h"
#include "CardTitleBar.h"
#include "RebarCodes.h"

#include <KorvanTableView.h>

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// A function-local static, so the hook is shared by all cards and is built on first use.
std::function<void(BarQueryDlg *)> &dialogHook()
{
    static std::function<void(BarQueryDlg *)> hook;
    return hook;
}
} // namespace

void SeniorBarClassificationWgt::setDialogHook(std::function<void(BarQueryDlg *)> hook)
{
    dialogHook() = std::move(hook);
}

SeniorBarClassificationWgt::SeniorBarClassificationWgt(QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *column = makeCardFrame(this, QStringLiteral("SeniorBarClassificationWgt"), QStringLiteral("m_label"),
                                        tr("钢筋专业过滤"), &m_label);
    m_tableView = new KorvanTableView(this);
    m_tableView->setObjectName(QStringLiteral("m_tableView"));
    column->addWidget(m_tableView);

    // The value 3 combines CurrentChanged and DoubleClicked, so moving to a cell already opens its
    // editor.
    m_tableView->setEditTriggers(QAbstractItemView::EditTriggers(3));
    m_delegate = new BarQueryDelegate(this);
    m_tableView->setItemDelegate(m_delegate);
    m_model = new BarQueryModel(this);
    m_tableView->setModel(m_model);
    connect(m_delegate, &BarQueryDelegate::signalEllipsisButtonClicked, this,
            &SeniorBarClassificationWgt::slotEllipsisBttonClicked);
}

QString SeniorBarClassificationWgt::cardTitle()
{
    return tr("钢筋专业过滤");
}

void SeniorBarClassificationWgt::slotEllipsisBttonClicked(const QModelIndex &index)
{
    const int row = index.row();
    // exec() runs an event loop in which the dialog can be destroyed, for instance along with its
    // parent. The QPointer then turns null, and the slot returns without touching the dialog or
    // this card.
    QPointer<BarQueryDlg> dlg = new BarQueryDlg(this);
    dlg->initForRow(row);
    switch (row) {
    case BarQueryModel::TypeRow: dlg->fillTypeList(3, m_model->typeCodes()); break;
    case BarQueryModel::ClassificationRow: dlg->fillClassificationList(4, m_model->classificationCodes()); break;
    case BarQueryModel::GradeRow: dlg->fillLevelTree(m_model->gradeTexts()); break;
    case BarQueryModel::DiameterRow: dlg->fillDiameterList(m_model->diameterTexts()); break;
    case BarQueryModel::JointRow: dlg->fillJointTypeList(10, m_model->jointCodes()); break;
    default: break;
    }
    // Runs once the lists are filled and before exec(), which blocks until the dialog closes.
    if (dialogHook())
        dialogHook()(dlg);
    const int result = dlg->exec();
    if (!dlg)
        return;
    if (result == QDialog::Accepted)
        m_model->setRowValues(row, dlg->resultText(row));
    delete dlg;
}

// Rebuilds the entries from the model on each call. The record gets a pointer to m_entries, not a
// copy, so this card must outlive its use.
void SeniorBarClassificationWgt::collectFilter(QuantityFilterMap &filter)
{
    m_entries.clear();
    // Splitting an empty text still yields one empty part, hence the test of the first part: ""
    // enters nothing, "2;5" enters "2" and "5".
    auto each = [](const QString &text, const std::function<void(const QString &)> &enter) {
        const QStringList parts = text.split(QLatin1Char(';'));
        if (parts.isEmpty() || parts.first().isEmpty())
            return;
        for (const QString &p : parts)
            enter(p);
    };
    // Classifications and joints are stored as codes but compared as captions, so classification
    // "1" enters as "箍筋". A part that is not a number is dropped. Types stay codes here, because
    // applyQuantityFilter translates them itself.
    auto codeCaption = [this](const QString &field, QString (*caption)(int)) {
        return [this, field, caption](const QString &p) {
            bool ok = false;
            const int code = p.toInt(&ok);
            if (ok)
                m_entries.insert(field, caption(code));
        };
    };
    // Every chosen type enters, not only the first.
    each(m_model->typeCodesText(), [this](const QString &p) { m_entries.insert(QStringLiteral("type"), p); });
    each(m_model->classificationCodesText(), codeCaption(QStringLiteral("bar_lb"), barClassificationText));
    each(m_model->gradesText(), [this](const QString &p) { m_entries.insert(QStringLiteral("level_name"), p); });
    each(m_model->diametersText(), [this](const QString &p) { m_entries.insert(QStringLiteral("bar_diam"), p); });
    each(m_model->jointCodesText(), codeCaption(QStringLiteral("joint_type"), jointTypeText));
    if (!m_entries.isEmpty())
        filter.insert(QStringLiteral("BarCode"), &m_entries);
}

// Not a pure query: it collects anew and so replaces m_entries, also for a record that already
// points to them. The scratch record is only there to satisfy the call.
bool SeniorBarClassificationWgt::isFilterEmpty()
{
    QuantityFilterMap scratch;
    collectFilter(scratch);
    return m_entries.isEmpty();
}
