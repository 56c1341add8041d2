#pragma once
#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;

// "请选择动画依附的模型版本": the versions of one node-model file, lowest
// first; the choice is valid as soon as the dialog is constructed.
class DlgSelectNodeModelVersion : public QDialog {
    Q_OBJECT
public:
    explicit DlgSelectNodeModelVersion(quint64 nodeModelFileId, QWidget *parent = nullptr);
    // The history row of the current entry; 0 when there is none.
    quint64 selectedHistoryId() const;

private:
    QLabel *label = nullptr;
    QComboBox *comboBox = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
