#pragma once
// The data sources a report reads, in the order they were added.
#include "JKQDataSource.h"

#include <QString>
#include <memory>
#include <vector>

class JKQDataStore
{
public:
    // Takes the source; an empty name or caption keeps the source's own.
    void add(std::unique_ptr<JKQDataSource> source, const QString &name = QString(), const QString &caption = QString());
    int count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    JKQDataSource *source(int index) const;
    QString sourceName(int index) const;
    QString sourceCaption(int index) const;
    // Index of the source named so, without regard to case; -1 when none.
    int indexOf(const QString &name) const;
    JKQDataSource *find(const QString &name) const;

    // The ".QVT" data file: the table-engine model behind the sources
    // (written atomically). False with the reason when there is none or the
    // write fails.
    bool saveDataFile(const QString &fileName, QString *error = nullptr) const;
    // A store of one source per table of the data file's first database,
    // in table order; null with the reason when the file does not load.
    static std::shared_ptr<JKQDataStore> loadDataFile(const QString &fileName, QString *error = nullptr);

private:
    struct Item {
        std::unique_ptr<JKQDataSource> source;
        QString name;
        QString caption;
    };
    std::vector<Item> m_items;
};
