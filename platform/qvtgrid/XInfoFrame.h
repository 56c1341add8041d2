#pragma once
// Frame that shows the width of a column while its header section is resized.
#include <QLabel>

class XInfoFrame : public QLabel
{
    Q_OBJECT
public:
    explicit XInfoFrame(QWidget *parent = nullptr) : QLabel(parent)
    {
        setFrameShape(QFrame::Box);
        setAutoFillBackground(true);
        setMargin(2);
    }
};
