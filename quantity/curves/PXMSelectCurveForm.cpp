/*
 * Asks for a curve name, either picked from the given list or typed in. The editable combo box
 * holds the answer as text; doOK accepts the dialog once that text is not empty, and the caller
 * reads it through curveName.
 */
#include "PXMSelectCurveForm.h"

#include <KRVMessages.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PXMSelectCurveForm::PXMSelectCurveForm(const QStringList &names, const QString &current, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("曲线设置"));
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);
    resize(200, 80);
    auto *layout = new QVBoxLayout(this);
    auto *first = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("选择曲线"), this);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("m_cbCurve"));
    m_combo->setEditable(true);
    m_combo->setMinimumWidth(140);
    m_combo->addItems(names);
    label->setBuddy(m_combo);
    first->addWidget(label);
    first->addWidget(m_combo);
    first->addStretch();
    layout->addLayout(first);
    layout->addStretch();
    auto *last = new QHBoxLayout;
    last->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    last->addWidget(ok);
    last->addWidget(cancel);
    layout->addLayout(last);
    connect(ok, &QPushButton::clicked, this, &PXMSelectCurveForm::doOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Adding items to an empty combo box makes the first one current, so without a current name
    // the text is cleared; otherwise OK would accept the first curve unasked.
    if (!current.isEmpty())
        m_combo->setCurrentText(current);
    else
        m_combo->setCurrentText(QString());
}

QString PXMSelectCurveForm::curveName() const
{
    // The edit text is read instead of an index, because a typed name need not be in the list.
    return m_combo->currentText();
}

void PXMSelectCurveForm::doOK()
{
    if (curveName().isEmpty()) {
        showPrompt(QStringLiteral("曲线名称不能为空"), true, this);
        return;
    }
    accept();
}
