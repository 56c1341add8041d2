/*
 * Lays out a fixed page in its constructor: a project title above a grey notice, with equal
 * stretches at both ends that keep the pair vertically centred.
 */
#include "ProjectPage.h"

#include <Global.h>

#include <QLabel>
#include <QVBoxLayout>

ProjectPage::ProjectPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProjectPage"));
    auto *layout = new QVBoxLayout(this);
    // The name is copied once here, so a later change of projectName does not reach an existing
    // page.
    auto *name = new QLabel(Singleton<Global>::instance()->projectName, this);
    name->setObjectName(QStringLiteral("projectName"));
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("font: 18pt; color: rgb(0, 86, 148);"));
    auto *note = new QLabel(QStringLiteral("动画工作区尚不可用（not available yet）"), this);
    note->setObjectName(QStringLiteral("notAvailable"));
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: rgb(102, 102, 102);"));
    layout->addStretch();
    layout->addWidget(name);
    layout->addWidget(note);
    layout->addStretch();
}
