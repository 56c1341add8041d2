/*
 * Shows the building at a simulated date by keeping one state track per element and applying the
 * tracks at that time. showDate gets there in stages: it loads the nodes of the elements related
 * to the plan's tasks, builds one schedule movie per task to fill the tracks, then applies every
 * track. During a play, playTo replaces the full walk with an agenda of the tracks that are due,
 * and then runs the feature movies. Flags decide what is done again: m_nodesDirty for nodes,
 * m_settingsDirty for the display settings, m_trackOrderValid and m_agendaValid for the lists
 * derived from the track map.
 */
#include "SimModelViewer.h"

#include "SimViewerServices.h"

#include <Edo.h>
#include <EdoNode.h>
#include <Global.h>
#include <Matrix4Text.h>
#include <MirelEdoManager.h>
#include <MirelProject.h>
#include <SelectionSet.h>
#include <ZYVProgressBar.h>

#include <vgx/CScene.h>

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// Null until install() is called, so each use in this file tests the pointer first.
SimViewerServices *s_services = nullptr;

// The standard heap functions keep the greatest element in front, so the comparison is reversed to
// bring the earliest time there. Of the times 5 and 9, 9 ranks lower and 5 comes out first.
bool laterFirst(const std::pair<double, SimElementTrack *> &a, const std::pair<double, SimElementTrack *> &b)
{
    return a.first > b.first;
}

// A relation row with this floor id points to a row of max3d_edo instead of an element of a
// building floor.
constexpr quint64 kPlacedFloor = MirelEdoManager::kFloorId;

// Without a project the result is a null table, so callers test isNull() before they query it.
QVTTable projectTable(const char *name)
{
    MirelProject *project = MirelProject::instance();
    return project ? project->table(QLatin1String(name)) : QVTTable();
}

// Each diagonal entry may differ from 1 by at most 2^-22, while the other twelve are judged
// together: the sum of their squares may reach 2^-44. One stray entry of 2^-23 passes with 2^-46,
// but a shift of 0.001 gives 1e-6 and fails.
bool isIdentity(const float *m)
{
    double off = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const double v = m[r * 4 + c];
            if (r == c) {
                if (std::fabs(v - 1.0) > std::ldexp(1.0, -22))
                    return false;
            } else {
                off += v * v;
            }
        }
    return off <= std::ldexp(1.0, -44);
}

// Gives a placed model's node and graphic object the placement, unless
// nothing would change.
void setNodeTransform(const float *matrix, EdoNode *node)
{
    const vgx::CMatrix4f placement(matrix);
    const vgx::CMatrix4f *current = node->GetTransform();
    // A node without a transform counts as the identity, so an identity placement leaves it
    // without one. An existing transform is compared exactly, with no tolerance.
    if (!current ? isIdentity(matrix) : *current == placement)
        return;
    node->SetTransform(placement);
    if (Edo *edo = node->getEdo())
        if (IGraphicObject *graphic = edo->getGraphicObject()) {
            // The graphic object takes a matrix of doubles, so the sixteen floats are widened one
            // by one.
            double d[16];
            for (int i = 0; i < 16; ++i)
                d[i] = matrix[i];
            graphic->SetTransformation(vgx::CMatrix4d(d));
        }
}

} // namespace

SimViewerServices *SimViewerServices::instance()
{
    return s_services;
}

void SimViewerServices::install(SimViewerServices *services)
{
    s_services = services;
}

SimModelViewer::SimModelViewer(QWidget *parent) : ModelViewer(parent) {}

SimModelViewer::~SimModelViewer()
{
    deleteFeatureMovies();
    clearScheduleMovies();
}

// A property that was never set converts to 0.
quint64 SimModelViewer::viewerId() const
{
    return property("viewerId").toULongLong();
}

// Only the property changes here. Settings already read for the former id stay until
// applyViewerProperty marks them for reading again.
void SimModelViewer::setViewerId(quint64 id)
{
    setProperty("viewerId", QVariant::fromValue<quint64>(id));
}

// --- Display range and transparencies

