/*
 * Builds the editor in which a built-in head or tail template gets its logo and title and is
 * played as a GIF. The record being edited lives in m_template, a layout widget kept off the
 * screen: picking a list item replaces the whole record, while the logo and title fields each
 * change one part of it. Playing and templateInfo() both read the record back from there. Window
 * and splitter layout are restored once the dialog runs and saved when it is destroyed.
 */
#include "DlgVideoTitleCredits.h"

#include "TemplateVideo.h"
#include "TextEdit.h"
#include "VideoLayoutTemplate1.h"
#include "VideoPlayLabel.h"
#include "VideoResources.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSizeRole = Qt::UserRole + 10;
// initTemplateList() stores a template's defaults under these roles and currentItemChanged() reads
// them back when the item is picked.
constexpr int kGifRole = Qt::UserRole + 12;
constexpr int kLogoRole = Qt::UserRole + 13;
constexpr int kTitleRole = Qt::UserRole + 14;

QString g_lastLogoFolder;

} // namespace

// The object is created on the first call and lives until the program ends. The export dialog uses
// the same one, so a group opened on it has to be closed again before other code reads or writes
// its keys.
QSettings &DlgVideoTitleCredits::settings()
{
    static QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvan Company"),
                       QStringLiteral("ZYV Mirelon"));
    return s;
}

DlgVideoTitleCredits::DlgVideoTitleCredits(const QSize &filmSize, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_model(new QStandardItemModel(0, 1, this)),
      m_template(nullptr)
{
    initVideoResources();
    setObjectName(QStringLiteral("DlgVideoTitleCredits"));
    setWindowTitle(QStringLiteral("片头片尾"));
    resize(792, 547);
    setStyleSheet(QStringLiteral("QSplitter::handle { background-color: rgb(156, 156, 156); }"));

    m_splitter1 = new QSplitter(Qt::Horizontal, this);
    m_splitter1->setObjectName(QStringLiteral("splitter_1"));
    // Creating it with m_splitter1 as parent already makes it the first pane there; the template
    // list is later inserted at index 0, which moves this one to the right.
    m_splitter2 = new QSplitter(Qt::Vertical, m_splitter1);
    m_splitter2->setObjectName(QStringLiteral("splitter_2"));
    for (QSplitter *s : {m_splitter1, m_splitter2}) {
        s->setOpaqueResize(false);
        s->setHandleWidth(3);
        s->setChildrenCollapsible(false);
    }
    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->addWidget(new QLabel(QStringLiteral("片头片尾模板")));
    m_lsTemplate = new QListView;
    m_lsTemplate->setObjectName(QStringLiteral("m_lsTemplate"));
    m_lsTemplate->setViewMode(QListView::IconMode);
    m_lsTemplate->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lsTemplate->setIconSize(QSize(96, 54));
    m_lsTemplate->setGridSize(QSize(108, 80));
    m_lsTemplate->setMovement(QListView::Static);
    m_lsTemplate->setResizeMode(QListView::Adjust);
    m_lsTemplate->setUniformItemSizes(true);
    leftLayout->addWidget(m_lsTemplate);
    m_splitter1->insertWidget(0, left);

    auto *previewPane = new QWidget;
    previewPane->setObjectName(QStringLiteral("preview_widget"));
    auto *previewLayout = new QVBoxLayout(previewPane);
    previewLayout->addWidget(new QLabel(QStringLiteral("效果预览")));
    m_titleCreditsPreview = new VideoPlayLabel;
    m_titleCreditsPreview->setObjectName(QStringLiteral("m_titleCreditsPreview"));
    previewLayout->addWidget(m_titleCreditsPreview, 1);
    m_splitter2->addWidget(previewPane);

    auto *group = new QGroupBox;
    auto *grid = new QGridLayout(group);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->addWidget(new QLabel(QStringLiteral("分辨率")), 0, 0);
    m_cbxSize = new QComboBox;
    m_cbxSize->setObjectName(QStringLiteral("m_cbxSize"));
    grid->addWidget(m_cbxSize, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("企业LOGO")), 1, 0);
    auto *logoRow = new QHBoxLayout;
    m_editLogoPath = new QLineEdit;
    m_editLogoPath->setObjectName(QStringLiteral("m_editLogoPath"));
    m_btnSelectLogo = new QPushButton(QStringLiteral("上传logo"));
    m_btnSelectLogo->setObjectName(QStringLiteral("m_btnSelectLogo"));
    logoRow->addWidget(m_editLogoPath);
    logoRow->addWidget(m_btnSelectLogo);
    grid->addLayout(logoRow, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("标题文字")), 2, 0);
    auto *titleBox = new QGroupBox;
    titleBox->setObjectName(QStringLiteral("groupBox1"));
    auto *titleLayout = new QVBoxLayout(titleBox);
    m_titleText = new TextEdit;
    m_titleText->setObjectName(QStringLiteral("m_titleText"));
    m_titleText->setStyleSheet(QStringLiteral(
        "QToolButton { background: transparent; border: none; }"
        "QToolButton:hover { background: rgb(200, 228, 255); }"
        "QToolButton:checked { background: rgb(160, 200, 240); }"
        "QToolButton:disabled { color: grey; }"
        "QComboBox { background: white; border: 1px solid rgb(210, 210, 210); }"
        "QComboBox:hover, QComboBox:on { border: 1px solid rgb(120, 180, 240); }"));
    titleLayout->addWidget(m_titleText);
    // The box grows with its title, so the end of a title is not hidden
    // below the fold (up to half the screen; more then scrolls).
    QTextEdit *titleEditor = m_titleText->editor();
    connect(titleEditor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this, titleEditor](const QSizeF &size) {
                const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
                const int cap = screen ? screen->availableGeometry().height() / 2 : 500;
                // Rounded up so that a fraction of a pixel does not cut the last line, plus the
                // frame at top and bottom. A document 83.2 high with a frame width of 1 gives 84 +
                // 2 = 86; with 1040 usable screen pixels the minimum stops at 520.
                const int whole = int(std::ceil(size.height())) + 2 * titleEditor->frameWidth();
                titleEditor->setMinimumHeight(std::min(cap, whole));
            });
    grid->addWidget(titleBox, 2, 1);
    grid->setRowStretch(2, 1);
    m_splitter2->addWidget(group);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(9, 9, 9, 9);
    layout->addWidget(m_splitter1);
    layout->addWidget(m_buttonBox);

    // Lays out and renders without appearing on screen.
    m_template = new VideoLayoutTemplate1;
    // Has to be set before show(), which would otherwise open a visible window.
    m_template->setAttribute(Qt::WA_DontShowOnScreen);
    m_template->show();

    // Both lists are filled before the connections below, so choosing the film's size does not
    // call SlotTemplateSizeChanged(). The list view also has no selection model until
    // initTemplateList() gives it a model, so currentChanged can only be connected after that.
    initSizeList(filmSize);
    initTemplateList();

    connect(m_btnSelectLogo, &QPushButton::clicked, this, &DlgVideoTitleCredits::SlotSelectLogo);
    connect(m_editLogoPath, &QLineEdit::editingFinished, this, &DlgVideoTitleCredits::SlotLogoEditingFinished);
    connect(m_titleText, &TextEdit::sigFormatChanged, this, &DlgVideoTitleCredits::SlotTitleTextChanged);
    connect(m_titleText, &TextEdit::sigTextChanged, this, &DlgVideoTitleCredits::SlotTitleTextChanged);
    connect(m_cbxSize, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DlgVideoTitleCredits::SlotTemplateSizeChanged);
    connect(m_titleCreditsPreview, &VideoPlayLabel::sigPlayVideo, this, &DlgVideoTitleCredits::SlotPerviewPlay);
    connect(m_lsTemplate->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &DlgVideoTitleCredits::currentItemChanged);

    // Deferred to the event loop, so it runs after the constructor has returned. With this as
    // context, the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, &DlgVideoTitleCredits::restoreLayout);
}

