/*
 * Prepares the surroundings of the resource curve tests and fills the tables with a data set small
 * enough to sum by hand. SetUp() redirects dialogs and save questions into members the tests read,
 * and TearDown() undoes this before the base fixture goes. A test calls resourceChain() itself
 * when it needs data.
 */
#include "ResCurveFixture.h"

#include <Chart.h>
#include <CurveShell.h>
#include <Global.h>


void ResCurveFixture::SetUp()
{
    SeriesFixture::SetUp();
    calendar();
    answers = std::make_unique<ModalAnswers>();
    curves::setSaveFileHook([this](const QString &caption, const QString &proposed, const QString &filter) {
        saveQuestions << caption + QLatin1Char('|') + proposed + QLatin1Char('|') + filter;
        return saveAnswer;
    });
    Global::instance()->projectCommonDir = commonDir.path() + QStringLiteral("/Common/");
    Global::instance()->account = QStringLiteral("dora");
}

void ResCurveFixture::TearDown()
{
    // The hook captures this fixture, so it must be taken out before the fixture is destroyed.
    curves::setSaveFileHook({});
    answers.reset();
    SeriesFixture::TearDown();
}

QVTRecord ResCurveFixture::namedResource(quint64 id, int type, double price, const QString &code, const QString &name)
{
    QVTRecord r = resource(id, type, price, QStringLiteral("t"));
    r.setAsString(QStringLiteral("code"), code);
    r.setAsString(QStringLiteral("name"), name);
    r.setAsString(QStringLiteral("specification"), QStringLiteral("S-") + code);
    return r;
}

void ResCurveFixture::resourceChain()
{
    Edo *a = element(7, 1000);
    quantity(a, QStringLiteral("V"), 10.0);
    Edo *b = element(8, 1000);
    quantity(b, QStringLiteral("V"), 5.0);
    indexElements();
    budgetFile(1, 1);
    bill(11, 1, 10.0, 1.0);
    bill(12, 1, 5.0, 1.0);
    scope(21);
    relate(31, 21, 11, QStringLiteral("V"));
    scopeEdo(41, 21, 7);
    scope(22);
    relate(32, 22, 12, QStringLiteral("V"));
    scopeEdo(42, 22, 8);
    namedResource(1, 2, 1.0, QStringLiteral("R1"), QStringLiteral("螺纹钢"));
    namedResource(2, 2, 2.0, QStringLiteral("R2"), QStringLiteral("砂浆"));
    namedResource(7, 1, 3.0, QStringLiteral("R7"), QStringLiteral("人工"));
    namedResource(12, 2, 4.0, QStringLiteral("R12"), QStringLiteral("水泥"));
    // Shares code and name with resource 1 but not the price, so the price is needed to tell them
    // apart.
    namedResource(3, 2, 1.5, QStringLiteral("R1"), QStringLiteral("螺纹钢"));
    mixture(1, 2, 7, 0.3);
    mixture(2, 2, 12, 0.7);
    mixture(3, 12, 2, 0.5); // back to its own mixture
    norm(51, 11, 1.0);
    usage(61, 51, 1, 1.0);
    usage(62, 51, 2, 1.0);
    norm(52, 12, 1.0);
    usage(63, 52, 3, 1.0);
    usage(64, 52, 1, 1.0);
    // The real dates hold five working days, four in week 10 and Monday 11 March in week 11, so a
    // real quantity of 10 splits into 8 and 2.
    scheduled(1, QStringLiteral("2024-03-04"), QStringLiteral("2024-03-08"), 0, QStringLiteral("2024-03-05"),
              QStringLiteral("2024-03-11"));
    taskEdo(0, 1, 7);
    scheduled(2, QStringLiteral("2024-04-01"), QStringLiteral("2024-04-05"), 0);
    taskEdo(0, 2, 8);
}
