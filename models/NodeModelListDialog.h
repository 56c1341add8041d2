#pragma once
#include <QDialog>
#include <QPointer>
#include <QVTRecord.h>
#include <QVTTable.h>

class ContextMenuTableView;
class NodeModelListTemplate;
class NodeModelService;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QToolButton;

// "新建动画": the node-model catalogs of the project as a tree with file
// counts, the files of the current catalog as tiles, the new animation's
// name, and the upload of a local model file. Without a configured
// model-viewing service the upload translates the file on this computer.
class NodeModelListDialog : public QDialog {
    Q_OBJECT
public:
    explicit NodeModelListDialog(QWidget *parent = nullptr);
    ~NodeModelListDialog() override;

    void accept() override;
    // After exec() gave 1: the trimmed name, the chosen node_model_file row
    // (fileId untouched without one) and whether parts are split.
    void newAnimationInfo(QString &name, quint64 &fileId, bool &splitParts) const;
    QVTRecord recordOfItem(QListWidgetItem *item) const;

    // The remembered folder of the last upload (process-wide).
    static QString &lastUploadFolder();
    // The up axis last chosen for a model file that declares none: true
    // for Y (process-wide; Z until chosen).
    static bool &lastUpAxisY();
    // The upload's file filter: what the local translation reads, or with a
    // model-viewing service what the service reads.
    static QString uploadFilter(bool service);

public slots:
    void CurrentCatalogChanged();
    void SlotUpdateFileCount();
    void SlotCurrentFileChanged(QListWidgetItem *current, QListWidgetItem *previous);
    void SlotReloadItemThumb(const QString &fileId, const QString &thumbFullPath);
    void SlotTranslateFinished(const QString &fileId, const QString &idTranslateFile);
    void SlotUploadModelClicked();
    void slotAddCatalog();
    void slotAddChildCatalog();
    void slotDelRecord();

protected:
    // The file the upload takes (a file dialog; tests answer it).
    virtual QString chooseUploadFile();
    // Which of the choices ("Z 轴朝上", "Y 轴朝上") is up in the named
    // model file, offered with the one at current; empty when cancelled.
    virtual QString chooseUpAxis(const QString &fileName, const QStringList &choices, int current);
    // The upload of a chosen file; the size check is done.
    void uploadFile(const QString &path);

private:
    QVTRecord currentCatalogRecord() const;
    int fileCountColumn() const;
    void connectService();
    // With a progress window that can cancel; a cancelled translation
    // returns false with an empty error.
    bool translateLocally(const QString &path, quint64 id, QString *error);

    QSplitter *splitter = nullptr;
    QToolButton *m_addCatalog = nullptr;
    QToolButton *m_addCatalog_2 = nullptr;
    QToolButton *m_del = nullptr;
    ContextMenuTableView *m_tvCatalog = nullptr;
    QListWidget *m_lvFile = nullptr;
    QLabel *label = nullptr;
    QLineEdit *m_edtAddAnimationName = nullptr;
    QCheckBox *m_chkPart = nullptr;
    QLabel *label_2 = nullptr;
    QPushButton *m_btnUploadModel = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    QVTTable m_fileTable;
    NodeModelListTemplate *m_itemTemplate = nullptr;
    QPointer<NodeModelService> m_service;
};
