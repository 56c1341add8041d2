// The picture of the current viewport: its proposed name, the save dialog
// and the two answers the user gets.
#include <Sim4DSavePaths.h>
#include <SimScreenShot.h>

#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

TEST(ScreenShotName, SimulationViewportAndSeventeenDigits)
{
    // Single-digit and short parts are zero-padded, so 9:05:07.042 becomes 090507042. With the
    // eight date digits 20240304 that makes 17.
    const QDateTime now(QDate(2024, 3, 4), QTime(9, 5, 7, 42));
    EXPECT_EQ(SimScreenShot::defaultName(QStringLiteral("模拟A"), QStringLiteral("视口1"), now),
              QStringLiteral("模拟A_视口1_20240304090507042"));
    const QString name = SimScreenShot::defaultName(QStringLiteral("S"), QStringLiteral("V"),
                                                    QDateTime::currentDateTime());
    // The current time cannot be compared exactly, so only the shape is checked: two names, then
    // 17 digits up to the end.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^S_V_\\d{17}$")).match(name).hasMatch()) << name.toStdString();
}

TEST(ScreenShotRun, AsksSavesAndAnswers)
{
    QWidget window;
    QStringList asked, informed, warned, saved;
    QString answer = QStringLiteral("/tmp/pic.jpg");
    bool saveOk = true;
    // The provider stands in for the save dialog and returns whatever answer holds at that moment,
    // so each case can change the reply without installing a new provider.
    Sim4DSavePaths::setProvider([&](QWidget *parent, const QString &caption, const QString &proposed,
                                    const QString &filter) {
        EXPECT_EQ(parent, &window);
        // The last 17 characters are the time stamp, which differs on each run. Cutting them
        // leaves a fixed text such as 模拟A_视口2_ to compare.
        asked << caption + QLatin1Char('|') + proposed.left(proposed.size() - 17) + QLatin1Char('|') + filter;
        return answer;
    });
    SimScreenShot::setInform([&](QWidget *, const QString &text) { informed << text; });
    SimScreenShot::setFailureBox([&](QWidget *, const QString &text) { warned << text; });

    SimScreenShot::Target target;
    target.window = &window;
    target.simulationName = QStringLiteral("模拟A");
    target.viewerName = QStringLiteral("视口2");
    target.save = [&](const QString &path) {
        saved << path;
        return saveOk;
    };

    struct Case
    {
        QString answer;
        bool saveOk;
        SimScreenShot::Outcome outcome;
        QStringList informed, warned;
        bool savedNow;
    };
    // In the cancelled case saveOk is true but has no effect: an empty path ends the run before
    // the save callback, and neither message appears.
    const Case cases[] = {
        {QStringLiteral("/tmp/pic.jpg"), true, SimScreenShot::Saved, {QStringLiteral("导出成功!")}, {}, true},
        {QStringLiteral("/tmp/pic.jpg"), false, SimScreenShot::Failed, {}, {QStringLiteral("输出高清图失败，请重试！")}, true},
        {QString(), true, SimScreenShot::Cancelled, {}, {}, false},
    };
    for (const Case &c : cases) {
        // The hooks append to these lists, so entries from the previous case would break the exact
        // comparisons below.
        asked.clear();
        informed.clear();
        warned.clear();
        saved.clear();
        answer = c.answer;
        saveOk = c.saveOk;
        EXPECT_EQ(SimScreenShot::run(target), c.outcome);
        EXPECT_EQ(asked, QStringList{QStringLiteral("保存截图|模拟A_视口2_|JPG Files(*.jpg)")});
        EXPECT_EQ(informed, c.informed);
        EXPECT_EQ(warned, c.warned);
        EXPECT_EQ(saved, c.savedNow ? QStringList{c.answer} : QStringList());
    }

    // A target with nothing set must be turned down before the dialog is asked for a path.
    SimScreenShot::Target none;
    asked.clear();
    EXPECT_EQ(SimScreenShot::run(none), SimScreenShot::NoTarget);
    EXPECT_TRUE(asked.isEmpty());

    // The hooks outlive this test but capture its locals by reference, so they must be reset
    // before those locals go out of scope.
    Sim4DSavePaths::setProvider(nullptr);
    SimScreenShot::setInform(nullptr);
    SimScreenShot::setFailureBox(nullptr);
}
