#pragma once
#include <QDialog>

class IntValidatorLineEdit;
class QCheckBox;
class QPushButton;

// "调整大小": a width and a height (0 to 3000) for a picture overlay, the
// ratio of the size last given kept while typing when asked. Every change
// is reported (the caller previews it); OK needs both values at least 2.
// OK, Cancel and the close button only hide the dialog; Esc is ignored.
class AdjustLogoSizeDlg : public QDialog
{
    Q_OBJECT
public:
    explicit AdjustLogoSizeDlg(QWidget *parent = nullptr);
    ~AdjustLogoSizeDlg() override;

    // Writes both numbers without change signals and keeps width / height
    // as the ratio (0 for a height of 0 or less: the fields never couple).
    void setLogoSize(int width, int height);
    // Empty or unreadable text reads as 0.
    void logoSize(int &width, int &height) const;

    IntValidatorLineEdit *widthEdit() const { return m_width; }
    IntValidatorLineEdit *heightEdit() const { return m_height; }
    QCheckBox *keepRateBox() const { return m_btnKeepRate; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void sigWidthHeightChanged(int width, int height);
    void sigOk();
    void sigCancel();

public slots:
    void slotWidthChanged();
    void slotHeightChanged();
    void slotRateChanged();
    void slotOk();
    void slotCancel();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void emitChanged();

    IntValidatorLineEdit *m_width = nullptr;
    IntValidatorLineEdit *m_height = nullptr;
    QCheckBox *m_btnKeepRate = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    double m_rate = 0;
};
