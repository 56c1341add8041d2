// Runs the built Renova program from a copy inside a temporary program folder.
#include "UpgradeFixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using upgradetest::ProgramFolder;

namespace {

TEST(RenovaProgram, ReplacesTwinsBesideItselfAndRestartsQuillon)
{
    ProgramFolder dir;
    // The marker lives in a second folder, apart from the files that Renova works on.
    ProgramFolder markers;
    const QString marker = markers.file("quillon-started.txt");
    const QString renova = dir.file("Renova");
    ASSERT_TRUE(QFile::copy(QStringLiteral(RENOVA_PROGRAM_PATH), renova));
    // The copy needs the owner's execute bit to be started.
    ASSERT_TRUE(QFile::setPermissions(renova, QFile::permissions(renova) | QFileDevice::ExeOwner));
    dir.writeStandIn("Quillon", marker);
    dir.write("Kernova.so", "old");
    dir.write("Kernova.so.upgrade", "new");
    // No DWG/a.so exists beforehand, so this twin has to add the file.
    dir.write("DWG/a.so.upgrade", "new a");

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The minimal platform plugin needs no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    process.setProcessEnvironment(env);
    process.start(renova, QStringList());
    ASSERT_TRUE(process.waitForStarted(10000));
    if (!process.waitForFinished(30000)) {
        // Killing and then waiting ends the process before the temporary folders are removed.
        process.kill();
        process.waitForFinished();
        FAIL() << "Renova did not end";
    }

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    EXPECT_EQ(dir.read("Kernova.so"), "new");
    EXPECT_EQ(dir.read("DWG/a.so"), "new a");
    EXPECT_FALSE(dir.exists("Kernova.so.upgrade"));
    // Quillon runs as its own process and may write the marker after Renova has ended, so the test
    // waits up to 10 seconds for it.
    EXPECT_TRUE(upgradetest::waitForFile(marker, 10000));
}

} // namespace
