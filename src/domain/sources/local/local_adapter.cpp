/*
 * Lists and plays files below one root folder on the local disk. Each operation first awaits
 * ensureAccess, then runs its blocking file calls as a job on the fileWorker pool. User paths
 * become absolute paths through resolveInRoot, which refuses those that leave the root by their
 * text or through links. Jobs neither throw nor log: they return an Outcome, and raiseOnError
 * turns it into a value or a KestroError back in the coroutine. The accessing_ flag links
 * ensureAccess with dispose, which ends the bookmark access.
 */
#include "domain/sources/local/local_adapter.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUrl>
#include <cerrno>
#include <climits>
#include <deque>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/logging/debug_console.h"
#include "data/models/local_config.h"
#include "domain/sources/registry/typed_config.h"
#include "domain/sources/secure_bookmark/secure_bookmark_channel.h"
#include "toolkit/async/run_on_future.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kAccessDenied = QStringLiteral("Access denied: path outside root directory");
const QString kDirectoryNotFound = QStringLiteral("Directory not found");

// Symbolic links followed while resolving one path before giving up, as the kernel does.
constexpr int kMaxLinks = 40;

QThreadPool& fileWorker() {
    return threadPool(QStringLiteral("LocalAdapter"), 2);
}

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

// Avoids a double slash when the folder is "/": "/" and "a" give "/a".
QString joinPath(const QString& folder, const QString& name) {
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// `inner` is `outer` or lies inside it by path segments.
bool isSameOrWithin(const QString& outer, const QString& inner) {
    if (inner == outer)
        return true;
    // The added slash makes the match stop at a segment border, so /srv/media does not contain
    // /srv/media2. The root "/" already ends in one and contains every absolute path.
    return inner.startsWith(outer.endsWith(u'/') ? outer : outer + u'/');
}

std::optional<QString> readLink(const QString& path, int& error) {
    char buffer[PATH_MAX + 1];
    const ssize_t length = ::readlink(nativePath(path).constData(), buffer, sizeof buffer);
    if (length < 0) {
        error = errno;
        return std::nullopt;
    }
    // readlink cuts a long target without an error and adds no terminator, so a result that fills
    // the buffer may be incomplete and is refused.
    if (size_t(length) >= sizeof buffer) {
        error = ENAMETOOLONG;
        return std::nullopt;
    }
    return QFile::decodeName(QByteArray(buffer, length));
}

// The absolute path `path` (already clean) leads to, with every symbolic link resolved the way
// the kernel resolves it. Parts that do not exist are kept as written, so a path that does not
// exist yet still gets a real path, and a dangling link is followed to where it points. Any
// other failure (no permission, a file used as a folder, a link loop) gives none and `error`.
std::optional<QString> realPath(const QString& path, int& error) {
    std::deque<QString> pending;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts))
        pending.push_back(part);
    QStringList done;
    int links = 0;
    while (!pending.empty()) {
        const QString part = pending.front();
        pending.pop_front();
        if (part == u".")
            continue;
        // The parts in done are already resolved, so ".." after a link steps up from the link's
        // target, not from the folder that holds the link. At the root it has no effect.
        if (part == u"..") {
            if (!done.isEmpty())
                done.removeLast();
            continue;
        }
        done.append(part);
        const QString current = u'/' + done.join(u'/');
        struct stat info {};
        if (::lstat(nativePath(current).constData(), &info) != 0) {
            if (errno == ENOENT)
                continue;
            error = errno;
            return std::nullopt;
        }
        // A part that is no link stays in done and the walk goes on below it.
        if (!S_ISLNK(info.st_mode))
            continue;
        if (++links > kMaxLinks) {
            error = ELOOP;
            return std::nullopt;
        }
        const std::optional<QString> target = readLink(current, error);
        if (!target)
            return std::nullopt;
        // The link's own name gives way to its target. A relative target continues from the folder
        // holding the link, an absolute one starts again at the root.
        done.removeLast();
        if (target->startsWith(u'/'))
            done.clear();
        const QStringList targetParts = target->split(u'/', Qt::SkipEmptyParts);
        // Pushed in reverse so that the target's parts come out in order, ahead of the rest of the
        // path. With /a/link/c and link pointing to ../b, pending becomes "..", "b", "c" and the
        // result is /b/c.
        for (auto it = targetParts.crbegin(); it != targetParts.crend(); ++it)
            pending.push_front(*it);
    }
    return u'/' + done.join(u'/');
}

// What a worker job ends with: a value, or the message of the error to raise.
template <typename T> struct Outcome {
    // An empty value is what marks a failure; error is read only then.
    std::optional<T> value;
    QString error;
    QStringList debugLines;
};

