/*
 * Builds the subtitle panel and keeps it in step with the current subtitle action in both
 * directions. Edits go from a control's signal to the action, which is looked up afresh for the
 * edit; changes made elsewhere arrive through onEvent, and a refill puts them into the controls
 * with signals blocked so that nothing is echoed back. When a subtitle follows its speech, leaving
 * the edited text box or toggling a speech option asks the narration service for a sound file and
 * moves the subtitle's end to fit it. The narration service may be absent, so its users test for
 * null first.
 */
#include "SubtitleEdit.h"

#include "AniNameTimeSubWidget.h"
#include "PanelEdits.h"
#include "SubtitleNarration.h"

#include <AniActionManager.h>
#include <AniCommandHost.h>
#include <AniActionSubtitle.h>
#include <LineEditEx.h>
#include <NumericLineEdits.h>
#include <ValueHelpers.h>

#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <cmath>

namespace {

constexpr int SubtitleType = 27;

// Set while the text is written, so the panel does not refill under the
// user's typing.
bool subtitleEditing = false;
// The text box's simplified text at its last focus-in.
QString focusInText;

AniActionSubtitle *currentSubtitle()
{
    return panelCurrentOfKind<AniActionSubtitle>(SubtitleType);
}

QString caption()
{
    return QStringLiteral("字幕动画");
}

QString backgroundSheet(const vgx::CColor &text, const vgx::CColor &bg)
{
    return QStringLiteral("QPlainTextEdit{color: rgb(%1,%2,%3);background:rgba(%4,%5,%6,%7)}")
        .arg(text.r)
        .arg(text.g)
        .arg(text.b)
        .arg(bg.r)
        .arg(bg.g)
        .arg(bg.b)
        .arg(AniActionSubtitle::backgroundAlpha(bg.a));
}

} // namespace

SubtitleEdit::SubtitleEdit(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("SubtitleEdit"));
    setWindowFlags(Qt::WindowFlags());
    resize(317, 428);
    buildForm();

    setIntValidator(m_transparency, 0, 100);
    setDoubleValidator(m_effectDuring, 0, 100000, 2);
    m_btnHCenter->hide();

    // Without a narration service m_audition stays null and the button keeps its own text; the
    // audition slots test for that.
    if (SubtitleNarration *narration = SubtitleNarration::instance())
        m_audition = narration->createAudition(this);
    if (m_audition)
        m_btnAudition->setDefaultAction(m_audition->action());
    connect(m_btnTextToSpeechSetting, &QToolButton::clicked, this, &SubtitleEdit::slotTextToSpeechSetting);
    connectAudition(true);

    connect(m_cmbSize, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SubtitleEdit::slotFontSizeChanged);
    connect(m_context, &QPlainTextEdit::textChanged, this, &SubtitleEdit::slotContextChanged);
    connect(m_btnColor, &QPushButton::clicked, this, &SubtitleEdit::slotFontColorChanged);
    connect(m_btnBgColor, &QPushButton::clicked, this, &SubtitleEdit::slotFontBgColorChanged);
    connect(m_cmbEffect, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SubtitleEdit::slotEffectChanged);
    connect(m_effectDuring, &QLineEdit::textChanged, this, &SubtitleEdit::slotDuringChanged);
    connect(m_transparency, &QLineEdit::textChanged, this, &SubtitleEdit::slotTransparencyChanged);
    connect(m_sldTransparency, &QSlider::valueChanged, this, &SubtitleEdit::slotSliderTransChanging);
    connect(m_sldTransparency, &QSlider::sliderReleased, this, &SubtitleEdit::slotSliderTransChanged);
    connect(m_btnPosition, &QPushButton::clicked, this, &SubtitleEdit::slotPosition);
    connect(m_btnHCenter, &QPushButton::clicked, this, &SubtitleEdit::slotPositionHCenter);
    // Both check boxes share one slot, which reads the two states itself because either of them
    // may have sent the signal.
    connect(m_ckbText2Speech, &QCheckBox::toggled, this, &SubtitleEdit::slotTextToSpeechState);
    connect(m_ckbTextEqSpeechTime, &QCheckBox::toggled, this, &SubtitleEdit::slotTextToSpeechState);

    AniActionManager::instance()->addObserver(this);
    m_context->installEventFilter(this);
}

