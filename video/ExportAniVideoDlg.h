#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// Narration and upload choices of the last export of this program run.
extern bool exportNarrationEnabled;
extern bool exportUploadEnabled;

// Sets up a video export: file, frame size, whole-second range, head and
// tail credits, narration and upload.
class ExportAniVideoDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ExportAniVideoDlg(const QString &baseName, QWidget *parent = nullptr);

    // 0 16:9, 1 16:10, 2 4:3, 3 free; anything else leaves the list empty.
    void setViewportRatio(int ratio);
    void setTimeRange(quint64 startMs, quint64 endMs);
    // The resolution and the credits chosen at the last OK under this key
    // (an animation of the open project) come back, in this program run and
    // the next ones; call after setViewportRatio. Key 0 remembers nothing.
    void setMemoryKey(quint64 key);

    uint startSecond() const;
    uint endSecond() const;
    QString outputPath() const;
    QString resolutionText() const;
    // The credit clip (made when not cached yet) and its length in ms;
    // empty without credits or when the clip cannot be made.
    QString headClip(int &durationMs) const;
    QString tailClip(int &durationMs) const;

    QPushButton *pathButton() const { return m_btnSelPath; }
    QLineEdit *pathEdit() const { return m_path; }
    QComboBox *resolutionList() const { return m_cmbResolution; }
    QLineEdit *startEdit() const { return m_dateRange1; }
    QLineEdit *endEdit() const { return m_dateRange2; }
    QLineEdit *durationEdit() const { return m_duration; }
    QToolButton *headButton() const { return m_btnSettingHead; }
    QToolButton *clearHeadButton() const { return m_btnClearHead; }
    QToolButton *tailButton() const { return m_btnSettingTail; }
    QToolButton *clearTailButton() const { return m_btnClearTail; }
    QCheckBox *narrationBox() const { return m_btnTextToSpeech; }
    QCheckBox *uploadBox() const { return m_btnUpload; }
    QPushButton *okButton() const { return m_ok; }

signals:
    void sigTextToSpeechSetting(QString str);

public slots:
    void slotSelPath();
    void slotOk();
    void slotCancel();
    void slotStartTimeChanged();
    void slotEndTimeChanged();
    void slotResolutionChanged(int index);
    void slotSettingHeadClicked();
    void slotClearHeadClicked();
    void slotSettingTailClicked();
    void slotClearTailClicked();
    void slotTextToSpeechChecked(bool checked);
    void slotTextToSpeechSetting();
    void slotUploadChecked(bool checked);

private:
    void updateDuration();
    void chooseCredits(QToolButton *button, QToolButton *clear);
    void clearCredits(QToolButton *button, QToolButton *clear);
    QString clipOf(const QToolButton *button, int &durationMs) const;

    void restoreChoices();
    void keepChoices() const;

    QString m_baseName;
    quint64 m_memoryKey = 0;
    bool m_defaultPathPending = true;
    QPushButton *m_btnSelPath;
    QLineEdit *m_path;
    QComboBox *m_cmbResolution;
    QLineEdit *m_dateRange1;
    QLineEdit *m_dateRange2;
    QLineEdit *m_duration;
    QToolButton *m_btnSettingHead;
    QToolButton *m_btnClearHead;
    QToolButton *m_btnSettingTail;
    QToolButton *m_btnClearTail;
    QCheckBox *m_btnTextToSpeech;
    QPushButton *m_btnTextToSpeechSetting;
    QCheckBox *m_btnUpload;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
