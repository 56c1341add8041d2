#pragma once
// The project's library of 3D Studio models ("其他模型"): lists the
// "max3d_file" table, adds ".3ds" files with their textures and a 7z pack
// (one folder per model under "max3d_file/"), deletes and reorders rows,
// previews the current model with its key-frame animation and hands the
// chosen model to the placement command.
#include <vgx/CGroupNode.h>
#include <vgx/CRefPtr.h>

#include <QDialog>
#include <QVTRecord.h>

#include <memory>

class ContextMenuTableView;
class QSplitter;
class QPushButton;
class QToolButton;
class SimModelViewer;

class ModelLibraryDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ModelLibraryDlg(QWidget *parent = nullptr);
    ~ModelLibraryDlg() override;

    // The chosen file's copy, textures, pack and row (steps after the file
    // dialog); false with the information box shown when it fails.
    bool appendModelFile(const QString &path);

    ContextMenuTableView *modelList() const;
    SimModelViewer *modelViewer() const;
    // The grid's current record when it is a record of "max3d_file".
    QVTRecord currentModelRecord() const;
    vgx::CRefGroupNode *previewNode() const { return m_preview.get(); }

    // The form's widgets, by their object names.
    struct Form;
    const Form &form() const { return *m_form; }

signals:
    void sigAddModel(quint64 modelId, quint64 uniqueId, const QString &name, bool hasRotate);

public slots:
    void slotCurrentChanged();
    void slotAddModel();
    void slotAddModelRotate();
    void slotClose();
    void slotAnimationTick();
    void slotAppend();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The file dialog of "添加"; empty when nothing is chosen.
    virtual QString chooseModelFile();

private:
    void emitAddModel(bool rotate);

    std::unique_ptr<Form> m_form;
    vgx::CRefPtr<vgx::CRefGroupNode> m_preview;
};

struct ModelLibraryDlg::Form
{
    QWidget *m_toolBar = nullptr;
    QToolButton *m_btnAppend = nullptr;
    QToolButton *m_btnDelete = nullptr;
    QToolButton *m_btnMoveUp = nullptr;
    QToolButton *m_btnMoveDown = nullptr;
    QSplitter *splitter = nullptr;
    ContextMenuTableView *m_tvModelList = nullptr;
    SimModelViewer *m_modelViewer = nullptr;
    QWidget *widget = nullptr;
    QPushButton *m_btnAddModelRotate = nullptr;
    QPushButton *m_btnAddModel = nullptr;
    QPushButton *m_btnClose = nullptr;
};
