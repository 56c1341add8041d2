#pragma once
// Prepares and starts the submission of the open project to the regional
// construction platform: the project information form, the attachments
// and flow segments refreshed from the collaboration service, and the
// model and site-layout model files the user adds.
#include <QDialog>
#include <QStringList>

#include <functional>

class ContextMenuTableView;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

class ChongQingDataDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ChongQingDataDlg(QWidget *parent = nullptr);
    ~ChongQingDataDlg() override;

    static QStringList districts();
    static QStringList categories();
    // The item chosen for the wanted value (stored district or city).
    static int districtIndex(const QString &wanted);
    // A start date "date time" keeps its date part; any other text stays whole.
    static QString startDateText(const QString &text);
    // The files "添加模型" asks for (tests answer without a file dialog).
    using FileChooser = std::function<QStringList(QWidget *parent)>;
    static void setFileChooser(FileChooser chooser);

    QTabWidget *tabs() const { return m_tabWidget; }
    QLineEdit *field(const QString &name) const;
    QComboBox *region() const { return m_region; }
    QComboBox *category() const { return m_category; }
    ContextMenuTableView *grid(const QString &name) const;
    // The text of the last message the dialog showed.
    QString lastMessage() const { return m_lastMessage; }

public slots:
    void slotOk();
    void slotCancel();
    void slotAddModel();
    void slotDelModel();
    void slotAddSiteModel();
    void slotDelSiteModel();
    void slotScheduleWorkItemChanged();

private:
    void buildForm();
    void loadData();
    void addFiles(int attachType);
    void deleteSelected(ContextMenuTableView *grid);
    void removePendingModelFiles();
    void inform(const QString &text);

    QTabWidget *m_tabWidget = nullptr;
    QComboBox *m_region = nullptr;
    QComboBox *m_category = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QList<QPair<QString, QLineEdit *>> m_fields;
    ContextMenuTableView *m_tvSchemeAttach = nullptr;
    ContextMenuTableView *m_tvSafeAttach = nullptr;
    ContextMenuTableView *m_tvScheduleSegment = nullptr;
    ContextMenuTableView *m_tvModelAttach = nullptr;
    ContextMenuTableView *m_tvSiteModelAttach = nullptr;
    QString m_lastMessage;
    double m_area = 0;
};
