/*
 * Builds by hand a three-row form with a name field, two radio buttons and an OK/Cancel box. OK
 * runs the accept override, which closes the dialog only when the name is not blank. The caller
 * reads planName and planType after exec has returned, while the dialog object still exists.
 */
#include "SimDisplayPlanTypeDlg.h"

#include <KRVMessages.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace Sim4DModule {

SimDisplayPlanTypeDlg::SimDisplayPlanTypeDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SimDisplayPlanTypeDlg"));
    setWindowTitle(QStringLiteral("新增显示方案"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    resize(200, 120);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    auto *nameRow = new QHBoxLayout;
    nameRow->setObjectName(QStringLiteral("horizontalLayout"));
    auto *nameLabel = new QLabel(QStringLiteral("名称："));
    nameLabel->setObjectName(QStringLiteral("plblName"));
    m_pedtName = new QLineEdit;
    m_pedtName->setObjectName(QStringLiteral("m_pedtName"));
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_pedtName);
    grid->addLayout(nameRow, 0, 0);

    auto *typeRow = new QHBoxLayout;
    typeRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *typeLabel = new QLabel(QStringLiteral("类别："));
    typeLabel->setObjectName(QStringLiteral("plblType"));
    // Both buttons become children of the dialog, so Qt's auto-exclusive behaviour unchecks one
    // when the other is checked. With one checked from the start, planType needs to test just this
    // button.
    m_pbtnConstruct = new QRadioButton(QStringLiteral("建造"));
    m_pbtnConstruct->setObjectName(QStringLiteral("m_pbtnConstruct"));
    m_pbtnConstruct->setChecked(true);
    m_pbtnDestroy = new QRadioButton(QStringLiteral("拆除"));
    m_pbtnDestroy->setObjectName(QStringLiteral("m_pbtnDestroy"));
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(m_pbtnConstruct);
    typeRow->addWidget(m_pbtnDestroy);
    grid->addLayout(typeRow, 1, 0);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    grid->addWidget(buttonBox, 2, 0);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SimDisplayPlanTypeDlg::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &SimDisplayPlanTypeDlg::reject);
}

QString SimDisplayPlanTypeDlg::planName() const
{
    return m_pedtName->text().trimmed();
}

int SimDisplayPlanTypeDlg::planType() const
{
    return m_pbtnConstruct->isChecked() ? 1 : 2;
}

// A name of spaces trims to an empty string and counts as missing. The early return skips
// QDialog::accept, so the dialog stays open with its input and exec does not return yet.
void SimDisplayPlanTypeDlg::accept()
{
    if (planName().isEmpty()) {
        showPrompt(QStringLiteral("名称不能为空!"), true, this);
        return;
    }
    QDialog::accept();
}

} // namespace Sim4DModule
