/*
 * Hands MergeVirtualIntegrate the table virtual_project_file and the field fileId; the merging is
 * inherited.
 */
#include "MergeProjectFile.h"


namespace SyncZYVViewSpace {

MergeProjectFile::MergeProjectFile()
    : MergeVirtualIntegrate(QStringLiteral("virtual_project_file"), QStringLiteral("fileId"))
{
}

} // namespace SyncZYVViewSpace
