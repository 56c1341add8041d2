/*
 * Offers the buildings in one combo box and the chosen building's floors in a checkable one.
 * init() fills both and then connects the building box, so a later change of building reloads the
 * floors through SlotBuildingChange(). accept() copies the ticked ids into m_floorIds, which is
 * all that floorIds() reads, so call init() before showing the dialog and floorIds() after it was
 * accepted.
 */
#include "SelectExportFloors.h"

#include <CommonServices.h>
#include <KRVMessages.h>
#include <MultiComboBox.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace Sim4DModule {

SelectExportFloors::SelectExportFloors(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("选择单体楼层"));
    setFixedSize(330, 130);
    auto *gridLayout = new QGridLayout(this);
    gridLayout->setSpacing(10);
    gridLayout->setContentsMargins(20, 10, 20, 10);
    const auto row = [this](const QString &caption, QWidget *box) {
        auto *layout = new QHBoxLayout;
        layout->setSpacing(2);
        auto *label = new QLabel(caption, this);
        label->setFixedWidth(80);
        layout->addWidget(label, 0, Qt::AlignLeft);
        // Caption 80, gap 2 and box 200 make 282 pixels, which fit the 290 that the dialog's width
        // of 330 leaves between its side margins.
        box->setFixedSize(200, 25);
        layout->addWidget(box, 0, Qt::AlignLeft);
        return layout;
    };
    m_pcmbBuilding = new QComboBox(this);
    m_pcmbBuilding->setObjectName(QStringLiteral("m_pcmbBuilding"));
    m_pcmbMulFloor = new MultiComboBox(this);
    m_pcmbMulFloor->setObjectName(QStringLiteral("m_pcmbMulFloor"));
    gridLayout->addLayout(row(QStringLiteral("单体:"), m_pcmbBuilding), 0, 0);
    gridLayout->addLayout(row(QStringLiteral("楼层:"), m_pcmbMulFloor), 1, 0);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setCenterButtons(false);
    gridLayout->addWidget(m_buttonBox, 2, 0);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &SelectExportFloors::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &SelectExportFloors::reject);
}

void SelectExportFloors::init(const QString &floorIds, quint64 buildingId)
{
    m_pcmbBuilding->clear();
    const QVTTable buildings = CommonServices::table(QStringLiteral("building"));
    // Rows go into the emptied box in table order, so a record's index is also its item index; -1
    // means not found and falls back to item 0.
    int chosen = -1;
    for (int i = 0; !buildings.isNull() && i < buildings.recordCount(); ++i) {
        const QVTRecord b = buildings.records(i);
        m_pcmbBuilding->addItem(b.asString(QStringLiteral("name")), QVariant(b.id64()));
        if (b.id64() == buildingId)
            chosen = i;
    }
    if (m_pcmbBuilding->count() > 0) {
        m_pcmbBuilding->setCurrentIndex(chosen >= 0 ? chosen : 0);
        // Ids are matched as decimal texts: "3;5" marks floors 3 and 5, and an empty string splits
        // into one empty entry that matches none.
        addFloors(this->buildingId(), floorIds.split(QLatin1Char(';')));
    }
    // Connected after the fill, so the first fill's own index changes do not reach the slot, which
    // would list the floors before addFloors() does. UniqueConnection keeps a repeated call from
    // connecting twice.
    connect(m_pcmbBuilding, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SelectExportFloors::SlotBuildingChange, Qt::UniqueConnection);
}

void SelectExportFloors::addFloors(quint64 buildingId, const QStringList &marked)
{
    const QVTTable floors = CommonServices::table(QStringLiteral("floor"));
    if (floors.isNull())
        return;
    const QVTRecordList list = floors.createRecordList(QStringLiteral("building_id = %1").arg(buildingId));
    for (int i = 0; i < list.count(); ++i) {
        const QVTRecord f = list.items(i);
        m_pcmbMulFloor->addItem(QVariant(f.id64()), f.asString(QStringLiteral("name")),
                                marked.contains(QString::number(f.id64())));
    }
}

void SelectExportFloors::SlotBuildingChange(int nIndex)
{
    Q_UNUSED(nIndex);
    m_pcmbMulFloor->clearItems();
    // The new index is already current when the signal arrives, so buildingId() gives the new
    // building. No marks are passed, as the former ones named another building's floors.
    if (m_pcmbBuilding->count() > 0)
        addFloors(buildingId(), {});
}

quint64 SelectExportFloors::buildingId() const
{
    return m_pcmbBuilding->currentData(Qt::UserRole).toULongLong();
}

QString SelectExportFloors::floorIds() const
{
    return m_floorIds.join(QLatin1Char(';'));
}

void SelectExportFloors::accept()
{
    m_floorIds.clear();
    for (const QVariant &id : m_pcmbMulFloor->checkedItemData())
        m_floorIds << QString::number(id.toULongLong());
    if (m_floorIds.isEmpty()) {
        prompt(QCoreApplication::translate("SelectExportFloors", "Need select Floors "));
        // Leaving without QDialog::accept() keeps the dialog open for another try.
        return;
    }
    QDialog::accept();
}

void SelectExportFloors::prompt(const QString &text)
{
    showPrompt(text, true, this);
}

} // namespace Sim4DModule