SubtitleEdit::~SubtitleEdit()
{
    // The text box is a child widget and is destroyed later, by the base class, so it is still
    // valid here.
    m_context->removeEventFilter(this);
}

void SubtitleEdit::buildForm()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    // Narrow side margins: the narration check box's long text fits the
    // dock's first width.
    layout->setContentsMargins(3, 9, 3, 9);
    // Adds a full-width row to the form and returns its layout; a height of 0 leaves the row at
    // its natural height.
    auto line = [&](int height) {
        auto *row = new QWidget(central);
        if (height)
            row->setFixedHeight(height);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(row);
        return h;
    };
    // Returns the widget so that a size call can be chained, but as a plain QWidget: setters of
    // the derived class need the member pointer.
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    auto *nameTime = new AniNameTimeSubWidget(central, tr("字幕名称："), false);
    nameTime->setWritesWhileTyping(currentSubtitle, [this] { refreshFromCurrentAction(); });
    // A subtitle that follows its speech moves whole: its length is the
    // speech's.
    nameTime->setTimeWrites(
        [](AniAction *a, uint32_t t) {
            // The cast is unchecked, so this callback must only be handed subtitle actions.
            auto *subtitle = static_cast<AniActionSubtitle *>(a);
            if (subtitle->keyFrameCount() == 0)
                return;
            if (!subtitleFollowsSpeech(subtitle)) {
                panelMoveStart(subtitle, t);
                return;
            }
            // Both times are unsigned, so they are widened before subtracting: moving a start from
            // 5000 to 3000 must give -2000, not a wrapped value near 4294965296.
            if (t != subtitle->startTime())
                subtitle->offsetKeyFrames(int64_t(t) - int64_t(subtitle->startTime()));
        },
        {});
    m_name = nameTime->nameEdit();
    m_startTime = nameTime->startTimeEdit();
    m_endTime = nameTime->endTimeEdit();
    layout->addWidget(nameTime);

    m_cmbEffect = new QComboBox(central);
    named(m_cmbEffect, "m_cmbEffect");
    // The item order is part of the data: the index is stored as the action's effect type and read
    // back as the index, with 0 meaning no effect. Reordering the items would change what existing
    // subtitles show.
    m_cmbEffect->addItems({tr("无"), tr("向左扫出"), tr("向右扫出")});
    m_effectDuring = new DoubleValidatorLineEdit(central);
    named(m_effectDuring, "m_effectDuring");
    m_effectDuring->setText(QStringLiteral("1"));
    // One pair a row: the dock is narrow, the labels keep their text.
    QHBoxLayout *row = line(30);
    row->addWidget(new QLabel(tr("字幕效果："), central));
    row->addWidget(m_cmbEffect, 1);
    row = line(30);
    row->addWidget(new QLabel(tr("效果时长："), central));
    row->addWidget(m_effectDuring, 1);

    m_cmbSize = new QComboBox(central);
    named(m_cmbSize, "m_cmbSize");
    // The item's text is the font size itself: slotFontSizeChanged parses it and the refill
    // searches for it, so the items must stay plain numbers. Their order carries no meaning.
    for (int size : {10, 12, 14, 16, 18, 20, 24, 30, 36, 48, 60, 72})
        m_cmbSize->addItem(QString::number(size));
    m_cmbSize->setCurrentText(QStringLiteral("20"));
    m_btnColor = new QPushButton(tr("字体颜色"), central);
    named(m_btnColor, "m_btnColor");
    m_btnBgColor = new QPushButton(tr("背景颜色"), central);
    named(m_btnBgColor, "m_btnBgColor");
    row = line(0);
    row->addWidget(new QLabel(tr("字体大小："), central));
    row->addWidget(m_cmbSize, 1);
    row = line(0);
    row->addWidget(m_btnColor);
    row->addWidget(m_btnBgColor);
    row->addStretch();
    m_context = new QPlainTextEdit(central);
    named(m_context, "m_context")->setMaximumHeight(300);
    m_context->setPlainText(tr("字幕内容"));
    layout->addWidget(m_context);

    auto *grid = new QGridLayout;
    auto *speech = new QWidget(central);
    speech->setObjectName(QStringLiteral("widget_3"));
    auto *speechGrid = new QGridLayout(speech);
    speechGrid->setContentsMargins(0, 0, 0, 0);
    m_ckbText2Speech = new QCheckBox(tr("字幕转语音"), speech);
    named(m_ckbText2Speech, "m_ckbText2Speech");
    m_btnAudition = new QToolButton(speech);
    named(m_btnAudition, "m_btnAudition")->setFixedWidth(56);
    m_btnAudition->setCheckable(true);
    m_btnAudition->setText(tr("试听"));
    m_btnTextToSpeechSetting = new QToolButton(speech);
    named(m_btnTextToSpeechSetting, "m_btnTextToSpeechSetting");
    m_btnTextToSpeechSetting->setText(tr("设置"));
    m_ckbTextEqSpeechTime = new QCheckBox(tr("字幕播放时长与语音讲解自动匹配"), speech);
    named(m_ckbTextEqSpeechTime, "m_ckbTextEqSpeechTime");
    speechGrid->addWidget(m_ckbText2Speech, 0, 0);
    speechGrid->setColumnStretch(1, 1);
    speechGrid->addWidget(m_btnAudition, 0, 2);
    speechGrid->addWidget(m_btnTextToSpeechSetting, 0, 3);
    speechGrid->addWidget(m_ckbTextEqSpeechTime, 1, 0, 1, 4);
    grid->addWidget(speech, 0, 0, 1, 3);
    grid->addWidget(new QLabel(tr("背景透明度："), central), 1, 0, 1, 3);
    m_sldTransparency = new QSlider(Qt::Horizontal, central);
    named(m_sldTransparency, "m_sldTransparency")->setMinimumHeight(30);
    m_sldTransparency->setRange(0, 100);
    m_sldTransparency->setTracking(true);
    m_transparency = new IntValidatorLineEdit(central);
    named(m_transparency, "m_transparency")->setFixedWidth(30);
    m_transparency->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_transparency->setText(QStringLiteral("0"));
    grid->addWidget(m_sldTransparency, 2, 0);
    grid->addWidget(m_transparency, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("%"), central), 2, 2);
    layout->addLayout(grid);

    m_btnPosition = new QPushButton(tr("调整字幕位置"), central);
    named(m_btnPosition, "pushButton")->setFixedSize(101, 22);
    m_btnHCenter = new QPushButton(tr("水平居中"), central);
    named(m_btnHCenter, "m_btnHCenter")->setFixedSize(101, 22);
    row = line(0);
    row->addWidget(m_btnPosition);
    row->addWidget(m_btnHCenter);
    row->addStretch();
    layout->addStretch();
    setCentralWidget(central);
    // Each call places its second widget right after the first, so the chain has to be built in
    // this order, from the name to the text box.
    setTabOrder(m_name, m_startTime);
    setTabOrder(m_startTime, m_endTime);
    setTabOrder(m_endTime, m_cmbSize);
    setTabOrder(m_cmbSize, m_btnColor);
    setTabOrder(m_btnColor, m_btnBgColor);
    setTabOrder(m_btnBgColor, m_context);
}

