/*
 * Builds the new-project form in code, offers a default name and folder, and lets the dialog close
 * as accepted only after the target folder has been checked. Pressing OK runs the overridden
 * accept(), which joins folder and name, creates the directory and tests that it is empty. Each
 * failed test shows a warning and keeps the dialog open, so after acceptance projectDir() and
 * projectName() describe an existing, empty folder.
 */
#include "DlgSelectNewProjectPath.h"

#include <MirelProject.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

DlgSelectNewProjectPath::DlgSelectNewProjectPath(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgSelectNewProjectPath"));
    resize(492, 195);
    setWindowTitle(tr("新建项目"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("QWidget{ font: 10pt \"Microsoft YaHei UI\"; }\nQLineEdit { height: 30px }\n"
                                 "QToolButton#m_btnSelect { height: 30px; width: 30px }\n"));

    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    vertical->addLayout(grid);

    auto *nameLabel = new QLabel(tr("项目名称(&N)"), this);
    nameLabel->setObjectName(QStringLiteral("label_2"));
    m_projectName = new QLineEdit(this);
    m_projectName->setObjectName(QStringLiteral("m_projectName"));
    // The buddy lets the label's mnemonic, Alt+N, move the focus to this field; the location label
    // works the same way with Alt+L.
    nameLabel->setBuddy(m_projectName);
    auto *dirLabel = new QLabel(tr("位置(&L)"), this);
    dirLabel->setObjectName(QStringLiteral("label"));
    m_projectDir = new QLineEdit(this);
    m_projectDir->setObjectName(QStringLiteral("m_projectDir"));
    dirLabel->setBuddy(m_projectDir);
    m_btnSelect = new QToolButton(this);
    m_btnSelect->setObjectName(QStringLiteral("m_btnSelect"));
    m_btnSelect->setText(tr("&..."));
    m_btnSelect->setShortcut(QKeySequence(QStringLiteral("Alt+.")));
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_projectName, 0, 1, 1, 2);
    grid->addWidget(dirLabel, 1, 0);
    grid->addWidget(m_projectDir, 1, 1);
    grid->addWidget(m_btnSelect, 1, 2);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    vertical->addWidget(buttons);

    connect(m_btnSelect, &QToolButton::clicked, this, &DlgSelectNewProjectPath::SlotSelectProjectDir);
    connect(buttons, &QDialogButtonBox::accepted, this, &DlgSelectNewProjectPath::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DlgSelectNewProjectPath::reject);

    // Both defaults are only suggestions, and accept() checks them like typed text.
    m_projectName->setText(newDefaultProjectName());
    m_projectDir->setText(workSpaceFolder());
}

QString DlgSelectNewProjectPath::projectName() const
{
    return m_projectName->text();
}

QString DlgSelectNewProjectPath::projectDir() const
{
    return m_projectDir->text();
}

void DlgSelectNewProjectPath::SlotSelectProjectDir()
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("项目位置"), m_projectDir->text(),
                                                             QFileDialog::ShowDirsOnly);
    // A cancelled folder dialog returns an empty string, and the location entered earlier is then
    // kept.
    if (!folder.isEmpty())
        m_projectDir->setText(folder);
}

// The path stays empty until a check succeeds, so an empty name, an empty folder, a name that
// isn't plain and a failed mkpath all lead to the same warning.
void DlgSelectNewProjectPath::accept()
{
    const QString name = projectName();
    const QString folder = projectDir();
    QString path;
    // A name must stay one folder inside the chosen location.
    const bool plainName = !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                           name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QChar(0));
    if (!name.isEmpty() && !folder.isEmpty() && plainName) {
        // Location "D:/Work" and name "Bridge" give "D:/Work/Bridge". mkpath also creates missing
        // parents and succeeds if the directory already exists, which is why emptiness is tested
        // separately.
        path = QDir(folder).filePath(name);
        if (!QDir().mkpath(path))
            path.clear();
    }
    if (path.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), tr("项目名称或项目位置非法！"), QMessageBox::Ok);
        return;
    }
    // Hidden and system entries count as well, so a folder holding just one hidden file is
    // refused.
    const QStringList entries =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!entries.isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             tr("项目位置下已存在相同名称文件夹，且不为空！\n请修改项目名称或清空已存在文件夹。"),
                             QMessageBox::Ok);
        return;
    }
    // Calls the base version to close the dialog; calling accept() here would run these checks
    // again without end.
    QDialog::accept();
}
