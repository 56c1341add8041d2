/*
 * Builds the animation editor's main window and keeps its parts in step. The constructor creates
 * the tool bar and widgets, places them in four docks and then connects them, an order that
 * matters because each step uses what the one before created. Afterwards the action editor's
 * current action decides which property page is shown, and that page's panel is created on first
 * use and wired to the page, the view and the element tree. Other slots fit the view's margins to
 * the chosen ratio, mirror the view's selection in the tree, and rebuild the combined animation
 * menu when its table changes.
 */
#include "ModelAnimation.h"

#include <AnimationEditBasic.h>
#include <BackgroundDlg.h>
#include <CameraActionEdit.h>
#include <ClipActionEdit.h>
#include <ColorGradationEdit.h>
#include <DimensionEdit.h>
#include <FadeInFadeOutEdit.h>
#include <FollowAni.h>
#include <JitterEdit.h>
#include <PositionEdit.h>
#include <SubtitleEdit.h>
#include <TextureAni.h>
#include <ToolStripOverflow.h>
#include <TwinkleEdit.h>

#include "CtrlTimerLine.h"
#include "KeyFrameTreeView.h"
#include "ModelEditorLink.h"
#include "ModelViewerDockTitleBar.h"
#include "PrimaryDocumentScope.h"
#include "UserQuillonMain.h"
#include "ViewportRatio.h"

#include <AniAction.h>
#include <AniActionKinds.h>
#include <AniActionManager.h>
#include <AniDriver.h>
#include <AnimationEditCmd.h>
#include <BehaviorLog.h>
#include <ElementList.h>
#include <InstantPopupButton.h>
#include <KRVDockArea.h>
#include <KRVDockItem.h>
#include <MirelProject.h>
#include <ModelViewerContainer.h>
#include <ModelViewerWidget.h>
#include <NodeElementManager.h>
#include <NodeElementView.h>
#include <QVTFieldEventHandlers.h>
#include <QVTRecordEventHandlers.h>
#include <SyncServer.h>
#include <ViewPointComboBox.h>
#include <ViewerSettings.h>
#include <XHSplitLayout.h>
#include <XVSplitLayout.h>

#include <UserQuillonCmd.h>

#include <vgx/CCommandManager.h>
#include <vgx/CGroupNode.h>
#include <vgx/CScene.h>
#include <vgx/CViewer.h>

#include <QAction>
#include <QFontMetrics>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QSpacerItem>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>

namespace {

// Name of the dynamic property that carries a usage code on a button or action. attachUsageCodes
// writes it and the two behavior slots read it back from their sender.
const char kUsageCode[] = "UserBehaviorCode";
const QString kIconFolder = QStringLiteral(":/Animation/Res/Pic/Animation/");

// The picture of a tool: the named one, else our drawing of the same name;
// where there is neither, a plain glyph of the tool's first character, so
// every button still shows an icon.
QIcon toolIcon(const QString &path, const QString &text)
{
    if (QFile::exists(path))
        return QIcon(path);
    // Swaps the extension only: brush.png is looked up as brush.svg in the same folder.
    const QString drawn = path.left(path.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".svg");
    if (QFile::exists(drawn))
        return QIcon(drawn);
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(85, 170, 255));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    // Only the first character fits the 24 pixel square, so callers pass either the trimmed label
    // or a single character of their own.
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, text.left(1));
    return QIcon(pixmap);
}

// The thirteen pages of the property stack, by object name, in stack order.
const char *const kPanelPages[] = {"m_positionEdit", "m_cameraEdit", "m_fadeInEdit", "m_fadeOutEdit", "m_colorEdit",
                                   "m_twinkleEdit",  "m_jitterEdit", "m_clipEdit",   "m_subtitle",    "m_dimEdit",
                                   "m_textureEdit",  "m_followEdit", "m_noneEdit"};

// Both constants are positions in kPanelPages, counted from 0. The same numbering is used by
// panelPageOfKind and makePanel, so inserting or moving a page means changing all four places
// together.
const int kSubtitlePage = 8;
const int kNonePage = 12;

// Stack page of a kind; -1 for kinds without one (the stack stays).
int panelPageOfKind(int aniType)
{
    if (aniType == AniKindPlain)
        return kNonePage;
    if (isTransformKind(aniType))
        return 0;
    // The kinds from AniKindCamera to AniKindGrow map to pages by their distance from the first:
    // AniKindCamera gives page 1, a kind two above it gives page 3. This relies on the kinds being
    // numbered in the order of the pages; a new kind inserted in the range would shift all those
    // behind it.
    if (aniType >= AniKindCamera && aniType <= AniKindGrow)
        return aniType - AniKindCamera + 1;
    switch (aniType) {
    case AniKindSubtitle: return 8;
    case AniKindDistanceDim:
    case AniKindAngleDim:
    case AniKindTextDim: return 9;
    case AniKindTexture: return 10;
    case AniKindFollow: return 11;
    default: return -1;
    }
}

void resizeSpacer(QSpacerItem *spacer, int w, int h)
{
    // changeSize does not tell the layout that holds the spacer, so whoever calls this has to
    // invalidate that layout before the new size shows.
    spacer->changeSize(w, h, QSizePolicy::Minimum, QSizePolicy::Minimum);
}

} // namespace

// The tool bar's pictures live in this static library.
static void initWorkspaceTools()
{
    // The linker may leave out the resource registration of a static library, and then its paths
    // would not resolve. The macro declares an external function, which is why it is called from a
    // function outside any namespace.
    Q_INIT_RESOURCE(WorkspaceTools);
}

ModelAnimation::ModelAnimation(QWidget *parent) : QMainWindow(parent)
{
    // Has to precede buildForm: toolIcon tests whether each picture exists while the buttons are
    // made, and an unregistered resource would leave them with the drawn glyph for good.
    initWorkspaceTools();
    // The settings file is looked for beside the executable, not in the working directory. A
    // failed read is reported and start-up goes on.
    const QString settings = QCoreApplication::applicationDirPath() + QStringLiteral("/LUMORA/setting.json");
    if (!ViewerSettings::instance().read(settings.toLocal8Bit().toStdString()))
        std::cout << "Failed to load settings, using default instead." << std::endl;

    buildForm();
    buildDocks();
    wire();
    // Registered only now, since onEvent writes to the undo and redo buttons without checking that
    // they exist.
    AniActionManager::primaryInstance()->addObserver(this);
    slotUpdateAniActionUI();
    m_pViewer->enableMultiRenderPackage(true);
    attachUserAnimationEvents();
    m_cbViewPoint->setCurrentIndex(2);
    // Setting the index already reaches this slot through the signal connected in wire, but only
    // if the index changes. The direct call applies the view point also when entry 2 was current
    // before.
    slotChangeViewPoint(2);
}

