#pragma once
// Lays a template out over a data store, page after page. start() builds
// in short steps on the event loop (pageAdded after each new page,
// finished at the end); buildAll() builds the rest at once.
// setCanceled(true) stops a build; the pages made so far stay.
#include "JKQDataStore.h"
#include "JKQMetaData.h"
#include "JKQPage.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

class JKQPageBuilder : public QObject
{
    Q_OBJECT
public:
    // pattern: the template's own texts, bindings not filled, each detail
    // row once.
    JKQPageBuilder(std::shared_ptr<const JKQMetaData> metaData, std::shared_ptr<JKQDataStore> store,
                   bool pattern = false, QObject *parent = nullptr);
    ~JKQPageBuilder() override;

    void start();
    void buildAll();
    bool canceled() const { return m_canceled; }
    void setCanceled(bool canceled);
    bool isFinished() const { return m_finished; }
    bool isRunning() const { return m_running && !m_canceled && !m_finished; }

    int pageCount() const { return int(m_pages.size()); }
    const JKQPage &page(int index) const { return m_pages[size_t(index)]; }
    const std::vector<JKQPage> &pages() const { return m_pages; }
    const std::shared_ptr<const JKQMetaData> &metaData() const { return m_meta; }

    // Longest time one step may take on the event loop, in milliseconds.
    void setStepBudget(int ms) { m_budget = ms; }

signals:
    void pageAdded(int pageCount);
    void finished();

private:
    struct Impl;
    bool buildSome(int budgetMs);
    void step();

    std::shared_ptr<const JKQMetaData> m_meta;
    std::shared_ptr<JKQDataStore> m_store;
    std::unique_ptr<Impl> d;
    std::vector<JKQPage> m_pages;
    bool m_canceled = false;
    bool m_finished = false;
    bool m_running = false;
    QTimer m_timer;
    int m_budget = 15;
};