// The absolute path of a user path, refused when it leaves the root textually or through
// links. The root's real path is computed afresh, so a root swapped for a link is noticed.
Outcome<QString> resolveInRoot(const QString& root, const QString& path) {
    if (!QDir::isAbsolutePath(root))
        return {std::nullopt, kDirectoryNotFound, {}};
    // A NUL would cut the path short in every system call below.
    if (path.contains(QChar(0)))
        return {std::nullopt, kAccessDenied, {}};
    // A user path starts at the source's root, not the disk's, so its leading slashes go before it
    // is joined to the root.
    QString rest = path;
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    // Cleaning resolves ".." in the text: with the root /srv/media, "/../etc" becomes /srv/etc and
    // is refused below. The comparison needs a root that is already clean, which the constructor
    // sees to.
    const QString candidate = QDir::cleanPath(joinPath(root, rest));
    if (!isSameOrWithin(root, candidate))
        return {std::nullopt, kAccessDenied, {}};

    int error = 0;
    const std::optional<QString> realRoot = realPath(root, error);
    if (!realRoot)
        return {std::nullopt, kDirectoryNotFound, {}};
    // Both sides are compared as real paths, because the root may itself be a link or lie below
    // one.
    const std::optional<QString> realCandidate = realPath(candidate, error);
    if (!realCandidate || !isSameOrWithin(*realRoot, *realCandidate))
        return {std::nullopt, kAccessDenied, {}};
    // Returns the path as written below the root, not the real one, because collectItems cuts the
    // root's text off its front.
    return {candidate, {}, {}};
}

// Widened to 64 bits before multiplying so the microseconds cannot overflow a narrower time type.
// Nanoseconds are cut, not rounded: 1999 ns count as 1 µs.
Timestamp modificationTime(const struct stat& info) {
    return Timestamp::fromMicros(std::int64_t(info.st_mtim.tv_sec) * 1'000'000 +
                                 info.st_mtim.tv_nsec / 1000);
}

// None means the folder could not be opened; an empty list means it has no entries. Each name is
// copied at once, since the next readdir may overwrite the entry.
std::optional<QStringList> entryNames(const QString& folder) {
    DIR* dir = ::opendir(nativePath(folder).constData());
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(QFile::decodeName(name));
    }
    ::closedir(dir);
    return names;
}

