/*
 * Resolves paths to a share and a path inside it, and serves listings and file operations from
 * that without SMB traffic. A configured share takes the whole path as its inside; otherwise the
 * first segment names the share, and the root lists the shares themselves. Listing records the
 * share in connected_ and currentShare_, which dispose clears. Copy, move and delete resolve and
 * log their paths before reporting that there is no connection. Only the connection test opens a
 * socket, and it leaves the recorded share alone.
 */
#include "domain/sources/smb/smb_adapter.h"

#include <QTcpSocket>
#include <chrono>
#include <memory>

#include "core/logging/debug_console.h"
#include "domain/sources/registry/typed_config.h"
#include "domain/sources/smb/smb_stream_unavailable_exception.h"
#include "toolkit/async/await_signal.h"
#include "toolkit/async/delete_later.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kConnectTimeout = 5s;
constexpr std::int64_t kSmbMicrosPerDay = 86'400LL * 1'000'000LL;
const QString kNoConnection = QStringLiteral("Failed to connect to SMB server");

void traceSmb(const QString& line) {
    debugConsole(QStringLiteral("[SmbAdapter] ") + line);
}

// Drops one slash at most: "/Movies/a" becomes "Movies/a", but "//a" becomes "/a".
QString withoutLeadingSlash(const QString& path) {
    return path.startsWith(u'/') ? path.mid(1) : path;
}

// The product is computed in 64 bits because kSmbMicrosPerDay is 64 bits wide: 5 days are
// 432,000,000,000 microseconds, far beyond a 32-bit int. The result keeps the UTC flag of `now`.
Timestamp daysBefore(const Timestamp& now, int days) {
    return Timestamp::fromMicros(now.microsSinceEpoch - days * kSmbMicrosPerDay, now.isUtc);
}

std::vector<SourceItem> shares() {
    return {
        SourceItem::folder(QStringLiteral("Media"), QStringLiteral("/"), QStringLiteral("/Media")),
        SourceItem::folder(QStringLiteral("Videos"), QStringLiteral("/"),
                           QStringLiteral("/Videos")),
        SourceItem::folder(QStringLiteral("Music"), QStringLiteral("/"), QStringLiteral("/Music"))};
}

