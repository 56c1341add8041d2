/*
 * Looks up tables by name, from a replaceable source if one is set and from the open project
 * otherwise. Integration tables and project tables have separate sources, so replacing one leaves
 * the other as it was.
 */
#include "IntegrationTables.h"

#include "MirelProject.h"

namespace {
// A static inside a function is created on first use, so it exists whenever a setter runs.
std::function<QVTTable(const QString &)> &source()
{
    static std::function<QVTTable(const QString &)> s;
    return s;
}
} // namespace

QVTTable integrationTable(const QString &name)
{
    if (source())
        return source()(name);
    return MirelProject::instance()->zyvViewTable(name);
}

void setIntegrationTableSource(std::function<QVTTable(const QString &)> s)
{
    source() = std::move(s);
}

namespace {
std::function<QVTTable(const QString &)> &projectSource()
{
    static std::function<QVTTable(const QString &)> s;
    return s;
}
} // namespace

QVTTable projectTable(const QString &name)
{
    if (projectSource())
        return projectSource()(name);
    return MirelProject::instance()->table(name);
}

void setProjectTableSource(std::function<QVTTable(const QString &)> s)
{
    projectSource() = std::move(s);
}
