/*
 * Builds the form of the path animation and passes the user's actions on as signals; the points
 * and the direction themselves belong to the command that listens. The command fills the height
 * list through setPathPoints and the angle through setAngleText, and edits travel back as
 * sigSetPath and sigSetAngle. Both directions are guarded, by m_filling and by a signal blocker,
 * so that values set by the command do not return to it as user edits.
 */
#include "PathAnimatonAddDlg.h"

#include <ContextMenuTableView.h>
#include <QVTView.h>
#include <ScratchTables.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <cmath>

PathAnimatonAddDlg::PathAnimatonAddDlg(QWidget *parent)
    : FeatureAnimationDlg(4, QStringLiteral("PathAnimatonAddDlg"), QStringLiteral("路径动画设置"),
                          QStringLiteral("路径动画"), parent)
{
    using Sim4DModule::ScratchField;
    QVTModel model = m_edoList.model();
    model.setMode(0);
    // The height table joins the model of the element list instead of having its own. It has to
    // exist before initKind creates a view on it and attaches the handler.
    m_path = Sim4DModule::addScratchTable(model, QStringLiteral("path"),
                                          {ScratchField{0, QStringLiteral("id"), 15},
                                           ScratchField{2, QStringLiteral("height"), 7}});
    model.setMode(2);
}

PathAnimatonAddDlg::~PathAnimatonAddDlg()
{
    // The handler dies with the dialog, so the table must let go of it first. It is null if
    // initKind never ran.
    if (m_pathHandler)
        detachAfterUpdateFieldEvent(m_path, QStringLiteral("*"), m_pathHandler->handle(), false);
}

void PathAnimatonAddDlg::buildForm()
{
    resize(560, 577);
    auto *main = new QVBoxLayout(this);
    auto *nameRow = new QWidget;
    nameRow->setObjectName(QStringLiteral("widget_2"));
    auto *n = new QHBoxLayout(nameRow);
    n->setContentsMargins(0, 0, 0, 0);
    n->addWidget(new QLabel(QStringLiteral("动画名称：")));
    n->addWidget(m_editName);
    n->addStretch();
    main->addWidget(nameRow);
    auto *tools = new QWidget;
    tools->setObjectName(QStringLiteral("widget"));
    auto *t = new QHBoxLayout(tools);
    t->setContentsMargins(0, 0, 0, 0);
    t->setSpacing(1);
    m_btnSelEdo = new QPushButton(QStringLiteral("选取图元右键继续"));
    m_btnSelEdo->setObjectName(QStringLiteral("m_btnSelEdo"));
    m_btnEditPath = new QPushButton(QStringLiteral("编辑路径"));
    m_btnEditPath->setObjectName(QStringLiteral("m_btnEditPath"));
    m_btnSetDir = new QPushButton(QStringLiteral("设置初始方向"));
    m_btnSetDir->setObjectName(QStringLiteral("m_btnSetDir"));
    m_editAngle = new QLineEdit(QStringLiteral("0"));
    m_editAngle->setObjectName(QStringLiteral("m_editAngle"));
    m_editAngle->setMaximumWidth(40);
    auto *hint = new QLabel(QStringLiteral("提示：黄色箭头表示方向"));
    hint->setObjectName(QStringLiteral("label_6"));
    hint->setStyleSheet(QStringLiteral("color: rgb(0, 85, 0);"));
    t->addWidget(m_btnSelEdo);
    t->addWidget(m_btnEditPath);
    t->addWidget(m_btnSetDir);
    t->addWidget(m_editAngle);
    t->addWidget(new QLabel(QStringLiteral("度")));
    t->addWidget(hint);
    t->addStretch();
    main->addWidget(tools);
    auto *outer = new QSplitter(Qt::Vertical);
    outer->setObjectName(QStringLiteral("splitter_2"));
    auto *inner = new QSplitter(Qt::Horizontal);
    inner->setObjectName(QStringLiteral("splitter"));
    // Wraps a new grid in a titled box and hands the grid back through the reference, which sets
    // m_tvEdoList and m_tvPath; initKind relies on both.
    auto makeBox = [](const char *name, const QString &title, ContextMenuTableView *&grid, const char *gridName) {
        auto *box = new QGroupBox(title);
        box->setObjectName(QLatin1String(name));
        box->setMinimumHeight(150);
        auto *l = new QVBoxLayout(box);
        grid = new ContextMenuTableView;
        grid->setObjectName(QLatin1String(gridName));
        l->addWidget(grid);
        return box;
    };
    inner->addWidget(makeBox("groupBox_2", QStringLiteral("图元列表"), m_tvEdoList, "m_tvEdoList"));
    inner->addWidget(makeBox("groupBox_3", QStringLiteral("路径点"), m_tvPath, "m_tvPath"));
    outer->addWidget(inner);
    outer->addWidget(durationBox());
    main->addWidget(outer);
    main->addLayout(buttonRow());
}