Outcome<std::vector<SourceItem>> collectItems(const QString& root, const QString& path) {
    using Result = Outcome<std::vector<SourceItem>>;
    const Outcome<QString> resolved = resolveInRoot(root, path);
    if (!resolved.value)
        return {std::nullopt, resolved.error, {}};
    const QString& folder = *resolved.value;

    struct stat folderInfo {};
    // stat follows links, so a folder reached through a link that stays inside the root can be
    // listed.
    if (::stat(nativePath(folder).constData(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        return {std::nullopt, kDirectoryNotFound, {}};
    // The whole listing is read before any entry is looked at.
    const std::optional<QStringList> names = entryNames(folder);
    if (!names)
        return {std::nullopt, kDirectoryNotFound, {}};

    Result result;
    // Sets an empty vector, so a folder without usable entries counts as a success and not as an
    // error.
    result.value.emplace();
    const QString parentPath = path.isEmpty() ? QStringLiteral("/") : path;
    // The user's view of the folder: with the root /srv/media, /srv/media/Movies gives /Movies.
    // For the root "/" nothing is cut, which keeps the leading slash. The root itself gives an
    // empty text, so its entries become "/name".
    const QString userFolder =
        folder == root ? QString() : folder.mid(root == u"/" ? 0 : root.size());
    std::optional<QString> realRoot;
    for (const QString& name : *names) {
        const QString entryPath = joinPath(folder, name);
        const QString userPath = userFolder + u'/' + name;
        struct stat info {};
        // An entry may vanish between reading the names and this call; it is left out and the
        // listing goes on.
        if (::lstat(nativePath(entryPath).constData(), &info) != 0)
            continue;
        if (S_ISLNK(info.st_mode)) {
            int error = 0;
            // Resolved at the first link and reused for the others, so a folder without links does
            // not pay for it.
            if (!realRoot) {
                realRoot = realPath(root, error);
                if (!realRoot)
                    return {std::nullopt, kDirectoryNotFound, {}};
            }
            const std::optional<QString> target = realPath(entryPath, error);
            if (!target)
                continue;
            if (!isSameOrWithin(*realRoot, *target)) {
                result.debugLines.append(QStringLiteral("[LocalAdapter] Not listing \"%1\": link "
                                                        "leads outside the source root")
                                             .arg(name));
                continue;
            }
            // Replaces the link's own data with its target's, so type, size and date below
            // describe the target. A dangling link fails here and is left out.
            if (::stat(nativePath(entryPath).constData(), &info) != 0)
                continue;
        }
        if (S_ISDIR(info.st_mode)) {
            result.value->push_back(
                SourceItem::folder(name, parentPath, userPath, modificationTime(info)));
        } else if (S_ISREG(info.st_mode)) {
            // Entries that are neither folder nor regular file, such as sockets and devices, match
            // no branch and are not listed.
            result.value->push_back(SourceItem::fromFile(
                name, userPath, parentPath, qint64(info.st_size), modificationTime(info)));
        }
    }
    return result;
}

// The first two checks must come before stat: a relative path would be looked up from the working
// directory, and a NUL would cut the path short.
bool isDirectory(const QString& path) {
    struct stat info {};
    return QDir::isAbsolutePath(path) && !path.contains(QChar(0)) &&
           ::stat(nativePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

template <typename T> T raiseOnError(Outcome<T> outcome) {
    // Printed before the error check, so a failed job's lines would appear too.
    for (const QString& line : std::as_const(outcome.debugLines))
        debugConsole(line);
    if (!outcome.value)
        throw KestroError(outcome.error);
    return std::move(*outcome.value);
}

} // namespace

LocalAdapter::LocalAdapter(MediaSource source, BookmarkRenewal renewal)
    : source_(std::move(source)), renewal_(std::move(renewal)) {
    // Reads source_, because the parameter has already been moved from.
    const LocalConfig config = typedConfigOf<LocalConfig>(source_);
    // Removes trailing slashes and dot segments; the prefix check in resolveInRoot and the cut in
    // collectItems rely on this form.
    root_ = QDir::cleanPath(config.rootPath);
    bookmark_ = config.bookmarkData;
}

QCoro::Task<> LocalAdapter::ensureAccess() {
    if (accessing_ || !bookmark_)
        co_return;
    const BookmarkAccessResult access = co_await SecureBookmarkChannel::startAccessing(*bookmark_);
    // A refused bookmark does not end the operation, whose own file calls then decide the outcome.
    // accessing_ stays false, so the next operation tries again.
    if (!access.success) {
        debugConsole(QStringLiteral("[LocalAdapter] Failed to start accessing bookmark: ") +
                     access.error.value_or(QString()));
        co_return;
    }
    // Set before the renewal is awaited, so dispose ends the access however the renewal turns out.
    accessing_ = true;
    if (access.isStale && access.newBookmarkData && renewal_) {
        debugConsole(QStringLiteral("[LocalAdapter] Bookmark was stale, renewing..."));
        // Access already works; a renewal that cannot be stored must not fail the operation.
        try {
            QCoro::Task<> renewing = renewal_(*access.newBookmarkData);
            co_await std::move(renewing);
        } catch (...) {
            debugConsole(QStringLiteral("[LocalAdapter] Failed to renew bookmark: ") +
                         describeException(std::current_exception()));
        }
    }
}

QCoro::Task<ConnectionResult> LocalAdapter::testConnection() {
    co_await ensureAccess();
    QFuture<bool> checking = runOnFuture(fileWorker(), isDirectory, root_);
    const bool exists = co_await checking;
    if (!exists)
        co_return ConnectionResult::failure(QStringLiteral("Directory does not exist"));
    co_return ConnectionResult::success();
}

QCoro::Task<QString> LocalAdapter::getPlaybackUrl(QString path) {
    co_await ensureAccess();
    QFuture<Outcome<QString>> resolving = runOnFuture(fileWorker(), resolveInRoot, root_, path);
    const QString resolved = raiseOnError(co_await resolving);
    co_return QUrl::fromLocalFile(resolved).toString(QUrl::FullyEncoded);
}

QCoro::Task<std::vector<SourceItem>> LocalAdapter::listFolder(QString path) {
    co_await ensureAccess();
    // The root is listed under the empty path, so its entries get "/" as parent path.
    const QString requested = path == u"/" ? QString() : path;
    QFuture<Outcome<std::vector<SourceItem>>> listing =
        runOnFuture(fileWorker(), collectItems, root_, requested);
    std::vector<SourceItem> items = raiseOnError(co_await listing);
    co_return items;
}

QCoro::Task<> LocalAdapter::dispose() {
    if (!accessing_)
        co_return;
    // Cleared before the wait, so a second dispose in the meantime does not stop the access twice.
    accessing_ = false;
    co_await SecureBookmarkChannel::stopAccessing(root_);
}

QString LocalAdapter::basenameOf(const QString& path) const {
    // The absolute root path has no name of its own, just as "/" has none in the base.
    if (path == root_)
        return {};
    return FileSystemAdapterBase::basenameOf(path);
}

} // namespace kestro
