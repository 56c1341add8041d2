#pragma once
// The data set of one craft report preview: the report's data model and its
// craft_report row; the rule that places report templates.
#include <QString>
#include <QVTModel.h>
#include <QVTRecord.h>

#include <memory>

class JKQDataStore;

class MatterReportParam
{
public:
    MatterReportParam(const QVTModel &model, const QVTRecord &report) : m_model(model), m_report(report) {}

    QVTModel model() const { return m_model; }
    QVTRecord report() const { return m_report; }
    // The report's own template: the report folder + "<id>.jkq".
    QString templateFilePath() const;

private:
    QVTModel m_model;
    QVTRecord m_report;
};

// Global::projectAppDir + "craft_report/" + fileName.
QString craftReportFilePath(const QString &fileName);

// A store with one source per table of the data set's model (database 0),
// in table order; empty for no data set or a model without tables.
std::shared_ptr<JKQDataStore> fillReportDataStore(MatterReportParam *param);
