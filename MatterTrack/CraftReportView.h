#pragma once
// What the craft-report data hands its reports to: a preview and a designer
// on the report engine. The windows own the view; the data side only drives it.
#include <QString>

class MatterReportParam;

class CraftReportView
{
public:
    virtual ~CraftReportView() = default;

    // Previews the data set (its model and its report's template).
    virtual void updateReportWidget(MatterReportParam *reportParam) = 0;
    // Shows or hides the preview.
    virtual void setReportVisible(bool visible) = 0;
    // Stops the page build that runs.
    virtual void cancelBuild() = 0;
    virtual void print() = 0;
    // Opens the designer on a template file with the previewed data.
    virtual void designReport(QString file) = 0;
};
