/*
 * Turns stored thumbnail paths into files under one process-wide base directory. init() fills that
 * directory from the cache root, and toAbsolutePathSync() throws while it is unset; exists() runs
 * init() on demand. Absolute paths that name no existing file are cut down by toRelativePath() and
 * joined to the current base.
 */
#include "domain/thumbnail/thumbnail_path_helper.h"

#include <QFileInfo>
#include <array>

#include "core/storage/app_storage.h"

namespace kestro {

namespace {

std::optional<QString>& baseDirectory() {
    return ThumbnailBaseDirectory::instance().path;
}

// Folders that hold thumbnails, tried in this order when an absolute path has moved.
const std::array<QString, 4> kThumbnailFolders = {
    QStringLiteral("network_thumbnails"), QStringLiteral("thumbnails"),
    QStringLiteral("hero_screenshots"), QStringLiteral("emby_thumbnails")};

bool isAbsolute(const QString& path) {
    return path.startsWith(QLatin1Char('/'));
}

bool isExistingFile(const QString& path) {
    return QFileInfo(path).isFile();
}

} // namespace

QCoro::Task<> ThumbnailPathHelper::init() {
    const QString root = co_await AppStorage::cacheRoot();
    baseDirectory() = root;
}

QString ThumbnailPathHelper::toRelativePath(const QString& path) {
    if (!isAbsolute(path))
        return path;
    if (const auto& base = baseDirectory()) {
        // The closing slash keeps a sibling out: with base "/data/cache",
        // "/data/cache/thumbnails/a.jpg" gives "thumbnails/a.jpg", while "/data/cache2/a.jpg" does
        // not match.
        const QString prefix = base->endsWith(QLatin1Char('/')) ? *base : *base + QLatin1Char('/');
        if (path.startsWith(prefix))
            return path.mid(prefix.size());
    }
    for (const QString& folder : kThumbnailFolders) {
        const qsizetype at = path.indexOf(QLatin1Char('/') + folder + QLatin1Char('/'));
        // Only the leading slash is skipped, so the folder name stays: "/old/thumbnails/a.jpg"
        // gives "thumbnails/a.jpg".
        if (at >= 0)
            return path.mid(at + 1);
    }
    const QString documents = QStringLiteral("/Documents/");
    const qsizetype at = path.indexOf(documents);
    if (at >= 0)
        return path.mid(at + documents.size());
    return path.section(QLatin1Char('/'), -1);
}

QString ThumbnailPathHelper::toAbsolutePathSync(const QString& path) {
    const auto& base = baseDirectory();
    if (!base)
        throw ThumbnailPathHelperNotInitializedError();
    // The disk decides whether an absolute path still holds. A moved one falls through:
    // "/old/thumbnails/a.jpg" under base "/new" becomes "/new/thumbnails/a.jpg".
    if (isAbsolute(path) && isExistingFile(path))
        return path;
    const QString relative = toRelativePath(path);
    return base->endsWith(QLatin1Char('/')) ? *base + relative
                                            : *base + QLatin1Char('/') + relative;
}

QCoro::Task<bool> ThumbnailPathHelper::exists(std::optional<QString> path) {
    if (!path || path->isEmpty())
        co_return false;
    if (!baseDirectory())
        co_await init();
    co_return isExistingFile(toAbsolutePathSync(*path));
}

ThumbnailBaseDirectory& ThumbnailBaseDirectory::instance() {
    static ThumbnailBaseDirectory base;
    return base;
}

} // namespace kestro