void SimModelViewer::loadViewerSettings()
{
    if (!m_settingsDirty)
        return;
    m_transparency.clear();
    const quint64 id = viewerId();
    const QVTTable settings = projectTable("simulate_viewer_trans_setting");
    if (!settings.isNull()) {
        const QVTRecordList rows = settings.createRecordList(QStringLiteral("simulate_viewer_id = %1").arg(id));
        for (int i = 0; i < rows.count(); ++i) {
            const QVTRecord row = rows.at(i);
            // A row that is not enabled is left out, so its specialty falls back to 0 in
            // specialtyTransparency.
            if (row.asBoolean(QStringLiteral("enabled")))
                m_transparency.insert(int(row.asInteger(QStringLiteral("specialty_id"))),
                                      int(row.asInteger(QStringLiteral("transparency"))));
        }
    }
    const QVTTable viewers = projectTable("simulate_viewer");
    const QVTRecord row = viewers.isNull() ? QVTRecord() : viewers.findByID64(id);
    SimViewerServices *services = SimViewerServices::instance();
    if (!row.isNull() && services) {
        m_excludedFloors = services->idSetFromField(row, QStringLiteral("floor_id_list"));
        m_excludedTypes = services->idSetFromField(row, QStringLiteral("element_type_id_list"));
    }
    m_settingsDirty = false;
}

// Both sets hold what is hidden, so an id found in either one puts the element out of range.
bool SimModelViewer::isInDisplayRange(quint64 floorId, qint64 elementTypeId)
{
    loadViewerSettings();
    return !m_excludedFloors.contains(floorId) && !m_excludedTypes.contains(quint64(elementTypeId));
}

int SimModelViewer::specialtyTransparency(int specialtyId)
{
    loadViewerSettings();
    return m_transparency.value(specialtyId, 0);
}

void SimModelViewer::setDisplayRange(const QSet<quint64> &hiddenFloors, const QSet<quint64> &hiddenTypes)
{
    // Loading first clears m_settingsDirty. Otherwise the next question about the range would read
    // the rows and overwrite the sets given here.
    loadViewerSettings();
    m_excludedFloors = hiddenFloors;
    m_excludedTypes = hiddenTypes;
}

void SimModelViewer::setSpecialtyTransparencies(const QHash<int, int> &percent)
{
    // One flag covers the transparencies and both hidden sets, so the rows are read now to keep a
    // later load from replacing these values.
    loadViewerSettings();
    m_transparency = percent;
}

// --- Tracks and movies

const std::vector<SimElementTrack *> &SimModelViewer::trackOrder()
{
    // The list is a sorted copy of the map's values. std::less orders even pointers to unrelated
    // objects consistently, which the plain operator does not promise.
    if (!m_trackOrderValid) {
        m_trackOrder.assign(m_tracks.cbegin(), m_tracks.cend());
        // Walked in memory order the tracks and their nodes are read
        // nearly in sequence.
        std::sort(m_trackOrder.begin(), m_trackOrder.end(), std::less<SimElementTrack *>());
        m_trackOrderValid = true;
    }
    return m_trackOrder;
}

// The walk order and the agenda hold raw track pointers. Both must be rebuilt after any change of
// the map, or a replaced track would still be applied from the old lists.
void SimModelViewer::insertElementTrack(quint64 elementId, SimElementTrack *track)
{
    m_tracks.insert(elementId, track);
    m_trackOrderValid = false;
    m_agendaValid = false;
}

void SimModelViewer::applyElementTracks(double ms)
{
    for (SimElementTrack *track : trackOrder())
        track->apply(ms);
    // The quiet times in the agenda belong to the time of the last tick. After a jump to another
    // time they no longer hold, so the next tick starts afresh.
    m_agendaValid = false;
}

// Files a track by its quiet time: minus infinity goes to the busy list, a finite time to m_quiet,
// and plus infinity to neither, since nothing will change until the agenda is rebuilt. The negated
// test also sends a NaN to the busy list. This only appends, so the caller has to restore the heap
// order.
void SimModelViewer::fileInAgenda(SimElementTrack *track)
{
    const double until = track->quietUntil();
    if (!(until > -std::numeric_limits<double>::infinity()))
        m_busy.push_back(track);
    else if (until < std::numeric_limits<double>::infinity())
        m_quiet.emplace_back(until, track);
}

