#include "mpv/native_library.h"

#include <mutex>

#include "mpv/library_file.h"

namespace kestro::velune {

namespace {

struct Recorded {
    std::mutex mutex;
    std::optional<QString> path;
};

Recorded& recorded() {
    static Recorded state;
    return state;
}

// Found as the loader would find it, without loading it: that waits for the first player.
bool opens(const QString& name) {
    return locateLibrary(name).has_value();
}

} // namespace

VeluneNotInitializedError::VeluneNotInitializedError()
    : KestroError(QStringLiteral("Velune.ensureInitialized must be called before using any API "
                                 "from package:velune.")) {}

QStringList NativeLibrary::platformCandidates() {
    // The runtime package installs only the versioned name; the unversioned one comes with the
    // development package and names the same library.
    return {QStringLiteral("libmpv.so.2"), QStringLiteral("libmpv.so"),
            QStringLiteral("libmpv.so.1")};
}

QString NativeLibrary::platformNotFoundMessage() {
    return QStringLiteral(
        "Cannot find libmpv at the usual places. Depending upon your distribution, you can "
        "install the libmpv package to make shared library available globally. On Debian or "
        "Ubuntu based systems, you can install it with: apt install libmpv-dev.");
}

void NativeLibrary::ensureInitialized() {
    std::optional<QString> overridePath;
    // An empty value would make the loader answer the program itself.
    if (const QString value = qEnvironmentVariable(kPathVariable); !value.isEmpty())
        overridePath = value;
    ensureInitialized(overridePath, platformCandidates(), platformNotFoundMessage());
}

void NativeLibrary::ensureInitialized(const std::optional<QString>& overridePath,
                                      const QStringList& candidates,
                                      const QString& notFoundMessage) {
    Recorded& state = recorded();
    const std::lock_guard lock(state.mutex);
    // Set once: every user of the process must open the same library.
    if (state.path)
        return;
    // A variable that does not open is not reported: the usual names follow.
    if (overridePath && opens(*overridePath)) {
        state.path = overridePath;
        return;
    }
    for (const QString& candidate : candidates) {
        if (opens(candidate)) {
            state.path = candidate;
            return;
        }
    }
    throw LibmpvNotFoundError(notFoundMessage);
}

QString NativeLibrary::path() {
    if (std::optional<QString> found = pathIfFound())
        return *found;
    throw VeluneNotInitializedError();
}

std::optional<QString> NativeLibrary::pathIfFound() {
    Recorded& state = recorded();
    const std::lock_guard lock(state.mutex);
    return state.path;
}

} // namespace kestro::velune
