/*
 * Lets the user type a picture size and reports every edit, so the caller can preview it. An edit
 * of one field recomputes the other from the stored ratio with that field's signals blocked, then
 * a single change signal goes out with both values. setLogoSize() is the only place that sets the
 * ratio, so call it before showing the dialog. Leaving by OK, Cancel or the close button emits a
 * signal and hides the dialog, which can then be shown again.
 */
#include "AdjustLogoSizeDlg.h"

#include <MessageBoxes.h>
#include <NumericLineEdits.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMaxSize = 3000;

int fieldValue(const QLineEdit *edit)
{
    bool ok = false;
    const int v = edit->text().toInt(&ok, 10);
    return ok ? v : 0;
}

} // namespace

AdjustLogoSizeDlg::AdjustLogoSizeDlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("调整大小"));
    resize(248, 170);
    setStyleSheet(QStringLiteral("QDialog{background-color:#ffffff;} *{font-size:12px;}"
                                 "QLineEdit{border:1px solid #c8c8c8;border-radius:2px;padding:0 4px;}"
                                 "QPushButton{border:1px solid #c8c8c8;border-radius:2px;background:#f5f5f5;}"
                                 "QPushButton:hover{background:#e6f0fa;}"));

    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(16);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("宽度:"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_width = new IntValidatorLineEdit(this);
    m_width->setObjectName(QStringLiteral("m_width"));
    m_width->setMinimumHeight(22);
    auto *label2 = new QLabel(QStringLiteral("高度:"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_height = new IntValidatorLineEdit(this);
    m_height->setObjectName(QStringLiteral("m_height"));
    m_height->setMinimumHeight(22);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_width, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_height, 1, 1);
    outer->addLayout(grid);

    auto *rateRow = new QHBoxLayout;
    rateRow->addSpacerItem(new QSpacerItem(50, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_btnKeepRate = new QCheckBox(QStringLiteral("保持纵横比"), this);
    m_btnKeepRate->setObjectName(QStringLiteral("m_btnKeepRate"));
    // Ticked before the connections below exist, so this does not run slotRateChanged.
    m_btnKeepRate->setChecked(true);
    rateRow->addWidget(m_btnKeepRate);
    outer->addLayout(rateRow);
    outer->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *buttons = new QWidget(this);
    buttons->setMaximumHeight(41);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(QStringLiteral("确定"), buttons);
    m_ok->setObjectName(QStringLiteral("m_ok"));
    m_ok->setMinimumSize(76, 26);
    m_cancel = new QPushButton(QStringLiteral("取消"), buttons);
    m_cancel->setObjectName(QStringLiteral("m_cancel"));
    m_cancel->setMinimumSize(76, 26);
    buttonRow->addWidget(m_ok);
    buttonRow->addWidget(m_cancel);
    outer->addWidget(buttons);

    setIntValidator(m_width, 0, kMaxSize);
    setIntValidator(m_height, 0, kMaxSize);
    connect(m_width, &QLineEdit::textChanged, this, &AdjustLogoSizeDlg::slotWidthChanged);
    connect(m_height, &QLineEdit::textChanged, this, &AdjustLogoSizeDlg::slotHeightChanged);
    connect(m_btnKeepRate, &QCheckBox::stateChanged, this, &AdjustLogoSizeDlg::slotRateChanged);
    connect(m_ok, &QPushButton::released, this, &AdjustLogoSizeDlg::slotOk);
    connect(m_cancel, &QPushButton::released, this, &AdjustLogoSizeDlg::slotCancel);
}

AdjustLogoSizeDlg::~AdjustLogoSizeDlg() = default;

void AdjustLogoSizeDlg::setLogoSize(int width, int height)
{
    {
        // Unblocked, the first setText would couple the fields through the old ratio and report a
        // size the caller had just supplied.
        const QSignalBlocker bw(m_width), bh(m_height);
        m_width->setText(QString::number(width));
        m_height->setText(QString::number(height));
    }
    // Typing does not update the ratio, so truncated results do not add up over many edits. 300 by
    // 200 gives 1.5.
    m_rate = height > 0 ? double(width) / double(height) : 0.0;
}

void AdjustLogoSizeDlg::logoSize(int &width, int &height) const
{
    width = fieldValue(m_width);
    height = fieldValue(m_height);
}

void AdjustLogoSizeDlg::emitChanged()
{
    int w = 0, h = 0;
    logoSize(w, h);
    emit sigWidthHeightChanged(w, h);
}

void AdjustLogoSizeDlg::slotWidthChanged()
{
    if (m_btnKeepRate->isChecked() && m_rate >= 1e-6) {
        // The result is cut to a whole number and capped: at ratio 1.5 a width of 100 gives 66,
        // and at ratio 0.25 a width of 1000 gives 3000 instead of 4000.
        const int h = std::min(int(fieldValue(m_width) / m_rate), kMaxSize);
        // Without the block, slotHeightChanged would turn the 66 back into a width of 99 over the
        // 100 being typed.
        const QSignalBlocker block(m_height);
        m_height->setText(QString::number(h));
    }
    emitChanged();
}

void AdjustLogoSizeDlg::slotHeightChanged()
{
    if (m_btnKeepRate->isChecked() && m_rate >= 1e-6) {
        const int w = std::min(int(fieldValue(m_height) * m_rate), kMaxSize);
        const QSignalBlocker block(m_width);
        m_width->setText(QString::number(w));
    }
    emitChanged();
}

void AdjustLogoSizeDlg::slotRateChanged()
{
    // Ticking the box fits the height to the present width; unticking leaves both fields and only
    // reports them again.
    slotWidthChanged();
}

void AdjustLogoSizeDlg::slotOk()
{
    int w = 0, h = 0;
    logoSize(w, h);
    // The validator range starts at 0, so 0 and 1 are refused here and the dialog stays open for a
    // correction.
    if (w < 2 || h < 2) {
        showInformation(QStringLiteral("宽度或高度不能小于2,请重新输入!"));
        return;
    }
    emit sigOk();
    hide();
}

void AdjustLogoSizeDlg::slotCancel()
{
    emit sigCancel();
    hide();
}

void AdjustLogoSizeDlg::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps Qt from closing the dialog by itself; slotCancel then reports and
    // hides it as the Cancel button does.
    event->ignore();
    slotCancel();
}

void AdjustLogoSizeDlg::keyPressEvent(QKeyEvent *event)
{
    // QDialog would answer Esc with reject(), which hides the dialog without sigCancel, so the
    // caller would not learn of it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
