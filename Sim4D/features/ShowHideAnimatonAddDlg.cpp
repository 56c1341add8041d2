/*
 * Lets the user choose between showing and hiding the picked elements and stores that choice as
 * one number. The list and the picking button come from the base class: buildForm() places them
 * and initKind() binds them, so the form has to be built first. loadContent() and content() are
 * the two directions of the same mapping, 1 for show and 0 for hide.
 */
#include "ShowHideAnimatonAddDlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

ShowHideAnimatonAddDlg::ShowHideAnimatonAddDlg(QWidget *parent)
    : PickingAnimationDlg(5, QStringLiteral("ShowHideAnimatonAddDlg"), QStringLiteral("显隐动画设置"),
                          QStringLiteral("显隐动画"), parent)
{
}

void ShowHideAnimatonAddDlg::buildForm()
{
    resize(452, 576);
    setBaseSize(590, 500);
    auto *main = new QVBoxLayout(this);
    auto *nameRow = new QWidget;
    nameRow->setObjectName(QStringLiteral("widget_2"));
    nameRow->setFixedHeight(30);
    auto *n = new QHBoxLayout(nameRow);
    n->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("动画名称："));
    label->setMaximumHeight(25);
    n->addWidget(label);
    n->addWidget(m_editName);
    n->addStretch();
    main->addWidget(nameRow);
    auto *choice = new QWidget;
    choice->setObjectName(QStringLiteral("widget"));
    auto *c = new QHBoxLayout(choice);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    // The radio buttons share the parent widget "choice", which makes them exclude each other.
    // Checking one at the start means that a choice is there from the beginning.
    m_radioShow = new QRadioButton(QStringLiteral("指定时间显示"));
    m_radioShow->setObjectName(QStringLiteral("m_radioShow"));
    m_radioShow->setChecked(true);
    m_radioHide = new QRadioButton(QStringLiteral("指定时间隐藏"));
    m_radioHide->setObjectName(QStringLiteral("m_radioHide"));
    c->addWidget(m_radioShow);
    c->addWidget(m_radioHide);
    c->addSpacing(20);
    c->addWidget(selEdoButton(QStringLiteral("选取图元右键继续")));
    c->addStretch();
    main->addWidget(choice);
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->addWidget(edoListBox());
    splitter->addWidget(durationBox());
    main->addWidget(splitter);
    main->addLayout(buttonRow());
}

void ShowHideAnimatonAddDlg::initKind()
{
    // Needs the button and the list that buildForm() made through selEdoButton() and edoListBox().
    attachEdoList(QStringLiteral("name"));
}

// Content that is not an object leaves the default, show.
void ShowHideAnimatonAddDlg::loadContent(const Json::Value &content)
{
    if (!content.isObject())
        return;
    const Json::Value value = content["showHide"];
    // A stored 0 selects hide and any other number selects show; a value that cannot convert, such
    // as a string, also selects show.
    const bool show = value.isConvertibleTo(Json::intValue) ? value.asInt() != 0 : true;
    (show ? m_radioShow : m_radioHide)->setChecked(true);
}

Json::Value ShowHideAnimatonAddDlg::content() const
{
    Json::Value out(Json::objectValue);
    out["showHide"] = m_radioHide->isChecked() ? 0 : 1;
    return out;
}
