#pragma once
// The viewport property dialog ("视口属性设置"): name, date type and
// specialty transparencies of one simulate_viewer row are written as they
// are edited; the display range (floors and element types left out) on
// saveDisplayRange after OK.
#include <QDialog>
#include <QVTTable.h>

class ContextMenuTableView;
class ElementTypeTreeWidget;
class QButtonGroup;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TreeWidget;

namespace Sim4DModule {

class ViewerPropertySettingDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ViewerPropertySettingDlg(quint64 viewerId, QWidget *parent = nullptr);
    ~ViewerPropertySettingDlg() override;

    void saveDisplayRange();
    // "name-[date type]" for the dock title.
    QString titleText() const;

    TreeWidget *floorTree() const { return m_floorTreeWidget; }
    ElementTypeTreeWidget *elementTypeTree() const { return m_elementTypeTreeWidget; }

public slots:
    void SlotViewerNameChanged(const QString &text);
    void SlotDateTypeChanged(int id);

private:
    void setupUi();
    void loadRecord();
    void buildRangeTrees();

    quint64 m_viewerId;
    QVTTable m_viewers;
    QVTTable m_settings;

    QGroupBox *m_gbViewPortName = nullptr;
    QLabel *m_labViewPortName = nullptr;
    QLineEdit *m_pEditName = nullptr;
    QGroupBox *m_gbTimeType = nullptr;
    QButtonGroup *m_bgDateType = nullptr;
    QRadioButton *m_btnPlanTime = nullptr;
    QRadioButton *m_btnActualTime = nullptr;
    QRadioButton *m_btnPlanVsActualTime = nullptr;
    QGroupBox *groupBox_2 = nullptr;
    ContextMenuTableView *m_tvViewerProp = nullptr;
    QGroupBox *groupBox = nullptr;
    TreeWidget *m_floorTreeWidget = nullptr;
    ElementTypeTreeWidget *m_elementTypeTreeWidget = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};

} // namespace Sim4DModule
