/*
 * Collects the choices for a video export: file, frame size, time range in whole seconds, credits
 * and narration. The head and tail credits are kept as dynamic properties on their two setting
 * buttons, and an absent property means no credit; changing the resolution, storing the choices
 * and finding the clips all work from these. setViewportRatio() has to come before setMemoryKey(),
 * because the remembered resolution is looked up in the list it fills. Once the dialog is
 * accepted, headClip() and tailClip() supply the clip files and make those not yet on disk.
 */
#include "ExportAniVideoDlg.h"

#include "DlgVideoTitleCredits.h"
#include "TemplateVideo.h"
#include "VideoTemplateInfo.h"

#include <Global.h>
#include <MessageBoxes.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

// Start states of the two check boxes. The toggled slots write them back at once, so a choice
// holds for later dialogs in the same run even when this one is cancelled.
bool exportNarrationEnabled = true;
bool exportUploadEnabled = false;

namespace {

const char kInfoProperty[] = "videotemplateinfo";
const char kTimeProperty[] = "videotemplatetime";

struct Resolution
{
    const char *text;
    int w, h;
};

// setViewportRatio() reads exactly five rows from each of these tables, so a table of another
// length needs a change there too. The text is also what is stored as the remembered resolution:
// after renaming an entry, choices stored under the old text no longer find it.
const Resolution kRatio169[] = {{"3840*2160(4K)", 3840, 2160}, {"2560*1440(2K)", 2560, 1440},
                                {"1920*1080(1080P)", 1920, 1080}, {"1600*900", 1600, 900},
                                {"1280*720(720P)", 1280, 720}};
const Resolution kRatio1610[] = {
    {"2560*1600", 2560, 1600}, {"1920*1200", 1920, 1200}, {"1680*1050", 1680, 1050}, {"1440*900", 1440, 900},
    {"1280*800", 1280, 800}};
const Resolution kRatio43[] = {
    {"1280*1024", 1280, 1024}, {"1280*960", 1280, 960}, {"1152*864", 1152, 864}, {"1024*768", 1024, 768},
    {"800*600", 800, 600}};
const Resolution kRatioFree[] = {{"2560*1600", 2560, 1600}, {"1920*1080(1080P)", 1920, 1080},
                                 {"1680*1050", 1680, 1050}, {"1280*720(720P)", 1280, 720},
                                 {"1024*768", 1024, 768}};

// The last choices of the dialog by memory key, kept in the video settings
// so that they outlast the program run. The key is scoped by the project
// folder: animation ids repeat between projects.
QString choicesGroup(quint64 key)
{
    // The folder is hashed because QSettings would take a slash in it as the start of a nested
    // group. The first 16 of the 40 hex digits are kept, so key 7 gives a group that ends in those
    // 16 digits and "-7".
    const QByteArray project = Singleton<Global>::instance()->projectDir.toUtf8();
    const QByteArray scope = QCryptographicHash::hash(project, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("ExportAniVideoDlg/%1-%2").arg(QString::fromLatin1(scope)).arg(key);
}

// Breaks the record into plain values that QSettings can store without stream operators for
// VideoTemplateInfo. No credit gives an empty map, which creditFromMap() turns back into no
// credit.
QVariantMap creditToMap(const QVariant &info, const QVariant &ms)
{
    if (!info.isValid())
        return {};
    const VideoTemplateInfo credit = VideoTemplateInfo::fromVariant(info);
    return {{QStringLiteral("name"), credit.name},
            {QStringLiteral("size"), credit.size},
            {QStringLiteral("logo"), credit.picLogo},
            {QStringLiteral("title"), credit.textTitle},
            {QStringLiteral("background"), credit.gifBackground},
            {QStringLiteral("ms"), ms}};
}

// The credit a stored map holds; invalid for an empty or broken map.
QVariant creditFromMap(const QVariantMap &map, QVariant &ms)
{
    // A map without a name counts as no credit, and ms is then left as the caller passed it.
    if (map.value(QStringLiteral("name")).toString().isEmpty())
        return {};
    // Starts with the defaults of the type, which stay in place for logo, size, title or
    // background missing from the map.
    VideoTemplateInfo credit;
    credit.name = map.value(QStringLiteral("name")).toString();
    credit.size = map.value(QStringLiteral("size"), credit.size).toSize();
    credit.picLogo = map.value(QStringLiteral("logo"), credit.picLogo).toString();
    credit.textTitle = map.value(QStringLiteral("title"), credit.textTitle).toString();
    credit.gifBackground = map.value(QStringLiteral("background"), credit.gifBackground).toString();
    ms = map.value(QStringLiteral("ms"));
    return QVariant::fromValue(credit);
}

QLabel *rightLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QToolButton *toolButton(const QString &text, bool enabled)
{
    auto *button = new QToolButton;
    button->setText(text);
    button->setEnabled(enabled);
    button->setMinimumHeight(22);
    return button;
}

} // namespace

// Sets the start values before connecting the signals, so none of the slots runs during
// construction. The resolution list stays empty until setViewportRatio() is called, and the time
// fields until setTimeRange().
ExportAniVideoDlg::ExportAniVideoDlg(const QString &baseName, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_baseName(baseName),
      m_btnSelPath(new QPushButton(QStringLiteral("存储路径..."))),
      m_path(new QLineEdit),
      m_cmbResolution(new QComboBox),
      m_dateRange1(new QLineEdit),
      m_dateRange2(new QLineEdit),
      m_duration(new QLineEdit),
      m_btnSettingHead(toolButton(QStringLiteral("设置"), true)),
      m_btnClearHead(toolButton(QStringLiteral("清除"), false)),
      m_btnSettingTail(toolButton(QStringLiteral("设置"), true)),
      m_btnClearTail(toolButton(QStringLiteral("清除"), false)),
      m_btnTextToSpeech(new QCheckBox(QStringLiteral("输出音频"))),
      m_btnTextToSpeechSetting(new QPushButton(QStringLiteral("设置"))),
      m_btnUpload(new QCheckBox(QStringLiteral("上传到网页端"))),
      m_ok(new QPushButton(QStringLiteral("确定"))),
      m_cancel(new QPushButton(QStringLiteral("取消")))
{
    VideoTemplateInfo::registerMetaType();
    setObjectName(QStringLiteral("ExportAniVideoDlg"));
    setWindowTitle(QStringLiteral("视频导出"));
    resize(413, 350);
    // The rules with # pick widgets by object name, so widget_3, m_ok and m_btnTextToSpeechSetting
    // have to be named below exactly as they are here.
    setStyleSheet(QStringLiteral(
        "QWidget#widget_3 { background: white; }"
        "QLabel, QLineEdit, QComboBox, QCheckBox, QPushButton, QToolButton { font-size: 12px; color: #333333; }"
        "QLineEdit, QComboBox { border: 1px solid #d8d8d8; border-radius: 3px; }"
        "QLineEdit:disabled { background: #f2f2f2; }"
        "QComboBox:hover, QPushButton:hover { border: 1px solid #8cc4ff; }"
        "QToolButton, QPushButton#m_ok { background: #2f7fe0; color: white; border-radius: 3px; }"
        "QToolButton:disabled, QPushButton#m_ok:disabled { background: #c8c8c8; }"
        "QPushButton#m_btnTextToSpeechSetting { border: none; color: #2f7fe0; background: transparent; }"
        "QPushButton#m_btnTextToSpeechSetting:hover { text-decoration: underline; }"));

    m_btnSelPath->setObjectName(QStringLiteral("m_btnSelPath"));
    m_path->setObjectName(QStringLiteral("m_path"));
    m_path->setEnabled(false);
    m_cmbResolution->setObjectName(QStringLiteral("m_cmbResolution"));
    m_cmbResolution->setMinimumHeight(23);
    for (QLineEdit *field : {m_dateRange1, m_dateRange2}) {
        // The validator keeps letters and a minus sign out but lets the field be emptied; an empty
        // field reads as second 0.
        field->setValidator(new QIntValidator(0, 100000, field));
        field->setMinimumHeight(22);
    }
    m_dateRange1->setObjectName(QStringLiteral("m_dateRange1"));
    m_dateRange2->setObjectName(QStringLiteral("m_dateRange2"));
    m_duration->setObjectName(QStringLiteral("m_duration"));
    m_duration->setEnabled(false);
    m_btnSettingHead->setObjectName(QStringLiteral("m_btnSettingHead"));
    m_btnClearHead->setObjectName(QStringLiteral("m_btnClearHead"));
    m_btnSettingTail->setObjectName(QStringLiteral("m_btnSettingTail"));
    m_btnClearTail->setObjectName(QStringLiteral("m_btnClearTail"));
    m_btnTextToSpeechSetting->setObjectName(QStringLiteral("m_btnTextToSpeechSetting"));
    m_btnTextToSpeechSetting->setCursor(Qt::PointingHandCursor);
    m_ok->setObjectName(QStringLiteral("m_ok"));
    m_ok->setMinimumSize(76, 26);
    m_cancel->setMinimumSize(76, 26);

    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("widget_3"));
    auto *grid = new QGridLayout(panel);
    grid->setVerticalSpacing(16);
    grid->addWidget(m_btnSelPath, 0, 0);
    grid->addWidget(m_path, 0, 1);
    grid->addWidget(rightLabel(QStringLiteral("视频分辨率:")), 1, 0);
    grid->addWidget(m_cmbResolution, 1, 1);
    grid->addWidget(rightLabel(QStringLiteral("时间范围:")), 2, 0);
    auto *range = new QHBoxLayout;
    range->addWidget(m_dateRange1);
    range->addWidget(new QLabel(QStringLiteral("—")));
    range->addWidget(m_dateRange2);
    grid->addLayout(range, 2, 1);
    grid->addWidget(rightLabel(QStringLiteral("时长:")), 3, 0);
    grid->addWidget(m_duration, 3, 1);
    auto *creditLabels = new QHBoxLayout;
    creditLabels->addWidget(rightLabel(QStringLiteral("片头:")));
    grid->addLayout(creditLabels, 4, 0);
    auto *credits = new QHBoxLayout;
    credits->addWidget(m_btnSettingHead);
    credits->addWidget(m_btnClearHead);
    credits->addWidget(rightLabel(QStringLiteral("片尾:")));
    credits->addWidget(m_btnSettingTail);
    credits->addWidget(m_btnClearTail);
    grid->addLayout(credits, 4, 1);

    auto *checks = new QHBoxLayout;
    checks->addWidget(m_btnTextToSpeech);
    checks->addWidget(m_btnTextToSpeechSetting);
    checks->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(checks);
    layout->addWidget(m_btnUpload);
    layout->addLayout(buttons);

    m_btnTextToSpeech->setChecked(exportNarrationEnabled);
    m_btnUpload->setChecked(exportUploadEnabled);
    // Folder and name are joined without a separator, so projectDir has to end with one.
    m_path->setText(Singleton<Global>::instance()->projectDir + baseName + QStringLiteral(".mp4"));
    m_btnUpload->hide();

    connect(m_btnSelPath, &QPushButton::released, this, &ExportAniVideoDlg::slotSelPath);
    connect(m_ok, &QPushButton::released, this, &ExportAniVideoDlg::slotOk);
    connect(m_cancel, &QPushButton::released, this, &ExportAniVideoDlg::slotCancel);
    connect(m_dateRange1, &QLineEdit::textChanged, this, &ExportAniVideoDlg::slotStartTimeChanged);
    connect(m_dateRange2, &QLineEdit::textChanged, this, &ExportAniVideoDlg::slotEndTimeChanged);
    connect(m_cmbResolution, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ExportAniVideoDlg::slotResolutionChanged);
    connect(m_btnSettingHead, &QToolButton::clicked, this, &ExportAniVideoDlg::slotSettingHeadClicked);
    connect(m_btnClearHead, &QToolButton::clicked, this, &ExportAniVideoDlg::slotClearHeadClicked);
    connect(m_btnSettingTail, &QToolButton::clicked, this, &ExportAniVideoDlg::slotSettingTailClicked);
    connect(m_btnClearTail, &QToolButton::clicked, this, &ExportAniVideoDlg::slotClearTailClicked);
    connect(m_btnTextToSpeech, &QCheckBox::toggled, this, &ExportAniVideoDlg::slotTextToSpeechChecked);
    connect(m_btnTextToSpeechSetting, &QPushButton::clicked, this, &ExportAniVideoDlg::slotTextToSpeechSetting);
    connect(m_btnUpload, &QCheckBox::toggled, this, &ExportAniVideoDlg::slotUploadChecked);
}

// Fills the list for the ratios 0 to 3 and selects the first entry, except for 0, where the
// second, 2560*1440(2K), is selected. Another value leaves the list empty, and the current data
// then converts to an invalid size.
void ExportAniVideoDlg::setViewportRatio(int ratio)
{
    const Resolution *list = nullptr;
    int preselect = 0;
    switch (ratio) {
    case 0:
        list = kRatio169;
        preselect = 1;
        break;
    case 1:
        list = kRatio1610;
        break;
    case 2:
        list = kRatio43;
        break;
    case 3:
        list = kRatioFree;
        break;
    default:
        break;
    }
    // clear() and addItem() change the current index on the way, and each change would write a
    // passing size into the credits already held.
    const QSignalBlocker hold(m_cmbResolution);
    m_cmbResolution->clear();
    if (!list)
        return;
    for (int i = 0; i < 5; ++i)
        m_cmbResolution->addItem(QString::fromUtf8(list[i].text), QSize(list[i].w, list[i].h));
    m_cmbResolution->setCurrentIndex(preselect);
}

// Both ends are rounded up to whole seconds: 1500 to 9200 ms becomes 2 to 10. The duration counts
// the first and the last second, so it is 10 - 2 + 1 = 9.
void ExportAniVideoDlg::setTimeRange(quint64 startMs, quint64 endMs)
{
    const quint64 start = (startMs + 999) / 1000;
    const quint64 end = (endMs + 999) / 1000;
    m_dateRange1->setText(QString::number(start));
    m_dateRange2->setText(QString::number(end));
    m_duration->setText(QString::number(qint64(end) - qint64(start) + 1));
}

uint ExportAniVideoDlg::startSecond() const
{
    return m_dateRange1->text().toUInt();
}

uint ExportAniVideoDlg::endSecond() const
{
    return m_dateRange2->text().toUInt();
}

QString ExportAniVideoDlg::outputPath() const
{
    return m_path->text();
}

QString ExportAniVideoDlg::resolutionText() const
{
    return m_cmbResolution->currentText();
}

// Signed, so that an end before the start does not wrap: 5 to 5 gives 1, and 5 to 3 gives -1, a
// range that slotOk() refuses. An empty field counts as 0.
void ExportAniVideoDlg::updateDuration()
{
    const qint64 start = m_dateRange1->text().toLongLong();
    const qint64 end = m_dateRange2->text().toLongLong();
    m_duration->setText(QString::number(end - start + 1));
}

void ExportAniVideoDlg::slotStartTimeChanged()
{
    updateDuration();
}

void ExportAniVideoDlg::slotEndTimeChanged()
{
    updateDuration();
}

void ExportAniVideoDlg::slotSelPath()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存文件"), m_path->text(),
                                                      QStringLiteral("视频文件 (*.mp4)"));
    if (path.isEmpty())
        return;
    m_path->setText(path);
    // The save dialog has already asked about replacing an existing file, so slotOk() does not ask
    // again.
    m_defaultPathPending = false;
}