// The demonstration tree shown in place of a real share.
std::vector<SourceItem> mockItems(const QString& key) {
    const Timestamp now = Clock::instance().now();
    if (key.isEmpty() || key == u"/") {
        return {SourceItem::folder(QStringLiteral("Movies"), QStringLiteral("/"),
                                   QStringLiteral("/Movies"), daysBefore(now, 5)),
                SourceItem::folder(QStringLiteral("TV Shows"), QStringLiteral("/"),
                                   QStringLiteral("/TV Shows"), daysBefore(now, 3)),
                SourceItem::folder(QStringLiteral("Music"), QStringLiteral("/"),
                                   QStringLiteral("/Music"), daysBefore(now, 10))};
    }
    // Both spellings are accepted because listFolder passes the caller's path, usually with its
    // slash, when a share is configured, but the slash-less inner part from parsePath when none
    // is.
    if (key == u"/Movies" || key == u"Movies") {
        return {
            SourceItem::fromFile(QStringLiteral("Inception.2010.1080p.mkv"),
                                 QStringLiteral("/Movies/Inception.2010.1080p.mkv"),
                                 QStringLiteral("/Movies"), 4'500'000'000LL, daysBefore(now, 30)),
            SourceItem::fromFile(QStringLiteral("The Matrix.1999.4K.mkv"),
                                 QStringLiteral("/Movies/The Matrix.1999.4K.mkv"),
                                 QStringLiteral("/Movies"), 8'200'000'000LL, daysBefore(now, 60))};
    }
    if (key == u"/TV Shows" || key == u"TV Shows") {
        return {SourceItem::folder(QStringLiteral("Breaking Bad"), QStringLiteral("/TV Shows"),
                                   QStringLiteral("/TV Shows/Breaking Bad"), daysBefore(now, 100))};
    }
    // Must come before the "Breaking Bad" test: the season's path contains both names, and the
    // other order would list the season folder inside itself.
    if (key.contains(QLatin1String("Season 1"))) {
        return {SourceItem::fromFile(
            QStringLiteral("S01E01 - Pilot.mkv"),
            QStringLiteral("/TV Shows/Breaking Bad/Season 1/S01E01 - Pilot.mkv"),
            QStringLiteral("/TV Shows/Breaking Bad/Season 1"), 1'200'000'000LL)};
    }
    if (key.contains(QLatin1String("Breaking Bad"))) {
        return {SourceItem::folder(QStringLiteral("Season 1"),
                                   QStringLiteral("/TV Shows/Breaking Bad"),
                                   QStringLiteral("/TV Shows/Breaking Bad/Season 1"))};
    }
    if (key == u"/Music" || key == u"Music") {
        return {SourceItem::fromFile(QStringLiteral("Bohemian Rhapsody.mp3"),
                                     QStringLiteral("/Music/Bohemian Rhapsody.mp3"),
                                     QStringLiteral("/Music"), 12'000'000LL)};
    }
    // An unknown folder lists as empty and is not an error.
    return {};
}

// Answers the socket's error text, or nothing when the connection opened in time.
QCoro::Task<std::optional<QString>> connectOnce(QString host, quint16 port) {
    std::unique_ptr<QTcpSocket, DeleteLater> socket(new QTcpSocket());
    SharedFuture<std::optional<QString>>::Promise promise;
    QTcpSocket* raw = socket.get();
    // The handlers are connected before connectToHost runs, so an outcome signalled during that
    // call is not missed. Each lambda holds its own copy of the promise, and the socket as context
    // object ends the connections when it is destroyed.
    QObject::connect(raw, &QAbstractSocket::connected, raw,
                     [promise]() mutable { promise.complete(std::optional<QString>()); });
    QObject::connect(raw, &QAbstractSocket::errorOccurred, raw,
                     [raw, promise](QAbstractSocket::SocketError) mutable {
                         promise.complete(std::optional<QString>(raw->errorString()));
                     });
    QCoro::Task<std::optional<QString>> waiting = awaitOrTimeout(promise, kConnectTimeout, [] {
        return std::optional<QString>(
            QStringLiteral("no answer within %1 s").arg(kConnectTimeout.count() / 1000));
    });
    raw->connectToHost(host, port);
    std::optional<QString> failure = co_await std::move(waiting);
    // Runs for each outcome that returns a value: it closes a connection that was opened only as a
    // probe, and stops an attempt still pending after a timeout. The error text was already taken,
    // so aborting cannot change it.
    raw->abort();
    co_return failure;
}

} // namespace

// The configuration is decoded from source_, not from the parameter, which has been moved from by
// then. This relies on source_ being declared before config_. A configuration that cannot be
// decoded makes the constructor throw.
SmbAdapter::SmbAdapter(MediaSource source)
    : source_(std::move(source)), config_(typedConfigOf<SmbConfig>(source_)) {}

QCoro::Task<ConnectionResult> SmbAdapter::testConnection() {
    const QString host = config_.host.trimmed();
    if (host.isEmpty())
        co_return ConnectionResult::failure(QStringLiteral("Host address is required"));
    // Checked before the cast to quint16, which would wrap silently: 65537 would become port 1.
    if (config_.port < 1 || config_.port > 65535)
        co_return ConnectionResult::failure(QStringLiteral("Invalid port %1").arg(config_.port));
    try {
        auto attempt = connectOnce(host, static_cast<quint16>(config_.port));
        const std::optional<QString> failure = co_await std::move(attempt);
        if (!failure)
            co_return ConnectionResult::success();
        co_return ConnectionResult::failure(
            QStringLiteral("Cannot reach the SMB server at %1:%2: %3")
                .arg(host)
                .arg(config_.port)
                .arg(*failure));
    } catch (...) {
        // Exceptions end as a failed result, so a caller has one outcome to look at.
        co_return ConnectionResult::failure(describeException(std::current_exception()));
    }
}

QCoro::Task<QString> SmbAdapter::getPlaybackUrl(QString path) {
    (void)path;
    throw SmbStreamUnavailableException(SmbStreamFailure::unsupportedPlatform);
    // Never reached, but it makes this function a coroutine: the exception is kept in the task and
    // surfaces when the task is awaited, not at the call itself.
    co_return QString();
}

// Forgets the recorded share; there is no open connection to close.
QCoro::Task<> SmbAdapter::dispose() {
    connected_ = false;
    currentShare_.reset();
    co_return;
}

// "/Media/Movies/a.mkv" gives ("Media", "Movies/a.mkv") and "/Media" gives ("Media", ""). The
// root, written as "" or "/", gives two empty texts, so an empty share name means that none was
// named.
std::pair<QString, QString> SmbAdapter::parsePath(const QString& path) {
    if (path.isEmpty() || path == u"/")
        return {QString(), QString()};
    const QStringList segments = withoutLeadingSlash(path).split(u'/');
    if (segments.size() == 1)
        return {segments.first(), QString()};
    return {segments.first(), segments.mid(1).join(u'/')};
}

// Puts the configured start folder in front of the path: with "/Films", "/a/b.mkv" becomes
// "Films/a/b.mkv" and "/" becomes "Films". Without a start folder the path comes back unchanged,
// its leading slash included.
QString SmbAdapter::effectivePath(const QString& path) const {
    const QString startPath = config_.startPath.value_or(QString());
    if (startPath.isEmpty())
        return path;
    const QString inner = withoutLeadingSlash(path);
    return withoutLeadingSlash(startPath) + (inner.isEmpty() ? QString() : u'/' + inner);
}

// The start folder counts only when a share is configured; otherwise the path's own first segment
// decides the share.
std::pair<QString, QString> SmbAdapter::operationPath(const QString& path) const {
    const QString share = config_.share.value_or(QString());
    if (!share.isEmpty())
        return {share, effectivePath(path)};
    return parsePath(path);
}

std::optional<QString> SmbAdapter::parentPathOf(const QString& path) const {
    if (path.isEmpty() || path == u"/")
        return std::nullopt;
    const qsizetype slash = path.lastIndexOf(u'/');
    // "/Movies/a.mkv" gives "/Movies". A slash at position 0 or no slash at all gives the empty
    // text, whereas the root itself has no parent and gives nothing.
    return slash > 0 ? path.left(slash) : QString();
}

QString SmbAdapter::basenameOf(const QString& path) const {
    if (path.isEmpty() || path == u"/")
        return QString();
    const qsizetype slash = path.lastIndexOf(u'/');
    // A path without a slash is its own name; one that ends in a slash gives the empty text.
    return slash < 0 ? path : path.mid(slash + 1);
}

// Records the share as current and opens nothing, so isConnected() tells that a share has been
// listed, not that a server was reached.
void SmbAdapter::connectToShare(const QString& share) {
    if (connected_ && currentShare_ == share)
        return;
    connected_ = true;
    currentShare_ = share;
}

QCoro::Task<std::vector<SourceItem>> SmbAdapter::listFolder(QString path) {
    // Both spellings of the root become the empty text, so the tests below need only one form.
    const QString listed = path == u"/" ? QString() : path;
    const QString share = config_.share.value_or(QString());
    if (!share.isEmpty()) {
        connectToShare(share);
        co_return mockItems(listed);
    }
    // Listing the shares selects none of them, so the recorded share stays as it was.
    if (listed.isEmpty())
        co_return shares();
    // "/Media/Movies" records the share "Media" and lists the key "Movies"; "/Media" leaves an
    // empty key, which lists the top of the tree.
    const auto [shareName, inner] = parsePath(listed);
    connectToShare(shareName);
    co_return mockItems(inner);
}

QCoro::Task<bool> SmbAdapter::exists(QString path) {
    (void)path;
    co_return false;
}

// Shared by copy and move, which differ only in the verb of their messages. Nothing is
// transferred: both paths are resolved and the result is one of two refusals.
FileOperationResult SmbAdapter::transfer(const QString& sourcePath, const QString& targetPath,
                                         Transfer kind) {
    const QString verb = kind == Transfer::copy ? QStringLiteral("copy") : QStringLiteral("move");
    traceSmb(QStringLiteral("%1Item: %2 -> %3").arg(verb, sourcePath, targetPath));
    const auto [sourceShare, sourceInner] = operationPath(sourcePath);
    const auto [targetShare, targetInner] = operationPath(targetPath);
    traceSmb(QStringLiteral("source share=%1, path=%2").arg(sourceShare, sourceInner));
    traceSmb(QStringLiteral("target share=%1, path=%2").arg(targetShare, targetInner));
    // Can differ only when no share is configured, as from "/Media/a" to "/Videos/a"; a configured
    // share is the answer for both paths. Tested first, so such a request gets this reason and not
    // the missing connection.
    if (sourceShare != targetShare) {
        traceSmb(QStringLiteral("Cross-share %1 not supported").arg(verb));
        return FileOperationResult::partial(
            QStringLiteral("Cannot %1 between different shares").arg(verb), 1, 0);
    }
    traceSmb(QStringLiteral("Failed to get connection"));
    return FileOperationResult::partial(kNoConnection, 1, 0);
}

QCoro::Task<FileOperationResult> SmbAdapter::copyItem(QString sourcePath, QString targetPath) {
    co_return transfer(sourcePath, targetPath, Transfer::copy);
}

QCoro::Task<FileOperationResult> SmbAdapter::moveItem(QString sourcePath, QString targetPath) {
    co_return transfer(sourcePath, targetPath, Transfer::move);
}

QCoro::Task<FileOperationResult> SmbAdapter::deleteItem(QString path) {
    traceSmb(QStringLiteral("deleteItem: %1").arg(path));
    const auto [share, inner] = operationPath(path);
    traceSmb(QStringLiteral("share=%1, path=%2").arg(share, inner));
    traceSmb(QStringLiteral("Failed to get connection"));
    // A plain failure, where copy, move and directory creation answer with a partial result.
    co_return FileOperationResult::failure(kNoConnection);
}

QCoro::Task<FileOperationResult> SmbAdapter::createDirectory(QString path) {
    (void)path;
    co_return FileOperationResult::partial(kNoConnection, 1, 0);
}

} // namespace kestro
