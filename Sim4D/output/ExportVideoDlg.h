#pragma once
// "视频导出": the output file and frame size of a 4D recording, with the
// date range and duration the window worked out. It only collects the
// choices; the window records.
#include <QDialog>
#include <QSize>
#include <QString>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class ExportVideoDlg : public QDialog
{
    Q_OBJECT
public:
    // width x height: the window's dock area, offered first as "(当前)".
    ExportVideoDlg(int width, int height, const QString &suggestedName, QWidget *parent = nullptr);

    void setDateRange(const QString &text);
    void setDuration(const QString &text);
    QString path() const;
    int resolutionIndex() const;

    // The frame size of a resolution index (0: the current size); an
    // invalid size outside 0 to 5.
    static QSize frameSize(int index, const QSize &current);

    QPushButton *selectPathButton() const { return m_btnSelPath; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QComboBox *resolutionBox() const { return m_cmbResolution; }
    QLineEdit *pathEdit() const { return m_path; }
    QLineEdit *dateRangeEdit() const { return m_dateRange; }
    QLineEdit *durationEdit() const { return m_duration; }

public slots:
    void slotSelPath();
    void slotOk();
    void slotCancel();

private:
    QString m_suggestedName;
    QVBoxLayout *verticalLayout = nullptr;
    QGridLayout *gridLayout = nullptr;
    QPushButton *m_btnSelPath = nullptr;
    QLineEdit *m_path = nullptr;
    QLabel *label = nullptr;
    QComboBox *m_cmbResolution = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *m_dateRange = nullptr;
    QLabel *label_3 = nullptr;
    QLineEdit *m_duration = nullptr;
    QWidget *widget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
