/*
 * Edits a copy of the document's speech setting and writes it back only through store(), on OK or
 * on a Yes when the window is closed. The constructor fills the widgets from the copy before it
 * connects their signals, so loading does not count as a change. From then on the voice and slider
 * slots keep the copy in step with the widgets. The audition button turns the sample text into a
 * file with that copy, so a choice can be heard before it is stored.
 */
#include "DlgTextToSpeechSetting.h"

#include "AuditionMP3.h"
#include "IFlySpeechSynthesizer.h"
#include "VideoResources.h"

#include <AniActionManager.h>
#include <MessageBoxes.h>

#include <QAction>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QSlider>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr int kVoiceRole = Qt::UserRole + 1;

struct Voice
{
    const char *text;
    const char *code;
    const char *icon;
};

// List order is display order. A code must equal the voice stored in the setting, or its row is
// not preselected.
const Voice kVoices[] = {
    {"小燕 甜美女声", "xiaoyan", ":/TextToSpeech/Res/Pic/TextToSpeech/xiaoyan.png"},
    {"许久 亲切男声", "aisjiuxu", ":/TextToSpeech/Res/Pic/TextToSpeech/hunh.png"},
    {"小萍 知性女声", "aisxping", ":/TextToSpeech/Res/Pic/TextToSpeech/xiaoyan.png"},
    {"许小宝 可爱童声", "aisbabyxu", ":/TextToSpeech/Res/Pic/TextToSpeech/xiaoqi.png"},
    {"小婧 亲切女声", "aisjinger", ":/TextToSpeech/Res/Pic/TextToSpeech/xiaoyan.png"},
};

TTSSetting &documentSetting()
{
    return AniActionManager::instance()->textToSpeechSettings();
}

QSlider *makeSlider(QWidget *parent)
{
    auto *slider = new QSlider(Qt::Horizontal, parent);
    // One step is 200 in the stored speed and 10 in the stored volume, so the slider covers 0 to
    // 2000 and 0 to 100.
    slider->setRange(0, 10);
    slider->setPageStep(1);
    // Speed and volume only show the stored values.
    slider->setEnabled(false);
    return slider;
}

QLabel *makeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedWidth(36);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