void SubtitleEdit::setOwner(QWidget *owner)
{
    m_owner = owner;
    // Null when the owner does not implement the interface; slotPosition passes the pointer on as
    // it is.
    m_host = dynamic_cast<AniCommandHost *>(owner);
}

// Switches the button's click handler on or off. The unique connection makes a repeated "on"
// harmless, which slotAuditionBtnClicked relies on: it reconnects before playing and its guard
// reconnects again on return. A plain second connection would run the slot twice for each click.
void SubtitleEdit::connectAudition(bool on)
{
    if (on)
        connect(m_btnAudition, &QToolButton::clicked, this, &SubtitleEdit::slotAuditionBtnClicked,
                Qt::UniqueConnection);
    else
        disconnect(m_btnAudition, &QToolButton::clicked, this, &SubtitleEdit::slotAuditionBtnClicked);
}

// Trims the ends and collapses inner whitespace, so a box holding only spaces or line breaks
// counts as empty. The action itself is given the text as typed.
QString SubtitleEdit::simplifiedText() const
{
    return m_context->toPlainText().simplified();
}

void SubtitleEdit::onEvent(AniEvent code, AniAction *p)
{
    if (!subtitleEditing && panelEventConcerns(code, p, SubtitleType))
        refreshFromCurrentAction();
}

