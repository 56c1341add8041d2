#pragma once
// Picks one element property per element type of the given elements, for
// the batch filling of tracked components. Changes no table.
#include <Edo.h>

#include <QDialog>
#include <QVTRecord.h>
#include <QVector>

class QComboBox;
class QLabel;

class BatchSettingTrackCode : public QDialog
{
    Q_OBJECT
public:
    BatchSettingTrackCode();

    // Once, before exec(); the elements are not owned.
    void initData(const QVTRecord &record, const QVector<Edo *> &elements);
    // Per row, the chosen "element_type_property" id, 0 for an empty row.
    QVector<quint64> selectedPropertyIds() const;

    struct Row
    {
        QLabel *label = nullptr;
        QComboBox *combo = nullptr;
    };
    const QVector<Row> &rows() const { return m_rows; }

public slots:
    void onConfirm();
    void onCancel();

private:
    void fillPropertyCombo(QComboBox *combo, int elementType) const;
    void layOut();

    QVTRecord m_record;
    QVector<Edo *> m_elements;
    // In the order of the element types' first appearance.
    QVector<Row> m_rows;
};
