/*
 * Composes names from an optional base text and an optional running number, and shows sample
 * results during editing. Edits reach a slot that copies the new value into a member and then
 * refreshes the preview. resultName() reads those members and not the widgets, so the caller gets
 * the names the preview showed by asking the dialog after exec() and before deleting it.
 */
#include "NodeElementRename.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

NodeElementRename::NodeElementRename(QWidget *parent, const QString &name, bool useName, bool useNumber,
                                     int startingNumber)
    : QDialog(parent), m_useName(useName), m_useNumber(useNumber), m_name(name), m_startingNumber(startingNumber)
{
    // Comes first because the lines below use the widgets it creates. The slots are connected by
    // then, so a value that differs from the form's own also passes through them: useName false
    // unchecks the box and sets m_useName once more.
    buildForm();
    // Stays on top, close button only (no context help).
    setWindowFlags(Qt::WindowFlags(0x8040003));
    // Keeps typed numbers within 0 to 2147483647, the upper end of the int they are read into. The
    // field can still be emptied while editing; SlotStartingNumberTextChanged() deals with that.
    m_editStartingNumber->setValidator(new QIntValidator(0, 2147483647, m_editStartingNumber));

    m_checkElementName->setChecked(useName);
    m_checkStartingNumber->setChecked(useNumber);
    m_editElementName->setText(name);
    m_editStartingNumber->setText(QString::number(startingNumber));
    // Values equal to the form's own emit nothing: refresh once for them.
    SlotPreviewChanged();
}

void NodeElementRename::buildForm()
{
    // The signals are connected at the end, so the initial texts and check marks set here reach no
    // slot while the preview labels are still null.
    setObjectName(QStringLiteral("NodeElementRename"));
    resize(234, 225);
    setWindowTitle(tr("批量重命名"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(9);

    auto *gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(0);
    m_checkElementName = new QCheckBox(tr("名称"), this);
    m_checkElementName->setObjectName(QStringLiteral("m_checkElementName"));
    m_checkElementName->setChecked(true);
    gridLayout->addWidget(m_checkElementName, 0, 0);
    m_editElementName = new QLineEdit(tr("构件名称"), this);
    m_editElementName->setObjectName(QStringLiteral("m_editElementName"));
    gridLayout->addWidget(m_editElementName, 0, 1);
    m_checkStartingNumber = new QCheckBox(tr("起始编号"), this);
    m_checkStartingNumber->setObjectName(QStringLiteral("m_checkStartingNumber"));
    m_checkStartingNumber->setChecked(true);
    gridLayout->addWidget(m_checkStartingNumber, 1, 0);
    m_editStartingNumber = new QLineEdit(QStringLiteral("1"), this);
    m_editStartingNumber->setObjectName(QStringLiteral("m_editStartingNumber"));
    gridLayout->addWidget(m_editStartingNumber, 1, 1);
    verticalLayout->addLayout(gridLayout);

    m_previewGroup = new QGroupBox(tr("效果预览"), this);
    m_previewGroup->setObjectName(QStringLiteral("m_previewGroup"));
    auto *horizontalLayout = new QHBoxLayout(m_previewGroup);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    QMargins margins = horizontalLayout->contentsMargins();
    margins.setLeft(20);
    horizontalLayout->setContentsMargins(margins);
    auto *verticalLayout_2 = new QVBoxLayout();
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // The labels take m_previewGroup as their parent, so the group box has to exist before the
    // first call.
    auto label = [this](const char *objectName, const QString &text) {
        auto *l = new QLabel(text, m_previewGroup);
        l->setObjectName(QString::fromLatin1(objectName));
        return l;
    };
    m_previewResult0 = label("m_previewResult0", tr("构件名称1"));
    m_previewResult1 = label("m_previewResult1", tr("构件名称2"));
    m_previewResult2 = label("m_previewResult2", tr("构件名称3"));
    m_previewResultDot = label("m_previewResultDot", QStringLiteral(" ..."));
    m_previewResult99 = label("m_previewResult99", tr("构件名称100"));
    verticalLayout_2->addWidget(m_previewResult0);
    verticalLayout_2->addWidget(m_previewResult1);
    verticalLayout_2->addWidget(m_previewResult2);
    // Stretch 1 gives spare height to the dots, which keeps the last sample at the bottom of the
    // group.
    verticalLayout_2->addWidget(m_previewResultDot, 1);
    verticalLayout_2->addWidget(m_previewResult99);
    horizontalLayout->addLayout(verticalLayout_2);
    horizontalLayout->addItem(new QSpacerItem(108, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(m_previewGroup);

    buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_editElementName, &QLineEdit::textChanged, this, &NodeElementRename::SlotElementNameTextChanged);
    connect(m_editStartingNumber, &QLineEdit::textChanged, this,
            &NodeElementRename::SlotStartingNumberTextChanged);
    connect(m_checkElementName, &QCheckBox::stateChanged, this, &NodeElementRename::SlotElementNameChecked);
    connect(m_checkStartingNumber, &QCheckBox::stateChanged, this, &NodeElementRename::SlotStartingNumberChecked);
}

QString NodeElementRename::resultName(int index) const
{
    // The parts are joined without a separator: base "A", start 5 and index 2 give "A7". With both
    // parts off the result is empty, and with the name alone each index gives the same text.
    QString result;
    if (m_useName)
        result = m_name;
    // In 64 bits: the field allows 2147483647, and the rows after it go on
    // counting instead of wrapping to negative numbers.
    if (m_useNumber)
        result += QString::number(qint64(m_startingNumber) + qint64(index));
    return result;
}

void NodeElementRename::SlotElementNameChecked(int state)
{
    // Anything but fully checked counts as off.
    m_useName = state == Qt::Checked;
    SlotPreviewChanged();
}

void NodeElementRename::SlotElementNameTextChanged(const QString &text)
{
    m_name = text;
    SlotPreviewChanged();
}

void NodeElementRename::SlotStartingNumberChecked(int state)
{
    m_useNumber = state == Qt::Checked;
    SlotPreviewChanged();
}

void NodeElementRename::SlotStartingNumberTextChanged(const QString &text)
{
    // Empty text does not convert and counts as 0, so clearing the field previews 0, 1, 2 and 99
    // instead of keeping the last valid number.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    m_startingNumber = ok ? value : 0;
    SlotPreviewChanged();
}

void NodeElementRename::SlotPreviewChanged()
{
    // Samples the positions 0, 1, 2 and 99: a start of 5 shows 5, 6, 7 and 104. The slots store
    // their value before calling this, since the texts come from the members.
    m_previewResult0->setText(resultName(0));
    m_previewResult1->setText(resultName(1));
    m_previewResult2->setText(resultName(2));
    m_previewResult99->setText(resultName(99));
}
