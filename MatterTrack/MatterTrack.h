/*
 * Declares a main window that keeps the buttons and check boxes of two modes as members and hands
 * out its embedded pages, menus and action group through plain getters. The slots that take a bool
 * let a page switch a button by signal without knowing the button. Pointer members start as null
 * and no destructor is declared, so the class deletes nothing itself and the lifetime of its
 * widgets rests on their Qt parents.
 */
#pragma once
// The item-tracking page: plan mode (plans and their components) and query
// mode (plan list, component query, model view), each with its tool bar,
// switched by two tabs. The page holds no data; it joins the buttons to the
// embedded pages and their enable signals back to the buttons.
#include <QMainWindow>

// Forward declarations are enough for pointers; code that calls into an object returned by a
// getter has to include that class's own header.
class DisplayModelWidget;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QueryTrackDetail;
class QueryTrackPlan;
class TrackPlan;

class MatterTrack : public QMainWindow
{
    Q_OBJECT
public:
    explicit MatterTrack(QWidget *parent = nullptr);

    // The getters return the bare member without a test, so the result is null until the member
    // has been set.
    TrackPlan *trackPlan() const { return m_pTrackPlanWgt; }
    QueryTrackPlan *queryTrackPlan() const { return m_pQueryTrackPlanWgt; }
    QueryTrackDetail *queryTrackDetail() const { return m_pQueryTrackDetailWgt; }
    DisplayModelWidget *modelDisplayWidget() const { return m_pModelDisplayWidget; }
    QMenu *createElementMenu() const { return m_pCreateElementMenu; }
    QMenu *craftMenu() const { return m_pCraftMenu; }
    QActionGroup *craftGroup() const { return m_pCraftGroup; }

signals:
    void sigSelectedChanged();
    void sigCraftSelectedChange(quint64 craftId);

public slots:
    void slotShowTrackPlan();
    void slotShowQueryStatics();
    // The int fits QCheckBox::stateChanged, which sends a Qt::CheckState: 0 for unchecked and 2
    // for checked. A comparison with 1 would miss a ticked box.
    void slotShowModelWidget(int state);
    void slotCtrlConnModel(int state);
    void slotCraftActionChanged();
    void slotMoveUpEnable(bool enable);
    void slotMoveDownEnable(bool enable);
    void slotMoveUpDetailEnable(bool enable);
    void slotMoveDownDetailEnable(bool enable);
    void slotTrackPlanChanged();
    void slotSetBtnExportExlEnabled(bool enable);
    void slotSetBtnConditionFilterEnabled(bool enable);
    void slotSetBtnComponentDetailEnabled(bool enable);
    void slotSetBtnViewSettiingEnabled(bool enable);
    void slotSetBtnExportQRCodeEnabled(bool enable);
    void slotUpdateCraftMenu();
    void slotMoveUp();
    void slotMoveDown();
    void slotMoveUpDetail();
    void slotMoveDownDetail();
    void slotShowModel(int state);
    void slotSetBtnCreatePlanEnabled(bool enable);
    void slotSetBtnDeletePlanEnabled(bool enable);
    void slotSetBtnDeleteDetailEnabled(bool enable);
    void slotSetBtnBatchWriteDataEnabled(bool enable);
    void slotSetBtnCreateElementEnabled(bool enable);

private:
    void setupUi();
    void setupPlanToolBar();
    void setupQueryToolBar();
    void setupTabs();
    void setupPages();
    // Needs the widgets to exist already: QObject::connect with a null sender or receiver only
    // logs a warning and makes no connection.
    void makeConnections();
    void buildCreateElementMenu();
    QToolButton *toolButton(QWidget *bar, QHBoxLayout *row, const char *name, const QString &text, const char *icon,
                            QSize iconSize);
    QLabel *barLabel(QWidget *bar, QHBoxLayout *row, const char *name, QSize minimum, QSize maximum,
                     const QString &style = QString());
    QCheckBox *barCheckBox(QWidget *bar, QVBoxLayout *column, const char *name, const QString &text);

    QWidget *centralwidget = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QStackedWidget *m_pStackWgtTrackOrPlanToolBar = nullptr;
    QWidget *page = nullptr;
    QWidget *page_2 = nullptr;
    QWidget *widget = nullptr;
    // Has to change page together with the tool bar stack above, or one mode's buttons would stand
    // over the other mode's page.
    QStackedWidget *m_pStackWgtTrackOrPlan = nullptr;
    QWidget *page_3 = nullptr;
    QWidget *page_4 = nullptr;
    QSplitter *splitter = nullptr;

    QToolButton *m_btnCratePlan = nullptr;
    QToolButton *m_btnDeletePlan = nullptr;
    QToolButton *m_btnUp = nullptr;
    QToolButton *m_btnDown = nullptr;
    QToolButton *m_btnTrackSetting = nullptr;
    QToolButton *m_btnExportTrackPlanDwg = nullptr;
    QToolButton *m_pBtnCreateElement = nullptr;
    QToolButton *m_btnDeleteDetail = nullptr;
    QToolButton *m_btnUpDetail = nullptr;
    QToolButton *m_btnDownDetail = nullptr;
    QToolButton *m_btnBatchWriteData = nullptr;
    QCheckBox *m_checkBoxModelShow = nullptr;
    QCheckBox *m_checkBoxModelSel = nullptr;

    QToolButton *m_pBtnCraft = nullptr;
    QToolButton *m_pBtnViewSetting = nullptr;
    QToolButton *m_pBtnConditionFilter = nullptr;
    QToolButton *m_pBtnExportExl = nullptr;
    QToolButton *m_pBtnExportQRCode = nullptr;
    QToolButton *m_pBtnComponentDetail = nullptr;
    QToolButton *m_pBtnReportManage = nullptr;
    QToolButton *m_pBtnPrintReport = nullptr;
    QCheckBox *m_pShowModelCBx = nullptr;
    QCheckBox *m_pConnModelCBx = nullptr;
    QCheckBox *m_pCkBoxLucencyEdo = nullptr;
    QCheckBox *m_chkShowEdoByProcedureColor = nullptr;

    QToolButton *m_pBtnTrackPlan = nullptr;
    QToolButton *m_pBtnQueryStatics = nullptr;
    // A QButtonGroup is a plain QObject, not a widget: it keeps its buttons exclusive by default
    // but neither owns them nor lays them out.
    QButtonGroup *buttonGroup = nullptr;

    TrackPlan *m_pTrackPlanWgt = nullptr;
    QueryTrackPlan *m_pQueryTrackPlanWgt = nullptr;
    QueryTrackDetail *m_pQueryTrackDetailWgt = nullptr;
    DisplayModelWidget *m_pModelDisplayWidget = nullptr;

    // QToolButton::setMenu does not take ownership of a menu, so a menu shown by a button still
    // needs an owner.
    QMenu *m_pCreateElementMenu = nullptr;
    QMenu *m_pCraftMenu = nullptr;
    QActionGroup *m_pCraftGroup = nullptr;
    // Handles of connections that can be cut again later. A default-constructed handle tests
    // false, so it also tells whether a connection was ever made.
    QMetaObject::Connection m_highlight;
    QMetaObject::Connection m_selectNodes;
};
