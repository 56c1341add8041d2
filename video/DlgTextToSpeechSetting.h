#pragma once
#include <TTSSetting.h>

#include <QDialog>

class AudioDevice;
class AuditionMP3;
class QListWidget;
class QListWidgetItem;
class QLabel;
class QSlider;
class QTextEdit;
class QToolButton;

// The narration voice of the document, with a sample text to listen to.
// OK (or Yes when closing with changes) writes the document's settings.
class DlgTextToSpeechSetting : public QDialog
{
    Q_OBJECT
public:
    // An empty sample text keeps the dialog's own. The device plays the
    // audition (Qt Multimedia when none is given; taken over).
    explicit DlgTextToSpeechSetting(const QString &text, QWidget *parent = nullptr,
                                    AudioDevice *device = nullptr);
    ~DlgTextToSpeechSetting() override;

    TTSSetting editedSetting() const { return m_setting; }
    AuditionMP3 *audition() const { return m_audition; }
    QListWidget *voiceList() const { return m_lvVoiceName; }
    QToolButton *auditionButton() const { return m_btnAudition; }
    QTextEdit *sampleText() const { return m_ctlSynthesizerText; }
    QSlider *speedSlider() const { return m_ctlSpeed; }
    QSlider *volumeSlider() const { return m_ctlVolume; }

public slots:
    void accept() override;
    void slotAuditionBtnClicked(bool checked);
    void SlotUpdateTTSSetting();
    void SlotVoiceNameChanged(QListWidgetItem *current, QListWidgetItem *previous);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void store();
    void warn(const QString &text);
    void reconnectAudition();

    TTSSetting m_setting;
    AuditionMP3 *m_audition;
    QListWidget *m_lvVoiceName = nullptr;
    QSlider *m_ctlSpeed = nullptr;
    QSlider *m_ctlVolume = nullptr;
    QLabel *m_nSpeechSpeed = nullptr;
    QLabel *m_nSpeechVolume = nullptr;
    QTextEdit *m_ctlSynthesizerText = nullptr;
    QToolButton *m_btnAudition = nullptr;
};
