/*
 * Runs a modal question box with a dimming window behind it. Each dialog creates its own overlay
 * and records it in a shared static pointer; exec shows the overlay named there, and closeOverlay
 * closes it again on the way out. The static helpers run such a dialog on the stack and return the
 * result of exec.
 */
#include "MsgDialog.h"
#include "ModalWidget.h"
#include "ui_MsgDialog.h"

#include <QPixmap>

// A QPointer turns null when its overlay is deleted, so exec can test it instead of following a
// dangling pointer.
QPointer<ModalWidget> MsgDialog::s_pModalWid;

MsgDialog::MsgDialog(QWidget *parent) : DialogBase(parent), ui(new Ui::MsgDialog)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);
    m_overlay = new ModalWidget(parent);
    s_pModalWid = m_overlay;
    connect(ui->pushButton_ok, &QPushButton::clicked, this, &MsgDialog::slotOK);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &MsgDialog::slotClose);
    connect(ui->pushButton_cancel, &QPushButton::clicked, this, &MsgDialog::slotClose);
}

MsgDialog::~MsgDialog()
{
    // The overlay shown may belong to another dialog, so closing it is a separate step from
    // deleting our own.
    closeOverlay();
    // The overlay is not our child (it shares our parent); release it here.
    delete m_overlay.data();
    delete ui;
}

void MsgDialog::setTitle(const QString &title)
{
    ui->label_title->setText(title);
}

void MsgDialog::setMsgInfo(const QString &title, const QString &info)
{
    ui->label_title->setText(title);
    ui->label_info->setText(info);
}

void MsgDialog::setMsgInfo(const QString &info)
{
    ui->label_info->setText(info);
}

void MsgDialog::setMsgIcon(const QString &path)
{
    ui->label_Icon->setPixmap(QPixmap(path));
}

void MsgDialog::setAlignment(Qt::Alignment alignment)
{
    ui->label_info->setAlignment(alignment);
}

void MsgDialog::slotOK()
{
    closeOverlay();
    accept();
}

void MsgDialog::slotClose()
{
    closeOverlay();
    reject();
}

int MsgDialog::exec()
{
    // The overlay of the newest dialog, or our own once that one is gone.
    m_shownOverlay = s_pModalWid ? s_pModalWid : m_overlay;
    // Must come before DialogBase::exec(), which returns only after the dialog has been answered.
    if (m_shownOverlay)
        m_shownOverlay->show();
    return DialogBase::exec();
}

void MsgDialog::done(int result)
{
    closeOverlay();
    DialogBase::done(result);
}

void MsgDialog::closeOverlay()
{
    if (m_shownOverlay)
        m_shownOverlay->close();
    // Clearing makes repeated calls harmless: slotOK closes the overlay, then accept() leads to
    // done(), which calls this again.
    m_shownOverlay.clear();
}

int MsgDialog::showMessage(const QString &title, const QString &message, const QString &icon)
{
    // Without a parent the overlay has none either, so only the dialog's destructor frees it.
    MsgDialog dialog;
    dialog.ui->label_title->setText(title);
    dialog.ui->label_info->setText(message);
    dialog.setMsgIcon(icon);
    return dialog.exec();
}

int MsgDialog::showError(const QString &title, const QString &message)
{
    return showMessage(title, message, QStringLiteral(":/Dialog/Resources/Dialog/Error_Icon.png"));
}

int MsgDialog::showPrompt(const QString &title, const QString &message)
{
    return showMessage(title, message, QStringLiteral(":/Dialog/Resources/Dialog/Prompt_Icon.png"));
}

int MsgDialog::showSuccess(const QString &title, const QString &message)
{
    return showMessage(title, message, QStringLiteral(":/Dialog/Resources/Dialog/Success_Icon.png"));
}

int MsgDialog::showWarning(const QString &title, const QString &message)
{
    return showMessage(title, message, QStringLiteral(":/Dialog/Resources/Dialog/Warning_Icon.png"));
}