DlgTextToSpeechSetting::DlgTextToSpeechSetting(const QString &text, QWidget *parent, AudioDevice *device)
    : QDialog(parent), m_audition(new AuditionMP3(this, device))
{
    initVideoResources();
    setObjectName(QStringLiteral("DlgTextToSpeechSetting"));
    setWindowTitle(QStringLiteral("文字转语音"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(520, 422);

    m_lvVoiceName = new QListWidget(this);
    m_lvVoiceName->setObjectName(QStringLiteral("m_lvVoiceName"));
    m_lvVoiceName->setViewMode(QListView::ListMode);
    m_lvVoiceName->setFlow(QListView::LeftToRight);
    m_lvVoiceName->setWrapping(true);
    m_lvVoiceName->setResizeMode(QListView::Adjust);
    m_lvVoiceName->setGridSize(QSize(150, 34));
    m_lvVoiceName->setIconSize(QSize(32, 32));
    m_lvVoiceName->setDragDropMode(QAbstractItemView::NoDragDrop);
    for (const Voice &voice : kVoices) {
        auto *item = new QListWidgetItem(QIcon(QString::fromUtf8(voice.icon)), QString::fromUtf8(voice.text),
                                         m_lvVoiceName);
        // Without ItemIsUserCheckable the user cannot toggle the mark; it only follows the current
        // row.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setStatusTip(QString::fromUtf8(voice.code));
    }

    m_ctlSpeed = makeSlider(this);
    m_ctlVolume = makeSlider(this);
    m_nSpeechSpeed = new QLabel(QStringLiteral("5"), this);
    m_nSpeechVolume = new QLabel(QStringLiteral("5"), this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(10);
    grid->setContentsMargins(6, 0, 6, 0);
    grid->addWidget(makeLabel(QStringLiteral("语速"), this), 0, 0);
    grid->addWidget(m_ctlSpeed, 0, 1);
    grid->addWidget(m_nSpeechSpeed, 0, 2);
    grid->addWidget(makeLabel(QStringLiteral("音量"), this), 1, 0);
    grid->addWidget(m_ctlVolume, 1, 1);
    grid->addWidget(m_nSpeechVolume, 1, 2);

    m_ctlSynthesizerText = new QTextEdit(this);
    m_ctlSynthesizerText->setObjectName(QStringLiteral("m_ctlSynthesizerText"));
    m_ctlSynthesizerText->setAcceptRichText(false);
    m_ctlSynthesizerText->setFont(QFont(QStringLiteral("SimSun"), 9));
    m_ctlSynthesizerText->setPlainText(QStringLiteral("大家好，欢迎使用Quillon功能！"));
    m_btnAudition = new QToolButton(this);
    m_btnAudition->setObjectName(QStringLiteral("m_btnAudition"));
    m_btnAudition->setCheckable(true);
    m_btnAudition->setMinimumSize(56, 36);
    m_btnAudition->setText(QStringLiteral("试听"));
    auto *sampleRow = new QHBoxLayout;
    sampleRow->addWidget(m_ctlSynthesizerText);
    sampleRow->addWidget(m_btnAudition);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgTextToSpeechSetting::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgTextToSpeechSetting::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lvVoiceName, 2);
    layout->addLayout(grid);
    layout->addLayout(sampleRow, 1);
    layout->addWidget(buttons);

    if (!text.isEmpty())
        m_ctlSynthesizerText->setPlainText(text);
    m_setting = documentSetting();

    // Integer division rounds down to a step: a speed of 1100 shows as 5, the same as 1000. The
    // copy keeps 1100 until SlotUpdateTTSSetting() runs.
    m_ctlSpeed->setValue(m_setting.speed / 200);
    m_ctlVolume->setValue(m_setting.volume / 10);
    m_nSpeechSpeed->setNum(m_ctlSpeed->value());
    m_nSpeechVolume->setNum(m_ctlVolume->value());
    for (int row = 0; row < m_lvVoiceName->count(); ++row) {
        QListWidgetItem *item = m_lvVoiceName->item(row);
        item->setData(kVoiceRole, item->statusTip());
        item->setStatusTip(QString());
        // A stored voice that is not in the list leaves the rows unmarked here and stays in the
        // copy until a row is picked.
        if (item->data(kVoiceRole).toString() == m_setting.voice) {
            item->setCheckState(Qt::Checked);
            m_lvVoiceName->setCurrentItem(item);
        }
    }
    connect(m_lvVoiceName, &QListWidget::currentItemChanged, this, &DlgTextToSpeechSetting::SlotVoiceNameChanged);
    for (auto pair : {std::make_pair(m_ctlSpeed, m_nSpeechSpeed), std::make_pair(m_ctlVolume, m_nSpeechVolume)}) {
        // Copied out of the pair, which is gone after the loop, so that the lambda holds its own
        // pointer.
        QLabel *label = pair.second;
        connect(pair.first, &QSlider::valueChanged, label, [label](int v) { label->setNum(v); });
        connect(pair.first, &QSlider::valueChanged, this, &DlgTextToSpeechSetting::SlotUpdateTTSSetting);
    }

    // The button now takes its text and check state from the action, so a change in the player's
    // state shows on it.
    m_btnAudition->setDefaultAction(m_audition->action());
    connect(m_btnAudition, &QToolButton::clicked, this, &DlgTextToSpeechSetting::slotAuditionBtnClicked);
}

DlgTextToSpeechSetting::~DlgTextToSpeechSetting() = default;

void DlgTextToSpeechSetting::SlotVoiceNameChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    if (current) {
        current->setCheckState(Qt::Checked);
        SlotUpdateTTSSetting();
    }
    // An invalid value removes the check box; Qt::Unchecked would leave an empty one.
    if (previous)
        previous->setData(Qt::CheckStateRole, QVariant());
}

// Reads both sliders even when only the voice changed, so the copy then holds whole steps: 5
// becomes speed 1000 and volume 50. Without a current row the voice stays as it was.
void DlgTextToSpeechSetting::SlotUpdateTTSSetting()
{
    m_setting.speed = m_ctlSpeed->value() * 200;
    m_setting.volume = m_ctlVolume->value() * 10;
    if (QListWidgetItem *item = m_lvVoiceName->currentItem())
        m_setting.voice = item->data(kVoiceRole).toString();
}

void DlgTextToSpeechSetting::store()
{
    if (m_setting != documentSetting())
        documentSetting() = m_setting;
}

void DlgTextToSpeechSetting::accept()
{
    store();
    QDialog::accept();
}

// Asks only if the copy differs from the document's setting. Cancel keeps the dialog open, No
// closes it without storing. In an unattended run the question goes to stderr and the answer stays
// Cancel, so the dialog stays open.
void DlgTextToSpeechSetting::closeEvent(QCloseEvent *event)
{
    if (m_setting == documentSetting()) {
        QDialog::closeEvent(event);
        return;
    }
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    if (messageBoxesUnattended())
        std::fprintf(stderr, "%s: %s\n", qPrintable(windowTitle()),
                     qPrintable(QStringLiteral("文字转语音设置有变动，是否保存？")));
    else
        answer = QMessageBox::warning(this, windowTitle(), QStringLiteral("文字转语音设置有变动，是否保存？"),
                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) {
        event->ignore();
        return;
    }
    if (answer == QMessageBox::Yes)
        store();
    QDialog::closeEvent(event);
}

void DlgTextToSpeechSetting::warn(const QString &text)
{
    if (messageBoxesUnattended()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(windowTitle()), qPrintable(text));
        return;
    }
    QMessageBox::warning(this, windowTitle(), text, QMessageBox::Ok);
}

