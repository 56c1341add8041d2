#pragma once
// "批量重命名": names for several rows at once, a base name followed by a
// running number, with a live preview. Only computes the names; the
// caller applies them after an accepted exec().
#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class NodeElementRename : public QDialog
{
    Q_OBJECT
public:
    NodeElementRename(QWidget *parent, const QString &name, bool useName, bool useNumber, int startingNumber);

    // The name for the row at position index (0 for the first row): the
    // base name when in use, then start + index in decimal when in use.
    QString resultName(int index) const;

public slots:
    void SlotElementNameChecked(int state);
    void SlotElementNameTextChanged(const QString &text);
    void SlotStartingNumberChecked(int state);
    void SlotStartingNumberTextChanged(const QString &text);
    void SlotPreviewChanged();

private:
    void buildForm();

    bool m_useName = true;
    bool m_useNumber = true;
    QString m_name;
    int m_startingNumber = 1;

    QCheckBox *m_checkElementName = nullptr;
    QLineEdit *m_editElementName = nullptr;
    QCheckBox *m_checkStartingNumber = nullptr;
    QLineEdit *m_editStartingNumber = nullptr;
    QGroupBox *m_previewGroup = nullptr;
    QLabel *m_previewResult0 = nullptr;
    QLabel *m_previewResult1 = nullptr;
    QLabel *m_previewResult2 = nullptr;
    QLabel *m_previewResultDot = nullptr;
    QLabel *m_previewResult99 = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
