#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "toolkit/kestro_error.h"

namespace kestro {

// A thumbnail path was resolved before start-up set the thumbnail base directory.
class ThumbnailPathHelperNotInitializedError : public KestroError {
public:
    ThumbnailPathHelperNotInitializedError()
        : KestroError(QStringLiteral("ThumbnailPathHelper not initialized. Call init() first.")) {}
};

// The thumbnail base directory, one value for the process; unset until start-up sets it.
// Tests start without one through ScopedInstance<ThumbnailBaseDirectory>.
struct ThumbnailBaseDirectory {
    std::optional<QString> path;

    static ThumbnailBaseDirectory& instance();
};

// Maps the thumbnail paths stored in the database (relative to the cache root, or absolute
// from older builds) to files. The base directory is one value for the process.
class ThumbnailPathHelper {
public:
    // Sets the base directory to the cache root; start-up awaits it before the first view.
    static QCoro::Task<> init();

    // An absolute path made relative: to the base directory when it lies inside it, else from
    // a known thumbnail folder or after "/Documents/", else its last segment. Any other text
    // comes back unchanged.
    static QString toRelativePath(const QString& path);

    // The file a stored path names: an existing absolute file as it is, anything else made
    // relative and joined under the base directory. Throws
    // ThumbnailPathHelperNotInitializedError before init() has run.
    static QString toAbsolutePathSync(const QString& path);

    // Whether the stored path names an existing file; absent or empty answers false. Sets the
    // base directory first when start-up has not.
    static QCoro::Task<bool> exists(std::optional<QString> path);
};

} // namespace kestro
