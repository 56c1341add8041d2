#pragma once
// Shows the stored integer solid_color as an opaque colour and stores an
// edited colour back as its rgba() integer.
#include <QObject>
#include <QVTGridEvents.h>

namespace Sim4DModule {

class SettingDataSourceEvent : public QObject, public QVTQueryCellValueEvent, public QVTQueryEditHideEvent
{
    Q_OBJECT
public:
    using QObject::QObject;

    void onQueryCellValue(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record, int role,
                          QVariant &value) override;
    void onQueryEditHide(QVTCustomRowNode *node, int column, const QVTField &field, const QVTRecord &record,
                         QVariant &value) override;

    // The two conversions on their own.
    static QColor colorOf(qint64 stored);
    static qint32 storedOf(const QVariant &value);
};

} // namespace Sim4DModule
