#pragma once
// The curve settings of the resource curve: the resources the project's
// tasks consume (left, with a type filter and a search) and the curves of
// the budget type with their members and colours (right). Edits go
// straight into the caller's model; OK writes the curve rows to the
// settings file.
#include "ResourceChoices.h"

#include <QDialog>
#include <QVTModel.h>
#include <QVTRecordList.h>
#include <QVTTable.h>
#include <QVTView.h>

#include <memory>

class IQVTField;
class PXMTrendCurveDataSourceEvent;
class QAction;
class QComboBox;
class QLineEdit;
class QVTAfterUpdateFieldEventHandler;
class QVTGridDataSource;
class QVTGridDataSourceModel;
class QVTGridDeleteAction;
class QVTTableView;

class PXMTrendCurveSettingForm : public QDialog
{
    Q_OBJECT
public:
    PXMTrendCurveSettingForm(QVTModel model, QWidget *parent = nullptr);
    ~PXMTrendCurveSettingForm() override;

    void loadResources(const QVTRecordList &tasks);
    void collectResources(const QVTRecordList &tasks);
    void addDimensionChildren(qint64 curveId, const QVTRecordList &chosen);
    // The rows of the left view (with its filter) whose Selected is set.
    QVTRecordList selectedResources() const;

    QVTTable resourceTable() const { return m_resources; }
    QVTTableView *resourceGrid() const { return m_leftGrid; }
    QVTTableView *curveGrid() const { return m_rightGrid; }
    QVTGridDataSource *resourceSource() const { return m_leftSource; }
    QVTView resourceView() const { return m_resourceView; }
    QVTGridDataSource *curveSource() const { return m_rightSource; }
    QComboBox *typeBox() const { return m_typeBox; }
    QLineEdit *searchEdit() const { return m_search; }
    QAction *selectAllAction() const { return m_acSelectAll; }
    QAction *cancelSelectAction() const { return m_acCancelSelect; }
    QAction *addAction() const { return m_acAdd; }
    QVTGridDeleteAction *deleteAction() const { return m_acDelete; }
    qint64 currentCurveId() const { return m_curveId; }
    int budgetType() const { return m_budgetType; }

public slots:
    void addDimension();
    void delDimension();
    void cancelSelect();
    void selectAll();
    void doOK();
    void currentIndexChanged(int index);
    void onQueryResource();

private:
    void initUi();
    void onSelectedChanged(IQVTField *field, bool flag);
    void setResourceView(const QString &filter, const curves::ResourceSearch *search = nullptr);
    void setAllSelected(bool on);

    QVTModel m_model;
    QVTTableView *m_leftGrid = nullptr;
    QVTGridDataSource *m_leftSource = nullptr;
    QVTGridDataSourceModel *m_leftModel = nullptr;
    QComboBox *m_typeBox = nullptr;
    QVTTableView *m_rightGrid = nullptr;
    QVTGridDataSource *m_rightSource = nullptr;
    QVTGridDataSourceModel *m_rightModel = nullptr;
    QVTTable m_resources;
    QVTView m_resourceView;
    qint64 m_curveId = -1;
    QAction *m_acCancelSelect = nullptr;
    QAction *m_acSelectAll = nullptr;
    QAction *m_acAdd = nullptr;
    QVTGridDeleteAction *m_acDelete = nullptr;
    std::unique_ptr<QVTAfterUpdateFieldEventHandler> m_selectedHandler;
    int m_budgetType = 2;
    std::unique_ptr<PXMTrendCurveDataSourceEvent> m_colorEvent;
    QLineEdit *m_search = nullptr;
};