int SimModelViewer::advanceElementTracks(double ms)
{
    int applied = 0;
    // A quiet time is a promise for later times and unchanged tracks only. A step back or a noted
    // change voids it, and then every track is applied and filed again.
    if (!m_agendaValid || ms < m_agendaTime || m_agendaChanges != trackChanges()) {
        // This has to come before the filing, because quietUntil() describes the state after
        // apply(). It also brings m_trackOrder up to date, which the loop below reads directly.
        applyElementTracks(ms);
        m_quiet.clear();
        m_busy.clear();
        for (SimElementTrack *track : m_trackOrder)
            fileInAgenda(track);
        std::make_heap(m_quiet.begin(), m_quiet.end(), laterFirst);
        applied = int(m_trackOrder.size());
    } else {
        // m_due is empty between ticks, so the swap moves the busy tracks over and leaves m_busy
        // free for the refiling below.
        m_due.swap(m_busy);
        m_busy.clear();
        // The quiet time itself still counts as quiet. With entries at 100 and 250, a tick at 100
        // takes neither, and a tick at 200 takes the first and stops at the second.
        while (!m_quiet.empty() && m_quiet.front().first < ms) {
            std::pop_heap(m_quiet.begin(), m_quiet.end(), laterFirst);
            m_due.push_back(m_quiet.back().second);
            m_quiet.pop_back();
        }
        // All due tracks were taken out before any is filed again, so a track whose new quiet time
        // still lies before ms is applied once in this tick, not repeatedly.
        for (SimElementTrack *track : m_due) {
            track->apply(ms);
            const size_t quiet = m_quiet.size();
            fileInAgenda(track);
            // A grown m_quiet shows that the track was appended there; push_heap needs exactly
            // that one new entry at the end.
            if (m_quiet.size() != quiet)
                std::push_heap(m_quiet.begin(), m_quiet.end(), laterFirst);
        }
        applied = int(m_due.size());
        m_due.clear();
    }
    m_agendaValid = true;
    m_agendaTime = ms;
    // Read after the tracks were applied, so changes noted while they ran do not force a full walk
    // at the next tick.
    m_agendaChanges = trackChanges();
    return applied;
}

// The map and the lists are emptied before the tracks are deleted, so nothing reached through the
// viewer during the deletion still points to them.
void SimModelViewer::deleteElementTracks()
{
    const ElementTracks tracks = std::exchange(m_tracks, {});
    m_trackOrder.clear();
    m_trackOrderValid = false;
    m_agendaValid = false;
    m_quiet.clear();
    m_busy.clear();
    qDeleteAll(tracks);
}

// The member is emptied first, so a destructor that looks at the viewer finds no list of
// half-deleted movies.
void SimModelViewer::deleteFeatureMovies()
{
    const std::vector<SimMovie *> movies = std::exchange(m_featureMovies, {});
    for (SimMovie *movie : movies)
        delete movie;
}

void SimModelViewer::clearScheduleMovies()
{
    // A movie takes its entries out of the tracks, so the movies go first.
    const QHash<quint64, SimMovie *> movies = std::exchange(m_scheduleMovies, {});
    qDeleteAll(movies);
    deleteElementTracks();
    // The next showDate then goes through the related elements again and hides their nodes before
    // new movies are applied.
    m_nodesDirty = true;
}

QVTRecordList SimModelViewer::currentPlanTasks() const
{
    SimViewerServices *services = SimViewerServices::instance();
    return services ? services->currentPlanTasks() : QVTRecordList();
}

SimMovie *SimModelViewer::createFeatureMovie(SimModelViewer *viewer, const QVTRecord &row)
{
    SimViewerServices *services = SimViewerServices::instance();
    return services && !row.isNull() ? services->createFeatureMovie(viewer, row) : nullptr;
}

