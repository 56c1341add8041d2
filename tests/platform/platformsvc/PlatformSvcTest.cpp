/*
 * Checks how the shared nexus passes a posted event to the installed service and brings the
 * answers back as signals. The fixture copies each broadcast into a list that the tests compare
 * with what they posted or scripted. Answers arrive through the event loop, so a test has to let
 * the loop run before it looks at the list. The last test needs no nexus and looks at the request
 * event by itself.
 */
#include "CentralSvcEventFactory.h"
#include "CommunicationNexus.h"
#include "PlatformEvent.h"
#include "ScriptedPlatformService.h"
#include "UnavailablePlatformService.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace ZYVPlatformSvcComm;

namespace {

// Holds copies taken inside the signal handler, so the checks do not depend on how long the event
// lives.
struct Seen
{
    std::wstring name;
    quint64 id;
    std::wstring text;
};

class NexusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nexus = GetPlatformCommunicationNexus();
        // The nexus is one object shared by the tests, so a service left from elsewhere is dropped
        // before anything is posted.
        nexus->setService(nullptr);
        // With context as receiver the connection ends with the fixture; the nexus lives on and
        // would otherwise call a lambda whose this is gone.
        QObject::connect(nexus, &CCommunicationNexus::sigBroadCastMsg, &context, [this](IZYVPlatformEvent *e) {
            // The data is read as wide text for error events alone, since other events may carry
            // something else, such as a table delta.
            const bool isError = std::wstring(e->GetEventName()) == kZYVPlatformErrorEvent;
            seen.push_back({e->GetEventName(), e->GetEventID(),
                            isError ? std::wstring(static_cast<const wchar_t *>(e->GetEventData())) : std::wstring()});
        });
    }
    void TearDown() override { nexus->setService(nullptr); }

    CCommunicationNexus *nexus = nullptr;
    QObject context;
    std::vector<Seen> seen;
};

TEST_F(NexusTest, WithoutAServiceEveryEventIsAnsweredNotAvailable)
{
    EXPECT_EQ(GetPlatformCommunicationNexus(), nexus);
    ICentralServiceFileProcessEvent *request = ZYVCentralSvcEventFactory::CreateCentralServiceFileProcessEvent();
    // The project id doubles as the event id, which is how the 77 set here comes back in the
    // answer.
    request->Param().projectId = 77;
    nexus->PostPlatformEvent(request);
    // The caller gives up its reference before the answer is delivered, so the answer must not
    // rely on it.
    request->Release();
    // The answer comes from the event loop, never during the post.
    EXPECT_TRUE(seen.empty());
    // Waits for the answer itself: a fixed short wait ends early on a busy machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 5000));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, std::wstring(L"ZYVPlatformErrorEvent"));
    EXPECT_EQ(seen[0].id, 77u);
    EXPECT_EQ(seen[0].text, std::wstring(kPlatformServiceUnavailable));
}

TEST_F(NexusTest, ScriptedStepsArriveInOrderOncePerPost)
{
    auto service = std::make_unique<ScriptedPlatformService>();
    // Ownership moves to the nexus below; this plain pointer is good only while the service stays
    // installed.
    ScriptedPlatformService *script = service.get();
    std::vector<quint64> postedIds;
    script->onPost = [&](IZYVPlatformEvent *e) { postedIds.push_back(e->GetEventID()); };
    nexus->setService(std::move(service));

    std::vector<std::pair<std::wstring, double>> progress;
    QObject::connect(nexus, &CCommunicationNexus::sigProgressMsg, &context,
                     [&](const wchar_t *step, double f) { progress.emplace_back(step, f); });
    PlatformTableDelta delta;
    delta[QStringLiteral("segment")].insert(5, 1);
    script->addBroadcast(new PlatformEvent(kCentralSvcFileProcStartEvent, 3));
    script->addProgress(L"下载", 0.5);
    script->addBroadcast(PlatformEvent::withDelta(kCentralSvcFileProcResponseEvent, 3, delta));

    PlatformEvent request(L"anything", 3);
    nexus->PostPlatformEvent(&request);
    // The steps come from timers a few milliseconds apart: wait for the last one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 2; }, 5000));
    // Progress travels by its own signal, so three scripted steps give two broadcasts.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, std::wstring(L"CentralSvcFileProcStartEvent"));
    EXPECT_EQ(seen[1].name, std::wstring(L"CentralSvcFileProcResponseEvent"));
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].first, std::wstring(L"下载"));
    EXPECT_EQ(postedIds, std::vector<quint64>({3}));

    // The script was used up: a second post gets no answer.
    nexus->PostPlatformEvent(&request);
    // Silence has no condition to wait for, so the loop simply runs for a fixed time.
    QTest::qWait(20);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(script->postedCount(), 2);
}

TEST(CentralServiceEvents, RequestCarriesItsParametersAndSwitch)
{
    ICentralServiceFileProcessEvent *e = ZYVCentralSvcEventFactory::CreateCentralServiceFileProcessEvent();
    EXPECT_FALSE(e->Switch());
    e->Param().projectId = 9;
    e->Param().token = L"Bearer t";
    e->SetSwitch(true);
    EXPECT_TRUE(e->Switch());
    EXPECT_EQ(e->GetEventID(), 9u);
    EXPECT_EQ(std::wstring(e->GetEventName()), std::wstring(kCentralSvcFileProcEvent));
    EXPECT_EQ(static_cast<CentralServiceFileProcessParam *>(e->GetEventData())->token, std::wstring(L"Bearer t"));
    // The checks above are EXPECTs, which carry on after a failure, so the release is reached.
    e->Release();
}

} // namespace
