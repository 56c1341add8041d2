/*
 * Builds a fixed-size tile that shows one entry as a picture with labels, on a stack of two pages,
 * one for a file and one for a folder. The constructor creates both pages with placeholder texts
 * and leaves the file page current. setFileInfo then fills the file page, taking its size text
 * from formatFileSize and passing the status to setTranslateStatus, which can also be called alone
 * when only the status changes. The default picture loaded in the constructor is reused by
 * setFileInfo as the fallback and as a measure for how large a thumbnail is read. The frame around
 * the tile depends only on setDisplayState.
 */
#include "NodeModelListTemplate.h"

#include <PictureReader.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

// The pictures and the catalog layout live in this static library's
// resources, which nothing else would pull into the program.
static void initModelResources() { Q_INIT_RESOURCE(models); }

namespace {

// setTranslateStatus uses kGreen for status 1 and kGrey for every other value. Each swap replaces
// the label's whole style sheet, so both strings have to repeat the text colour and padding.
const char kGreen[] = "background-color: rgba(107, 192, 7, 1);color: rgb(255, 255, 255);padding: 0 4px;";
const char kGrey[] = "background-color: rgba(113, 113, 113, 1);color: rgb(255, 255, 255);padding: 0 4px;";

QFont tileFont()
{
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSize(10);
    return f;
}

QLabel *label(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(tileFont());
    return l;
}

} // namespace

// Units are decimal and the limits are exclusive: 1000 gives "1000B", while 1001 gives "1KB". Zero
// and negative values fall through to the plain byte branch.
QString formatFileSize(int bytes)
{
    double value = bytes;
    QString unit;
    if (bytes > 1000000000) {
        value = bytes / 1e9;
        unit = QStringLiteral("GB");
    } else if (bytes > 1000000) {
        value = bytes / 1e6;
        unit = QStringLiteral("MB");
    } else if (bytes > 1000) {
        value = bytes / 1e3;
        unit = QStringLiteral("KB");
    } else {
        return QString::number(bytes) + QStringLiteral("B");
    }
    // With 'g' the precision counts significant digits, so the whole digits plus two leave at most
    // two decimals, and trailing zeros are dropped. 12345678 becomes 12.345678, has 2 whole
    // digits, is printed with 4 and gives "12.35MB". Rounding does not move to the next unit:
    // 999999 gives "1000KB".
    const int digits = QString::number(static_cast<long long>(value)).size();
    return QString::number(value, 'g', digits + 2) + unit;
}

QString translateStatusText(int status)
{
    switch (status) {
    case 0: return QObject::tr("未转化");
    case 1: return QObject::tr("转化成功");
    case 2: return QObject::tr("转化失败");
    case 3: return QObject::tr("获取失败");
    default: return QObject::tr("未知状态");
    }
}