// Copies the current subtitle into the controls and leaves them untouched when the current action
// is not a subtitle.
void SubtitleEdit::refreshFromCurrentAction()
{
    AniActionSubtitle *a = currentSubtitle();
    if (!a)
        return;
    double span = 0;
    {
        // Without the blockers, filling one control would run its slot and write to the action
        // halfway through the refill. They are released at the end of this scope.
        const QSignalBlocker b1(m_name), b2(m_startTime), b3(m_endTime), b4(m_cmbEffect), b5(m_effectDuring),
            b6(m_cmbSize), b7(m_context), b8(m_transparency), b9(m_sldTransparency), b10(m_ckbText2Speech),
            b11(m_ckbTextEqSpeechTime);
        m_name->setText(a->name());
        // A time range needs two key frames. With fewer, the time fields are cleared and span
        // stays 0, which also limits the effect duration to 0.
        if (a->keyFrameCount() >= 2) {
            m_startTime->setText(panelSecondsText(a->startTime()));
            m_endTime->setText(panelSecondsText(a->endTime()));
            // Milliseconds to seconds: a subtitle from 2000 to 5500 gives 3.5, the longest effect
            // duration the field then accepts.
            span = double(a->endTime() - a->startTime()) / 1000.0;
        } else {
            m_startTime->clear();
            m_endTime->clear();
        }
        m_cmbEffect->setCurrentIndex(a->effectType());
        m_effectDuring->setText(GlobalUtils::formatDecimal(float(a->effectTime() / 1000.0), 2));
        const int sizeIndex = m_cmbSize->findText(QString::number(a->fontSize()));
        // findText gives -1 for a size that is not offered, and passing that on would blank the
        // combo box.
        if (sizeIndex >= 0)
            m_cmbSize->setCurrentIndex(sizeIndex);
        m_context->setPlainText(a->content());
        const vgx::CColor bg = a->backgroundColor();
        m_transparency->setText(QString::number(bg.a));
        m_sldTransparency->setValue(bg.a);
        QFont font = m_context->font();
        // Qt accepts only pixel sizes above 0, so a stored 0 is raised to 1 for the preview; the
        // action keeps its value.
        font.setPixelSize(qMax(1, a->fontSize()));
        m_context->setFont(font);
        m_context->setStyleSheet(backgroundSheet(a->color(), bg));
        const bool speech = a->isText2Speech();
        m_ckbText2Speech->setChecked(speech);
        m_ckbTextEqSpeechTime->setEnabled(speech);
        m_btnAudition->setEnabled(speech);
        m_ckbTextEqSpeechTime->setChecked(a->isTextEqSpeechTime());
        // The end time is locked while the speech decides the length, since a typed end would
        // compete with it.
        m_endTime->setEnabled(!a->speechSetsDuration());
    }
    // Each refill installs its own range; the earlier validator goes.
    const QValidator *old = m_effectDuring->validator();
    setDoubleValidator(m_effectDuring, 0, span, 2);
    delete old;
    m_effectDuring->setEnabled(a->effectTime() != 0);
}

void SubtitleEdit::slotFontSizeChanged()
{
    if (AniActionSubtitle *a = currentSubtitle())
        a->setFontSize(int(m_cmbSize->currentText().toUInt()));
}

void SubtitleEdit::slotContextChanged()
{
    AniActionSubtitle *a = currentSubtitle();
    if (!a)
        return;
    // Holds the flag up while the action is written, so that onEvent skips the refill that would
    // replace the text and move the cursor. The earlier value returns on leaving the slot.
    const QScopedValueRollback<bool> editing(subtitleEditing, true);
    a->setContent(m_context->toPlainText());
    m_btnAudition->setEnabled(!simplifiedText().isEmpty());
}

// Refits the subtitle to its speech when the user leaves the text box, not on every keystroke. The
// text at focus-in is compared with the text at focus-out, both simplified, so adding a trailing
// space or emptying the box requests nothing. The event is passed on in every case, so normal
// focus handling still happens.
bool SubtitleEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_context) {
        if (event->type() == QEvent::FocusIn) {
            focusInText = simplifiedText();
        } else if (event->type() == QEvent::FocusOut) {
            const QString text = simplifiedText();
            if (!text.isEmpty() && text != focusInText)
                matchSpeechDuration();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void SubtitleEdit::slotFontColorChanged()
{
    AniActionSubtitle *a = currentSubtitle();
    if (!a)
        return;
    const vgx::CColor c = a->color();
    const QColor chosen = QColorDialog::getColor(QColor(c.r, c.g, c.b, 255), this);
    // A cancelled dialog returns an invalid colour, and the action is then left alone.
    if (chosen.isValid())
        a->setColor(vgx::CColor(uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue()), 255));
}

void SubtitleEdit::slotFontBgColorChanged()
{
    AniActionSubtitle *a = currentSubtitle();
    if (!a)
        return;
    // The dialog is opened with an opaque colour and its alpha is ignored; the stored level c.a is
    // written back, so picking a colour does not change the transparency.
    const vgx::CColor c = a->backgroundColor();
    const QColor chosen = QColorDialog::getColor(QColor(c.r, c.g, c.b, 255), this);
    if (chosen.isValid())
        a->setBackgroundColor(
            vgx::CColor(uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue()), c.a));
}

