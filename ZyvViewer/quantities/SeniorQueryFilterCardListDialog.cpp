/*
 * Pairs a check list of filter types with a stack of cards and collects the choices of the checked
 * ones. The constructor builds the widgets; initDialog, which needs the model from setModel, fills
 * the list and the trees of two cards. Checking a type makes it current, and a new current type
 * turns the stack to its card. OK closes the dialog when a type is checked and some card is not
 * empty, after which getFilter can be read. List rows and stack pages are tied by position alone.
 */
#include "SeniorQueryFilterCardListDialog.h"

#include "SeiorQuerySpecificationsWgt.h"
#include "SeniorBarClassificationWgt.h"
#include "SeniorQueryElementQuantityTypeWgt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

SeniorQueryFilterCardListDialog::SeniorQueryFilterCardListDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SeniorQueryFilterCardListDialog"));
    resize(725, 554);
    setWindowTitle(tr("过滤工程量"));
    auto *grid = new QGridLayout(this);
    grid->setSpacing(6);
    grid->setContentsMargins(2, 2, 2, 2);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    m_pTreeWidgetFilterType = new QTreeWidget(this);
    m_pTreeWidgetFilterType->setObjectName(QStringLiteral("m_pTreeWidgetFilterType"));
    m_pTreeWidgetFilterType->setFixedWidth(200);
    m_pTreeWidgetFilterType->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_pTreeWidgetFilterType->setStyleSheet(QStringLiteral("selection-background-color: #d7ecf7"));
    m_pTreeWidgetFilterType->setHeaderLabels({tr("查询类型(勾选启用)")});
    m_pStackedWidget = new QStackedWidget(this);
    m_pStackedWidget->setObjectName(QStringLiteral("m_pStackedWidget"));
    m_pSpecificationsCard = new SeiorQuerySpecificationsWgt(m_pStackedWidget);
    m_pSpecificationsCard->setObjectName(QStringLiteral("m_pSpecificationsCard"));
    m_pBarClassificationCard = new SeniorBarClassificationWgt(m_pStackedWidget);
    m_pBarClassificationCard->setObjectName(QStringLiteral("m_pBarClassificationCard"));
    m_pElementQuantityTypeWgt = new SeniorQueryElementQuantityTypeWgt(m_pStackedWidget);
    m_pElementQuantityTypeWgt->setObjectName(QStringLiteral("m_pElementQuantityTypeWgt"));
    // The page order must be that of the items array in initDialog: row 1 of the list shows page
    // 1, the rebar card.
    m_pStackedWidget->addWidget(m_pSpecificationsCard);
    m_pStackedWidget->addWidget(m_pBarClassificationCard);
    m_pStackedWidget->addWidget(m_pElementQuantityTypeWgt);
    top->addWidget(m_pTreeWidgetFilterType);
    top->addWidget(m_pStackedWidget);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnOk = new QPushButton(tr("确定"), this);
    m_pBtnOk->setObjectName(QStringLiteral("m_pBtnOk"));
    m_pBtnCancel = new QPushButton(tr("取消"), this);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    buttons->addWidget(m_pBtnOk);
    buttons->addWidget(m_pBtnCancel);
    column->addLayout(top);
    column->addLayout(buttons);
    grid->addLayout(column, 0, 0);

    connect(m_pTreeWidgetFilterType, &QTreeWidget::itemChanged, this,
            &SeniorQueryFilterCardListDialog::slotFilterTypeItemCheckChanged);
    connect(m_pTreeWidgetFilterType, &QTreeWidget::currentItemChanged, this,
            &SeniorQueryFilterCardListDialog::slotCurrentFilterTypeChanged);
    connect(m_pBtnOk, &QPushButton::clicked, this, &SeniorQueryFilterCardListDialog::slotAccept);
    // Cancelling resets nothing: check marks and selections stay in the widgets for as long as the
    // dialog exists.
    connect(m_pBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SeniorQueryFilterCardListDialog::initDialog()
{
    // Replaces the whole set of flags, so the title bar offers a close button and no help button.
    // Qt hides a visible window when its flags change, so this belongs before exec.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    m_pTreeWidgetFilterType->clear();
    m_pTreeWidgetFilterType->setIndentation(0);
    // The two tree cards take the model, which must be set before initTree. The rebar card takes
    // none, as its rows are edited in a settings dialog.
    m_pSpecificationsCard->setModel(m_model);
    m_pSpecificationsCard->initTree();
    m_pElementQuantityTypeWgt->setModel(m_model);
    m_pElementQuantityTypeWgt->initTree();
    // The second string is the key that getFilter looks for; keeping it apart from the title makes
    // the lookup independent of the translation.
    const QPair<QString, QString> items[] = {
        {SeiorQuerySpecificationsWgt::cardTitle(), QStringLiteral("SpecificationsCard")},
        {SeniorBarClassificationWgt::cardTitle(), QStringLiteral("BarClassificationCard")},
        {SeniorQueryElementQuantityTypeWgt::cardTitle(), QStringLiteral("ElementQuantityTypeWgt")}};
    // Each item is already in the tree when its check state, text and data are set, so without the
    // block each of these steps could send itemChanged to the slot below.
    const QSignalBlocker block(m_pTreeWidgetFilterType);
    for (const auto &it : items) {
        auto *item = new QTreeWidgetItem(m_pTreeWidgetFilterType);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setText(0, it.first);
        item->setSizeHint(0, QSize(20, 20));
        item->setData(0, Qt::UserRole, it.second);
    }
}

void SeniorQueryFilterCardListDialog::tellNothingChosen()
{
    QMessageBox box(QMessageBox::Information, tr("提示"), tr("请至少选择一种过滤类型"), QMessageBox::NoButton, this);
    box.addButton(tr("确定"), QMessageBox::AcceptRole);
    box.exec();
}

void SeniorQueryFilterCardListDialog::slotAccept()
{
    bool anyChecked = false;
    for (int i = 0; i < m_pTreeWidgetFilterType->topLevelItemCount(); ++i)
        anyChecked = anyChecked || m_pTreeWidgetFilterType->topLevelItem(i)->checkState(0) == Qt::Checked;
    // Refuses when no type is checked, and also when all three cards are empty. The dialog then
    // stays open with its choices unchanged.
    if (!anyChecked || (m_pSpecificationsCard->isFilterEmpty() && m_pElementQuantityTypeWgt->isFilterEmpty() &&
                        m_pBarClassificationCard->isFilterEmpty())) {
        tellNothingChosen();
        return;
    }
    // Ends exec with Accepted, the result on which slotFilterDialog goes on to read the filter.
    done(QDialog::Accepted);
}

void SeniorQueryFilterCardListDialog::getFilter(QuantityFilterMap &filter)
{
    // The keys are gathered first, so the cards are then asked in a fixed order. A card whose type
    // is unchecked adds nothing, even if it holds a selection.
    QSet<QString> checked;
    for (int i = 0; i < m_pTreeWidgetFilterType->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = m_pTreeWidgetFilterType->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            checked.insert(item->data(0, Qt::UserRole).toString());
    }
    if (checked.contains(QStringLiteral("SpecificationsCard")))
        m_pSpecificationsCard->collectFilter(filter);
    if (checked.contains(QStringLiteral("BarClassificationCard")))
        m_pBarClassificationCard->collectFilter(filter);
    if (checked.contains(QStringLiteral("ElementQuantityTypeWgt")))
        m_pElementQuantityTypeWgt->collectFilter(filter);
}

void SeniorQueryFilterCardListDialog::slotCurrentFilterTypeChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // Qt passes null when no item is current any more, for example after the list is cleared; the
    // page shown then stays.
    if (!current)
        return;
    const int row = m_pTreeWidgetFilterType->indexOfTopLevelItem(current);
    if (row >= 0)
        m_pStackedWidget->setCurrentIndex(row);
}

void SeniorQueryFilterCardListDialog::slotFilterTypeItemCheckChanged(QTreeWidgetItem *item, int)
{
    // itemChanged also reports changes of text or data, hence the test of the check state. Making
    // the item current leads to slotCurrentFilterTypeChanged, which turns the page; unchecking
    // leaves the page as it is.
    if (item && item->checkState(0) == Qt::Checked)
        m_pTreeWidgetFilterType->setCurrentItem(item);
}
