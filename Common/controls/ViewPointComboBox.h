#pragma once

#include <QComboBox>

// The ten standard view directions; a click on the text part re-applies the
// shown direction, the arrow part opens the list.
class ViewPointComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ViewPointComboBox(QWidget *parent = nullptr);

signals:
    void clickButton(int AIndex);

protected:
    void mousePressEvent(QMouseEvent *e) override;
};
