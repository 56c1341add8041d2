#pragma once
// The integration tables the record panels show: the open project's
// integration-data model, or what a test hands in.
#include <QString>
#include <QVTTable.h>
#include <functional>

QVTTable integrationTable(const QString &name);
// Empty: the project's tables again.
void setIntegrationTableSource(std::function<QVTTable(const QString &)> source);

// A table of the open project itself (or of what a test hands in).
QVTTable projectTable(const QString &name);
void setProjectTableSource(std::function<QVTTable(const QString &)> source);
