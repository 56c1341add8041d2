// Editing actions of the 4D window: the feature-animation command started on
// the current viewport, camera key frames, the display-settings dialog in a
// transaction, and the state style of every scheme.
#include "WindowFixture.h"

#include <KRVException.h>
#include <ModelViewer.h>
#include <ScheduleStateManager.h>
#include <SimDisplaySettingDlg.h>
#include <Ui_Sim4D.h>
#include <InstantPopupButton.h>

#include <vgx/CCamera.h>
#include <vgx/CCommand.h>
#include <vgx/CViewer.h>
#include <vgx/XRegHelper.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// What the recording commands saw when asked to start.
struct Started
{
    QString name;
    quint64 featureAnimationId = 0;
    quint64 parentId = 0;
};
// Global because the factory creates the commands and the tests never hold one. It is emptied in
// set-up and before each case that counts starts.
QList<Started> g_started;

// Takes the place of an animation command and notes which one was started and what the viewport's
// properties held at that moment. This shows that the window sets the properties before it starts
// the command, not after.
class RecordingCommand : public vgx::CCommand
{
public:
    explicit RecordingCommand(const QString &name) : m_name(name) {}
    bool Initial(int, void *context) override
    {
        // A void pointer has to be cast back to the type it was made from, here ModelViewer,
        // before going on to QObject; a direct cast would skip any pointer adjustment between the
        // two. A property that was never set reads as 0.
        auto *viewer = static_cast<QObject *>(static_cast<ModelViewer *>(context));
        g_started.append({m_name, viewer->property("featureAnimationId").toULongLong(),
                          viewer->property("parentId").toULongLong()});
        return false;
    }

private:
    QString m_name;
};

void registerRecorders()
{
    for (const wchar_t *name : {L"TextAnimation", L"PicAnimation", L"ColorAnimation", L"PathAnimation",
                                L"ShowHideAnimation"}) {
        const QString text = QString::fromWCharArray(name);
        // The lambda takes the text by value because the factory calls it after this loop's
        // variables are gone.
        vgx::XRegHelper<std::wstring> reg({name, 3}, [text] { return new RecordingCommand(text); },
                                          &vgx::CCommand::GetFactory());
    }
}

class Sim4DEditingTest : public WindowFixture
{
protected:
    // The recorders and the prepare hook are in place before makeWindow, so the window's scheme
    // comes up with viewport 901.
    void SetUp() override
    {
        WindowFixture::SetUp();
        registerRecorders();
        g_started.clear();
        const QVTRecord row = simulation(QStringLiteral("编辑"));
        simulationId = row.id64();
        prepare = [](FakeScheme *s) { s->addFakeViewer(901, true); };
        makeWindow();
    }
    QVTRecord featureRow(int type, const QString &keyFrame = QString())
    {
        return appendRow(table(QStringLiteral("feature_animation")),
                         {{QStringLiteral("feature_type"), type}, {QStringLiteral("key_frame"), keyFrame}});
    }
    // The same viewport serves for placing the camera and for reading the properties the window
    // sets.
    ModelViewer *viewer() const { return scheme(simulationId)->fakeViewer(); }
    // Only the position varies. Direction and up are different unit vectors, so a key frame that
    // swapped them would be noticed.
    void placeCamera(float x, float y, float z)
    {
        vgx::CCamera *camera = viewer()->viewer()->GetCamera();
        camera->SetPosition({x, y, z});
        camera->SetDirection({0, 1, 0});
        camera->SetUpDirection({0, 0, 1});
    }
    // Text that does not parse, or whose root is not an object, gives an empty object, so a
    // failure shows up as missing keys.
    static QJsonObject json(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }
    quint64 simulationId = 0;
};

