#pragma once

#include "domain/capabilities/folder_browsable.h"
#include "domain/sources/source_adapter.h"

namespace kestro {

// The common base of the local, SMB and WebDAV adapters: sources that are plain file trees.
class FileSystemAdapterBase : public SourceAdapter, public FolderBrowsable {};

} // namespace kestro
