#pragma once

#include <AniObserver.h>

#include <QMainWindow>

#include <memory>

class AniAction;
class AniCommandHost;
class DoubleValidatorLineEdit;
class IntValidatorLineEdit;
class LineEditEx;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QToolButton;
class SubtitleAudition;

// Property panel of a subtitle: name, span, effect, font size, colours and
// background transparency, the text, its narration and whether the span
// follows the narration, an audition, and the placing command.
class SubtitleEdit : public QMainWindow, public AniObserver
{
    Q_OBJECT
public:
    explicit SubtitleEdit(QWidget *parent = nullptr);
    ~SubtitleEdit() override;

    // The workspace page: parent of the panel's messages and, as its
    // AniCommandHost, the user data of the placing command.
    void setOwner(QWidget *owner);
    void refreshFromCurrentAction();
    void onEvent(AniEvent code, AniAction *action) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The text with runs of white space made one blank, trimmed.
    QString simplifiedText() const;
    // Re-times the current subtitle to the narration of its stored text.
    void matchSpeechDuration();
    // Moves the end to start + lengthMs. A length that could not be read
    // (negative) or is 0 would put the end on or before the start, where
    // the first key frame holds the subtitle's settings: refused.
    static bool applySpeechLength(AniAction *subtitle, int lengthMs);

    LineEditEx *nameEdit() const { return m_name; }
    DoubleValidatorLineEdit *startTimeEdit() const { return m_startTime; }
    DoubleValidatorLineEdit *endTimeEdit() const { return m_endTime; }
    QComboBox *effectCombo() const { return m_cmbEffect; }
    DoubleValidatorLineEdit *effectDuringEdit() const { return m_effectDuring; }
    QComboBox *sizeCombo() const { return m_cmbSize; }
    QPlainTextEdit *contextEdit() const { return m_context; }
    QCheckBox *text2SpeechBox() const { return m_ckbText2Speech; }
    QCheckBox *textEqSpeechTimeBox() const { return m_ckbTextEqSpeechTime; }
    QToolButton *auditionButton() const { return m_btnAudition; }
    IntValidatorLineEdit *transparencyEdit() const { return m_transparency; }
    QSlider *transparencySlider() const { return m_sldTransparency; }
    QPushButton *positionButton() const { return m_btnPosition; }

signals:
    void sigTextToSpeechSetting(const QString &str);
    // The action editor shows that time (ms).
    void sigJumpToTime(uint ms);
    // The viewer starts the named command with the data.
    void sigExecuteCommand(const QString &name, void *data, int value);

public slots:
    void slotFontSizeChanged();
    void slotContextChanged();
    void slotFontColorChanged();
    void slotFontBgColorChanged();
    void slotEffectChanged();
    void slotDuringChanged();
    void slotTransparencyChanged();
    void slotSliderTransChanging();
    void slotSliderTransChanged();
    void slotPosition();
    void slotPositionHCenter();
    void slotTextToSpeechState(bool checked = false);
    void slotTextToSpeechSetting();
    void slotAuditionBtnClicked(bool checked = false);

private:
    void buildForm();
    void connectAudition(bool on);

    LineEditEx *m_name = nullptr;
    DoubleValidatorLineEdit *m_startTime = nullptr;
    DoubleValidatorLineEdit *m_endTime = nullptr;
    QComboBox *m_cmbEffect = nullptr;
    DoubleValidatorLineEdit *m_effectDuring = nullptr;
    QComboBox *m_cmbSize = nullptr;
    QPushButton *m_btnColor = nullptr;
    QPushButton *m_btnBgColor = nullptr;
    QPlainTextEdit *m_context = nullptr;
    QCheckBox *m_ckbText2Speech = nullptr;
    QCheckBox *m_ckbTextEqSpeechTime = nullptr;
    QToolButton *m_btnAudition = nullptr;
    QToolButton *m_btnTextToSpeechSetting = nullptr;
    QSlider *m_sldTransparency = nullptr;
    IntValidatorLineEdit *m_transparency = nullptr;
    QPushButton *m_btnPosition = nullptr;
    QPushButton *m_btnHCenter = nullptr;
    QWidget *m_owner = nullptr;
    AniCommandHost *m_host = nullptr;
    std::unique_ptr<SubtitleAudition> m_audition;
};
