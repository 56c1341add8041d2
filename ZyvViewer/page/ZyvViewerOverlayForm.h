/*
 * Gathers pointers to the widgets, layouts and spacers of the viewer overlay, so that code can
 * reach any of them by object name once setupUi has run. The class has no constructor or
 * destructor of its own and deletes nothing. The members follow the screen: top bar, left side,
 * middle column, right side.
 */
#pragma once
// The widget tree of the viewer overlay, by object name.
#include <QtGlobal>

// Only pointers to these classes are declared below, so forward declarations do. Code that calls a
// method on one of the panels has to include that panel's own header.
class BlueprintProblemWgt;
class BuildFloorTreeWidget;
class CommentsManagerWgt;
class CustomStyleComboBox;
class DisclosureManagerWgt;
class ElementQuantityWgt;
class ElementTypeTreeWidget;
class FormManagerWgt;
class LightPoint;
class NodeModelManagerWgt;
class ProductScheduleWgt;
class ProjectFileManagerWgt;
class QualityManagerWgt;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpacerItem;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;
class SafetyManagerWgt;
class SchemeManagerWgt;
class ViewerToolBar;

// A plain object, not a QObject. Nothing resets a pointer when its widget is deleted, so none may
// be used after the overlay's tree is gone.
class ZyvViewerOverlayForm
{
public:
    // Builds the tree under the overlay; the left region stays on page 0.
    void setupUi(QWidget *overlay);

    QVBoxLayout *verticalLayout_2 = nullptr;
    // Top bar.
    QPushButton *m_btnShowFilterWidget = nullptr;
    QWidget *widget = nullptr;
    // Each name carries its own initializer because "= nullptr" applies to a single declarator. A
    // button added here without one could start with an indeterminate pointer.
    QToolButton *toolButton_2 = nullptr, *toolButton_3 = nullptr, *toolButton_6 = nullptr, *toolButton_5 = nullptr,
                *toolButton_7 = nullptr, *toolButton_9 = nullptr, *toolButton_4 = nullptr, *toolButton_10 = nullptr;
    // Main row and its two gaps beside the middle column.
    QHBoxLayout *horizontalLayout_5 = nullptr;
    // Spacer items are not widgets and cannot be hidden. To change a gap at run time, call
    // changeSize and then invalidate the layout that holds it, or the old geometry stays.
    QSpacerItem *leftGap = nullptr, *rightGap = nullptr;
    // Left side.
    QWidget *m_leftWidget = nullptr;
    // A stacked widget shows one page at a time and numbers its pages from 0 in the order of
    // insertion, so the digits in page names such as page_5 are not indexes.
    QStackedWidget *m_leftRegion = nullptr;
    QWidget *page_5 = nullptr, *page_6 = nullptr;
    LightPoint *m_leftLight = nullptr;
    QToolButton *m_btnProductSchedule = nullptr;
    QToolButton *m_qualityWaitChange = nullptr, *m_qualityWaitReview = nullptr, *m_qualityWaitVerify = nullptr;
    QToolButton *m_safetyWaitChange = nullptr, *m_safetyWaitReview = nullptr, *m_safetyWaitVerify = nullptr;
    QToolButton *m_btnNodeModel = nullptr, *m_projectFile = nullptr;
    // Filter page.
    QToolButton *toolButton_18 = nullptr, *toolButton_19 = nullptr, *toolButton_20 = nullptr;
    BuildFloorTreeWidget *m_buildFloorTree = nullptr;
    ElementTypeTreeWidget *m_elementTypeTree = nullptr;
    // Middle column.
    QWidget *widget_3 = nullptr;
    QWidget *elementDisplaySetting = nullptr;
    QRadioButton *m_btnDisplaySchedule = nullptr, *m_btnDisplayAll = nullptr;
    CustomStyleComboBox *m_cbxNoStart = nullptr, *m_cbxNoRelate = nullptr;
    QScrollArea *m_bottomRegion = nullptr;
    QLabel *m_titleText = nullptr;
    QToolButton *m_btnClose = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    ElementQuantityWgt *m_elementQuantity = nullptr;
    CommentsManagerWgt *m_commentsManager = nullptr;
    NodeModelManagerWgt *m_nodeModelManager = nullptr;
    DisclosureManagerWgt *m_disclosureManager = nullptr;
    FormManagerWgt *m_formManager = nullptr;
    QualityManagerWgt *m_qualityManager = nullptr;
    SafetyManagerWgt *m_safetyManager = nullptr;
    BlueprintProblemWgt *m_blueprintProblem = nullptr;
    ProjectFileManagerWgt *m_projectFileManager = nullptr;
    ProductScheduleWgt *m_productSchedule = nullptr;
    SchemeManagerWgt *m_schemeManager = nullptr;
    ViewerToolBar *m_viewerToolbar = nullptr;
    // Right side.
    QWidget *m_rightWidget = nullptr;
    LightPoint *m_rightLight = nullptr;
    QScrollArea *m_rightRegion = nullptr;
    QToolButton *toolButton = nullptr;
    QToolButton *m_formWaitSign = nullptr, *m_formSigned = nullptr, *m_fromExecuted = nullptr;
    QToolButton *m_discloureWait = nullptr, *m_discloureComplete = nullptr, *m_discloureExcuted = nullptr;
    QToolButton *m_schemeUnstarted = nullptr, *m_schemeProcessing = nullptr, *m_schemeEnded = nullptr;
    QToolButton *m_btnComments = nullptr;
};
