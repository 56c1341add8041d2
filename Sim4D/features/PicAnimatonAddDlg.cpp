/*
 * Builds and fills the form of a picture animation and turns it back into the JSON content of its
 * row. buildForm() creates the widgets that initKind() connects and loadContent() fills, so it has
 * to run before both. The picture is held as a path in m_file and its place in m_pos, while width
 * and height live as text in their edits. A change of size or picture emits sigChanged(), so that
 * a listener can redraw its own preview.
 */
#include "PicAnimatonAddDlg.h"

#include "FeatureAnimationChoosers.h"
#include "FeaturePictureFiles.h"

#include <ContextMenuTableView.h>
#include <Global.h>
#include <PicPreview.h>
#include <ScheduleHelpers.h>
#include <Singleton.h>

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PicAnimatonAddDlg::PicAnimatonAddDlg(QWidget *parent)
    : PlacedAnimationDlg(2, QStringLiteral("PicAnimatonAddDlg"), QStringLiteral("图片动画设置"),
                          QStringLiteral("图片动画"), parent)
{
}

// The widgets are created without a parent; the layouts they are added to give them one, and with
// it an owner. m_editName is not created here and must already exist.
void PicAnimatonAddDlg::buildForm()
{
    resize(452, 577);
    auto *main = new QVBoxLayout(this);
    auto *top = new QWidget;
    top->setObjectName(QStringLiteral("widget_2"));
    top->setFixedHeight(60);
    auto *grid = new QGridLayout(top);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addWidget(new QLabel(QStringLiteral("动画名称：")), 0, 0);
    grid->addWidget(m_editName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("图片：")), 1, 0);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("widget"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    m_editWidth = new QLineEdit(QStringLiteral("50"));
    m_editWidth->setObjectName(QStringLiteral("m_editWidth"));
    m_editWidth->setMaximumWidth(50);
    m_editHeight = new QLineEdit(QStringLiteral("50"));
    m_editHeight->setObjectName(QStringLiteral("m_editHeight"));
    m_editHeight->setMaximumWidth(50);
    m_btnSelPic = new QPushButton(QStringLiteral("选择图片"));
    m_btnSelPic->setObjectName(QStringLiteral("m_btnSelPic"));
    h->addWidget(new QLabel(QStringLiteral("宽度：")));
    h->addWidget(m_editWidth);
    h->addWidget(new QLabel(QStringLiteral("高度：")));
    h->addWidget(m_editHeight);
    h->addWidget(m_btnSelPic);
    h->addStretch();
    grid->addWidget(row, 1, 1);
    main->addWidget(top);
    auto *previewBox = new QGroupBox;
    previewBox->setObjectName(QStringLiteral("groupBox_2"));
    previewBox->setFixedHeight(150);
    auto *p = new QVBoxLayout(previewBox);
    p->setContentsMargins(0, 0, 0, 0);
    m_picPreview = new PicPreview;
    m_picPreview->setObjectName(QStringLiteral("m_picPreview"));
    m_picPreview->setText(QStringLiteral("TextLabel"));
    p->addWidget(m_picPreview);
    main->addWidget(previewBox);
    main->addWidget(durationBox());
    main->addLayout(placeButtonRow(QStringLiteral("设置图片位置")));
}

// textChanged also fires when setText() changes the text, so a size set from code emits
// sigChanged() just as typing does.
void PicAnimatonAddDlg::initKind()
{
    initPlacing();
    connect(m_btnSelPic, &QPushButton::pressed, this, &PicAnimatonAddDlg::slotSelPic);
    connect(m_editHeight, &QLineEdit::textChanged, this, &PicAnimatonAddDlg::sigChanged);
    connect(m_editWidth, &QLineEdit::textChanged, this, &PicAnimatonAddDlg::sigChanged);
}

// Content that is not an object leaves the form's defaults: 50 by 50 and no picture.
void PicAnimatonAddDlg::loadContent(const Json::Value &content)
{
    if (!content.isObject())
        return;
    // content is const, so a missing key reads as null and is not inserted; it gives an empty text
    // here.
    auto text = [&content](const char *name) {
        return QString::fromStdString(content[name].isString() ? content[name].asString() : std::string());
    };
    // A number converts, a string does not: 80 gives 80, while "80" or a missing key gives 0.
    auto number = [&content](const char *name) {
        return content[name].isConvertibleTo(Json::intValue) ? content[name].asInt() : 0;
    };
    m_pos = pointFromText(text("pos"));
    m_editWidth->setText(QString::number(number("width")));
    m_editHeight->setText(QString::number(number("height")));
    // The row stores a name, which is resolved against the project directory to get a path.
    // loadPreview() reads m_file, so it has to follow.
    m_file = FeaturePictureFiles::resolve(Singleton<Global>::instance()->projectAppDir, text("picName"));
    loadPreview();
}

// toInt() gives 0 for text that is not a whole number: "50" gives 50, but an empty edit or "5x"
// gives 0, which a listener can meet while the user is still typing.
int PicAnimatonAddDlg::pictureWidth() const
{
    return m_editWidth->text().toInt();
}

int PicAnimatonAddDlg::pictureHeight() const
{
    return m_editHeight->text().toInt();
}

// The caller supplies picName because m_file holds a path, while loadContent() expects a name to
// resolve.
Json::Value PicAnimatonAddDlg::content(const QString &picName) const
{
    Json::Value out(Json::objectValue);
    out["picName"] = picName.toStdString();
    out["width"] = pictureWidth();
    out["height"] = pictureHeight();
    out["pos"] = pointToText(m_pos).toStdString();
    return out;
}

// An empty path or a file that QImage cannot read leaves the preview as it was.
void PicAnimatonAddDlg::loadPreview()
{
    if (m_file.isEmpty())
        return;
    const QImage image(m_file);
    if (!image.isNull())
        m_picPreview->setImage(image);
}

void PicAnimatonAddDlg::slotSelPic()
{
    const QString file = FeatureAnimationChoosers::chooseFile(this, QStringLiteral("选择文件"),
                                                              QStringLiteral("图片(*.jpg *.jpeg *.png *.bmp)"));
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Set before the signal, since a listener reads the new path through pictureFile().
    m_file = file;
    loadPreview();
    emit sigChanged();
}

QString PicAnimatonAddDlg::dateMessage() const
{
    return QStringLiteral("开始日期不能大于结束日期!");
}

// Looks at the disk again, because the file may have gone since it was chosen or stored.
QString PicAnimatonAddDlg::checkAfterDates() const
{
    return m_file.isEmpty() || !QFileInfo(m_file).isFile() ? QStringLiteral("图片文件不存在!") : QString();
}
