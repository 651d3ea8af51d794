/*
 * Locates libmpv, checks that it is usable and remembers success for the whole process. Opening
 * the library comes first, because the function check needs the path of the library that was
 * opened. A LibmpvNotFoundError from either step meets the same handler, which prints the setup
 * notice and passes the error on.
 */
#include "player/velune.h"

#include <QString>
#include <QStringList>
#include <atomic>

#include "core/logging/debug_console.h"
#include "mpv/mpv.h"
#include "mpv/native_library.h"

namespace kestro::velune {

namespace {

// Set only after both steps have succeeded, so a failed attempt leaves it false and the next call
// tries again.
std::atomic<bool> initialised{false};

void printSetupNotice() {
    // The empty entry ahead of the rule becomes a leading line break after the join, so the 80
    // dashes start on a line of their own.
    const QString rule(80, QLatin1Char('-'));
    debugConsole(QStringList{
        QString(),
        rule,
        QStringLiteral("velune: ERROR: Velune.ensureInitialized"),
        QStringLiteral("This indicates that one or more required dependencies could not be "
                       "located."),
        QString(),
        QStringLiteral("Refer to \"Installation\" section of the README for further details:"),
        QStringLiteral("README  : README.md in Kestro's source folder"),
        QStringLiteral("Packages: scripts/debian-packages.txt (libmpv2 on Debian 12)"),
        QString(),
        QStringLiteral("TIP: add libmpv2 to scripts/debian-packages.txt, the package list Kestro "
                       "builds with."),
        QString(),
        QStringLiteral("If you recently added the packages, make sure to re-run the project "
                       "(\"hot-restart\" & \"hot-reload\" is not sufficient for native "
                       "plugins)."),
        rule,
    }
                     .join(QLatin1Char('\n')));
}

// The library that opened must also be libmpv: one without the client functions (a wrong
// LIBMPV_LIBRARY_PATH) counts as none at all.
void checkFunctions() {
    const QString path = NativeLibrary::path();
    const QStringList missing = missingMpvFunctions(path);
    if (missing.isEmpty())
        return;
    // The missing names are logged here because the exception below carries only the general
    // platform message.
    debugConsole(
        QStringLiteral("[Velune] %1 lacks %2").arg(path, missing.join(QStringLiteral(", "))));
    // The same type as for a missing library, so the caller's catch prints the setup notice in
    // this case too.
    throw LibmpvNotFoundError(NativeLibrary::platformNotFoundMessage());
}

} // namespace

void Velune::ensureInitialized() {
    if (initialised.load())
        return;
    try {
        NativeLibrary::ensureInitialized();
        checkFunctions();
    } catch (const LibmpvNotFoundError&) {
        printSetupNotice();
        throw;
    }
    initialised.store(true);
}

} // namespace kestro::velune
