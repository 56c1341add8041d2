/*
 * Keeps the chosen values of the filter rows and shows them as a two-column table, the row's name
 * beside the captions of its values. Values arrive as text joined by ";", are stored as integers
 * for the rows with codes and as strings for grades and diameters, and leave as the same kind of
 * text or as captions. Each setter that takes such text resets the whole model, so views read
 * everything again and indexes taken before it must not be reused.
 */
#include "BarQueryModel.h"

#include "RebarCodes.h"

namespace {

// Empty text gives an empty list, and "1;;3" gives "1" and "3".
QStringList parts(const QString &text)
{
    return text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString codesText(const QVector<int> &codes)
{
    QStringList out;
    for (int c : codes)
        out << QString::number(c);
    return out.join(QLatin1Char(';'));
}

// Gives one caption per code, in the stored order and with duplicates kept, so the text lines up
// with codesText for the same codes.
QString captions(const QVector<int> &codes, QString (*caption)(int))
{
    QStringList out;
    for (int c : codes)
        out << caption(c);
    return out.join(QLatin1Char(';'));
}

} // namespace

BarQueryModel::BarQueryModel(QObject *parent) : QAbstractTableModel(parent) {}

int BarQueryModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent must report zero here and in columnCount.
    return parent.isValid() ? 0 : RowCount;
}

int BarQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant BarQueryModel::data(const QModelIndex &index, int role) const
{
    // The row bound protects names[], whose entries follow the order of the Row enum; a new row
    // needs an entry there as well.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= RowCount)
        return QVariant();
    if (index.column() == 0) {
        static const char *const names[] = {"类型", "归类", "级别", "直径", "搭接类型"};
        return tr(names[index.row()]);
    }
    if (index.column() == 1)
        return captionText(index.row());
    return QVariant();
}

QVariant BarQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("查询规则");
    if (section == 1)
        return tr("查询范围");
    return QVariant();
}

Qt::ItemFlags BarQueryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without the editable flag a view would not open an editor on this column, though setData
    // stores nothing that the editor writes back.
    if (index.column() == 1)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool BarQueryModel::setData(const QModelIndex &index, const QVariant &, int)
{
    // Values change only through the settings dialog.
    return index.isValid();
}

// The codes argument is one of the model's own vectors, so it may change only between the begin
// and end of the reset. A part that is not a number is stored as 0, the result of a failed toInt:
// "2;x" becomes 2 and 0.
void BarQueryModel::setCodes(QVector<int> &codes, const QString &text)
{
    beginResetModel();
    codes.clear();
    for (const QString &p : parts(text))
        codes.append(p.toInt());
    endResetModel();
}

void BarQueryModel::setTypeCodes(const QString &text)
{
    setCodes(m_types, text);
}

void BarQueryModel::setClassificationCodes(const QString &text)
{
    setCodes(m_classes, text);
}

void BarQueryModel::setJointCodes(const QString &text)
{
    setCodes(m_joints, text);
}

void BarQueryModel::setGradeTexts(const QString &text)
{
    beginResetModel();
    m_grades = parts(text).toVector();
    endResetModel();
}

void BarQueryModel::setDiameterTexts(const QString &text)
{
    beginResetModel();
    m_diameters = parts(text);
    endResetModel();
}

// A row outside the enum is ignored without a reset, so views are not disturbed.
void BarQueryModel::setRowValues(int row, const QString &text)
{
    switch (row) {
    case TypeRow: setTypeCodes(text); break;
    case ClassificationRow: setClassificationCodes(text); break;
    case GradeRow: setGradeTexts(text); break;
    case DiameterRow: setDiameterTexts(text); break;
    case JointRow: setJointCodes(text); break;
    default: break;
    }
}

QString BarQueryModel::typeCodesText() const
{
    return codesText(m_types);
}

QString BarQueryModel::classificationCodesText() const
{
    return codesText(m_classes);
}

QString BarQueryModel::gradesText() const
{
    return QStringList(m_grades.toList()).join(QLatin1Char(';'));
}

QString BarQueryModel::diametersText() const
{
    return m_diameters.join(QLatin1Char(';'));
}

QString BarQueryModel::jointCodesText() const
{
    return codesText(m_joints);
}

// Codes need a caption function to become readable; grades and diameters are stored as the text to
// show, so they are just joined.
QString BarQueryModel::captionText(int row) const
{
    switch (row) {
    case TypeRow: return captions(m_types, barTypeText);
    case ClassificationRow: return captions(m_classes, barClassificationText);
    case GradeRow: return gradesText();
    case DiameterRow: return diametersText();
    case JointRow: return captions(m_joints, jointTypeText);
    default: return QString();
    }
}
