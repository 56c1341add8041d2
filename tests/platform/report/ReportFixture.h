#pragma once
// A small craft-report data set on the table engine and templates over it.
#include <CJKQQVTDataSource.h>
#include <JKQDataStore.h>
#include <JKQMetaData.h>
#include <QVT.h>

#include <QString>
#include <QStringList>
#include <memory>

namespace reporttest {

struct ReportFixture {
    // rows tracked components in CraftReport; the second one is chosen
    // (CraftReportOneItem) and has one control check with two values.
    explicit ReportFixture(int rows = 3);

    QVTModel model;
    QVTTable report;  // CraftReport
    QVTTable oneItem; // CraftReportOneItem
    QVTTable checks;  // ctrlPoint_5
    QVTTable values;  // ctrlItemValue_5

    // One source per table, in table order (as the report data store is filled).
    std::shared_ptr<JKQDataStore> store() const;

    // The texts of component i (0-based) in report column order: code, name,
    // floor, trackers, planned date, property, control value.
    static QStringList rowTexts(int i);
};

// A template over the fixture: a header with the title and "第[#Page]页",
// a heading row and a bound row per component, then the chosen component
// with its checks and their values; a footer with the page number.
JKQMetaData craftTemplate();

// One header row, one bound detail row and one footer row, all of the given
// height (0.1 mm) and one column, over the source's field.
JKQMetaData oneColumnTemplate(const QString &binding, int rowHeight);

} // namespace reporttest
