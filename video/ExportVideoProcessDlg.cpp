/*
 * Puts a progress bar above three buttons and turns their clicks into flags that the recording
 * loop polls. A click reaches its slot only while events are handled, which step() does once per
 * frame on the caller's thread. Pause flips back and forth, while stop and cancel stay set once
 * clicked.
 */
#include "ExportVideoProcessDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ExportVideoProcessDlg::ExportVideoProcessDlg(QWidget *parent)
    : QDialog(parent, Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("ExportVideoProcessDlg"));
    setWindowTitle(QStringLiteral("录制进度"));
    setFixedSize(300, 100);

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setFixedHeight(30);

    m_btnPause = new QPushButton(QStringLiteral("暂停"), this);
    m_btnStop = new QPushButton(QStringLiteral("停止"), this);
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    // A push button in a QDialog is auto-default unless told otherwise, so Enter could pause or
    // end the recording.
    for (QPushButton *button : {m_btnPause, m_btnStop, m_btnCancel})
        button->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->addStretch();
    buttons->addWidget(m_btnPause);
    buttons->addWidget(m_btnStop);
    buttons->addWidget(m_btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 0, 5, 5);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_btnPause, &QPushButton::clicked, this, &ExportVideoProcessDlg::slotPause);
    connect(m_btnStop, &QPushButton::clicked, this, &ExportVideoProcessDlg::slotStop);
    connect(m_btnCancel, &QPushButton::clicked, this, &ExportVideoProcessDlg::slotCancel);
}

void ExportVideoProcessDlg::setMaximum(int n)
{
    // A maximum of 0 gives the range 0 to 0, which Qt draws as a busy bar.
    m_maximum = n;
    m_progress->setRange(0, n);
}

void ExportVideoProcessDlg::step()
{
    // With a maximum of 3, a fourth call still yields 3, inside the range the bar accepts.
    m_value = std::min(m_value + 1, m_maximum);
    m_progress->setValue(m_value);
    QCoreApplication::processEvents();
}

void ExportVideoProcessDlg::slotPause()
{
    m_paused = !m_paused;
    m_btnPause->setText(m_paused ? QStringLiteral("开始") : QStringLiteral("暂停"));
}

void ExportVideoProcessDlg::slotStop()
{
    m_stopped = true;
}

void ExportVideoProcessDlg::slotCancel()
{
    m_cancelled = true;
}

void ExportVideoProcessDlg::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject and hide the window on Escape; accepting the event also keeps it from
    // travelling to the parent.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ExportVideoProcessDlg::closeEvent(QCloseEvent *event)
{
    // The title bar only hides the window; the recording goes on.
    event->accept();
}
