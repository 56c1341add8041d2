#pragma once
// A new project from the built templates in a temporary program folder,
// for benchmarks: opened on construction, closed on destruction.
#include <QString>
#include <QTemporaryDir>

class BenchProject
{
public:
    explicit BenchProject(const QString &name);
    ~BenchProject();
    bool isOpen() const { return m_open; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_open = false;
};