// Works in two passes. The first collects the related ids by floor and sets up placed models one
// at a time; the second creates the nodes the other elements lack and gathers graphics and nodes
// for loading in bulk. Nodes handled in either pass start out hidden.
void SimModelViewer::loadRelatedElements()
{
    if (!m_nodesDirty)
        return;
    loadEdoNodeCache();
    m_nodesDirty = false;

    EdoNodeTable &nodes = getAllEdoNode();
    nodes[kPlacedFloor];
    auto *manager = static_cast<MirelEdoManager *>(MirelEdoManager::instance());
    const QVTTable placed = projectTable("max3d_edo");
    QHash<quint64, QSet<quint64>> related;
    QHash<QString, EdoNodeHash> newPlaced;

    const QVTRecordList tasks = currentPlanTasks();
    for (int t = 0; t < tasks.count(); ++t) {
        const QVTRecordList relations =
            tasks.at(t).detailRecords(QStringLiteral("schedule_edo"), QStringLiteral("~schedule_id"));
        for (int r = 0; r < relations.count(); ++r) {
            const QVTRecord relation = relations.at(r);
            const quint64 floor = relation.asUInt64(QStringLiteral("floor_id"));
            const quint64 id = relation.asUInt64(QStringLiteral("edo_id"));
            if (floor == kPlacedFloor) {
                const QVTRecord row = placed.isNull() ? QVTRecord() : placed.findByID64(id);
                // Skipping here also keeps the id out of the related set, so the second pass never
                // sees a placed model without a row.
                if (row.isNull() || !manager)
                    continue;
                Edo *edo = manager->getEdo(kPlacedFloor, id);
                if (!edo)
                    edo = manager->addEdo(row);
                if (!edo)
                    continue;
                manager->loadPlacedModelGraphic(edo);
                const QString text = row.asString(QStringLiteral("transformation"));
                Matrix4d m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
                // An empty text leaves the identity set above in place.
                if (!text.isEmpty())
                    m = parseMatrix4Text(text.toLatin1());
                EdoNode *node = nodes[kPlacedFloor].value(id);
                if (!node) {
                    node = new EdoNode(edo);
                    node->Tag().SetObjID(id);
                    nodes[kPlacedFloor].insert(id, node);
                    newPlaced[edo->chunkID()].insert(id, node);
                    // The table holds just this one node while it is loaded and is cleared at
                    // once, so the next placed model does not load it again.
                    loadNode(newPlaced);
                    newPlaced.clear();
                }
                node->SetVisible(false);
                float f[16];
                for (int i = 0; i < 16; ++i)
                    f[i] = float(m[size_t(i)]);
                setNodeTransform(f, node);
            }
            related[floor].insert(id);
        }
    }

    if (!manager)
        return;
    const EdoManager::AllEdos &all = manager->getAllEdo();
    EdoManager::AllEdos toLoad;
    QHash<QString, EdoNodeHash> toNode;
    for (auto floor = related.cbegin(); floor != related.cend(); ++floor) {
        EdoNodeHash &floorNodes = nodes[floor.key()];
        const EdoManager::FloorEdos floorEdos = all.value(floor.key());
        for (quint64 id : floor.value()) {
            // The keys of the node table decide which elements are taken. A key may still hold a
            // null node, and that node is created below.
            if (!floorNodes.contains(id))
                continue;
            Edo *edo = floorEdos.value(id);
            if (!edo)
                continue;
            EdoNode *node = floorNodes.value(id);
            if (!node) {
                node = new EdoNode(edo);
                node->Tag().SetObjID(id);
                floorNodes.insert(id, node);
            }
            node->SetVisible(false);
            if (!edo->getGraphicObject()) {
                toLoad[floor.key()].insert(id, edo);
                // Children are queued under their own floor, which may differ from the parent's.
                for (int c = 0; c < edo->getChildCount(); ++c)
                    if (Edo *child = edo->getChild(c))
                        toLoad[child->floor()].insert(child->id(), child);
            }
            // A node without children is taken as not yet filled and is queued under its element's
            // chunk id.
            if (node->NumChildren() == 0)
                toNode[edo->chunkID()].insert(id, node);
        }
    }
    if (!toLoad.isEmpty())
        manager->loadGraphics(toLoad);
    if (!toNode.isEmpty())
        loadNode(toNode);
    setDirty();
}

