#pragma once
// One item of a check-box panel: a check box and a push button that
// toggles it.
#include <QWidget>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

class PXMPopupMenuItem : public QWidget
{
    Q_OBJECT
public:
    explicit PXMPopupMenuItem(QWidget *parent = nullptr);
    void setChecked(bool checked);
    bool isChecked() const;
    QCheckBox *checkBox() const { return m_check; }
    QPushButton *pushButton() const { return m_button; }

signals:
    void sigCheckStateChanged(int state);

public slots:
    void slotClicked();

private:
    QCheckBox *m_check = nullptr;
    QPushButton *m_button = nullptr;
    QVBoxLayout *m_layout = nullptr;
};
