/*
 * Builds the scene the player tests run on: rows for a viewer, a display scheme and tasks in the
 * project's tables, and box nodes in a PlainViewport. The helpers write rows that point at the
 * scheme made in SetUp, so they work only after it. A test writes its rows first and then creates
 * the movies that read them. The state manager's cache and the playing flag are shared by all
 * tests in the process, so both are reset before and after each one.
 */
#include "PlayersFixture.h"

#include "BoxNodes.h"

#include <ElementStateTrack.h>
#include <MirelProject.h>
#include <ScheduleStateManager.h>

void PlayersFixture::SetUp()
{
    Sim4DFixture::SetUp();
    addSpecialty(1, QStringLiteral("土建"));
    m_viewerRow = appendRow(table(QStringLiteral("simulate_viewer")), {{QStringLiteral("date_type"), 1}});
    m_viewer = std::make_unique<PlainViewport>();
    m_viewer->setViewerId(m_viewerRow.id64());
    m_scheme = appendRow(table(QStringLiteral("simulate_display_plan")),
                         {{QStringLiteral("name"), QStringLiteral("测试")}, {QStringLiteral("plan_type"), 1}})
                   .id64();
    ScheduleStateManager::instance()->setDirty();
    SimViewport::setSimulationPlaying(false);
}

void PlayersFixture::TearDown()
{
    // The order matters: the viewport deletes its tracks, which put their elements back and so
    // need living nodes. The nodes in turn were built on bare Edo pointers, so the Edo objects go
    // last.
    m_viewer.reset();
    m_nodes.clear();
    m_edos.clear();
    SimViewport::setSimulationPlaying(false);
    ScheduleStateManager::instance()->setDirty();
    Sim4DFixture::TearDown();
}

EdoNode *PlayersFixture::element(quint64 id, int type, int specialty, vgx::CVec3f lo, vgx::CVec3f hi, quint64 floor)
{
    auto edo = std::make_unique<Edo>(id, floor);
    edo->setTypeId(type);
    edo->setSpecialtyId(specialty);
    vgx::CRefPtr<EdoNode> node(new EdoNode(edo.get()));
    node->Tag().SetObjID(id);
    node->AddChild(testscene::boxNode(lo, hi));
    // The table gets a bare pointer; m_nodes and m_edos keep the node and its Edo alive. A
    // repeated id replaces the table entry while the earlier node lives on in m_nodes.
    m_viewer->getAllEdoNode()[floor][id] = node.get();
    m_nodes.push_back(node);
    m_edos.push_back(std::move(edo));
    return node.get();
}

void PlayersFixture::elementType(int typeId, const QString &group)
{
    // The counter runs on over all calls, so ids do not repeat. Each call adds its own group row,
    // even for a group name used before.
    static quint64 next = 1000;
    const quint64 groupId = ++next;
    addElementType(groupId, 1, group, 0);
    addElementType(++next, 1, QStringLiteral("T%1").arg(typeId), typeId, groupId);
}

void PlayersFixture::buildOrder(quint64 specialty, const QStringList &groups)
{
    // Rows from the last to the first: the order number gives the order.
    for (int i = groups.size() - 1; i >= 0; --i)
        appendRow(table(QStringLiteral("element_order")),
                  {{QStringLiteral("simulate_display_plan_id"), m_scheme}, {QStringLiteral("specialty_id"), specialty},
                   {QStringLiteral("element_type_name"), groups.at(i)}, {QStringLiteral("order_no"), i + 1}});
}

// A state can have several rows: a solid row and a hidden row together give a hidden state that
// still has a material.
void PlayersFixture::style(int state, int kind, quint32 rgb, int transparency)
{
    appendRow(table(QStringLiteral("simulate_display_config")),
              {{QStringLiteral("simulate_display_plan_id"), m_scheme}, {QStringLiteral("state_type"), state},
               {QStringLiteral("color_type"), kind}, {QStringLiteral("solid_color"), rgb},
               {QStringLiteral("transparency"), transparency}});
}

void PlayersFixture::feature(int typeId, int value)
{
    appendRow(table(QStringLiteral("simulate_dynm_feature")),
              {{QStringLiteral("simulate_display_plan_id"), m_scheme}, {QStringLiteral("element_type_id"), typeId},
               {QStringLiteral("feature"), value}});
}

QVTRecord PlayersFixture::task(const QString &start, const QString &end, const std::vector<quint64> &edos, int ganttRow)
{
    const QVTRecord t = appendRow(table(QStringLiteral("schedule")),
                                  {{QStringLiteral("schedule_type"), 0}, {QStringLiteral("start_date_plan"), start},
                                   {QStringLiteral("end_date_plan"), end}, {QStringLiteral("gantt_row"), ganttRow},
                                   {QStringLiteral("simulate_display_plan_id"), m_scheme}, {QStringLiteral("relate_state"), 1},
                                   {QStringLiteral("simulation_color"), int(0xFF112233u)}});
    // The relation is always written for floor 1, which is also the default floor of element().
    for (quint64 id : edos)
        appendRow(table(QStringLiteral("schedule_edo")),
                  {{QStringLiteral("schedule_id"), t.id64()}, {QStringLiteral("edo_id"), id}, {QStringLiteral("floor_id"), 1}});
    return t;
}

void PlayersFixture::setDateType(int type)
{
    // Set this before creating a movie. SetUp starts with 1; the track tests use 2 for real dates
    // alone and 3 for plan against real.
    m_viewerRow.setAsInteger(QStringLiteral("date_type"), type);
}

ElementStateTrack *PlayersFixture::trackOf(SimViewport &viewport, quint64 id)
{
    // The cast is unchecked, so it holds only for tracks filed by a schedule movie. A null track
    // stays null.
    return static_cast<ElementStateTrack *>(viewport.elementTrack(id));
}
