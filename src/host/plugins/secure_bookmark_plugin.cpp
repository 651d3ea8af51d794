/*
 * Turns folders into bookmark data that can be stored, and answers the method channel that creates
 * bookmarks and starts or stops access to their folders. handle picks a handler by method name;
 * the handler checks the arguments, calls the BookmarkPlatform and replies. PathBookmarks records
 * a folder's device, inode and path, and calls a bookmark stale when another folder now stands at
 * that path. accessedUrls_ holds the paths being accessed, in the form directoryUrlPath gives
 * them, so starting and stopping must both use it. A failed operation is still sent as a
 * successful reply, with a map whose "success" is false.
 */
#include "host/plugins/secure_bookmark_plugin.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStringDecoder>
#include <QVariantMap>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "host/plugins/errno_text.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/method_channel.h"
#include "toolkit/plugin_registry.h"

namespace kestro {

namespace {

constexpr char kMagic[] = {'K', 'S', 'B', 'M'};
constexpr char kFormatVersion = 1;
// The layout is magic at bytes 0 to 3, version at 4, device at 5 to 12, inode at 13 to 20 and the
// path from 21. resolveBookmark reads at these fixed offsets, so the layout cannot change without
// breaking bookmarks already stored.
constexpr qsizetype kHeaderSize = 4 + 1 + 8 + 8;


// Writes eight bytes, highest first, whatever the processor's own order: 258 becomes six zero
// bytes, then 1 and 2.
void appendBigEndian(QByteArray& out, quint64 value) {
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

// Needs eight bytes from the offset on, which the size check in resolveBookmark ensures. The cast
// to quint8 keeps a byte above 127 from being sign-extended over the bytes already read.
quint64 readBigEndian(const QByteArray& in, qsizetype offset) {
    quint64 value = 0;
    for (qsizetype i = 0; i < 8; ++i)
        value = (value << 8) | quint8(in.at(offset + i));
    return value;
}

// stat() of the path as a directory: the trailing slash makes a regular file fail with
// ENOTDIR, the way a directory URL of a file does not lead to a folder.
bool statDirectory(const QString& path, struct stat& info, int& error) {
    // The system call would stop at an embedded null character and examine a shorter path than the
    // one given.
    if (path.contains(QChar(0))) {
        error = EINVAL;
        return false;
    }
    const QByteArray native = QFile::encodeName(path.endsWith(u'/') ? path : path + u'/');
    if (::stat(native.constData(), &info) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = ENOTDIR;
        return false;
    }
    return true;
}

// Base64 of RFC 4648 with its fill characters, nothing else: no whitespace, no line breaks,
// no missing padding, no fill character before the end.
std::optional<QByteArray> decodeStrictBase64(const QString& text) {
    // Full groups of four are required. An empty text passes, and its empty data is later refused
    // by PathBookmarks as too short.
    if (text.size() % 4 != 0)
        return std::nullopt;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                              (c >= u'0' && c <= u'9') || c == u'+' || c == u'/';
        if (c == u'=') {
            // Once a fill character is seen, only more of them may follow, so "AB=C" fails here.
            // "A===" gets through the loop and is refused by the count below, while "QUI=" decodes
            // to the two bytes "AB".
            ++padding;
        } else if (!alphabet || padding > 0) {
            return std::nullopt;
        }
    }
    if (padding > 2)
        return std::nullopt;
    auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// A text argument of a string-keyed map; absent when there are no arguments, they are not a
// map, the key is missing or its value is not text. No trimming.
std::optional<QString> textArgument(const MethodCall& call, const QString& key) {
    if (call.arguments.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = call.arguments.toMap();
    const auto found = map.constFind(key);
    if (found == map.constEnd() || found->metaType().id() != QMetaType::QString) {
        return std::nullopt;
    }
    return found->toString();
}

QVariantMap failure(const QString& error) {
    return {{QStringLiteral("success"), false}, {QStringLiteral("error"), error}};
}

// The flag is true only for failures that come after the bookmark has resolved as stale.
QVariantMap accessFailure(const QString& error, bool isStale) {
    QVariantMap reply = failure(error);
    reply.insert(QStringLiteral("isStale"), isStale);
    return reply;
}

} // namespace

BookmarkPlatform::~BookmarkPlatform() = default;

// ---- PathBookmarks ----

QByteArray PathBookmarks::encode(quint64 device, quint64 inode, const QString& path) {
    // The path goes last because its length is not stored: it runs to the end of the data.
    QByteArray data(kMagic, sizeof kMagic);
    data.append(kFormatVersion);
    appendBigEndian(data, device);
    appendBigEndian(data, inode);
    data.append(path.toUtf8());
    return data;
}

BookmarkCreation PathBookmarks::createBookmark(const QString& directoryPath) {
    struct stat info {};
    int error = 0;
    if (!statDirectory(directoryPath, info, error))
        return {std::nullopt, errnoText(error)};
    return {encode(quint64(info.st_dev), quint64(info.st_ino), directoryPath), {}};
}

BookmarkResolution PathBookmarks::resolveBookmark(const QByteArray& data) {
    const QString malformed = QStringLiteral("The bookmark data is not in a valid format");
    // A bare header of 21 bytes has no path and is refused too. This check must precede the reads
    // at fixed offsets below.
    if (data.size() <= kHeaderSize || !data.startsWith(QByteArray(kMagic, sizeof kMagic))) {
        return {std::nullopt, false, malformed};
    }
    if (data.at(4) != kFormatVersion) {
        return {std::nullopt, false, QStringLiteral("The bookmark data has an unknown version")};
    }
    const QByteArray pathBytes = data.mid(kHeaderSize);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString path = utf8.decode(pathBytes);
    // Malformed UTF-8 is refused, since a path with replacement characters would name something
    // else. A relative path is refused because its meaning would change with the current
    // directory.
    if (utf8.hasError() || pathBytes.contains('\0') || !path.startsWith(u'/')) {
        return {std::nullopt, false, malformed};
    }

    struct stat info {};
    int error = 0;
    if (!statDirectory(path, info, error))
        return {std::nullopt, false, errnoText(error)};
    // Both numbers must match, as an inode is unique only within its device. A folder replaced by
    // another at the same path still resolves, but as stale; one moved away with nothing in its
    // place has already failed above.
    const bool sameFolder = quint64(info.st_dev) == readBigEndian(data, 5) &&
                            quint64(info.st_ino) == readBigEndian(data, 13);
    return {path, !sameFolder, {}};
}

bool PathBookmarks::startAccessing(const QString& directoryPath) {
    if (directoryPath.contains(QChar(0)))
        return false;
    // Listing a folder needs read permission and entering it needs execute permission, so both are
    // required.
    return ::access(QFile::encodeName(directoryPath).constData(), R_OK | X_OK) == 0;
}

// startAccessing only tests permissions and holds nothing open, so there is nothing to release.
void PathBookmarks::stopAccessing(const QString&) {}

// ---- SecureBookmarkPlugin ----

void SecureBookmarkPlugin::registerWith(PluginRegistrar& registrar) {
    registerWith(registrar, std::make_unique<PathBookmarks>());
}

void SecureBookmarkPlugin::registerWith(PluginRegistrar& registrar,
                                        std::unique_ptr<BookmarkPlatform> platform) {
    registrar.addMethodCallDelegate(QString::fromLatin1(kChannelName),
                                    std::make_unique<SecureBookmarkPlugin>(std::move(platform)));
}

SecureBookmarkPlugin::SecureBookmarkPlugin(std::unique_ptr<BookmarkPlatform> platform)
    : platform_(std::move(platform)) {}

SecureBookmarkPlugin::~SecureBookmarkPlugin() = default;

// Gives one spelling per path by text alone, without resolving symbolic links: "/a/b/../c/"
// becomes "/a/c". An empty path means the current directory.
QString SecureBookmarkPlugin::directoryUrlPath(const QString& path) {
    const QString absolute = QDir::isAbsolutePath(path) ? path
                             : path.isEmpty()           ? QDir::currentPath()
                                                        : QDir::current().absoluteFilePath(path);
    return QDir::cleanPath(absolute);
}

void SecureBookmarkPlugin::handle(const MethodCall& call, MethodResult result) {
    if (call.method == u"saveBookmark") {
        handleSaveBookmark(call, result);
    } else if (call.method == u"startAccessing") {
        handleStartAccessing(call, result);
    } else if (call.method == u"stopAccessing") {
        handleStopAccessing(call, result);
    } else if (call.method == u"stopAllAccessing") {
        handleStopAllAccessing(result);
    } else {
        result.notImplemented();
    }
}

void SecureBookmarkPlugin::handleSaveBookmark(const MethodCall& call, const MethodResult& result) {
    const auto path = textArgument(call, QStringLiteral("path"));
    if (!path) {
        result.success(failure(QStringLiteral("Missing 'path' argument")));
        return;
    }
    // The path is made absolute before it is stored, because resolveBookmark refuses a relative
    // one.
    const BookmarkCreation created = platform_->createBookmark(directoryUrlPath(*path));
    if (!created.data) {
        result.success(
            failure(QStringLiteral("Failed to create bookmark: ") + created.errorDescription));
        return;
    }
    result.success(QVariantMap{
        {QStringLiteral("success"), true},
        {QStringLiteral("bookmarkData"), QString::fromLatin1(created.data->toBase64())}});
}

void SecureBookmarkPlugin::handleStartAccessing(const MethodCall& call,
                                                const MethodResult& result) {
    const auto text = textArgument(call, QStringLiteral("bookmarkData"));
    // A missing argument and text that is not strict Base64 both end as absent data and share one
    // reply.
    const auto data = text ? decodeStrictBase64(*text) : std::nullopt;
    if (!data) {
        result.success(
            accessFailure(QStringLiteral("Missing or invalid 'bookmarkData' argument"), false));
        return;
    }

    const BookmarkResolution resolved = platform_->resolveBookmark(*data);
    if (!resolved.path) {
        result.success(accessFailure(
            QStringLiteral("Failed to resolve bookmark: ") + resolved.errorDescription, false));
        return;
    }
    // Cleaned again so that the set's entry matches what stopAccessing will look up, however the
    // bookmark spells the path.
    const QString path = directoryUrlPath(*resolved.path);

    if (!resolved.isStale) {
        if (!platform_->startAccessing(path)) {
            result.success(accessFailure(
                QStringLiteral("Failed to start accessing security-scoped resource"), false));
            return;
        }
        // The set keeps one entry however often a folder is started, so a single stop ends access
        // to it.
        accessedUrls_.insert(path);
        result.success(QVariantMap{{QStringLiteral("success"), true},
                                   {QStringLiteral("path"), path},
                                   {QStringLiteral("isStale"), false}});
        return;
    }

    // A stale bookmark is renewed before access starts, so a renewal failure starts nothing.
    const BookmarkCreation renewed = platform_->createBookmark(path);
    if (!renewed.data) {
        result.success(accessFailure(QStringLiteral("Bookmark is stale and cannot be renewed: ") +
                                         renewed.errorDescription,
                                     true));
        return;
    }
    // The reply carries this text so the caller can store it in place of the stale bookmark.
    const QString renewedText = QString::fromLatin1(renewed.data->toBase64());
    if (!platform_->startAccessing(path)) {
        result.success(accessFailure(QStringLiteral("Failed to access stale resource"), true));
        return;
    }
    accessedUrls_.insert(path);
    result.success(QVariantMap{{QStringLiteral("success"), true},
                               {QStringLiteral("path"), path},
                               {QStringLiteral("isStale"), true},
                               {QStringLiteral("newBookmarkData"), renewedText}});
}

void SecureBookmarkPlugin::handleStopAccessing(const MethodCall& call, const MethodResult& result) {
    const auto path = textArgument(call, QStringLiteral("path"));
    if (!path) {
        result.success(failure(QStringLiteral("Missing 'path' argument")));
        return;
    }
    const QString url = directoryUrlPath(*path);
    // The platform is told to stop only for a path that was started. An unknown or already stopped
    // path still gets a successful reply, so stopping twice does no harm.
    if (accessedUrls_.remove(url))
        platform_->stopAccessing(url);
    result.success(QVariantMap{{QStringLiteral("success"), true}});
}

void SecureBookmarkPlugin::handleStopAllAccessing(const MethodResult& result) {
    // The set is cleared after the loop, as each url refers to an element inside it. The const
    // view keeps the loop from detaching the shared set.
    for (const QString& url : std::as_const(accessedUrls_))
        platform_->stopAccessing(url);
    accessedUrls_.clear();
    result.success(QVariantMap{{QStringLiteral("success"), true}});
}

} // namespace kestro
