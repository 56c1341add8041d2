#pragma once
// The integration tables the record panels show: the open project's
// integration-data model, or what a test hands in.
#include <QString>
#include <QVTTable.h>
#include <functional>

QVTTable integrationTable(const QString &name);
// Empty: the project's tables again.
void setIntegrationTableSource(std::function<QVTTable(const QString &)> source);
