#pragma once
// A fixed bar of the model viewer page: a view button and the counters of
// the eight kinds of collaboration records, with the form's sample numbers.
#include <QWidget>

class QToolButton;

class ZyvViewerToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit ZyvViewerToolBar(QWidget *parent = nullptr);

private:
    void setupUi();
    void retranslateUi();

    QToolButton *m_pacViewCtrl = nullptr;
};
