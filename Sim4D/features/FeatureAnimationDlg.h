#pragma once
// The frame the five feature-animation dialogs share: name, date range with
// its day count, the task grid whose check boxes take a task's planned
// dates, OK and Cancel. OK and Cancel only set the result and emit
// accepted() or rejected(); the command that owns the dialog ends on
// either. Esc is swallowed, the close button cancels.
#include <json/value.h>

#include <QDate>
#include <QDialog>
#include <QMap>
#include <QVTRecord.h>

class ContextMenuTableView;
class QCheckBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class FeatureAnimationDlg : public QDialog
{
    Q_OBJECT
public:
    FeatureAnimationDlg(int featureType, const QString &objectName, const QString &title, const QString &defaultName,
                        QWidget *parent = nullptr);
    ~FeatureAnimationDlg() override;

    // Builds the form and loads the row (the form's defaults when the id is
    // 0 or the row is gone).
    void init(quint64 featureAnimationId);

    int featureType() const { return m_featureType; }
    quint64 featureAnimationId() const { return m_featureAnimationId; }
    // The edited row; null for a new one or a row that is gone.
    const QVTRecord &editedRow() const { return m_row; }
    quint64 chosenTaskId() const { return m_chosenTaskId; }
    QString animationName() const;
    QDate startDate() const;
    QDate endDate() const;
    QCheckBox *taskBox(quint64 taskId) const { return m_taskBoxes.value(taskId); }
    const QMap<quint64, QCheckBox *> &taskBoxes() const { return m_taskBoxes; }
    // The message OK would show, empty when the input is accepted.
    QString validate() const;
    // The message the last refused OK showed.
    QString lastMessage() const { return m_lastMessage; }
    static QString dayCountText(const QDate &start, const QDate &end);

    QLineEdit *m_editName = nullptr;
    QDateEdit *m_startDate = nullptr;
    QDateEdit *m_endDate = nullptr;
    QLabel *m_lblDays = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label_5 = nullptr;
    QGroupBox *groupBox = nullptr;
    ContextMenuTableView *m_tvSchedulePlan = nullptr;
    QPushButton *m_btnOk = nullptr;
    QPushButton *m_btnCancel = nullptr;

public slots:
    void slotOk();
    void slotCancel();
    void slotDateChanged();
    void slotDateSelectChanged();

protected:
    // The kind's widgets around the common ones.
    virtual void buildForm() = 0;
    // The kind's steps after the task grid, before the row is loaded.
    virtual void initKind() {}
    // The kind's content of a loaded row ("keyFrame"; null when the text
    // did not parse).
    virtual void loadContent(const Json::Value &content) { (void)content; }
    // Checks before the date check and after it (each failing check
    // replaces the message of an earlier one).
    virtual QString checkBeforeDates() const { return QString(); }
    virtual QString checkAfterDates() const { return QString(); }
    virtual QString dateMessage() const;
    // Takes open cell editors' input before OK checks it.
    virtual void commitEdits() {}

    // The group box "持续时间" with the date row and the task grid.
    QGroupBox *durationBox();
    // The label "动画名称：" and the name field in the first row of a grid
    // whose second row holds the kind's widgets.
    void addNameRow(QGridLayout *grid);
    // A row of a stretch, the extra widgets, OK and Cancel.
    QHBoxLayout *buttonRow(const QList<QWidget *> &before = {});
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void initTaskGrid();
    void addTaskBoxes();
    void writeDayCount();

    int m_featureType;
    QString m_defaultName;
    quint64 m_featureAnimationId = 0;
    QVTRecord m_row;
    quint64 m_chosenTaskId = 0;
    QMap<quint64, QCheckBox *> m_taskBoxes;
    QString m_lastMessage;
};