// Counterpart of the disconnect in slotAuditionBtnClicked(), called on each way out after that
// point. The unique connection keeps one click from running the slot twice.
void DlgTextToSpeechSetting::reconnectAudition()
{
    connect(m_btnAudition, &QToolButton::clicked, this, &DlgTextToSpeechSetting::slotAuditionBtnClicked,
            Qt::UniqueConnection);
    m_btnAudition->setEnabled(true);
}

// An unchecking click only stops the player. A checking click finds or makes the speech file and
// plays it, with the button disabled and disconnected meanwhile so that no second click starts
// another conversion.
void DlgTextToSpeechSetting::slotAuditionBtnClicked(bool checked)
{
    if (!checked) {
        m_audition->play(QString());
        return;
    }
    // Takes back the check mark that the click set; the player's Playing state sets it again once
    // the play starts.
    m_audition->ActionStateTextChanged(Mp3Player::Closed);
    disconnect(m_btnAudition, &QToolButton::clicked, this, &DlgTextToSpeechSetting::slotAuditionBtnClicked);
    m_btnAudition->setEnabled(false);

    // Trims and folds white space, so a text of only spaces or line breaks counts as empty.
    const QString text = m_ctlSynthesizerText->toPlainText().simplified();
    if (text.isEmpty()) {
        warn(QStringLiteral("试听文字为空！"));
        reconnectAudition();
        return;
    }
    IFlySpeechSynthesizer *speech = IFlySpeechSynthesizer::instance();
    QString path = speech->cachedSpeechFile(text, m_setting);
    if (path.isEmpty()) {
        m_btnAudition->setText(QStringLiteral("转换中"));
        // Paints at once, without waiting for the event loop, so the text shows before the
        // conversion starts.
        m_btnAudition->repaint();
        QString error;
        path = speech->speechFileForText(text, m_setting, error);
        if (path.isEmpty()) {
            m_btnAudition->setText(QStringLiteral("试听"));
            warn(error);
            reconnectAudition();
            return;
        }
        m_btnAudition->setText(QStringLiteral("试听"));
    }
    // Comes before play(), so the button is ready again even when the play fails and a warning is
    // shown.
    reconnectAudition();
    if (!m_audition->play(path, m_setting.speed, m_setting.volume))
        warn(m_audition->errorText());
}
