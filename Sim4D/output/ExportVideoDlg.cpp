/*
 * Lays out a form for the output path, frame size, date range and duration, and hands the choices
 * back through getters. The three text fields are disabled displays: the setters fill in range and
 * duration before the dialog is run, and slotSelPath fills in the path from the save-file dialog.
 * The path field is itself the store of the chosen path, so slotOk tests it and path() reads it
 * back. The resolution travels as a combo box index, which frameSize turns into pixels, so the
 * size table and the entry texts must keep the same order.
 */
#include "ExportVideoDlg.h"

#include "Sim4DSavePaths.h"

#include <MessageBoxes.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Indexed in step with kTexts: entry 2 here is 1920 x 1080 and so is text 2. The first size is
// left invalid because frameSize answers index 0 with the caller's current size.
const QSize kSizes[] = {QSize(), QSize(2560, 1600), QSize(1920, 1080), QSize(1680, 1050), QSize(1280, 720),
                        QSize(1024, 768)};
// Narrow literals with Chinese characters, read through fromUtf8 below, so the source must be
// compiled as UTF-8. The first text is replaced at the end of the constructor.
const char *const kTexts[] = {"当前", "2560 x 1600", "1920 x 1080(1080P)", "1680 x 1050", "1280 x 720(720P)",
                              "1024 x 768"};

QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Room a field needs around its text: frame, margins and cursor.
constexpr int kFieldMargins = 16;
// A longer path shows its end and the whole in its tool tip.
constexpr int kMaxFieldWidth = 560;

QLineEdit *displayField(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // Disabled rather than read-only: the text can't be typed or focused, and changes come through
    // showWhole.
    edit->setEnabled(false);
    edit->setMinimumHeight(22);
    return edit;
}

// Shows the text in the field, the field wide enough for it; the dialog
// grows with its layout.
void showWhole(QLineEdit *field, const QString &text)
{
    field->setText(text);
    field->setToolTip(text);
    // A text 200 pixels wide asks for 216; one 700 pixels wide is held at 560. This is a minimum
    // only, so a wider dialog still stretches the field.
    field->setMinimumWidth(qMin(field->fontMetrics().horizontalAdvance(text) + kFieldMargins, kMaxFieldWidth));
    // With the cursor at the end, the line edit scrolls to the tail of a long path, where the file
    // name is.
    field->setCursorPosition(text.size());
}

} // namespace

ExportVideoDlg::ExportVideoDlg(int width, int height, const QString &suggestedName, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_suggestedName(suggestedName)
{
    setObjectName(QStringLiteral("ExportVideoDlg"));
    setWindowTitle(QStringLiteral("视频导出"));
    resize(279, 212);

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // Made without a parent; addLayout further down gives it to the outer layout. The widgets have
    // the dialog or its button row as parent and are deleted with it.
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    m_btnSelPath = new QPushButton(QStringLiteral("存储路径..."), this);
    m_btnSelPath->setObjectName(QStringLiteral("m_btnSelPath"));
    m_path = displayField(this);
    m_path->setObjectName(QStringLiteral("m_path"));
    gridLayout->addWidget(m_btnSelPath, 0, 0);
    gridLayout->addWidget(m_path, 0, 1);

    label = rowLabel(QStringLiteral("视频分辨率:"), this);
    label->setObjectName(QStringLiteral("label"));
    m_cmbResolution = new QComboBox(this);
    m_cmbResolution->setObjectName(QStringLiteral("m_cmbResolution"));
    m_cmbResolution->setMinimumHeight(23);
    for (const char *text : kTexts)
        m_cmbResolution->addItem(QString::fromUtf8(text));
    gridLayout->addWidget(label, 1, 0);
    gridLayout->addWidget(m_cmbResolution, 1, 1);

    label_2 = rowLabel(QStringLiteral("时间范围:"), this);
    label_2->setObjectName(QStringLiteral("label_2"));
    m_dateRange = displayField(this);
    m_dateRange->setObjectName(QStringLiteral("m_dateRange"));
    gridLayout->addWidget(label_2, 2, 0);
    gridLayout->addWidget(m_dateRange, 2, 1);

    label_3 = rowLabel(QStringLiteral("时长:"), this);
    label_3->setObjectName(QStringLiteral("label_3"));
    m_duration = displayField(this);
    m_duration->setObjectName(QStringLiteral("m_duration"));
    gridLayout->addWidget(label_3, 3, 0);
    gridLayout->addWidget(m_duration, 3, 1);

    // Expanding spacers in a fifth row take up extra height, so the four field rows stay together
    // at the top when the dialog is enlarged.
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 0);
    gridLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 4, 1);
    verticalLayout->addLayout(gridLayout);

    widget = new QWidget(this);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setMinimumWidth(41);
    widget->setMaximumHeight(41);
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    // Takes the spare width and pushes both buttons to the right.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(QStringLiteral("确定"), widget);
    m_ok->setObjectName(QStringLiteral("m_ok"));
    m_cancel = new QPushButton(QStringLiteral("取消"), widget);
    m_cancel->setObjectName(QStringLiteral("m_cancel"));
    horizontalLayout->addWidget(m_ok);
    horizontalLayout->addWidget(m_cancel);
    verticalLayout->addWidget(widget);

    connect(m_btnSelPath, &QPushButton::released, this, &ExportVideoDlg::slotSelPath);
    connect(m_ok, &QPushButton::released, this, &ExportVideoDlg::slotOk);
    connect(m_cancel, &QPushButton::released, this, &ExportVideoDlg::slotCancel);

    // Has to follow the loop that adds the entries, as setItemText needs an existing item. A dock
    // area of 1600 by 900 reads "1600 x 900(当前)".
    m_cmbResolution->setItemText(0, QStringLiteral("%1 x %2(当前)").arg(width).arg(height));
    m_cmbResolution->setCurrentIndex(0);
}

void ExportVideoDlg::setDateRange(const QString &text)
{
    showWhole(m_dateRange, text);
}

void ExportVideoDlg::setDuration(const QString &text)
{
    showWhole(m_duration, text);
}

QString ExportVideoDlg::path() const
{
    return m_path->text();
}

int ExportVideoDlg::resolutionIndex() const
{
    return m_cmbResolution->currentIndex();
}

QSize ExportVideoDlg::frameSize(int index, const QSize &current)
{
    // A combo box without a selection reports -1, which lands here too. The recording treats the
    // invalid size as empty and refuses to start.
    if (index < 0 || index >= int(sizeof kSizes / sizeof kSizes[0]))
        return QSize();
    return index == 0 ? current : kSizes[index];
}

void ExportVideoDlg::slotSelPath()
{
    // The answer goes into the field unchecked: a cancelled file dialog returns an empty path,
    // which clears an earlier choice and makes slotOk ask again.
    showWhole(m_path, Sim4DSavePaths::askSavePath(this, QStringLiteral("保存文件"), m_suggestedName,
                                                  QStringLiteral("视频文件 (*.mp4)")));
}

void ExportVideoDlg::slotOk()
{
    // The dialog stays open after the message, so an accept through this slot implies a path that
    // isn't empty.
    if (m_path->text().isEmpty()) {
        showInformation(QStringLiteral("请先选择路径!"));
        return;
    }
    accept();
}

void ExportVideoDlg::slotCancel()
{
    reject();
}
