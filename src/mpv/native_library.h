#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "toolkit/kestro_error.h"

namespace kestro::velune {

// No usable libmpv: none of the candidates opens, or the one that opened lacks functions
// Kestro calls. The message is the one users see.
class LibmpvNotFoundError : public KestroError {
public:
    using KestroError::KestroError;
};

// Something of the binding was used before Velune::ensureInitialized succeeded.
class VeluneNotInitializedError : public KestroError {
public:
    VeluneNotInitializedError();
};

// Finds libmpv once per process and remembers the exact string it was opened under, so that
// every later user (players, workers) opens the same library again by it.
class NativeLibrary {
public:
    static constexpr const char* kPathVariable = "LIBMPV_LIBRARY_PATH";

    // The names tried, in order, when the variable is unset or does not open.
    static QStringList platformCandidates();
    // The message when none of them opens.
    static QString platformNotFoundMessage();

    // Tries the variable's library, then the candidates; the first that the loader would open
    // is recorded, once for the process. Only its file is looked at: the library is loaded, and
    // never closed, by its first user (MPV::open). With a path recorded earlier it returns at
    // once; when nothing opens and none was recorded it throws LibmpvNotFoundError.
    static void ensureInitialized();
    // The same search over given names (tests).
    static void ensureInitialized(const std::optional<QString>& overridePath,
                                  const QStringList& candidates, const QString& notFoundMessage);

    // The recorded path; VeluneNotInitializedError before a search found one.
    static QString path();
    static std::optional<QString> pathIfFound();
};

} // namespace kestro::velune
