/*
 * Builds the common layout of several property panels in two steps around the panel's own rows.
 * build creates the scroll area, `central`, `rows` and the name/time strip; the panel then adds
 * its rows; finish appends the sequence options, the element list and the stretch. finish needs
 * the pointers that build sets, and `sequence` and `elementView` stay null until it has run.
 */
#include "PanelForm.h"

#include "ActionElementView.h"
#include "AniNameTimeSubWidget.h"
#include "ModelAnimationResources.h"
#include "SequenceComplete.h"

#include <QMainWindow>
#include <QScrollArea>
#include <QVBoxLayout>

QString panelStyleSheet(const QString &extra)
{
    return QStringLiteral("QWidget{font-size:12px;font-weight:400;}"
                          "QWidget:disabled{color:rgba(170,170,170,1);}"
                          "QLineEdit{min-height:20px;max-height:20px;background:white;border-radius:3px;"
                          "border:1px solid rgba(221,221,221,1);}"
                          "QLineEdit:disabled{background:rgba(243,243,243,1);}") +
           extra;
}

void PanelForm::build(QMainWindow *window, const QString &title)
{
    initModelAnimationResources();
    // QMainWindow sets the Window flag itself; clearing it lets the panel sit inside its parent
    // widget instead of opening as a separate window.
    window->setWindowFlags(Qt::WindowFlags());
    window->setWindowTitle(title);
    auto *centralWidget = new QWidget(window);
    auto *outer = new QVBoxLayout(centralWidget);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(centralWidget);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    central = new QWidget(scroll);
    rows = new QVBoxLayout(central);
    nameTime = new AniNameTimeSubWidget(central);
    nameTime->setObjectName(QStringLiteral("name_time"));
    rows->addWidget(nameTime);
    // QScrollArea needs the widget's layout to exist before setWidget, so this comes after `rows`
    // is created.
    scroll->setWidget(central);
    window->setCentralWidget(centralWidget);
}

void PanelForm::finish()
{
    sequence = new SequenceComplete(central);
    sequence->setObjectName(QStringLiteral("m_sequence"));
    rows->addWidget(sequence);
    elementView = new ActionElementView(central);
    elementView->setObjectName(QStringLiteral("treeView"));
    rows->addWidget(elementView);
    rows->addStretch();
}