// Does nothing while any schedule movie exists, so a full rebuild needs clearScheduleMovies first.
void SimModelViewer::buildScheduleMovies()
{
    if (!m_scheduleMovies.isEmpty())
        return;
    SimViewerServices *services = SimViewerServices::instance();
    if (!services)
        return;
    const QVTRecordList tasks = services->currentPlanTasks();
    ZYVProgressBar *bar = Global::s_pProgressBar.get();
    if (bar) {
        bar->SetDescription(L"正在刷新数据...");
        bar->SetMaximum(tasks.count());
        bar->UpdateValue(0);
        bar->SetVisible(true);
    }
    for (int i = 0; i < tasks.count(); ++i) {
        if (bar)
            bar->UpdateValue(i + 1);
        const QVTRecord task = tasks.at(i);
        if (task.dataIsNull(QStringLiteral("relate_state")))
            continue;
        if (SimMovie *movie = services->createScheduleMovie(this, task)) {
            // A task id that occurs twice keeps its last movie. insert() would overwrite the
            // pointer without deleting the former one; for a new id the value is null, and
            // deleting null does nothing.
            delete m_scheduleMovies.value(task.id64());
            m_scheduleMovies.insert(task.id64(), movie);
        }
    }
    if (bar)
        bar->SetVisible(false);
}

// --- The simulation

void SimModelViewer::showDate(qint64 time)
{
    m_currentDate = time;
    if (time == 0 || !isVisible())
        return;
    loadRelatedElements();
    // The movies fill the tracks, so they have to be built before the tracks are applied.
    buildScheduleMovies();
    applyElementTracks(double(time));
    zoomAllToScene();
    m_nodesDirty = false;
}

// The movies are dropped because buildScheduleMovies keeps existing ones. With date 0 or a hidden
// viewport they are built again only at a later call.
void SimModelViewer::refreshDisplaySettings()
{
    clearScheduleMovies();
    showDate(m_currentDate);
}

void SimModelViewer::applyViewerProperty()
{
    m_settingsDirty = true;
    loadViewerSettings();
    clearScheduleMovies();
    showDate(m_currentDate);
}

void SimModelViewer::onTaskDatesModified(const QVTRecordList &tasks)
{
    buildScheduleMovies();
    SimViewerServices *services = SimViewerServices::instance();
    for (int i = 0; i < tasks.count() && services; ++i) {
        const QVTRecord task = tasks.at(i);
        const auto it = m_scheduleMovies.find(task.id64());
        // A task without a movie is passed over; this handler replaces movies but adds none for
        // new tasks.
        if (it == m_scheduleMovies.end())
            continue;
        // The old movie goes before its successor is made, because its destructor takes its
        // entries out of the tracks. The slot is null meanwhile, so the map holds no dangling
        // pointer.
        delete it.value();
        it.value() = nullptr;
        if (SimMovie *movie = services->createScheduleMovie(this, task))
            it.value() = movie;
        else
            m_scheduleMovies.erase(it);
    }
    if (isVisible() && m_currentDate != 0) {
        applyElementTracks(double(m_currentDate));
        setDirty();
    }
}

void SimModelViewer::onTaskRelationsModified(const QVTRecordList &tasks)
{
    // Changed relations may name elements that have no node yet, so the nodes are loaded again
    // before the movies are replaced.
    m_nodesDirty = true;
    loadRelatedElements();
    buildScheduleMovies();
    SimViewerServices *services = SimViewerServices::instance();
    const QVTTable schedule = projectTable("schedule");
    for (int i = 0; i < tasks.count(); ++i) {
        const QVTRecord task = tasks.at(i);
        delete m_scheduleMovies.take(task.id64());
        // The task is looked up in the schedule again: one that was deleted loses its movie above
        // and gets no new one.
        if (!services || task.dataIsNull(QStringLiteral("relate_state")) || schedule.isNull()
            || schedule.findByID64(task.id64()).isNull())
            continue;
        if (SimMovie *movie = services->createScheduleMovie(this, task))
            m_scheduleMovies.insert(task.id64(), movie);
    }
    if (m_currentDate != 0 && isVisible()) {
        applyElementTracks(double(m_currentDate));
        setDirty();
        m_nodesDirty = false;
    }
}