void SubtitleEdit::slotEffectChanged()
{
    AniActionSubtitle *a = currentSubtitle();
    if (!a)
        return;
    const int index = m_cmbEffect->currentIndex();
    a->setEffectType(index);
    m_effectDuring->setEnabled(index != 0);
}

void SubtitleEdit::slotDuringChanged()
{
    AniActionSubtitle *a = currentSubtitle();
    const QString text = m_effectDuring->text().trimmed();
    // An empty field is a normal state while retyping, so it is not written as a duration of 0.
    if (!a || text.isEmpty())
        return;
    const int ms = int(panelSecondsToMs(text));
    // Compared in milliseconds, so extending "1.5" to "1.50" does not write the action again.
    if (ms != a->effectTime())
        a->setEffectTime(ms);
}

void SubtitleEdit::slotTransparencyChanged()
{
    AniActionSubtitle *a = currentSubtitle();
    const QString text = m_transparency->text().trimmed();
    if (!a || text.isEmpty())
        return;
    // The validator still lets intermediate text through, so the number is clamped before it goes
    // into the 8-bit alpha; text that does not parse becomes 0.
    const int value = qBound(0, int(text.toUInt()), 100);
    vgx::CColor bg = a->backgroundColor();
    bg.a = uint8_t(value);
    a->setBackgroundColor(bg, false);
    // The action already has the new value; an unblocked slider would write it a second time
    // through slotSliderTransChanging.
    const QSignalBlocker block(m_sldTransparency);
    m_sldTransparency->setValue(value);
}

void SubtitleEdit::slotSliderTransChanging()
{
    AniActionSubtitle *a = currentSubtitle();
    if (!a)
        return;
    const int value = m_sldTransparency->value();
    {
        const QSignalBlocker block(m_transparency);
        m_transparency->setText(QString::number(value));
    }
    vgx::CColor bg = a->backgroundColor();
    bg.a = uint8_t(value);
    // The flag is true while the handle is held and false for keyboard or wheel changes. A drag
    // therefore ends with slotSliderTransChanged, which writes the final value with the flag
    // false.
    a->setBackgroundColor(bg, m_sldTransparency->isSliderDown());
}

void SubtitleEdit::slotSliderTransChanged()
{
    {
        const QSignalBlocker block(m_transparency);
        m_transparency->setText(QString::number(m_sldTransparency->value()));
    }
    // Called directly because the text signal was blocked; it takes the value from the field, so
    // the field has to be updated first.
    slotTransparencyChanged();
}

void SubtitleEdit::slotPosition()
{
    AniActionSubtitle *a = currentSubtitle();
    if (!a)
        return;
    const uint32_t now = AniActionManager::instance()->currentTime();
    // Brings the subtitle on screen before its position is edited. For a subtitle from 2000 to
    // 5000, a current time of 7000 jumps to 5000, while 2000 and 5000 themselves count as inside.
    if (now < a->startTime() || now > a->endTime())
        emit sigJumpToTime(a->endTime());
    // The void pointer holds the AniCommandHost address, which can differ from the widget's
    // address under multiple inheritance, so a receiver must cast it back to AniCommandHost and
    // not to QWidget.
    emit sigExecuteCommand(QStringLiteral("SubtitleEditCmd"), static_cast<void *>(m_host), 0);
}

void SubtitleEdit::slotPositionHCenter()
{
    if (AniActionSubtitle *a = currentSubtitle())
        a->setPosition(vgx::CVec2f(0.5f, a->position().y));
}

