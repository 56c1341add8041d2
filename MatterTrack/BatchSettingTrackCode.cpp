/*
 * Runs a dialog with one row per element type found among the given elements, pairing a type label
 * with a combo of that type's properties. initData does the main work: it gathers the types, looks
 * them up in the project's tables, fills the combos and builds the layout, so it has to run before
 * the dialog is shown. After that the rows stay fixed, and selectedPropertyIds reads the choices
 * back in row order. Confirming or cancelling just closes the dialog; the caller fetches the
 * result itself.
 */
#include "BatchSettingTrackCode.h"

#include "TrackTables.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVTFilterText.h>
#include <QVTRecordList.h>
#include <QVTTable.h>

BatchSettingTrackCode::BatchSettingTrackCode()
    : QDialog(nullptr, Qt::WindowCloseButtonHint)
{
}

void BatchSettingTrackCode::initData(const QVTRecord &record, const QVector<Edo *> &elements)
{
    m_record = record;
    m_elements = elements;
    QVector<int> types;
    // Null elements are passed over, and a type is taken once, where it first appears.
    for (const Edo *e : elements)
        if (e && !types.contains(e->elementTypeID()))
            types.append(e->elementTypeID());

    const QVTTable elementTypes = TrackTables::table(QStringLiteral("element_type"));
    const QVTTable specialties = TrackTables::table(QStringLiteral("specialty"));
    for (int type : qAsConst(types)) {
        const QVTRecord typeRecord = elementTypes.isNull()
                                         ? QVTRecord()
                                         : elementTypes.locate(QStringLiteral("element_type_id"), QVariant(qint64(type)));
        // A type missing from element_type gets no row, so there can be fewer rows than types.
        if (typeRecord.isNull())
            continue;
        const QVTRecord specialty = specialties.isNull()
                                        ? QVTRecord()
                                        : specialties.findByID64(typeRecord.asUInt64(QStringLiteral("specialty_id")));
        Row row;
        row.label = new QLabel(this);
        row.label->setAlignment(Qt::AlignCenter);
        row.label->setFrameStyle(QFrame::Box | QFrame::Raised);
        row.label->setText(specialty.asString(QStringLiteral("name")) + QLatin1Char('-')
                           + typeRecord.asString(QStringLiteral("name")));
        row.combo = new QComboBox(this);
        fillPropertyCombo(row.combo, type);
        m_rows.append(row);
    }
    layOut();
}

// Offers a property if at least one element of this type carries it with its flag set. The item's
// data is the record id, which selectedPropertyIds reads back.
void BatchSettingTrackCode::fillPropertyCombo(QComboBox *combo, int elementType) const
{
    const QVTTable properties = TrackTables::table(QStringLiteral("element_type_property"));
    if (properties.isNull())
        return;
    const QVTRecordList list = properties.createRecordList(
        QStringLiteral(" element_type_id = %1").arg(QVTFilterText::number(qint64(elementType))));
    for (int i = 0; i < list.count(); ++i) {
        const QVTRecord property = list.records(i);
        const QString code = property.asString(QStringLiteral("code"));
        // Without a code the property could not be looked up on an element.
        if (code.trimmed().isEmpty())
            continue;
        bool admitted = false;
        for (const Edo *e : m_elements) {
            if (!e || e->elementTypeID() != elementType)
                continue;
            const auto found = e->getProperty().constFind(code);
            if (found != e->getProperty().constEnd() && found->flag) {
                admitted = true;
                break;
            }
        }
        if (!admitted)
            continue;
        const QString name = property.asString(QStringLiteral("name"));
        const QVariant id = QVariant::fromValue<qulonglong>(property.id64());
        // ElementName goes to the top whatever its place in the list, and so becomes the
        // preselected entry below.
        if (code == QLatin1String("ElementName") && combo->count() > 0)
            combo->insertItem(0, name, id);
        else
            combo->addItem(name, id);
    }
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

// Must run once per dialog: Qt accepts a single top-level layout for a widget.
void BatchSettingTrackCode::layOut()
{
    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    setFixedWidth(372);

    auto header = [this](const QString &text) {
        auto *label = new QLabel(text, this);
        QFont f = label->font();
        f.setBold(true);
        f.setPointSize(10);
        label->setFont(f);
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    grid->addWidget(header(QStringLiteral("构件类型")), 0, 0);
    grid->addWidget(header(QStringLiteral("属性")), 0, 1);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *inner = new QWidget(scroll);
    auto *rowsGrid = new QGridLayout(inner);
    int r = 1;
    for (const Row &row : qAsConst(m_rows)) {
        row.label->setFixedWidth(150);
        row.combo->setFixedWidth(150);
        // Adding them to rowsGrid moves label and combo from the dialog to inner, so that they
        // scroll with it.
        rowsGrid->addWidget(row.label, r, 0);
        rowsGrid->addWidget(row.combo, r, 1);
        ++r;
    }
    // The empty row after the last one takes the spare height and keeps the rows packed at the
    // top.
    rowsGrid->setRowStretch(r, 1);
    scroll->setWidget(inner);
    grid->addWidget(scroll, 3, 0, 4, 2);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &BatchSettingTrackCode::onConfirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &BatchSettingTrackCode::onCancel);
    grid->addWidget(buttons, 9, 1);

    auto *note = new QLabel(QStringLiteral("关联组合图元不能批量填报数据"), this);
    QPalette p = note->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    note->setPalette(p);
    note->setObjectName(QStringLiteral("note"));
    // Across both columns, so that the whole note shows.
    grid->addWidget(note, 10, 0, 1, 2);
}

QVector<quint64> BatchSettingTrackCode::selectedPropertyIds() const
{
    QVector<quint64> ids;
    // An empty combo has index -1 and yields 0 instead of being left out, so that position i still
    // belongs to row i.
    for (const Row &row : m_rows)
        ids.append(row.combo->currentIndex() < 0 ? 0 : row.combo->currentData(Qt::UserRole).toULongLong());
    return ids;
}

void BatchSettingTrackCode::onConfirm()
{
    accept();
}

void BatchSettingTrackCode::onCancel()
{
    reject();
}
