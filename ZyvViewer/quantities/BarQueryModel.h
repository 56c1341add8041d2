#pragma once
// The five rows of the rebar filter (type, classification, grade, diameter,
// joint type), each with the values chosen for it.
#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

class BarQueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Row { TypeRow = 0, ClassificationRow, GradeRow, DiameterRow, JointRow, RowCount };

    explicit BarQueryModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Each takes the values joined by ";" (empty parts skipped).
    void setTypeCodes(const QString &text);
    void setClassificationCodes(const QString &text);
    void setGradeTexts(const QString &text);
    void setDiameterTexts(const QString &text);
    void setJointCodes(const QString &text);
    void setRowValues(int row, const QString &text);

    // The stored values joined by ";" (codes in decimal).
    QString typeCodesText() const;
    QString classificationCodesText() const;
    QString gradesText() const;
    QString diametersText() const;
    QString jointCodesText() const;

    const QVector<int> &typeCodes() const { return m_types; }
    const QVector<int> &classificationCodes() const { return m_classes; }
    const QVector<QString> &gradeTexts() const { return m_grades; }
    const QStringList &diameterTexts() const { return m_diameters; }
    const QVector<int> &jointCodes() const { return m_joints; }
    // What column 1 shows for the row.
    QString captionText(int row) const;

private:
    void setCodes(QVector<int> &codes, const QString &text);

    QVector<int> m_types, m_classes, m_joints;
    QVector<QString> m_grades;
    QStringList m_diameters;
};
