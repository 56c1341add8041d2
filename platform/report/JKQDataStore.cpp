/*
 * Holds the report's data sources and moves them to and from a data file. Lookups by name go
 * through indexOf() and source(), so a miss ends as a null pointer. Saving writes the one model
 * behind the table-engine sources; loading builds a new store with a source per table. Engine
 * exceptions are turned into a failed result with a message.
 */
#include "JKQDataStore.h"

#include "CJKQQVTDataSource.h"

#include <QCoreApplication>
#include <KRVException.h>
#include <QFileInfo>
#include <QVTDatabase.h>
#include <QVTEngine.h>
#include <QVTModelPersistent.h>
#include <QVTTables.h>

void JKQDataStore::add(std::unique_ptr<JKQDataSource> source, const QString &name, const QString &caption)
{
    if (!source)
        return;
    Item item;
    // Name and caption are read from the source before it is moved into the item; afterwards the
    // pointer is empty.
    item.name = name.isEmpty() ? source->name() : name;
    item.caption = caption.isEmpty() ? source->caption() : caption;
    item.source = std::move(source);
    m_items.push_back(std::move(item));
}

JKQDataSource *JKQDataStore::source(int index) const
{
    // The lower bound also serves find(), which hands on the -1 of a failed indexOf().
    return index >= 0 && index < count() ? m_items[size_t(index)].source.get() : nullptr;
}

QString JKQDataStore::sourceName(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)].name : QString();
}

QString JKQDataStore::sourceCaption(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)].caption : QString();
}

int JKQDataStore::indexOf(const QString &name) const
{
    // Names are not checked for duplicates when added; the earliest source of a name is the one
    // found.
    for (int i = 0; i < count(); ++i)
        if (m_items[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

JKQDataSource *JKQDataStore::find(const QString &name) const
{
    return source(indexOf(name));
}

bool JKQDataStore::saveDataFile(const QString &fileName, QString *error) const
{
    QVTModel model;
    // The first source with a model decides what is written. Sources of other kinds, or from
    // another model, do not reach the file.
    for (const Item &item : m_items)
        if (auto *q = dynamic_cast<CJKQQVTDataSource *>(item.source.get()); q && q->model()) {
            model = q->model();
            break;
        }
    try {
        if (!model) {
            // No table-engine source: an empty model, so the data file
            // still loads into an empty store.
            model = qvtEngine().createModel(false);
            model.setMode(0);
            model.add(model.New(QStringLiteral("DB")));
            model.setMode(2);
        }
        QVTModelPersistent(model).saveToFile(fileName);
    } catch (const KRVException &e) {
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

std::shared_ptr<JKQDataStore> JKQDataStore::loadDataFile(const QString &fileName, QString *error)
{
    if (!QFileInfo(fileName).isFile()) {
        if (error)
            *error = QCoreApplication::translate("JKQDataStore", "no data file %1").arg(fileName);
        return nullptr;
    }
    try {
        QVTModel model = qvtEngine().createModel(false);
        QVTModelPersistent(model).loadFromFile(fileName);
        auto store = std::make_shared<JKQDataStore>();
        if (model.databaseCount() > 0) {
            const QVTTables tables = model.databases(0).tables();
            // Each source keeps its view, table and model, so the loaded model outlives this
            // function's local handle. A file without a database gives an empty store, not an
            // error.
            for (int i = 0; i < tables.count(); ++i)
                store->add(std::make_unique<CJKQQVTDataSource>(tables.items(i).createView()));
        }
        return store;
    } catch (const KRVException &e) {
        if (error)
            *error = e.message();
        return nullptr;
    }
}
