/*
 * Fills a small set of in-memory tables and checks the number each overlay counter gets from them,
 * then checks the value sequence of the light pulse. The fixture installs a table source that
 * recountOverlayCounters() reads by table name, so a test can add records, or hide a table, and
 * simply count again.
 */
#include "IntegrationTables.h"
#include "OverlayCounters.h"
#include "TableFixture.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// A small integration model with records of every counted state and some
// that no counter takes.
class OverlayCountersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qs = m.addTable("quality_safety", {{"type", qdtInteger}, {"status", qdtInteger}});
        files = m.addTable("virtual_project_file", {{"file_name", qdtString}});
        forms = m.addTable("virtual_zyv_integrate", {{"sign_status", qdtInteger}});
        disc = m.addTable("virtual_disclosure_integration", {{"status", qdtInteger}});
        nodes = m.addTable("virtual_node_model_integration", {{"file_name", qdtString}});
        marks = m.addTable("virtual_zyv_integration_mark", {{"edo_name", qdtString}});
        schemes = m.addTable("virtual_scheme_integration", {{"status", qdtString}});
        m.ready();
        // The lambda reads the fixture's members at each call, so a name added to missing later
        // takes effect at the next recount. Hidden and unknown names give a default QVTTable.
        setIntegrationTableSource([this](const QString &name) {
            for (const QVTTable &t : {qs, files, forms, disc, nodes, marks, schemes})
                if (t.name() == name && !missing.contains(name))
                    return t;
            return QVTTable();
        });
    }
    // The source captures this, and the fixture is destroyed after its test, so the source must
    // not stay installed.
    void TearDown() override { setIntegrationTableSource({}); }

    tabletest::Model m;
    QVTTable qs, files, forms, disc, nodes, marks, schemes;
    QSet<QString> missing;
};

TEST_F(OverlayCountersTest, EmptyTablesCountZero)
{
    const QMap<QString, int> counts = recountOverlayCounters();
    // Asserted first, since the loop below would pass on an empty map without checking anything.
    ASSERT_EQ(counts.size(), overlayCounters().size());
    for (auto it = counts.begin(); it != counts.end(); ++it)
        EXPECT_EQ(it.value(), 0) << it.key().toStdString();
}

TEST_F(OverlayCountersTest, EachCounterTakesItsOwnRecords)
{
    quint64 id = 1;
    // (type, status) pairs of quality and safety issues, with how many.
    const struct {
        // Waiting for verification is status 7 for type 0 but 3 for type 1, so the 4 records of
        // (0, 3) and the 8 of (1, 7) are not counted, nor are the 9 of type 2.
        int type, status, n;
    } issues[] = {{0, 1, 3}, {0, 2, 1}, {0, 7, 2}, {0, 3, 4}, {1, 1, 5}, {1, 2, 6}, {1, 3, 7}, {1, 7, 8}, {2, 1, 9}};
    for (const auto &i : issues)
        for (int k = 0; k < i.n; ++k)
            m.add(qs, id++, {{"type", i.type}, {"status", i.status}});
    for (int s : {1, 1, 2, 3, 3, 3, 0})
        m.add(forms, id++, {{"sign_status", s}});
    for (int s : {0, 1, 1, 2, 2, 2, 5})
        m.add(disc, id++, {{"status", s}});
    // The match is exact: "ended" in lower case, "REJECT" and the empty status add to no counter,
    // which leaves 1, 2 and 1.
    for (const char *s : {"UNSTARTED", "PROCESSING", "PROCESSING", "ENDED", "REJECT", "", "ended"})
        m.add(schemes, id++, {{"status", s}});
    // Files, nodes and marks are counted per record, whatever their fields hold, so empty ones
    // will do.
    for (int k = 0; k < 4; ++k)
        m.add(files, id++, {});
    m.add(nodes, id++, {});
    for (int k = 0; k < 2; ++k)
        m.add(marks, id++, {});

    const QMap<QString, int> expected{
        {"m_qualityWaitChange", 3}, {"m_qualityWaitReview", 1}, {"m_qualityWaitVerify", 2},
        {"m_safetyWaitChange", 5},  {"m_safetyWaitReview", 6},  {"m_safetyWaitVerify", 7},
        {"m_projectFile", 4},       {"m_formWaitSign", 2},      {"m_formSigned", 1},
        {"m_fromExecuted", 3},      {"m_discloureWait", 1},     {"m_discloureComplete", 2},
        {"m_discloureExcuted", 3},  {"m_btnNodeModel", 1},      {"m_btnComments", 2},
        {"m_schemeUnstarted", 1},   {"m_schemeProcessing", 2},  {"m_schemeEnded", 1},
    };
    EXPECT_EQ(recountOverlayCounters(), expected);

    // A table the model lacks counts 0; the others still count.
    missing << "virtual_zyv_integrate";
    const QMap<QString, int> without = recountOverlayCounters();
    EXPECT_EQ(without.value("m_formWaitSign"), 0);
    EXPECT_EQ(without.value("m_schemeEnded"), 1);
}

TEST(LightPulseTest, SwingsInStepsOfFifteen)
{
    LightPulse pulse;
    QList<int> seen;
    for (int i = 0; i < 30; ++i)
        seen << pulse.step();
    QList<int> expected;
    // Rising from -185 to 10 takes 14 values, falling from -5 to -200 another 14; neither end is
    // repeated at the turn.
    for (int v = -185; v <= 10; v += 15)
        expected << v;
    for (int v = -5; v >= -200; v -= 15)
        expected << v;
    expected << -185 << -170;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seen.indexOf(-200), 27) << "back at the start after 28 ticks";
}

} // namespace