void PathAnimatonAddDlg::initKind()
{
    m_edoList.attach(m_tvEdoList, QStringLiteral(":/Res/KQZ/Sim4D/PathAniEdoList.KQZ"), QStringLiteral("name"));
    m_tvPath->initGridStyle(QStringLiteral(":/Res/KQZ/Sim4D/Path.KQZ"));
    m_tvPath->setViews({m_path.createView()});
    connect(m_btnSelEdo, &QPushButton::pressed, this, &PathAnimatonAddDlg::slotSelEdo);
    connect(m_btnEditPath, &QPushButton::pressed, this, &PathAnimatonAddDlg::slotEditPath);
    connect(m_btnSetDir, &QPushButton::pressed, this, &PathAnimatonAddDlg::slotSetDir);
    connect(m_editAngle, &QLineEdit::textChanged, this, &PathAnimatonAddDlg::slotSetAngle);
    // The limits match the range that PathAnimatonAddCmd::angleOf returns.
    m_editAngle->setValidator(new QIntValidator(-180, 180, m_editAngle));
    // Kept as a member because the table uses its handle until the destructor detaches it.
    m_pathHandler = std::make_unique<QVTAfterUpdateFieldEventHandler>(this, &PathAnimatonAddDlg::onPathEdited);
    attachAfterUpdateFieldEvent(m_path, QStringLiteral("*"), m_pathHandler->handle(), false, true);
}

void PathAnimatonAddDlg::setPathPoints(const std::vector<vgx::CVec3f> &points)
{
    // Field updates raised while the rows are built are ignored by onPathEdited; otherwise a
    // half-filled list would reach the command as an edit.
    m_filling = true;
    m_path.clear();
    for (const vgx::CVec3f &p : points) {
        QVTRecord row = m_path.newRecord();
        // 1234.7 becomes 1234 and -2.7 becomes -2. The command's slotSetPath truncates in the same
        // way to recognise unedited rows, so the two must change together.
        row.setAsInt64(QStringLiteral("height"), qint64(std::trunc(double(p.z))));
        m_path.append(row);
    }
    m_filling = false;
}

// Row order is point order: the command matches heights to its points by index alone.
QVector<double> PathAnimatonAddDlg::heights() const
{
    QVector<double> out;
    for (int i = 0; i < m_path.recordCount(); ++i)
        out.append(m_path.records(i).asFloat(QStringLiteral("height")));
    return out;
}

void PathAnimatonAddDlg::onPathEdited(IQVTField *, bool)
{
    if (m_filling)
        return;
    // The whole list is sent, not just the changed row, as the receiver compares each height with
    // its point.
    emit sigSetPath(heights());
}

void PathAnimatonAddDlg::setAngleText(int angle)
{
    // Without the blocker the rounded angle would come back through slotSetAngle and overwrite the
    // exact direction: (0.6, 0.8) shows as 53 and would be replaced by the cosine and sine of 53
    // degrees.
    const QSignalBlocker block(m_editAngle);
    m_editAngle->setText(QString::number(angle));
}

void PathAnimatonAddDlg::slotSelEdo()
{
    emit sigSelEdo();
}

void PathAnimatonAddDlg::slotEditPath()
{
    emit sigEditPath();
}

void PathAnimatonAddDlg::slotSetDir()
{
    emit sigSetDir();
}

void PathAnimatonAddDlg::slotSetAngle()
{
    // A lone sign is a negative angle being typed, not an angle of 0.
    if (m_editAngle->text() == QLatin1String("-"))
        return;
    // An emptied field counts as 0, because toInt returns 0 for text it cannot read.
    emit sigSetAngle(m_editAngle->text().toInt());
}

// A height still being typed in an open cell has to reach the table, and through onPathEdited the
// command's points, since those are what gets saved.
void PathAnimatonAddDlg::commitEdits()
{
    m_tvPath->commitDataAndCloseEditor();
}

void PathAnimatonAddDlg::keyPressEvent(QKeyEvent *event)
{
    // Key_Enter is the keypad key in Qt and is swallowed here; the main key arrives as Key_Return
    // and goes on to the base class.
    if (event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    FeatureAnimationDlg::keyPressEvent(event);
}
