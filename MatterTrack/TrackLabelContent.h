#pragma once
// Content of a tracking label: the property rows of a component (detail
// lines, then an element's properties by group), which of them are lines
// of the label and in what order, and the QR scan link.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// Names of the label lines last chosen in a print or export run.
extern QVector<QString> g_lastPrintPropertyNames;

class TrackLabelContent
{
public:
    struct Row
    {
        int id = 0;
        int parentId = 0; // 0: a top row
        QString name;
        int type = 2;     // 1 group, 2 property
        bool isPrint = false;
        QString value;
    };
    // One property of an element as the graphics library gives it.
    struct ElementProperty
    {
        QString key, displayName, groupName;
        int valueType = 0;
        QString value;
        bool visible = true;
        double order = 0;
    };
    struct Element
    {
        QString specialtyName, elementTypeName;
        QList<ElementProperty> properties; // in key order
    };

    // "…/mirel/mirel-app/freePermission/#/TrackScan?p=GJ;<project>;<key>".
    static QString scanLink(const QString &serviceUrl, const QString &projectId, const QString &detailKey);

    // Rows and label lines for the detail lines and, when given, the element.
    void fill(const QVector<QPair<QString, QString>> &lines, const Element *element, bool useLastSelection);
    void clear();

    const QList<Row> &rows() const { return m_rows; }
    const Row *row(int id) const;
    // Label lines in order, as (name, value).
    QList<QPair<QString, QString>> labelLines() const;
    QList<int> labelOrder() const { return m_order; }

    // "选择" of a row changed: the line goes to the end, or away.
    void setPrinted(int rowId, bool on);
    // Swaps the row's line with the one before / after; false when it cannot move.
    bool moveUp(int rowId);
    bool moveDown(int rowId);
    bool canMoveUp(int rowId) const;
    bool canMoveDown(int rowId) const;
    // Replaces g_lastPrintPropertyNames by the names of the lines.
    void storeLineNames() const;

private:
    int addRow(int parentId, const QString &name, int type, bool isPrint, const QString &value);
    Row *rowById(int id);
    bool swapWith(int rowId, int step);

    QList<Row> m_rows;
    QList<int> m_order;
    QHash<int, QPair<QString, QString>> m_labels;
    QHash<QString, int> m_found;
    int m_nextId = 1;
};
