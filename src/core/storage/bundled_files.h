#pragma once

#include <QString>

namespace kestro {

// The folder of the files that ship beside the binaries, <exe dir>/../share/kestro: the build
// writes them there and cmake --install puts them at the same place relative to the host.
QString bundledFilesDirectory();

} // namespace kestro
