#pragma once
// Read-only summary of the custom task filter: time, task states, critical
// path and segments.
#include <QDialog>
#include <QHash>

class QLineEdit;
class QTextEdit;

namespace Sim4DModule {

class CheckFilterDlg : public QDialog
{
    Q_OBJECT
public:
    CheckFilterDlg(const QHash<int, QString> &texts, QWidget *parent = nullptr);
    ~CheckFilterDlg() override;

    QLineEdit *timeEdit() const { return m_time; }
    QLineEdit *stateEdit() const { return m_state; }
    QLineEdit *criticalEdit() const { return m_critical; }
    QTextEdit *segmentEdit() const { return m_segments; }

private:
    QLineEdit *m_time = nullptr;
    QLineEdit *m_state = nullptr;
    QLineEdit *m_critical = nullptr;
    QTextEdit *m_segments = nullptr;
};

} // namespace Sim4DModule