void SimModelViewer::beginSimulation()
{
    if (!isVisible())
        return;
    getSelectionSet()->Clear();
    // Ends a play that may still be running. It also enables selection and menu, so it must come
    // before the two calls that disable them.
    endSimulation();
    buildScheduleMovies();
    loadRelatedElements();
    enableSelected(false);
    enableMenu(false);
    commandManager()->RemoveAllCommands();
    // Makes the first tick of the play apply every track.
    m_agendaValid = false;
    if (SimViewerServices *services = SimViewerServices::instance())
        services->reloadStates();
    const QVTTable features = projectTable("feature_animation");
    if (!features.isNull()) {
        const QVTRecordList rows =
            features.createRecordList(QStringLiteral("(simulate_viewer_id = %1) and (enabled = true)").arg(viewerId()));
        for (int i = 0; i < rows.count(); ++i)
            if (SimMovie *movie = createFeatureMovie(this, rows.at(i)))
                m_featureMovies.push_back(movie);
    }
    m_nodesDirty = false;
}

void SimModelViewer::playTo(qint64 time)
{
    if (!isVisible())
        return;
    // The first tick fixes the origin, so the key-frame animations start at 0 whatever the
    // simulated date is.
    if (!m_playStarted)
        m_playStart = time;
    // Key-frame time counts simulated days: a tick 36 hours after the first gives 129600000 /
    // 86400000 = 1.5. The subtraction is done in integers, because a float cannot hold
    // milliseconds since the epoch exactly.
    m_animation.update(float(double(time - m_playStart) / 86400000.0), true);
    m_playStarted = true;
    // The tracks run before the feature movies, so where both change the same node the feature
    // movie's value stays.
    advanceElementTracks(double(time));
    for (SimMovie *movie : m_featureMovies)
        movie->evaluate(time);
}

void SimModelViewer::endSimulation()
{
    if (!isVisible())
        return;
    enableSelected(true);
    enableMenu(true);
    executeCommand(QStringLiteral("Select"), this, 0);
    m_playStarted = false;
    m_agendaValid = false;
    deleteFeatureMovies();
}

void SimModelViewer::exportVRData()
{
    if (SimViewerServices *services = SimViewerServices::instance())
        services->exportVrData(this);
}

// --- Placed 3D models

vgx::CRefGroupNode *SimModelViewer::modelFileGroupNode(quint64 uniqueId)
{
    if (uniqueId == 0)
        return nullptr;
    auto &cache = placedModelGroups();
    const auto cached = cache.constFind(uniqueId);
    if (cached != cache.cend())
        return cached->get();
    auto *manager = static_cast<MirelEdoManager *>(MirelEdoManager::instance());
    vgx::CSceneNode *model = manager->modelFileNode(uniqueId);
    // A failure is not remembered, so the next request for this id tries again.
    if (!model)
        return nullptr;
    // The element manager's model is shared by every viewer and by the
    // placed copies. Key-frame playback flattens and poses the nodes it
    // plays, and the placement marks its preview's nodes as temporary, so
    // this viewer plays a copy of its own (sharing the model's geometry).
    vgx::CRefPtr<vgx::CSceneNode> copy(ViewerBase::copyModelTree(model));
    vgx::CRefPtr<vgx::CGroupNode> group(dynamic_cast<vgx::CGroupNode *>(copy.get()));
    // A model whose root is not a group gives null here, and the copy is released with its
    // reference pointer.
    if (!group)
        return nullptr;
    vgx::CRefPtr<vgx::CRefGroupNode> node(new vgx::CRefGroupNode(group.get()));
    m_animation.loadEntity(uniqueId, uniqueId, node.get());
    if (vgx::CScene *scene = viewer()->Scene())
        scene->GetRootNode()->AddChild(node.get());
    // The cache holds a reference of its own, so the raw pointer returned stays valid after the
    // local one is gone.
    cache.insert(uniqueId, node);
    setDirty();
    return node.get();
}

void SimModelViewer::animationTick(float time)
{
    m_animation.update(time, true);
    setDirty();
}
