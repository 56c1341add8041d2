/*
 * Asks for the name of a new action and shows the group it will join. Call initUi() before the
 * other methods, since the constructor creates no widgets. The handlers for OK, Cancel and closing
 * set the dialog's result before they emit, because the receiver reads result() to tell the cases
 * apart. OK and Cancel leave hiding the dialog to the receiver.
 */
#include "AniActionEditDlg.h"

#include <MessageBoxes.h>

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AniActionEditDlg::AniActionEditDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("AniActionEdit"));
    setWindowTitle(QStringLiteral("新建动作"));
    resize(302, 125);
    setBaseSize(590, 500);
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSize(9);
    setFont(f);
}

void AniActionEditDlg::initUi()
{
    // The name field doubles as the mark that the widgets exist, so a second call adds nothing.
    if (m_editName)
        return;
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *nameLabel = new QLabel(QStringLiteral("动作名称："), this);
    m_editName = new QLineEdit(this);
    m_editName->setObjectName(QStringLiteral("m_editName"));
    m_editName->setMaximumWidth(300);
    auto *groupLabel = new QLabel(QStringLiteral("分组名称："), this);
    m_editGroupName = new QLineEdit(this);
    m_editGroupName->setObjectName(QStringLiteral("m_editGroupName"));
    m_editGroupName->setMaximumWidth(300);
    // Display only: the parent is chosen by the command, not read from this text.
    m_editGroupName->setEnabled(false);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_editName, 0, 1);
    grid->addWidget(groupLabel, 1, 0);
    grid->addWidget(m_editGroupName, 1, 1);
    outer->addLayout(grid);

    auto *row = new QHBoxLayout;
    m_btnSelEdo = new QPushButton(QStringLiteral("选取图元右键结束"), this);
    m_btnSelEdo->setObjectName(QStringLiteral("m_btnSelEdo"));
    m_btnSelEdo->setMinimumWidth(104);
    m_btnSelEdo->setMaximumWidth(120);
    m_btnOk = new QPushButton(QStringLiteral("确定"), this);
    m_btnOk->setObjectName(QStringLiteral("m_btnOk"));
    m_btnOk->setFixedWidth(80);
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_btnCancel->setFixedWidth(80);
    row->addWidget(m_btnSelEdo);
    row->addStretch();
    row->addWidget(m_btnOk);
    row->addWidget(m_btnCancel);
    outer->addLayout(row);

    connect(m_btnOk, &QPushButton::pressed, this, &AniActionEditDlg::slotOk);
    connect(m_btnCancel, &QPushButton::pressed, this, &AniActionEditDlg::slotCancel);
    connect(m_btnSelEdo, &QPushButton::pressed, this, &AniActionEditDlg::slotSelEdo);
}

QString AniActionEditDlg::actionName() const
{
    return m_editName ? m_editName->text() : QString();
}

void AniActionEditDlg::setGroupName(const QString &name)
{
    // Before initUi() the name is dropped, not kept for later.
    if (m_editGroupName)
        m_editGroupName->setText(name);
}

void AniActionEditDlg::slotOk()
{
    // Trimming serves this test alone: a name of blanks is refused, while a name with blanks
    // around it is accepted and keeps them.
    if (actionName().trimmed().isEmpty()) {
        showWarning(QStringLiteral("动画名称不能为空!"), this);
        return;
    }
    // Unlike accept(), this neither hides the dialog nor emits finished().
    setResult(QDialog::Accepted);
    emit accepted();
}

void AniActionEditDlg::slotCancel()
{
    setResult(QDialog::Rejected);
    emit rejected();
}

void AniActionEditDlg::slotSelEdo()
{
    // hide() sends no close event, so going off to pick is not taken for a cancel.
    hide();
    emit sigSelEdo();
}

void AniActionEditDlg::closeEvent(QCloseEvent *event)
{
    setResult(QDialog::Rejected);
    emit rejected();
    event->accept();
}

void AniActionEditDlg::keyPressEvent(QKeyEvent *event)
{
    // Passed on, Esc would make QDialog call reject().
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