void SubtitleEdit::slotTextToSpeechState(bool)
{
    AniActionSubtitle *a = currentSubtitle();
    if (!a)
        return;
    a->setSpeech(m_ckbText2Speech->isChecked(), m_ckbTextEqSpeechTime->isChecked());
    // Tested after setSpeech, since the options just stored decide whether the subtitle follows
    // its speech.
    if (subtitleFollowsSpeech(currentSubtitle()))
        matchSpeechDuration();
}

// Moves the last key frame so that the subtitle lasts lengthMs, and returns whether it moved. With
// keys at 1000, 1500 and 4000, a length of 5000 moves the last key to 6000. A length of 400 would
// end at 1400, before the key at 1500, and is refused so that the key order holds. An unchanged
// end, a length of 0 or less, or fewer than two keys also returns false.
bool SubtitleEdit::applySpeechLength(AniAction *subtitle, int lengthMs)
{
    if (!subtitle || lengthMs <= 0 || subtitle->keyFrameCount() < 2)
        return false;
    const uint32_t end = subtitle->startTime() + uint32_t(lengthMs);
    if (end == subtitle->endTime() || end <= subtitle->keyFrameTimeAt(subtitle->keyFrameCount() - 2))
        return false;
    subtitle->moveKeyFrame(subtitle->endTime(), end, true);
    return true;
}

void SubtitleEdit::matchSpeechDuration()
{
    AniAction *a = AniActionManager::instance()->currentAction();
    SubtitleNarration *narration = SubtitleNarration::instance();
    auto *subtitle = dynamic_cast<AniActionSubtitle *>(a);
    if (!subtitle || !narration || !subtitleFollowsSpeech(a) || simplifiedText().isEmpty())
        return;
    const TTSSetting setting = AniActionManager::instance()->textToSpeechSettings();
    const QString path = narration->requestSpeechFile(qint64(a->id()), subtitle->content(), setting);
    // An empty path means there is no file to measure at this point, and the subtitle keeps its
    // length.
    if (!path.isEmpty())
        applySpeechLength(a, narration->speechFileDurationMs(path));
}

void SubtitleEdit::slotTextToSpeechSetting()
{
    // Ends a running audition before the settings are requested.
    if (m_audition)
        m_audition->stop();
    emit sigTextToSpeechSetting(m_context->toPlainText());
}

void SubtitleEdit::slotAuditionBtnClicked(bool checked)
{
    SubtitleNarration *narration = SubtitleNarration::instance();
    if (!m_audition || !narration)
        return;
    // The click that releases the button arrives unchecked and plays an empty path instead of
    // converting any text.
    if (!checked) {
        m_audition->play(QString());
        return;
    }
    m_audition->showStopped();
    // The handler is disconnected and the button disabled while speech is prepared, so a second
    // click cannot enter this slot again. The guard below undoes both on every return, including
    // the early ones after a warning.
    connectAudition(false);
    m_btnAudition->setEnabled(false);
    struct Restore {
        SubtitleEdit *panel;
        ~Restore()
        {
            panel->connectAudition(true);
            panel->m_btnAudition->setEnabled(true);
        }
    } restore{this};

    const QString text = simplifiedText();
    if (text.isEmpty()) {
        QMessageBox::warning(m_owner, caption(), tr("试听文字为空！"), QMessageBox::Ok);
        return;
    }
    const TTSSetting setting = AniActionManager::instance()->textToSpeechSettings();
    // Speech already made for this text and setting is reused, which skips the conversion and its
    // busy label.
    QString path = narration->cachedSpeechFile(text, setting);
    if (path.isEmpty()) {
        m_btnAudition->setText(tr("转换中"));
        // Paints the busy label at once; an ordinary update would wait for the event loop, which
        // does not run again until this slot yields.
        m_btnAudition->repaint();
        QString error;
        path = narration->speechFileForText(text, setting, error);
        // Reset before the result is checked, so the label is right after a failure too.
        m_btnAudition->setText(tr("试听"));
        if (path.isEmpty()) {
            QMessageBox::warning(m_owner, caption(), error, QMessageBox::Ok);
            return;
        }
    }
    // The button works again before playback starts and while a playback warning is open, rather
    // than only when the guard runs on return.
    connectAudition(true);
    m_btnAudition->setEnabled(true);
    if (!m_audition->play(path))
        QMessageBox::warning(m_owner, caption(), m_audition->errorText(), QMessageBox::Ok);
}