DlgVideoTitleCredits::~DlgVideoTitleCredits()
{
    delete m_template;
    m_template = nullptr;
    // The splitters still exist here, since QWidget deletes its children only after this body. The
    // layout is saved whether the dialog was accepted or cancelled.
    saveLayout();
}

void DlgVideoTitleCredits::initSizeList(const QSize &filmSize)
{
    const QSize sizes[] = {{2560, 1600}, {1920, 1080}, {1680, 1050}, {1280, 720}, {720, 480}};
    for (const QSize &s : sizes)
        m_cbxSize->addItem(QStringLiteral("%1×%2").arg(s.width()).arg(s.height()), s);
    // A film size outside the list is appended: 1600×900 is not found, becomes the sixth entry and
    // is selected at index 5.
    int index = m_cbxSize->findData(filmSize);
    if (index < 0) {
        m_cbxSize->addItem(QStringLiteral("%1×%2").arg(filmSize.width()).arg(filmSize.height()), filmSize);
        index = m_cbxSize->count() - 1;
    }
    m_cbxSize->setCurrentIndex(index);
    // The clip always has the film's size.
    m_cbxSize->setEnabled(false);
}

// Fills the list with one head and one tail template. Both take the default logo of
// VideoTemplateInfo, but only the head takes its default title.
void DlgVideoTitleCredits::initTemplateList()
{
    struct Entry
    {
        const char *name;
        const char *icon;
        const char *gif;
        QString title;
    };
    const VideoTemplateInfo defaults;
    const Entry entries[] = {
        {"默认片头", ":/VideoTitleCredits/Res/Pic/VideoTitleCredits/video_head_1.png",
         "VideoTitleCredits/video_head_1.gif", defaults.textTitle},
        {"默认片尾", ":/VideoTitleCredits/Res/Pic/VideoTitleCredits/video_tail_1.png",
         "VideoTitleCredits/video_tail_1.gif", QString()},
    };
    for (const Entry &e : entries) {
        auto *item = new QStandardItem(QIcon(QString::fromUtf8(e.icon)), QString::fromUtf8(e.name));
        item->setData(QSize(1920, 1080), kSizeRole);
        item->setData(QString::fromUtf8(e.gif), kGifRole);
        item->setData(defaults.picLogo, kLogoRole);
        item->setData(e.title, kTitleRole);
        m_model->appendRow(item);
    }
    m_lsTemplate->setModel(m_model);
}

