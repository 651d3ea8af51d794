#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

namespace kestro::velune {

// Finding a shared library and reading what it defines from its file, without loading it:
// loading libmpv maps and relocates its whole dependency tree, which start-up has no use for.

// The file the dynamic loader would open for `name`, as far as a file alone tells: a name with a
// slash as it is; otherwise the first match in LD_LIBRARY_PATH, the folder of this library (its
// run path), the loader's cache, then the default folders. Only a shared object of this process's
// kind counts, as with the loader, which skips the others. Nothing when none is found.
std::optional<QString> locateLibrary(const QString& name);

// The names of the symbols the shared object at `file` defines in its dynamic symbol table;
// nothing when the file is not a shared object of this process's kind or is malformed.
std::optional<QSet<QByteArray>> definedSymbols(const QString& file);

} // namespace kestro::velune