NodeModelListTemplate::NodeModelListTemplate(QWidget *parent) : QWidget(parent)
{
    // Has to run before the first ":/" path is used, or the pictures below would load as null
    // pixmaps.
    initModelResources();
    m_defaultThumb = QPixmap(QStringLiteral(":/ModelAnimation/Res/Pic/ModelAnimation/thumbnail_96x96.png"));
    setObjectName(QStringLiteral("NodeModelListTemplate"));
    setWindowTitle(QStringLiteral("NodeModelListTemplate"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(148, 170);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_4"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    stackedWidget = new QStackedWidget(this);
    // The style sheets in setDisplayState select the stack by this object name; renaming it here
    // alone would lose the frame and background.
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setFrameShape(QFrame::NoFrame);
    stackedWidget->setLineWidth(2);
    outer->addWidget(stackedWidget);

    auto *file = new QWidget();
    file->setObjectName(QStringLiteral("file"));
    auto *v2 = new QVBoxLayout(file);
    v2->setObjectName(QStringLiteral("verticalLayout_2"));
    v2->setSpacing(0);
    v2->setContentsMargins(2, 2, 2, 2);
    auto *h6 = new QHBoxLayout();
    h6->setObjectName(QStringLiteral("horizontalLayout_6"));
    h6->setSpacing(6);
    h6->setContentsMargins(0, 0, 0, 0);
    m_translateStatus = label(file, "m_translateStatus", tr("转化成功"));
    m_translateStatus->setAlignment(Qt::AlignCenter);
    m_translateStatus->setStyleSheet(QString::fromLatin1(kGreen));
    h6->addWidget(m_translateStatus);
    // The expanding spacer keeps the status at the left edge and the animation mark at the right,
    // also when the mark is hidden.
    h6->addItem(new QSpacerItem(0, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_hasAnimation = label(file, "m_hasAnimation", tr("动画"));
    m_hasAnimation->setAlignment(Qt::AlignCenter);
    m_hasAnimation->setStyleSheet(QStringLiteral(
        "color: rgb(255, 255, 255);\nbackground-color: rgba(0, 120, 215, 1);\npadding: 0 4px;"));
    h6->addWidget(m_hasAnimation);
    v2->addLayout(h6);

    auto *h1 = new QHBoxLayout();
    h1->setObjectName(QStringLiteral("horizontalLayout"));
    h1->setSpacing(6);
    h1->setContentsMargins(9, 0, 9, 0);
    m_thumbnail = new QLabel(file);
    m_thumbnail->setObjectName(QStringLiteral("m_thumbnail"));
    m_thumbnail->setScaledContents(false);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    m_thumbnail->setPixmap(m_defaultThumb);
    h1->addWidget(m_thumbnail);
    // The stretch of 1 gives the page's spare height to the picture row, so the text rows keep to
    // the bottom.
    v2->addLayout(h1, 1);

    auto *v3 = new QVBoxLayout();
    v3->setObjectName(QStringLiteral("verticalLayout_3"));
    v3->setSpacing(0);
    v3->setContentsMargins(0, 2, 0, 0);
    auto *h4 = new QHBoxLayout();
    h4->setObjectName(QStringLiteral("horizontalLayout_4"));
    h4->setSpacing(6);
    m_nameLeft = label(file, "m_nameLeft", tr("名称:"));
    h4->addWidget(m_nameLeft);
    m_fileName = label(file, "m_fileName");
    // The label takes the room left beside "名称:"; a longer name ends in an
    // ellipsis there (the tile's tool tip has it whole).
    m_fileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_fileName->setWordWrap(false);
    h4->addWidget(m_fileName);
    v3->addLayout(h4);
    auto *h5 = new QHBoxLayout();
    h5->setObjectName(QStringLiteral("horizontalLayout_5"));
    h5->setSpacing(6);
    m_sizeLeft = label(file, "m_sizeLeft", tr("文件大小:"));
    h5->addWidget(m_sizeLeft);
    m_fileSize = label(file, "m_fileSize");
    m_fileSize->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_fileSize->setTextFormat(Qt::PlainText);
    h5->addWidget(m_fileSize);
    v3->addLayout(h5);
    v2->addLayout(v3);
    // The file page must be added first: setFileInfo lays out widget(0) before it measures the
    // name label.
    stackedWidget->addWidget(file);

    auto *folder = new QWidget();
    folder->setObjectName(QStringLiteral("folder"));
    auto *v1 = new QVBoxLayout(folder);
    v1->setObjectName(QStringLiteral("verticalLayout"));
    v1->setSpacing(0);
    v1->setContentsMargins(6, 4, 6, 6);
    m_folderThumbnail = new QLabel(folder);
    m_folderThumbnail->setObjectName(QStringLiteral("m_folderThumbnail"));
    m_folderThumbnail->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_folderThumbnail->setAlignment(Qt::AlignCenter);
    m_folderThumbnail->setPixmap(QPixmap(QStringLiteral(":/ModelAnimation/Res/Pic/ModelAnimation/folder_128x128.png")));
    v1->addWidget(m_folderThumbnail);
    m_folderName = label(folder, "m_folderName", tr("文件夹名称"));
    QFont f = m_folderName->font();
    f.setBold(false);
    m_folderName->setFont(f);
    m_folderName->setAlignment(Qt::AlignCenter);
    v1->addWidget(m_folderName);
    stackedWidget->addWidget(folder);
    stackedWidget->setCurrentIndex(0);
    setDisplayState(0);
}

// Values other than 1, 2 and 3 are stored as given but look like state 0. The sheet names the
// stack by its id, so the border is not drawn around the labels inside it as well.
void NodeModelListTemplate::setDisplayState(int state)
{
    m_displayState = state;
    switch (state) {
    case 1:
        setStyleSheet(QStringLiteral("QStackedWidget#stackedWidget{ border: 1px solid rgba( 0, 0, 255, 100 ); background-color: white; }"));
        break;
    case 2:
        setStyleSheet(QStringLiteral("QStackedWidget#stackedWidget{ border: 1px solid blue;  background-color: white; }"));
        break;
    case 3:
        setStyleSheet(QStringLiteral("QStackedWidget#stackedWidget{ border: 1px solid lightGray; background-color: lightGray; }"));
        break;
    default:
        setStyleSheet(QStringLiteral("QStackedWidget#stackedWidget{ border: 1px solid lightGray; background-color: white; }"));
        break;
    }
}

void NodeModelListTemplate::setFileInfo(const QString &fileName, int size, int translateStatus, bool hasAnimation,
                                        const QString &thumbPath)
{
    // The tile may be painted without being shown: lay it out for the width.
    layout()->activate();
    // The order runs from outside in: the tile's layout sizes the stack, the stack's layout sizes
    // the page, and the page's layout gives the labels their widths. The elision below would
    // otherwise cut the name to an outdated width.
    stackedWidget->layout()->activate();
    stackedWidget->widget(0)->layout()->activate();
    m_fileName->setText(m_fileName->fontMetrics().elidedText(fileName, Qt::ElideRight, m_fileName->contentsRect().width()));
    m_fileSize->setText(formatFileSize(size));
    setTranslateStatus(translateStatus);
    m_hasAnimation->setVisible(hasAnimation);
    // A thumbnail is shown small: read no larger.
    const QPixmap thumb = QPixmap::fromImage(GlobalUtils::readPictureWithin(thumbPath, m_defaultThumb.size().expandedTo(QSize(96, 96))));
    // A path that yields no picture ends as a null pixmap and shows the default. Setting one or
    // the other each time also clears the picture of an earlier file when the tile is refilled.
    // The read limit is at least 96 by 96, even if the default picture is smaller or null.
    m_thumbnail->setPixmap(thumb.isNull() ? m_defaultThumb : thumb);
}

void NodeModelListTemplate::setTranslateStatus(int status)
{
    m_translateStatus->setText(translateStatusText(status));
    m_translateStatus->setStyleSheet(QString::fromLatin1(status == 1 ? kGreen : kGrey));
    // The status texts differ in length, so the label is resized at once, after both text and
    // padding are set, without waiting for the next layout pass.
    m_translateStatus->adjustSize();
}