ModelAnimation::~ModelAnimation()
{
    // The table's handlers hold a plain pointer to this page, so they are detached before anything
    // the menu refresh touches is taken down.
    detachUserAnimationEvents();
    closeAnimation();
    // Comes after closeAnimation, so an undo notice raised while closing still finds the page
    // registered and its buttons alive.
    AniActionManager::primaryInstance()->removeObserver(this);
    stopViewerCommand(2);
    // The docks' contents come back to the page, which deletes them with
    // its children; the dock area goes first so no dock outlives them.
    for (QWidget *w : {static_cast<QWidget *>(m_animationProp), static_cast<QWidget *>(m_keyFrameEdit),
                       static_cast<QWidget *>(m_viewerContainer), static_cast<QWidget *>(m_elementList)})
        w->setParent(this);
    delete m_dockArea;
    m_dockArea = nullptr;
    QuillonModule::NodeElementManager::destory();
}

void ModelAnimation::buildForm()
{
    setObjectName(QStringLiteral("ModelAnimation"));
    setWindowTitle(QStringLiteral("ModelAnimation"));
    resize(1716, 897);
    QFont f(QStringLiteral("微软雅黑"), 10);
    setFont(f);
    // Keeps QMainWindow from showing its built-in popup menu on a right click.
    setContextMenuPolicy(Qt::NoContextMenu);

    centralWidget = new QWidget(this);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    m_toolWidget = new QWidget(centralWidget);
    m_toolWidget->setObjectName(QStringLiteral("m_toolWidget"));
    m_toolWidget->setFixedHeight(56);
    m_toolWidget->setAttribute(Qt::WA_StyledBackground);
    // The background rule names the widget by id, so it does not spread to the children; the
    // QToolButton rules are meant to reach all tool buttons inside the bar.
    m_toolWidget->setStyleSheet(QStringLiteral(
        "QWidget#m_toolWidget { background-color: rgb(236, 244, 251); }"
        "QToolButton { border: none; }"
        "QToolButton:hover { background-color: rgba(85, 170, 255, 60); border: 1px solid rgba(85, 170, 255, 150); }"
        "QToolButton:pressed { background-color: rgba(85, 170, 255, 90); }"));
    horizontalLayout = new QHBoxLayout(m_toolWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(3);
    horizontalLayout->setContentsMargins(6, 3, 0, 3);

    // Fills the member passed by reference. Checkable actions are the dock toggles and start out
    // checked; setChecked emits toggled but not triggered, and the docks listen to triggered.
    auto action = [this](QAction *&slot, const char *name, const QString &text, bool checkable) {
        slot = new QAction(text, this);
        slot->setObjectName(QString::fromLatin1(name));
        slot->setToolTip(text);
        slot->setCheckable(checkable);
        if (checkable)
            slot->setChecked(true);
    };
    action(m_acAnimationProp, "m_acAnimationProp", QStringLiteral("动作属性"), true);
    action(m_acKeyFrameEdit, "m_acKeyFrameEdit", QStringLiteral("动作编辑器"), true);
    action(m_acElementList, "m_acElementList", QStringLiteral("构件列表"), true);
    action(m_acHideSelected, "m_acHideSelected", QStringLiteral("隐藏选中"), false);
    action(m_acHideUnSelected, "m_acHideUnSelected", QStringLiteral("隐藏未选中"), false);
    action(m_acShowAll, "m_acShowAll", QStringLiteral("显示全部"), false);
    action(m_acDistDim, "m_acDistDim", QStringLiteral("距离"), false);
    action(m_acAngleDim, "m_acAngleDim", QStringLiteral("角度"), false);
    action(m_acTextDim, "m_acTextDim", QStringLiteral("文字"), false);
    action(m_acSubTitle, "m_acSubTitle", QStringLiteral("字幕"), false);
    action(m_acAddLogo, "m_acAddLogo", QStringLiteral("添加LOGO"), false);
    action(m_acBackgroundSet, "m_acBackgroundSet", QStringLiteral("背景设置"), false);
    m_acDistDim->setIcon(toolIcon(kIconFolder + QStringLiteral("distDim.png"), QStringLiteral("距")));
    m_acAngleDim->setIcon(toolIcon(kIconFolder + QStringLiteral("angleDim.png"), QStringLiteral("角")));
    m_acTextDim->setIcon(toolIcon(kIconFolder + QStringLiteral("textDim.png"), QStringLiteral("文")));
    m_acSubTitle->setIcon(toolIcon(kIconFolder + QStringLiteral("subTitle.png"), QStringLiteral("字")));

    buildToolBar();

    // Created without a parent, as are the property stack, the element list and the view container
    // below. makeItem in buildDocks hands each of them to its dock item, and the destructor takes
    // them back.
    m_keyFrameEdit = new KeyFrameEdit;
    m_keyFrameEdit->setObjectName(QStringLiteral("m_keyFrameEdit"));

    m_animationProp = new QStackedWidget;
    m_animationProp->setObjectName(QStringLiteral("m_animationProp"));
    // One page per action kind, on the page of its name. A page gets its
    // panel the first time it is shown (see propertyPanel); the last page,
    // for no action, stays empty.
    static_assert(sizeof(kPanelPages) / sizeof(kPanelPages[0]) == kPanelCount, "a name per page");
    for (int i = 0; i < kPanelCount; ++i) {
        // propertyPanel puts the panel into this page's layout and uses that layout without a null
        // check, so every page but the empty last one must get one here.
        auto *page = new QWidget(m_animationProp);
        page->setObjectName(QString::fromLatin1(kPanelPages[i]));
        // A one-widget stack sizes and places its panel as the property
        // stack itself would.
        if (i != kNonePage)
            new QStackedLayout(page);
        m_animationProp->addWidget(page);
    }
    m_noneEdit = m_animationProp->widget(kNonePage);
    // The stack starts on the empty page, and its currentChanged signal is connected only in wire,
    // so no panel is created while the form is being built.
    m_animationProp->setCurrentIndex(kNonePage);

    m_elementList = new ElementList;
    m_elementList->setObjectName(QStringLiteral("m_elementList"));

    m_viewerContainer = new ModelViewerContainer;
    m_viewerContainer->setObjectName(QStringLiteral("m_viewerContainer"));
    // A subclass of QWidget does not fill a style sheet background unless it paints it itself;
    // this attribute makes Qt do so, and the navy margins around the view depend on it.
    m_viewerContainer->setAttribute(Qt::WA_StyledBackground);
    // The navy is the container's own: the view's bars and menus keep theirs.
    m_viewerContainer->setStyleSheet(QStringLiteral("#m_viewerContainer { background-color: rgb(41, 57, 85); }"));
    horizontalLayout_2 = new QHBoxLayout(m_viewerContainer);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->setSpacing(0);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    // The four spacers are the margins around the view: the width counts for left and right, the
    // height for top and bottom. slotRatioChanged resizes them and also reads their current size
    // back as the previous margins, so no separate copy of these values is kept.
    m_spacerLeft = new QSpacerItem(50, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_spacerRight = new QSpacerItem(50, 20, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_spacerTop = new QSpacerItem(20, 50, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_spacerBottom = new QSpacerItem(20, 50, QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_pViewer = new ModelViewerWidget(m_viewerContainer);
    m_pViewer->setObjectName(QStringLiteral("m_pViewer"));
    m_pViewer->setMinimumWidth(375);
    m_pViewer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout->addItem(m_spacerTop);
    // The stretch of 1 gives the view all the room that the spacers leave.
    verticalLayout->addWidget(m_pViewer, 1);
    verticalLayout->addItem(m_spacerBottom);
    horizontalLayout_2->addItem(m_spacerLeft);
    horizontalLayout_2->addLayout(verticalLayout, 1);
    horizontalLayout_2->addItem(m_spacerRight);
}

QToolButton *ModelAnimation::addToolButton(const QString &objectName, const QString &text, const QString &icon,
                                           int width, bool exact)
{
    auto *button = new QToolButton(m_toolWidget);
    button->setObjectName(objectName);
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(24, 24));
    // An icon name that starts with a colon is a complete resource path, such as those of undo and
    // redo; any other is a file name in kIconFolder. The label is trimmed so that a leading blank
    // cannot become the fallback glyph.
    button->setIcon(toolIcon(icon.startsWith(QLatin1Char(':')) ? icon : kIconFolder + icon, text.trimmed()));
    button->setFont(QFont(QStringLiteral("微软雅黑"), 10));
    button->setContextMenuPolicy(Qt::NoContextMenu);
    // Wide enough for the whole label in the font at hand.
    width = std::max(width, QFontMetrics(button->font()).horizontalAdvance(text) + 12);
    if (exact)
        button->setFixedWidth(width);
    else
        button->setMinimumWidth(width);
    horizontalLayout->addWidget(button);
    // Registered by object name; buildToolBar and attachUsageCodes look the buttons up here again.
    m_buttons.insert(objectName, button);
    return button;
}

void ModelAnimation::addSeparator(const QString &objectName)
{
    auto *line = new QFrame(m_toolWidget);
    line->setObjectName(objectName);
    line->setFixedWidth(1);
    line->setMaximumHeight(40);
    line->setStyleSheet(QStringLiteral("background-color: rgb(206,221,237);"));
    horizontalLayout->addWidget(line);
}

void ModelAnimation::buildToolBar()
{
    struct Tool
    {
        const char *name;
        const char *text;
        const char *icon;
        int width;
        bool exact;
        const char *slot;
    };
    // The tools in the order they appear. An entry without a text is a separator line, of which
    // only the name is used. The slots are kept as SLOT strings so that they fit in the table; Qt
    // resolves them when connecting, so a misspelled slot compiles and shows up only as a warning
    // at run time.
    const Tool before[] = {
        {"m_btnNewAnimation", "新建动画", "new_animation.png", 60, false, SLOT(slotNewAnimation())},
        {"m_btnOpenAnimation", "打开", "open_animation.png", 60, false, SLOT(slotOpenAnimation())},
        {"line", nullptr, nullptr, 0, false, nullptr},
        {"m_btnTrans", "位置", "position_action.png", 60, false, SLOT(slotTransform())},
        {"m_btnMove", "移动", "translation_action.png", 60, false, SLOT(slotMove())},
        {"m_btnRotate", "旋转", "rotation_action.png", 60, true, SLOT(slotRotate())},
        {"m_btnScale", "缩放", "scaling_action.png", 60, true, SLOT(slotScale())},
        {"m_btnClip", "生长", "build_action.png", 60, true, SLOT(slotClip())},
        {"m_btnJitter", "抖动", "Jitter_action.png", 60, true, SLOT(slotJitter())},
        {"m_btnPath", "路径", "path_action.png", 60, true, SLOT(slotPath())},
        {"m_btnColor", "颜色", "color_action.png", 60, true, SLOT(slotColor())},
        {"m_btnFadeIn", "淡入", "fade_in_action.png", 60, true, SLOT(slotFadeIn())},
        {"m_btnFadeOut", "淡出", "fade_out_action.png", 60, true, SLOT(slotFadeOut())},
        {"m_btnTwinkle", "闪烁", "twinkle_action.png", 60, true, SLOT(slotTwinkle())},
        {"m_btnTwinkle_2", "流体", "textureAni.png", 60, true, SLOT(slotTextureAni())},
        {"m_btnFollow", "跟随", "followAni.png", 60, true, SLOT(slotFollowAni())},
        {"line_4", nullptr, nullptr, 0, false, nullptr},
        {"m_btnCamera", "捕获视角", "camera_action.png", 60, true, SLOT(slotCamera())},
        {"line_5", nullptr, nullptr, 0, false, nullptr},
        {"m_btnUndo", "撤销", ":/Common/Res/Pic/Common/undo_24x24.png", 60, false, SLOT(slotUndo())},
        {"m_btnRedo", "重做", ":/Common/Res/Pic/Common/redo_24x24.png", 60, false, SLOT(slotRedo())},
        {"m_btnAniBrush", "动画刷", "brush.png", 60, false, SLOT(slotAniBrush())},
        {"line_6", nullptr, nullptr, 0, false, nullptr},
    };
    for (const Tool &t : before) {
        if (!t.text) {
            addSeparator(QString::fromLatin1(t.name));
            continue;
        }
        // The texts are UTF-8 literals with Chinese characters, hence fromUtf8 here, while the
        // object names are plain ASCII.
        QToolButton *b = addToolButton(QString::fromLatin1(t.name), QString::fromUtf8(t.text),
                                       QString::fromUtf8(t.icon), t.width, t.exact);
        connect(b, SIGNAL(clicked()), this, t.slot);
    }
    m_btnUndo = m_buttons.value(QStringLiteral("m_btnUndo"));
    m_btnRedo = m_buttons.value(QStringLiteral("m_btnRedo"));
    // Nothing can be undone at the start. From here on only onEvent switches the two buttons,
    // following the document's undo state.
    m_btnUndo->setEnabled(false);
    m_btnRedo->setEnabled(false);

    m_btnViewCtrl = new InstantPopupButton(m_toolWidget);
    m_btnViewCtrl->setObjectName(QStringLiteral("m_btnViewCtrl"));
    m_btnViewCtrl->setText(QStringLiteral("视 图"));
    m_btnViewCtrl->setIcon(toolIcon(QStringLiteral(":/Sim4DToolBar/Res/Pic/Sim4DToolBar/视图.png"), QStringLiteral("视")));
    m_btnViewCtrl->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_btnViewCtrl->setIconSize(QSize(24, 24));
    m_btnViewCtrl->setFixedSize(60, 48);
    horizontalLayout->addWidget(m_btnViewCtrl);

    m_cbViewPoint = new ViewPointComboBox(m_toolWidget);
    m_cbViewPoint->setObjectName(QStringLiteral("m_cbViewPoint"));
    horizontalLayout->addWidget(m_cbViewPoint);

    QToolButton *exportButton =
        addToolButton(QStringLiteral("m_btnExportVedio"), QStringLiteral("导出视频"), QStringLiteral("export_video.png"), 60, true);
    exportButton->setFixedSize(60, 48);
    connect(exportButton, SIGNAL(clicked()), this, SLOT(slotExportVedio()));
    addSeparator(QStringLiteral("line_7"));

    m_btnUserAnimation = addToolButton(QStringLiteral("m_btnUserAnimation"), QStringLiteral("组合动画"),
                                       QStringLiteral("combine_element.png"), 80, true);
    m_btnUserAnimation->setFixedSize(80, 48);
    // Splits the button in two: a click on its face emits clicked and runs slotUserAnimation
    // without an argument, while the arrow opens the menu that slotUpdateUserAnimation fills,
    // whose entries go to the overload taking the action.
    m_btnUserAnimation->setPopupMode(QToolButton::MenuButtonPopup);
    connect(m_btnUserAnimation, SIGNAL(clicked()), this, SLOT(slotUserAnimation()));

    // Only the button is made here. Its four dimension and subtitle entries are added in
    // buildDocks, from actions that buildForm created.
    m_dim = new InstantPopupButton(m_toolWidget);
    m_dim->setObjectName(QStringLiteral("m_dim"));
    m_dim->setText(QStringLiteral("标 注"));
    m_dim->setIcon(toolIcon(kIconFolder + QStringLiteral("dim.png"), QStringLiteral("标")));
    m_dim->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_dim->setIconSize(QSize(24, 24));
    m_dim->setFixedSize(60, 48);
    horizontalLayout->addWidget(m_dim);
    addSeparator(QStringLiteral("line_8"));

    connect(addToolButton(QStringLiteral("m_btnExplode"), QStringLiteral("爆炸组合动画"), QStringLiteral("explode_action.png"), 80, true),
            SIGNAL(clicked()), this, SLOT(slotExplode()));
    connect(addToolButton(QStringLiteral("m_btnUserQuillon"), QStringLiteral("一键生成动画"), QStringLiteral("user_process.png"), 80, true),
            SIGNAL(clicked()), this, SLOT(slotUserQuillon()));
    // The expanding spacer takes the spare width, so the tools stay together on the left.
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    new ToolStripOverflow(m_toolWidget, horizontalLayout);

    connect(m_acHideSelected, SIGNAL(triggered()), this, SLOT(slotHideSelected()));
    connect(m_acHideUnSelected, SIGNAL(triggered()), this, SLOT(slotHideUnSelected()));
    connect(m_acShowAll, SIGNAL(triggered()), this, SLOT(slotShowAll()));
    connect(m_acDistDim, SIGNAL(triggered()), this, SLOT(slotDistDim()));
    connect(m_acAngleDim, SIGNAL(triggered()), this, SLOT(slotAngleDim()));
    connect(m_acTextDim, SIGNAL(triggered()), this, SLOT(slotTextDim()));
    connect(m_acSubTitle, SIGNAL(triggered()), this, SLOT(slotSubtitle()));
    connect(m_acAddLogo, SIGNAL(triggered()), this, SLOT(slotAddLogo()));
    connect(m_acBackgroundSet, SIGNAL(triggered()), this, SLOT(slotBackgroundSet()));
}

void ModelAnimation::buildDocks()
{
    m_dockArea = new KRVDockArea(this);
    m_dockArea->setObjectName(QStringLiteral("m_dockArea"));
    // The page is built hidden: nothing measures itself while placed.
    m_dockArea->setStyledOncePlaced(true);
    // Wraps a widget in a dock item. The item's key is the widget's object name, which is how the
    // split layout further down refers to it, so the object names must be set before this runs and
    // must match the names used there.
    auto makeItem = [this](const QString &title, QWidget *widget) {
        auto *item = new KRVDockItem(widget, m_dockArea);
        item->setTitle(title);
        item->setKeyId(widget->objectName());
        // Flags before the sheet: a flag change restyles the subtree.
        item->setWindowFlags(Qt::FramelessWindowHint);
        // Black docks; their titles (the view's own title bar too) in light text.
        item->setStyleSheet(QStringLiteral("#dockItemContent { background-color:black; }"
                                           "XDockTitleBar QLabel { color: rgb(235, 235, 235); }"));
        m_dockArea->addDockItem(item);
        return item;
    };
    m_elementDock = makeItem(QStringLiteral("构件列表"), m_elementList);
    m_propDock = makeItem(QStringLiteral("动作属性"), m_animationProp);
    m_editorDock = makeItem(QStringLiteral("动作编辑器"), m_keyFrameEdit);
    m_viewerDock = makeItem(QStringLiteral("模型视图"), m_viewerContainer);
    m_viewerTitleBar = new ModelViewerDockTitleBar;
    m_viewerDock->setTitleBarWidget(m_viewerTitleBar);
    m_viewerTitleBar->setTitle(QStringLiteral("视口比例："));
    // Called once, after all four items and the view's own title bar are in place.
    m_dockArea->refreshStyleSheet();

    // Describes the starting arrangement by dock key: element list, view and properties side by
    // side above, the action editor across the whole width below. The three columns add up to
    // 1000, as do the two rows.
    XVSplitLayout layout;
    auto *upper = new XHSplitLayout;
    upper->addLayout(QStringLiteral("m_elementList"), 220);
    upper->addLayout(QStringLiteral("m_viewerContainer"), 600);
    upper->addLayout(QStringLiteral("m_animationProp"), 180);
    auto *lower = new XHSplitLayout;
    lower->addLayout(QStringLiteral("m_keyFrameEdit"), 100);
    layout.addLayout(upper, 695);
    layout.addLayout(lower, 305);
    m_dockArea->applyLayout(&layout);

    auto *column = new QVBoxLayout(centralWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolWidget);
    // The tool bar has a fixed height, so the stretch gives the docks whatever height remains.
    column->addWidget(m_dockArea, 1);
    setCentralWidget(centralWidget);

    m_btnViewCtrl->addAction(m_acElementList, 0);
    m_btnViewCtrl->addAction(m_acAnimationProp, 0);
    m_btnViewCtrl->addAction(m_acKeyFrameEdit, 0);
    m_viewerTitleBar->setButtonsVisible(false);
    for (QAction *a : {m_acDistDim, m_acAngleDim, m_acTextDim, m_acSubTitle})
        m_dim->addAction(a, 0);

    // Menu entry and dock for each dock that can be switched off; the view's dock has no entry.
    const std::pair<QAction *, KRVDockItem *> toggles[] = {
        {m_acElementList, m_elementDock}, {m_acAnimationProp, m_propDock}, {m_acKeyFrameEdit, m_editorDock}};
    for (const auto &t : toggles) {
        connect(t.first, &QAction::triggered, t.second, &KRVDockItem::setVisible);
        // Shows the closing of a dock in its menu entry. It cannot run back to the dock, because
        // setChecked does not emit triggered, the signal the dock is driven by.
        connect(t.second, &KRVDockItem::closeButtonClicked, t.first, &QAction::setChecked);
    }
}

void ModelAnimation::wire()
{
    m_editorLink = new ModelEditorLink(this);
    // The link gets the reload as a callback, so the loading of an edited package stays with the
    // page; when the link reports the model as loaded, the path is copied from it.
    m_editorLink->setReloader([this](const QString &package) { return reloadEditedModel(package); });
    connect(m_editorLink, &ModelEditorLink::sigEditedModelLoaded, this,
            [this] { m_strQemtEditedPath = m_editorLink->editedPackagePath(); });
    // Owner and view are handed over before any signal is connected and before the first panel is
    // made, since propertyPanel connects panels to this editor.
    m_keyFrameEdit->setOwner(this);
    m_keyFrameEdit->setViewer(m_pViewer);
    AniSelectionSet *selection = &m_pViewer->selectionSet();
    NodeElementView *tree = elementView();
    // A page gets its panel when it is first shown. The subtitle panel, the
    // one that sets the stack's minimum size, comes with the page, so the
    // docks keep the sizes they are first laid out with.
    connect(m_animationProp, &QStackedWidget::currentChanged, this, [this](int page) { propertyPanel(page); });
    propertyPanel(kSubtitlePage);

    connect(m_keyFrameEdit, &KeyFrameEdit::sigUpdateAniActionUI, this, &ModelAnimation::slotUpdateAniActionUI);
    connect(m_keyFrameEdit, &KeyFrameEdit::sigStopEditCommand, this, &ModelAnimation::stopEditCommand);
    connect(m_keyFrameEdit, &KeyFrameEdit::sigPosEditCmdUpdatePivot, this, &ModelAnimation::slotPosEditCmdUpdatePivot);
    connect(m_keyFrameEdit, &KeyFrameEdit::sigClearViewerSelection, selection, &AniSelectionSet::clear);
    connect(m_keyFrameEdit, &KeyFrameEdit::sigAddViewerSelection, selection, &AniSelectionSet::addNodes);
    connect(m_keyFrameEdit, &KeyFrameEdit::sigEditModel, this, &ModelAnimation::slotEditModel);

    // Two signals lead to the same slot, so the view point is also applied again when clickButton
    // is emitted without a change of index. The slot ignores the number either signal carries.
    connect(m_cbViewPoint, &ViewPointComboBox::clickButton, this, &ModelAnimation::slotChangeViewPoint);
    connect(m_cbViewPoint, SIGNAL(currentIndexChanged(int)), this, SLOT(slotChangeViewPoint(int)));
    connect(SyncServer::instance(), &SyncServer::sigEndUpdate, this, &ModelAnimation::slotSyncEndUpdate);
    connect(tree, &NodeElementView::sigCheckedChanged, this, &ModelAnimation::slotCtrlShowModel);
    // slotSelectChanged removes exactly this connection while it updates the tree and then
    // restores it. Signal, receiver and slot must be the same in all three places, or the
    // disconnect there finds nothing.
    connect(tree, &NodeElementView::sigSelectedEDOIds, this, &ModelAnimation::slotHighLightEdos);
    connect(selection, &AniSelectionSet::sigSelectChanged, this, &ModelAnimation::slotSelectChanged);
    connect(m_viewerContainer, &ModelViewerContainer::sigSizeChanged, this, &ModelAnimation::slotViwerSizeChanged);
    connect(m_viewerTitleBar, &ModelViewerDockTitleBar::sigRatioChanged, this, &ModelAnimation::slotRatioChanged);

    closeAnimation();

    // The view and the tree share the same action objects, so a change to an action's text or
    // enabled state shows in both, and one connection from buildToolBar serves both.
    for (QAction *a : {m_acHideSelected, m_acHideUnSelected, m_acShowAll, m_acAddLogo, m_acBackgroundSet})
        m_pViewer->addAction(a);
    for (QAction *a : {m_acHideSelected, m_acHideUnSelected, m_acShowAll})
        tree->addAction(a);
    // The first call creates the menu of the combined animation button; later calls come from the
    // table's events.
    slotUpdateUserAnimation();
    attachUsageCodes();
}

namespace {

// Creates the panel for a page number, in the order of kPanelPages, and returns null for a number
// without one. The panel has no parent yet; propertyPanel gives it its page as parent.
QWidget *makePanel(int page)
{
    switch (page) {
    case 0: return new PositionEdit;
    case 1: return new CameraActionEdit;
    case 2: return new FadeInEdit;
    case 3: return new FadeOutEdit;
    case 4: return new ColorGradationEdit;
    case 5: return new TwinkleEdit;
    case 6: return new JitterEdit;
    case 7: return new ClipActionEdit;
    case kSubtitlePage: return new SubtitleEdit;
    case 9: return new DimensionEdit;
    case 10: return new TextureAni;
    case 11: return new FollowAni;
    default: return nullptr;
    }
}

} // namespace

QWidget *ModelAnimation::propertyPanel(int page)
{
    // The last page answers with its plain empty widget, and a number outside the stack with null.
    // The latter includes -1, which a stack reports as its current index when it has no page.
    if (page < 0 || page >= kPanelCount || page == kNonePage)
        return page == kNonePage ? m_noneEdit : nullptr;
    QLayout *holder = m_animationProp->widget(page)->layout();
    // A page's layout holds at most its one panel. Finding it means the work below was done on an
    // earlier call, so the connections are made once per panel and not at each showing.
    if (QLayoutItem *item = holder->itemAt(0))
        return item->widget();
    // Panels observe the workspace's own document, as they did when the
    // page was built.
    PrimaryDocumentScope primary;
    QWidget *panel = makePanel(page);
    panel->setObjectName(QString::fromLatin1(kPanelPages[page]));
    // Parent and plain flags in one step: every reparent or flag change
    // restyles the panel's subtree.
    panel->setParent(m_animationProp->widget(page), Qt::Widget);
    AniSelectionSet *selection = &m_pViewer->selectionSet();
    NodeElementView *tree = elementView();
    // Shared by the position and camera panels: both report a time, which moves the indicator of
    // the action editor.
    auto indicate = [this](size_t ms) { m_keyFrameEdit->setKeyFrameIndicator(ms); };
    if (auto *dimension = qobject_cast<DimensionEdit *>(panel))
        dimension->setViewer(m_pViewer);
    if (auto *follow = qobject_cast<FollowAni *>(panel))
        follow->setViewer(m_pViewer);
    // The panels' element lists take their elements from the page's tree;
    // their add and remove buttons reach the page.
    if (auto *basic = dynamic_cast<AnimationEditBasic *>(panel)) {
        basic->setOwner(static_cast<AniCommandHost *>(this));
        if (!qobject_cast<CameraActionEdit *>(panel))
            basic->setSourceView(tree);
    }
    // Not every panel declares these three signals. Asking the meta object first lets one piece of
    // code serve all panels without a common base class, and avoids the warning Qt prints for
    // connecting a signal that does not exist. The signatures must be written in Qt's normalized
    // form, without spaces or parameter names.
    const QMetaObject *meta = panel->metaObject();
    if (meta->indexOfSignal("sigAppendRelationNode()") >= 0)
        connect(panel, SIGNAL(sigAppendRelationNode()), this, SLOT(slotAppendRelationNode()));
    if (meta->indexOfSignal("sigRemoveRelationNode()") >= 0)
        connect(panel, SIGNAL(sigRemoveRelationNode()), this, SLOT(slotRemoveRelationNode()));
    if (meta->indexOfSignal("sigClearViewerSelection()") >= 0)
        connect(panel, SIGNAL(sigClearViewerSelection()), selection, SLOT(clear()));
    if (auto *position = qobject_cast<PositionEdit *>(panel)) {
        // Kept for positionEdit, so callers get the typed panel without searching the stack.
        m_positionEdit = position;
        position->setSourceView(tree);
        connect(position, &PositionEdit::sigSetKeyFrameIndicator, m_keyFrameEdit, indicate);
        // The view's command is stopped only while an edit command is active, so a request from
        // the panel at another time leaves the view alone.
        connect(position, &PositionEdit::sigStopPositionEditCmd, this, [this] {
            if (activeEditCommand())
                stopViewerCommand(2);
        });
        connect(position, &PositionEdit::sigExecuteCommand, m_pViewer,
                [this](const QString &name, void *data, int mode) { m_pViewer->executeSelectCommand(name, data, mode); });
        connect(position, &PositionEdit::sigPosEditCmdUpdatePivot, this, &ModelAnimation::slotPosEditCmdUpdatePivot);
        connect(position, &PositionEdit::sigPosEditCmdSwitchTool, this, &ModelAnimation::slotPosEditCmdSwitchTool);
        connect(position, &PositionEdit::sigPosEditCmdRotate, this, &ModelAnimation::slotPosEditCmdRotate);
        connect(position, &PositionEdit::sigPosEditCmdTranslate, this, &ModelAnimation::slotPosEditCmdTranslate);
        connect(position, &PositionEdit::sigPosEditCmdAlignObj, this, &ModelAnimation::slotPosEditCmdAlignObj);
        connect(position, &PositionEdit::sigAddSceneNodeChild, m_pViewer, [this](vgx::CSceneNode *node) {
            // The view may have no scene, so the pointer is tested before the node is hung under
            // the root.
            if (vgx::CScene *scene = m_pViewer->sceneViewer()->Scene())
                scene->GetRootNode()->AddChild(node);
        });
    } else if (auto *camera = qobject_cast<CameraActionEdit *>(panel)) {
        connect(camera, &CameraActionEdit::sigSetKeyFrameIndicator, m_keyFrameEdit, indicate);
    } else if (auto *dimension = qobject_cast<DimensionEdit *>(panel)) {
        dimension->setOwner(this);
    } else if (auto *subtitle = qobject_cast<SubtitleEdit *>(panel)) {
        subtitle->setOwner(this);
        connect(subtitle, &SubtitleEdit::sigTextToSpeechSetting, this, &ModelAnimation::slotTextToSpeechSetting);
        // Placing a subtitle: the time moves into its span, then the view's
        // placing command starts on the page.
        connect(subtitle, &SubtitleEdit::sigJumpToTime, m_keyFrameEdit,
                [this](uint ms) { m_keyFrameEdit->onTimeFrameChangedByUser(ms); });
        // Runs through executeCommand, unlike the position panel, whose commands go through
        // executeSelectCommand.
        connect(subtitle, &SubtitleEdit::sigExecuteCommand, m_pViewer,
                [this](const QString &name, void *data, int mode) { m_pViewer->executeCommand(name, data, mode); });
    } else if (auto *texture = qobject_cast<TextureAni *>(panel)) {
        texture->setSourceView(tree);
    } else if (auto *follow = qobject_cast<FollowAni *>(panel)) {
        follow->setOwner(this);
    }
    // From now on the check at the top finds the panel and returns it at once.
    holder->addWidget(panel);
    return panel;
}

PositionEdit *ModelAnimation::positionEdit()
{
    // The position page may not have been shown yet. This call creates its panel if needed, which
    // also sets the member returned below.
    propertyPanel(0);
    return m_positionEdit;
}

void ModelAnimation::attachUsageCodes()
{
    // Each name must be one that buildToolBar registered through addToolButton: the lookup gives
    // null for an unknown name, and the result is used directly. Renaming a button there means
    // renaming it here too.
    const std::pair<const char *, quint64> codes[] = {
        {"m_btnNewAnimation", 10101}, {"m_btnOpenAnimation", 10102}, {"m_btnTrans", 10103}, {"m_btnMove", 10104},
        {"m_btnRotate", 10105},       {"m_btnScale", 10106},         {"m_btnClip", 10107},  {"m_btnJitter", 10108},
        {"m_btnColor", 10109},        {"m_btnFadeIn", 10110},        {"m_btnFadeOut", 10111}, {"m_btnTwinkle", 10112},
        {"m_btnPath", 10113},         {"m_btnCamera", 10114},        {"m_btnExportVedio", 10119},
        {"m_btnExplode", 10121}};
    for (const auto &c : codes) {
        QToolButton *b = m_buttons.value(QString::fromLatin1(c.first));
        b->setProperty(kUsageCode, QVariant::fromValue<quint64>(c.second));
        connect(b, &QToolButton::clicked, this, &ModelAnimation::slotToolBtnUserBehavior);
    }
    m_acElementList->setProperty(kUsageCode, QVariant::fromValue<quint64>(10115));
    connect(m_acElementList, &QAction::triggered, this, &ModelAnimation::slotCheckableAcUserBehavior);
}

void ModelAnimation::attachUserAnimationEvents()
{
    m_userAnimationTable = MirelProject::instance()->table(QStringLiteral("user_animation"));
    // The refresh is called directly, so the menu is already rebuilt when the event handler
    // returns. The owner arrives as an untyped pointer because the record handlers pass it that
    // way.
    auto refresh = [](void *owner) {
        QMetaObject::invokeMethod(static_cast<ModelAnimation *>(owner), "slotUpdateUserAnimation", Qt::DirectConnection);
    };
    // The handlers are members because their handles are needed again to detach them, so they have
    // to stay alive for as long as they are attached.
    m_userAnimationUpdated = std::make_unique<QVTAfterUpdateFieldEventHandler>(
        [this, refresh](IQVTField *, bool) { refresh(this); });
    m_userAnimationInserted = std::make_unique<QVTAfterInsertRecordEventHandler>(
        this, [refresh](void *owner, IQVTRecord *) { refresh(owner); });
    m_userAnimationDeleted = std::make_unique<QVTAfterDeleteRecordEventHandler>(
        this, [refresh](void *owner, IQVTRecord *) { refresh(owner); });
    // Without the table nothing is attached, and the menu keeps the entries it was given in wire.
    if (m_userAnimationTable.isNull())
        return;
    // One handler serves two fields: a change to name or order_no rebuilds the menu, while updates
    // of other fields are not listened to. It is attached once per field and therefore detached
    // once per field as well.
    attachAfterUpdateFieldEvent(m_userAnimationTable, QStringLiteral("name"), m_userAnimationUpdated->handle(), true, true);
    attachAfterUpdateFieldEvent(m_userAnimationTable, QStringLiteral("order_no"), m_userAnimationUpdated->handle(), true, true);
    attachAfterInsertRecordEvent(m_userAnimationTable, m_userAnimationInserted->handle(), true, true);
    attachAfterDeleteRecordEvent(m_userAnimationTable, m_userAnimationDeleted->handle(), true, true);
}

void ModelAnimation::detachUserAnimationEvents()
{
    // Takes off what attachUserAnimationEvents attached, with the same fields and handles. With a
    // null table nothing was attached, so there is nothing to take off.
    if (!m_userAnimationTable.isNull()) {
        detachAfterUpdateFieldEvent(m_userAnimationTable, QStringLiteral("order_no"), m_userAnimationUpdated->handle(), true);
        detachAfterUpdateFieldEvent(m_userAnimationTable, QStringLiteral("name"), m_userAnimationUpdated->handle(), true);
        detachAfterInsertRecordEvent(m_userAnimationTable, m_userAnimationInserted->handle(), true);
        detachAfterDeleteRecordEvent(m_userAnimationTable, m_userAnimationDeleted->handle(), true);
    }
    // Dropping the table makes a second call harmless, as the check above then skips the
    // detaching.
    m_userAnimationTable = QVTTable();
}

void ModelAnimation::onEvent(AniEvent code, AniAction *)
{
    // The page listens for the undo state alone; changes to actions are of no interest here.
    if (code != AniActionManager::EventUndoState)
        return;
    // The page follows the open animation only.
    AniActionManager *doc = AniActionManager::primaryInstance();
    m_btnUndo->setEnabled(doc->canUndo());
    m_btnRedo->setEnabled(doc->canRedo());
}

void ModelAnimation::blockViewSignals(bool block)
{
    m_keyFrameEdit->blockViewSignals(block);
}

void ModelAnimation::selectAniAction(uint32_t actionId, int)
{
    m_keyFrameEdit->selectAniAction(actionId, true);
}

NodeElementView *ModelAnimation::elementView() const
{
    return m_elementList->elementView();
}

void ModelAnimation::slotUpdateAniActionUI()
{
    AniAction *current = m_keyFrameEdit->currentAniAction();
    // Without a current action the kind is taken as 0, and the page follows from that value like
    // any other.
    const int kind = current ? current->aniType() : 0;
    const int page = panelPageOfKind(kind);
    // Changing the index emits currentChanged, which creates the panel of the new page. A kind
    // without a page gives -1 and leaves the stack where it is.
    if (page >= 0 && m_animationProp->currentIndex() != page)
        m_animationProp->setCurrentIndex(page);
    // The shown panel reads the current action.
    QWidget *panel = propertyPanel(m_animationProp->currentIndex());
    // Panels built on AnimationEditBasic are handed the action, and null for a group, which has no
    // properties of its own to edit there. The others are not given one and are only told to
    // refresh themselves.
    if (auto *basic = dynamic_cast<AnimationEditBasic *>(panel))
        basic->setAniAction(current && !current->isGroup() ? current : nullptr);
    else if (auto *position = qobject_cast<PositionEdit *>(panel))
        position->refreshFromCurrentAction();
    else if (auto *subtitle = qobject_cast<SubtitleEdit *>(panel))
        subtitle->refreshFromCurrentAction();
    else if (auto *dimension = qobject_cast<DimensionEdit *>(panel))
        dimension->refreshFromCurrentAction();
    else if (auto *texture = qobject_cast<TextureAni *>(panel))
        texture->refreshFromCurrentAction();
    else if (auto *follow = qobject_cast<FollowAni *>(panel))
        follow->refresh();
    QString title;
    if (!current)
        title = m_acAnimationProp->text(); // the dock's own name, as the view menu has it
    else if (current->isGroup())
        title = current->name();
    else
        title = aniTypeDisplayName(kind);
    m_propDock->setTitle(title);
}

void ModelAnimation::slotChangeViewPoint(int)
{
    // The view point is the data stored with the current entry, not the entry's index, so entries
    // can be reordered without changing what they select.
    m_pViewer->setViewPoint(m_cbViewPoint->currentData().toInt());
}

void ModelAnimation::slotUpdateUserAnimation()
{
    QMenu *menu = m_btnUserAnimation->menu();
    // Menu and connection are made on the first call only. Connecting again at each refresh would
    // run slotUserAnimation several times for one choice.
    if (!menu) {
        menu = new QMenu(m_btnUserAnimation);
        m_btnUserAnimation->setMenu(menu);
        connect(menu, SIGNAL(triggered(QAction*)), this, SLOT(slotUserAnimation(QAction*)));
    }
    // The menu owns the entries it created through addAction, so clearing deletes them and no
    // pointer to an entry may be kept across a refresh.
    menu->clear();
    for (const QVTRecord &r : UserAnimationMain::combinedActionRecords()) {
        QAction *a = menu->addAction(r.asString(QStringLiteral("name")));
        // The entry carries its record's id, so the chosen animation can be told apart even when
        // two records share a name.
        a->setData(QVariant::fromValue<quint64>(r.id64()));
    }
}

void ModelAnimation::slotViwerSizeChanged()
{
    // A new container size changes the margins that the same ratio needs, so the last chosen index
    // is applied again.
    slotRatioChanged(m_nRatioIndex);
}

void ModelAnimation::slotRatioChanged(int index)
{
    m_nRatioIndex = index;
    ViewportMargins previous;
    // The margins in force are read from the spacers before they are resized; at first these are
    // 50 at the sides and 50 above and below. They go into the calculation along with the index
    // and the container's size.
    previous.side = m_spacerLeft->sizeHint().width();
    previous.top = m_spacerTop->sizeHint().height();
    const ViewportMargins m = viewportRatioMargins(index, m_viewerContainer->size(), previous);
    applyRatioMargins(m.side, m.top);
    // For index 3, or when the margins call for no overlay refresh, the layouts are only marked as
    // out of date; the document is not told a new view height.
    if (index == 3 || !m.refreshOverlays) {
        (m.side != previous.side ? horizontalLayout_2 : static_cast<QLayout *>(verticalLayout))->invalidate();
        horizontalLayout_2->invalidate();
        verticalLayout->invalidate();
        return;
    }
    horizontalLayout_2->invalidate();
    verticalLayout->invalidate();
    // The overlays are laid out for the height the view gets from these
    // margins, so the layout is settled before the height is read.
    horizontalLayout_2->activate();
    AniActionManager *doc = AniActionManager::instance();
    // The height goes in before the refresh, so that the overlays are laid out for the new view
    // and not for the one before.
    doc->setViewHeight(m_pViewer->height());
    doc->refreshOverlays();
}

void ModelAnimation::applyRatioMargins(int side, int top)
{
    // Opposite spacers get the same size, which keeps the view centred in its container. The 20 is
    // the spacers' other dimension, the same as when they were created.
    resizeSpacer(m_spacerLeft, side, 20);
    resizeSpacer(m_spacerRight, side, 20);
    resizeSpacer(m_spacerTop, 20, top);
    resizeSpacer(m_spacerBottom, 20, top);
}

void ModelAnimation::slotSelectChanged()
{
    NodeElementView *tree = elementView();
    // The selection comes from the view, and setting it in the tree may make the tree report it as
    // a choice of its own. With the connection off for that moment, the report does not reach
    // slotHighLightEdos and start a round trip. Other receivers of the tree's signal still hear
    // it.
    disconnect(tree, &NodeElementView::sigSelectedEDOIds, this, &ModelAnimation::slotHighLightEdos);
    QSet<UINT64> ids;
    // Copied one by one because the tree takes a set of a different integer type; repeated ids
    // fall together.
    for (quint64 id : m_pViewer->selectionSet().selectedIds())
        ids.insert(id);
    tree->SetSelectIds(ids);
    connect(tree, &NodeElementView::sigSelectedEDOIds, this, &ModelAnimation::slotHighLightEdos);
}

void ModelAnimation::slotCheckableAcUserBehavior(bool checked)
{
    // sender is null when the slot is called directly and not through a signal; nothing is logged
    // then, nor for an action without a usage code.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QVariant code = action->property(kUsageCode);
    // The new state goes along as text, so switching on and switching off can be told apart under
    // one code.
    if (code.isValid())
        BehaviorLog::instance()->logFunction(code.toULongLong(), checked ? QStringLiteral("true") : QStringLiteral("false"));
}

void ModelAnimation::slotToolBtnUserBehavior()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    if (!button)
        return;
    // Runs in addition to the button's own slot, through a second connection to clicked, so
    // logging does not depend on what the tool does.
    const QVariant code = button->property(kUsageCode);
    if (code.isValid())
        BehaviorLog::instance()->logFunction(code.toULongLong(), QString());
}

void ModelAnimation::slotBackgroundSet()
{
    // An id of 0 means that no animation is current, and the action then does nothing.
    if (m_idCurAnimation)
        BackgroundDlg::editBackground(*AniActionManager::instance(), *m_pViewer);
}

