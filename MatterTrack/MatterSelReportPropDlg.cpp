/*
 * Lets the user map one craft report property to properties of element types. buildButtons runs
 * once and fills two hashes, buttons by element type id and actions by property row id;
 * showChoices then derives the checked buttons and icons from the stored mappings. A triggered
 * action writes its pair through CraftReportDataMgr and calls showChoices again, so the marks come
 * from the records and not from the click.
 */
#include "MatterSelReportPropDlg.h"

#include "CraftReportDataMgr.h"
#include "MatterTrackResources.h"
#include "PopupMenuButton.h"
#include "TrackTables.h"

#include <MirelProject.h>
#include <QVTFilterText.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kChecked = QStringLiteral(":/MatterTrack/Res/Pic/Checked.png");

} // namespace

MatterSelReportPropDlg::MatterSelReportPropDlg(const QVTRecord &property, QWidget *parent)
    : QDialog(parent, Qt::WindowCloseButtonHint), m_property(property)
{
    MatterTrackResources::init();
    resize(200, 500);
    setWindowTitle(tr("设置属性"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel(tr("专业构件类型"), this);
    label->setFixedSize(150, 30);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    m_scrollArea = new QScrollArea(this);
    // The button column keeps its own size (min and max) inside the area.
    m_scrollArea->setWidgetResizable(false);
    auto *content = new QWidget(m_scrollArea);
    auto *buttons = new QVBoxLayout(content);
    buttons->setSizeConstraint(QLayout::SetMinAndMaxSize);
    // The content has its layout before it is handed to the scroll area, which QScrollArea needs
    // to show it properly; buildButtons fetches both back through the area.
    m_scrollArea->setWidget(content);
    layout->addWidget(m_scrollArea);
    buildButtons();
    showChoices();
}

void MatterSelReportPropDlg::buildButtons()
{
    const QVTTable types = MirelProject::instance()->table(QStringLiteral("element_type"));
    const QVTTable properties = TrackTables::besideRecord(m_property, QStringLiteral("element_type_property"));
    if (types.isNull())
        return;
    QLayout *layout = m_scrollArea->widget()->layout();
    for (int i = 0; i < types.recordCount(); ++i) {
        const QVTRecord type = types.records(i);
        // Rows with another node_type get no button, so a mapping to such a type has nothing to
        // mark in showChoices.
        if (type.asInteger(QStringLiteral("node_type")) != 2)
            continue;
        auto *button = new PopupMenuButton(m_scrollArea->widget());
        button->setText(type.asString(QStringLiteral("name")));
        button->setIcon(QIcon());
        auto *menu = new QMenu(button);
        const qint64 code = type.asInt64(QStringLiteral("element_type_id"));
        // Without the property table the buttons are still built, each with an empty menu. For
        // code 12 the filter reads "element_type_id = 12".
        const QVTRecordList rows =
            properties.isNull() ? QVTRecordList::create()
                                : properties.createRecordList(QStringLiteral("element_type_id = %1").arg(code));
        for (int k = 0; k < rows.count(); ++k) {
            const QVTRecord p = rows.records(k);
            const QString name = p.asString(QStringLiteral("name"));
            if (name.trimmed().isEmpty())
                continue;
            QAction *action = menu->addAction(name);
            action->setData(QVariant::fromValue<quint64>(p.id64()));
            connect(action, &QAction::triggered, this, &MatterSelReportPropDlg::slotActionTriggered);
            m_propertyActions.insert(p.id64(), action);
        }
        button->setMenu(menu);
        m_typeButtons.insert(code, button);
        layout->addWidget(button);
    }
}

// The hash has no order, so the buttons come from the child list, which follows their creation and
// thus the record order of element_type.
QList<PopupMenuButton *> MatterSelReportPropDlg::buttonsInOrder() const
{
    return m_scrollArea->widget()->findChildren<PopupMenuButton *>(QString(), Qt::FindDirectChildrenOnly);
}

void MatterSelReportPropDlg::slotActionTriggered()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const quint64 id = action->data().toULongLong();
    const QVTTable properties = TrackTables::besideRecord(m_property, QStringLiteral("element_type_property"));
    // The row is looked up again by the id kept in the action, because the pair also needs its
    // element_type_id. If the row is gone nothing is written, yet the marks are still refreshed.
    const QVTRecord row = properties.isNull() || id == 0 ? QVTRecord() : properties.findByID64(id);
    if (!row.isNull())
        CraftReportDataMgr::setPropValue(m_property, row.asInt64(QStringLiteral("element_type_id")), id);
    showChoices();
}

void MatterSelReportPropDlg::showChoices()
{
    // Clear the old marks first, otherwise a choice that was replaced would keep its icon.
    for (PopupMenuButton *b : qAsConst(m_typeButtons))
        b->setChecked(false);
    for (QAction *a : qAsConst(m_propertyActions))
        a->setIcon(QIcon());
    const QVTRecordList mappings =
        m_property.detailRecords(QStringLiteral("craft_report_prop_value"), QStringLiteral("~craft_report_prop_id"));
    for (int i = 0; i < mappings.count(); ++i) {
        const QVTRecord m = mappings.records(i);
        // value() gives null for an id without a button or action, so mappings to types or
        // properties not shown here are passed over.
        if (PopupMenuButton *b = m_typeButtons.value(m.asInt64(QStringLiteral("element_type_id"))))
            b->setChecked(true);
        if (QAction *a = m_propertyActions.value(m.asUInt64(QStringLiteral("element_type_property_id"))))
            a->setIcon(QIcon(kChecked));
    }
}
