/*
 * A drop-down list that answers every state with one fixed style sheet.
 */
#include "CustomStyleComboBox.h"

CustomStyleComboBox::CustomStyleComboBox(QWidget *parent) : CustomComboBox(parent)
{
    // Virtual calls made while the base constructor runs don't reach this class's stateStyleSheet,
    // so the sheet is set here.
    applyStateStyle(true);
}

QString CustomStyleComboBox::uniformStyleSheet()
{
    return QStringLiteral("QPushButton{ background-color: rgba(0, 0, 0, 56);padding-left:15px;padding-right:24px;"
                          "text-align:left;color: rgb(255, 255, 255);border-width:1px;border-color:rgba(0, 0, 0, 56);"
                          "border-style:solid;}QPushButton:hover{ border-width:1px;border-color:rgba(0, 0, 0, 56);"
                          "border-style:solid;} ");
}

QString CustomStyleComboBox::stateStyleSheet(bool, bool) const
{
    return uniformStyleSheet();
}