// The geometry is restored before the splitters because their fallback sizes are computed from the
// dialog's size. At the initial width of 792 the list gets 264 and the right side 528.
void DlgVideoTitleCredits::restoreLayout()
{
    QSettings &s = settings();
    const QByteArray geometry = s.value(QStringLiteral("DlgVideoTitleCredits_Geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QSize size = this->size();
    m_splitter1->setStretchFactor(1, 2);
    // restoreState() returns false for the empty array read when nothing was saved yet, and the
    // default split is used instead.
    if (!m_splitter1->restoreState(s.value(QStringLiteral("DlgVideoTitleCredits_State_1")).toByteArray()))
        m_splitter1->setSizes({size.width() / 3, size.width() * 2 / 3});
    m_splitter2->setStretchFactor(1, 1);
    if (!m_splitter2->restoreState(s.value(QStringLiteral("DlgVideoTitleCredits_State_2")).toByteArray()))
        m_splitter2->setSizes({size.height() / 2, size.height() / 2});
}

void DlgVideoTitleCredits::saveLayout()
{
    QSettings &s = settings();
    s.setValue(QStringLiteral("DlgVideoTitleCredits_Geometry"), saveGeometry());
    s.setValue(QStringLiteral("DlgVideoTitleCredits_State_1"), m_splitter1->saveState());
    s.setValue(QStringLiteral("DlgVideoTitleCredits_State_2"), m_splitter2->saveState());
}

void DlgVideoTitleCredits::setPicLogo(const QString &path)
{
    m_template->setPicLogo(path);
}

// Reads the record from the layout template and not from the input fields, so it holds what the
// slots have passed on. It can be called after exec() has returned, as long as the dialog exists.
VideoTemplateInfo DlgVideoTitleCredits::templateInfo(int &durationMs) const
{
    const VideoTemplateInfo info = m_template->templateInfo();
    durationMs = templateDurationMs(info);
    return info;
}

// Builds a fresh record from the item's defaults and the current size. Logo and title edits are
// not written back to the item, so leaving a template and returning to it brings its defaults
// back.
void DlgVideoTitleCredits::currentItemChanged(const QModelIndex &current, const QModelIndex &)
{
    QStandardItem *item = m_model->itemFromIndex(current);
    if (!item)
        return;
    VideoTemplateInfo info;
    info.name = item->text();
    info.size = m_cbxSize->currentData().toSize();
    info.gifBackground = item->data(kGifRole).toString();
    info.picLogo = item->data(kLogoRole).toString();
    info.textTitle = item->data(kTitleRole).toString();
    {
        const QSignalBlocker hold(this);
        m_editLogoPath->setText(info.picLogo);
        m_titleText->setHtml(info.textTitle);
    }
    m_template->setTemplateInfo(info);
}

void DlgVideoTitleCredits::SlotSelectLogo()
{
    const QString start = g_lastLogoFolder.isEmpty() ? QDir::currentPath() : g_lastLogoFolder;
    const QString file =
        QFileDialog::getOpenFileName(this, tr("Open File"), start, QStringLiteral("Images (*.svg *.png *.jpg)"));
    if (file.isEmpty())
        return;
    g_lastLogoFolder = QFileInfo(file).absolutePath();
    m_editLogoPath->setText(file);
    // setText() does not emit editingFinished, so the template has to be given the path directly.
    m_template->setPicLogo(file);
}

// editingFinished comes on Return or when the field loses focus, so the template is not given a
// half-typed path on each key.
void DlgVideoTitleCredits::SlotLogoEditingFinished()
{
    m_template->setPicLogo(m_editLogoPath->text());
}

void DlgVideoTitleCredits::SlotTitleTextChanged()
{
    m_template->setTextTitle(m_titleText->toHtml());
}

void DlgVideoTitleCredits::SlotTemplateSizeChanged(int)
{
    m_template->setTemplateSize(m_cbxSize->currentData().toSize());
}

// Files on disk serve as a cache. With neither file there, the frames are rendered and encoded to
// the clip and the GIF is made from it; with only the clip there, just the GIF is made. The export
// dialog derives its clip path with the same function, so a clip made by one can be reused by the
// other.
void DlgVideoTitleCredits::SlotPerviewPlay()
{
    const VideoTemplateInfo info = m_template->templateInfo();
    const QString clip = templateVideoPath(info);
    const QString gif = previewGifPath(clip);
    if (!QFileInfo::exists(gif)) {
        if (!QFileInfo::exists(clip))
            encodeFramesToVideo(clip, m_template->renderFrames());
        makePreviewGif(clip, gif);
    }
    if (m_titleCreditsPreview->fileName() != gif)
        m_titleCreditsPreview->setVideo(gif);
}