TEST_F(Sim4DEditingTest, CommandNamesByFeatureType)
{
    // The table goes past both ends of the range: -1, 6 and 7 give an empty name, while 0 gives
    // the word none, for which no recorder is registered.
    const struct
    {
        int type;
        const char *name;
    } cases[] = {{-1, ""}, {0, "none"},           {1, "TextAnimation"},     {2, "PicAnimation"}, {3, "ColorAnimation"},
                 {4, "PathAnimation"}, {5, "ShowHideAnimation"}, {6, ""}, {7, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(Sim4D::commandNameOf(c.type), QString::fromLatin1(c.name)) << c.type;
}

TEST_F(Sim4DEditingTest, TheRowsTypeWinsOverTheOnePassed)
{
    const quint64 color = featureRow(3).id64();
    const quint64 text = featureRow(1).id64();
    const struct
    {
        const char *name;
        quint64 id;
        quint64 parent;
        int passed;
        QString started; // empty: no command started
    } cases[] = {
        {"colour row, text passed", color, 5, 1, QStringLiteral("ColorAnimation")},
        {"text row, nothing passed", text, 6, 0, QStringLiteral("TextAnimation")},
        {"new path", 0, 7, 4, QStringLiteral("PathAnimation")},
        {"a row that is gone keeps the type passed", 999999, 8, 2, QStringLiteral("PicAnimation")},
        {"camera", 0, 9, 6, QString()},
        {"none", 0, 10, 0, QString()},
    };
    for (const auto &c : cases) {
        g_started.clear();
        window->slotAddOrEditAnimation(c.id, c.parent, c.passed);
        // Both properties are set even when no command follows, so they are checked before the
        // branch.
        EXPECT_EQ(viewer()->property("featureAnimationId").toULongLong(), c.id) << c.name;
        EXPECT_EQ(viewer()->property("parentId").toULongLong(), c.parent) << c.name;
        if (c.started.isEmpty()) {
            EXPECT_TRUE(g_started.isEmpty()) << c.name;
            continue;
        }
        // This must stop the test on failure, since the lines below index the list.
        ASSERT_EQ(g_started.size(), 1) << c.name;
        EXPECT_EQ(g_started[0].name, c.started) << c.name;
        EXPECT_EQ(g_started[0].featureAnimationId, c.id) << c.name;
        EXPECT_EQ(g_started[0].parentId, c.parent) << c.name;
    }
}

TEST_F(Sim4DEditingTest, TwoCapturesOnADateLeaveOneKeyFrameAndForeignMembersStay)
{
    // The row starts with a key frame of another date and a member the window does not know; both
    // have to survive the captures.
    QVTRecord row = featureRow(6, QStringLiteral(R"({"type":6,"keyFrame":{"2020-03-01":"1,2,3_0,0,1_0,1,0"},"note":"x"})"));
    placeCamera(10, 20, 30);
    window->slotEditCameraAni(row.id64(), QDate(2020, 3, 2));
    // The second capture on the same date must replace the first. These values are exact in a
    // float, so the six decimals compared below are exact too.
    placeCamera(-4.5f, 0.25f, 7);
    window->slotEditCameraAni(row.id64(), QDate(2020, 3, 2));

    const QString text = row.asString(QStringLiteral("key_frame"));
    // Matches a line break followed by at least three spaces, which compact JSON would not
    // contain.
    EXPECT_TRUE(text.contains(QStringLiteral("\n   "))) << "written indented";
    const QJsonObject root = json(text);
    EXPECT_EQ(root.value(QStringLiteral("type")).toInt(), 6);
    EXPECT_EQ(root.value(QStringLiteral("note")).toString(), QStringLiteral("x"));
    const QJsonObject frames = root.value(QStringLiteral("keyFrame")).toObject();
    // QJsonObject returns its keys sorted, so ISO dates come out in date order.
    EXPECT_EQ(frames.keys(), (QStringList{QStringLiteral("2020-03-01"), QStringLiteral("2020-03-02")}));
    EXPECT_EQ(frames.value(QStringLiteral("2020-03-01")).toString(), QStringLiteral("1,2,3_0,0,1_0,1,0"));
    // The groups are position, up direction and direction, in that order: 0,0,1 is the up vector
    // set by placeCamera and 0,1,0 the direction.
    EXPECT_EQ(frames.value(QStringLiteral("2020-03-02")).toString(),
              QStringLiteral("-4.500000,0.250000,7.000000_0.000000,0.000000,1.000000_0.000000,1.000000,0.000000"));
}

TEST_F(Sim4DEditingTest, AKeyFrameTextThatDoesNotParseStartsAnew)
{
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {{"empty", QString()}, {"broken", QStringLiteral("{\"keyFrame\": {")}, {"an array", QStringLiteral("[1,2]")},
                 {"keyFrame not an object", QStringLiteral(R"({"type":6,"keyFrame":"x"})")}};
    // Placed once for all cases, as only the date keys are compared.
    placeCamera(1, 2, 3);
    for (const auto &c : cases) {
        QVTRecord row = featureRow(6, c.text);
        window->slotEditCameraAni(row.id64(), QDate(2021, 1, 5));
        // In each case the result holds just the new date, so unusable old text is replaced and
        // does not block the capture.
        const QJsonObject frames = json(row.asString(QStringLiteral("key_frame"))).value(QStringLiteral("keyFrame")).toObject();
        EXPECT_EQ(frames.keys(), QStringList{QStringLiteral("2021-01-05")}) << c.name;
    }
    // A row that is not there: nothing written, nothing thrown.
    window->slotEditCameraAni(987654, QDate(2021, 1, 5));
}

TEST_F(Sim4DEditingTest, DisplaySettingsRollBackOnCancelAndOnAnyThrow)
{
    enum Outcome { Accept, Cancel, ThrowEngine, ThrowOther };
    const struct
    {
        const char *name;
        Outcome outcome;
        bool kept;
        QString message;
    } cases[] = {
        {"accepted", Accept, true, QString()},
        {"cancelled", Cancel, false, QString()},
        {"engine exception", ThrowEngine, false, QStringLiteral("磁盘已满")},
        {"other exception", ThrowOther, false, QStringLiteral("bad state")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVTRecord row = table(QStringLiteral("simulation")).findByID64(simulationId);
        // Puts the name back, because the accepted case leaves the changed one behind.
        row.setAsString(QStringLiteral("name"), QStringLiteral("原名"));
        // Taken anew for each case: the row added by the accepted case stays and raises the count
        // for those after it.
        const int before = count(QStringLiteral("feature_animation"));
        // Runs in place of the dialog, inside the window's transaction. It changes one row and
        // adds another, so a rollback has to undo both kinds of change.
        window->setDisplaySettingRun([&](Sim4DModule::SimDisplaySettingDlg &) {
            row.setAsString(QStringLiteral("name"), QStringLiteral("改名"));
            featureRow(2);
            switch (c.outcome) {
            case Accept:
                return true;
            case Cancel:
                return false;
            case ThrowEngine:
                throw KRVException(QStringLiteral("磁盘已满"));
            case ThrowOther:
                throw std::runtime_error("bad state");
            }
            // The four outcomes all leave the switch earlier; this gives the lambda a value on
            // every path.
            return false;
        });
        // Clears the dirty mark the accepted case leaves, so that isDirty below tells about this
        // case alone.
        ScheduleStateManager::instance()->reload();
        QSignalSpy changed(window.get(), &Sim4D::sigDisplaySettingChanged);
        ModalAnswers answers;
        window->slotDisplaySetting();
        // Lets events still in the queue be handled before the results are read.
        QCoreApplication::processEvents();
        const QVTRecord after = table(QStringLiteral("simulation")).findByID64(simulationId);
        EXPECT_EQ(after.asString(QStringLiteral("name")), c.kept ? QStringLiteral("改名") : QStringLiteral("原名"));
        EXPECT_EQ(count(QStringLiteral("feature_animation")), c.kept ? before + 1 : before);
        EXPECT_EQ(changed.size(), c.kept ? 1 : 0);
        EXPECT_EQ(ScheduleStateManager::instance()->isDirty(), c.kept);
        // Cancelling is silent, while either exception ends in exactly one message with its text
        // and does not leave the slot.
        EXPECT_EQ(answers.texts, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

TEST_F(Sim4DEditingTest, StateStyleReachesEverySchemeInOrder)
{
    simulation(QStringLiteral("第二"));
    window->reloadSimulations();
    // Choosing every entry of the menu opens a scheme for each simulation, which the size check
    // below relies on.
    for (QAction *a : window->form()->m_btnSimulation->menuActions())
        choose(window->form()->m_btnSimulation, a);
    // Drops what opening the schemes logged, so only the style changes remain.
    log.clear();
    window->slotStateStyleChanged(0);
    window->slotStateStyleChanged(2);
    const QList<UINT64> ids = window->schemes().keys();
    ASSERT_EQ(ids.size(), 2);
    // Every scheme gets style 0 before any gets style 2, and within one change they follow the key
    // order of schemes().
    EXPECT_EQ(log.matching(QStringLiteral("scheme")),
              (QStringList{QStringLiteral("scheme %1 stateType 0").arg(ids[0]),
                           QStringLiteral("scheme %1 stateType 0").arg(ids[1]),
                           QStringLiteral("scheme %1 stateType 2").arg(ids[0]),
                           QStringLiteral("scheme %1 stateType 2").arg(ids[1])}));
}

} // namespace
