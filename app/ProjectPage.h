#pragma once
// The page of an open project. The animation workspace is not part of this
// build yet; the page says so and shows the project's name.
#include <QWidget>

class ProjectPage : public QWidget
{
    Q_OBJECT
public:
    explicit ProjectPage(QWidget *parent = nullptr);
};
