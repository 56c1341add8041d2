#pragma once
// Where tests find their sources, the program folder and the artifact folder.
#include <QString>

namespace testsupport {

// Root of the source tree (QUILLON_TEST_SOURCE_DIR, set by CTest).
QString sourceDir();
// The build's program folder, where programs and shared libraries live.
QString programDir();
// A folder kept after the run for reviewers (screenshots and the like).
QString artifactDir();
// artifactDir() + "/" + name.
QString artifactPath(const QString &name);

} // namespace testsupport