// Each failed check returns with the dialog still open. The choices are stored only when all have
// passed, so cancelling leaves the earlier stored ones alone.
void ExportAniVideoDlg::slotOk()
{
    if (m_path->text().isEmpty()) {
        showInformation(QStringLiteral("请先选择路径!"));
        return;
    }
    if (endSecond() < startSecond()) {
        showInformation(QStringLiteral("时长应大于0!"));
        return;
    }
    // A default path has not been through the save dialog, so replacing an existing file has to be
    // confirmed here.
    if (m_defaultPathPending && QFileInfo::exists(m_path->text())) {
        const QString text = QFileInfo(m_path->text()).fileName() + QStringLiteral(" 已存在。\n要替换它吗?");
        // With nobody there to answer, the question goes to stderr and counts as No, so the
        // existing file is kept.
        if (messageBoxesUnattended()) {
            std::fprintf(stderr, "确认另存为: %s\n", qPrintable(text));
            return;
        }
        if (QMessageBox::warning(this, QStringLiteral("确认另存为"), text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
            != QMessageBox::Yes)
            return;
    }
    keepChoices();
    accept();
}

// A key of zero switches the memory off, for reading here and for writing in keepChoices().
void ExportAniVideoDlg::setMemoryKey(quint64 key)
{
    m_memoryKey = key;
    restoreChoices();
}

void ExportAniVideoDlg::restoreChoices()
{
    if (!m_memoryKey)
        return;
    // The settings object is shared, so the values are copied out and the group is closed before
    // the next return.
    QSettings &settings = DlgVideoTitleCredits::settings();
    settings.beginGroup(choicesGroup(m_memoryKey));
    const QString resolution = settings.value(QStringLiteral("resolution")).toString();
    const QVariantMap head = settings.value(QStringLiteral("head")).toMap();
    const QVariantMap tail = settings.value(QStringLiteral("tail")).toMap();
    settings.endGroup();
    // keepChoices() writes the resolution along with the credits, so an empty one is taken to mean
    // that nothing was stored under this key.
    if (resolution.isEmpty())
        return;
    // A text stored under another viewport ratio may not be in the list: 1600*900 is missing from
    // the 4:3 table, for instance. The preselected entry then stays, and the credits are still
    // restored.
    const int index = m_cmbResolution->findText(resolution);
    if (index >= 0)
        m_cmbResolution->setCurrentIndex(index);
    const struct
    {
        QToolButton *button, *clear;
        const QVariantMap &stored;
    } credits[] = {{m_btnSettingHead, m_btnClearHead, head}, {m_btnSettingTail, m_btnClearTail, tail}};
    for (const auto &c : credits) {
        QVariant ms;
        const QVariant info = creditFromMap(c.stored, ms);
        if (!info.isValid())
            continue;
        c.button->setText(VideoTemplateInfo::fromVariant(info).name);
        c.button->setProperty(kInfoProperty, info);
        c.button->setProperty(kTimeProperty, ms);
        c.clear->setEnabled(true);
    }
    // The credits follow the restored frame size.
    slotResolutionChanged(m_cmbResolution->currentIndex());
}

void ExportAniVideoDlg::keepChoices() const
{
    if (!m_memoryKey)
        return;
    QSettings &settings = DlgVideoTitleCredits::settings();
    settings.beginGroup(choicesGroup(m_memoryKey));
    settings.setValue(QStringLiteral("resolution"), m_cmbResolution->currentText());
    // A cleared credit is stored as an empty map, which replaces the one from an earlier export;
    // leaving the key alone would bring the old credit back next time.
    settings.setValue(QStringLiteral("head"), creditToMap(m_btnSettingHead->property(kInfoProperty),
                                                          m_btnSettingHead->property(kTimeProperty)));
    settings.setValue(QStringLiteral("tail"), creditToMap(m_btnSettingTail->property(kInfoProperty),
                                                          m_btnSettingTail->property(kTimeProperty)));
    settings.endGroup();
    // Writes the values out now instead of leaving it to QSettings, which would do so later from
    // the event loop or on destruction.
    settings.sync();
}

void ExportAniVideoDlg::slotCancel()
{
    reject();
}

// The editor works at the resolution currently chosen. Its record and clip length are copied to
// the button while the editor still exists; cancelling it leaves the previous credit as it was.
void ExportAniVideoDlg::chooseCredits(QToolButton *button, QToolButton *clear)
{
    DlgVideoTitleCredits editor(m_cmbResolution->currentData().toSize(), this);
    if (editor.exec() != QDialog::Accepted)
        return;
    int duration = 0;
    const VideoTemplateInfo info = editor.templateInfo(duration);
    button->setText(info.name);
    button->setProperty(kInfoProperty, QVariant::fromValue(info));
    button->setProperty(kTimeProperty, duration);
    clear->setEnabled(true);
}

void ExportAniVideoDlg::clearCredits(QToolButton *button, QToolButton *clear)
{
    button->setText(QStringLiteral("设置"));
    // Setting an invalid QVariant removes a dynamic property, and that is what clipOf(),
    // slotResolutionChanged() and creditToMap() take as no credit.
    button->setProperty(kInfoProperty, QVariant());
    button->setProperty(kTimeProperty, QVariant());
    clear->setEnabled(false);
}

void ExportAniVideoDlg::slotSettingHeadClicked()
{
    chooseCredits(m_btnSettingHead, m_btnClearHead);
}

void ExportAniVideoDlg::slotClearHeadClicked()
{
    clearCredits(m_btnSettingHead, m_btnClearHead);
}

void ExportAniVideoDlg::slotSettingTailClicked()
{
    chooseCredits(m_btnSettingTail, m_btnClearTail);
}

void ExportAniVideoDlg::slotClearTailClicked()
{
    clearCredits(m_btnSettingTail, m_btnClearTail);
}

// Keeps the credits at the film's frame size. The property holds a copy of the record, so it is
// read, changed and written back; clipOf() later derives the clip path from the changed record.
void ExportAniVideoDlg::slotResolutionChanged(int)
{
    for (QToolButton *button : {m_btnSettingHead, m_btnSettingTail}) {
        const QVariant held = button->property(kInfoProperty);
        if (!held.isValid())
            continue;
        VideoTemplateInfo info = VideoTemplateInfo::fromVariant(held);
        info.size = m_cmbResolution->currentData().toSize();
        button->setProperty(kInfoProperty, QVariant::fromValue(info));
    }
}

// Returns the path of a finished clip, or an empty string both for no credit and for a clip that
// could not be made. durationMs is written only when a credit is held, so the caller has to
// initialise it.
QString ExportAniVideoDlg::clipOf(const QToolButton *button, int &durationMs) const
{
    const QVariant held = button->property(kInfoProperty);
    if (!held.isValid())
        return QString();
    durationMs = button->property(kTimeProperty).toInt();
    const VideoTemplateInfo info = VideoTemplateInfo::fromVariant(held);
    const QString clip = templateVideoPath(info);
    if (QFileInfo::exists(clip))
        return clip;
    return makeTemplateVideo(clip, info) ? clip : QString();
}

QString ExportAniVideoDlg::headClip(int &durationMs) const
{
    return clipOf(m_btnSettingHead, durationMs);
}

QString ExportAniVideoDlg::tailClip(int &durationMs) const
{
    return clipOf(m_btnSettingTail, durationMs);
}

void ExportAniVideoDlg::slotTextToSpeechChecked(bool checked)
{
    exportNarrationEnabled = checked;
}

void ExportAniVideoDlg::slotUploadChecked(bool checked)
{
    exportUploadEnabled = checked;
}

void ExportAniVideoDlg::slotTextToSpeechSetting()
{
    // A receiver may run a dialog with its own event loop before emit returns, and a second click
    // would then emit again from inside the first. While disconnected, such a click does nothing.
    disconnect(m_btnTextToSpeechSetting, &QPushButton::clicked, this, &ExportAniVideoDlg::slotTextToSpeechSetting);
    emit sigTextToSpeechSetting(QString());
    connect(m_btnTextToSpeechSetting, &QPushButton::clicked, this, &ExportAniVideoDlg::slotTextToSpeechSetting);
}
