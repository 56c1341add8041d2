#pragma once
// Picks one building and some of its floors for a batch label export.
#include <QDialog>

class MultiComboBox;
class QComboBox;
class QDialogButtonBox;

namespace Sim4DModule {

class SelectExportFloors : public QDialog
{
    Q_OBJECT
public:
    explicit SelectExportFloors(QWidget *parent = nullptr);

    // Lists the buildings, selects buildingId (else the first) and marks
    // its floors named in floorIds (ids joined by ";").
    void init(const QString &floorIds, quint64 buildingId);
    quint64 buildingId() const;
    // The floors collected by the last accept(), joined by ";".
    QString floorIds() const;

    QComboBox *buildingBox() const { return m_pcmbBuilding; }
    MultiComboBox *floorList() const { return m_pcmbMulFloor; }

public slots:
    void accept() override;
    void SlotBuildingChange(int nIndex);

protected:
    // The refusal without marked floors; a test reads it instead.
    virtual void prompt(const QString &text);

private:
    void addFloors(quint64 buildingId, const QStringList &marked);

    QComboBox *m_pcmbBuilding = nullptr;
    MultiComboBox *m_pcmbMulFloor = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QStringList m_floorIds;
};

} // namespace Sim4DModule
