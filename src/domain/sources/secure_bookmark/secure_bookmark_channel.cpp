/*
 * Sends bookmark requests over a method channel and turns whatever comes back into plain result
 * structs. Each operation packs its argument into a map and awaits invoke, which catches
 * exceptions and stores them as text in a Reply. Saving and starting access then pass that Reply
 * to decodeReply, which checks for failure, then for a missing answer, then for the shape of the
 * map, and lets a small lambda read the fields. Stopping access has no result to fill, so it only
 * logs a failed call. No state is kept between calls.
 */
#include "domain/sources/secure_bookmark/secure_bookmark_channel.h"

#include <QVariantMap>
#include <exception>

#include "core/logging/debug_console.h"
#include "toolkit/kestro_error.h"
#include "toolkit/method_channel.h"

namespace kestro {

namespace {

MethodChannel bookmarkChannel() {
    return MethodChannel(QString::fromLatin1(SecureBookmarkChannel::kChannelName));
}

// A reply that does not have the shape the client reads.
class UnexpectedReplyError : public KestroError {
public:
    using KestroError::KestroError;
};

// An invalid QVariant has no type name and typeName() gives a null pointer, hence the "null" text
// for error messages.
QString variantTypeName(const QVariant& value) {
    return QString::fromLatin1(value.typeName() ? value.typeName() : "null");
}

QVariantMap replyMap(const QVariant& reply) {
    // The type is checked before converting because toMap() gives an empty map for a value it
    // cannot convert, and a malformed reply would then look like one with all its keys missing.
    if (reply.metaType().id() != QMetaType::QVariantMap) {
        throw UnexpectedReplyError(
            QStringLiteral("The reply of type %1 is not a map").arg(variantTypeName(reply)));
    }
    return reply.toMap();
}

// A flag of the reply; `absent` when the key is missing or null.
bool flag(const QVariantMap& map, const QString& key, bool absent) {
    const QVariant value = map.value(key);
    // A missing key yields an invalid QVariant, which also counts as null, so one test covers both
    // cases.
    if (value.isNull())
        return absent;
    // Strict on purpose of the check: toBool() would also accept numbers and texts, for example 1
    // as true.
    if (value.metaType().id() != QMetaType::Bool) {
        throw UnexpectedReplyError(QStringLiteral("The reply's \"%1\" of type %2 is not a boolean")
                                       .arg(key, variantTypeName(value)));
    }
    return value.toBool();
}

// The text under `key`, or nothing when it is missing or null. An empty text is kept as a present
// value; a number is refused, although toString() would convert it.
std::optional<QString> text(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    if (value.isNull())
        return std::nullopt;
    if (value.metaType().id() != QMetaType::QString) {
        throw UnexpectedReplyError(QStringLiteral("The reply's \"%1\" of type %2 is not a text")
                                       .arg(key, variantTypeName(value)));
    }
    return value.toString();
}

QString platformMessage(const PlatformException& error) {
    return error.errorMessage.isEmpty() ? QStringLiteral("Unknown error") : error.errorMessage;
}

const QString kNoResponse = QStringLiteral("No response from native code");

// The reply of one call, or what failed; a failure never escapes.
struct Reply {
    QVariant value;
    std::optional<QString> failure;
};

QCoro::Task<Reply> invoke(QString method, QVariantMap arguments) {
    Reply reply;
    try {
        const MethodChannel bookmarks = bookmarkChannel();
        QCoro::Task<QVariant> call = bookmarks.invokeMethod(method, arguments);
        reply.value = co_await std::move(call);
    } catch (const PlatformException& error) {
        // A platform error gives its bare message here; other exceptions go through
        // describeException below.
        reply.failure = platformMessage(error);
    } catch (...) {
        reply.failure = describeException(std::current_exception());
    }
    co_return reply;
}

// A result of the reply's map read by `read`; a failed call, no answer or a reply of the wrong
// shape give a default result carrying only the error.
template <typename Result, typename Read> Result decodeReply(const Reply& reply, Read read) {
    Result result;
    if (reply.failure) {
        result.error = reply.failure;
        return result;
    }
    // Tested before replyMap, which would otherwise report a null answer as a reply of the wrong
    // type.
    if (reply.value.isNull()) {
        result.error = kNoResponse;
        return result;
    }
    try {
        return read(replyMap(reply.value));
    } catch (const UnexpectedReplyError& error) {
        result.error = error.message();
        return result;
    }
}

} // namespace

QCoro::Task<BookmarkSaveResult> SecureBookmarkChannel::saveBookmark(QString path) {
    const QVariantMap arguments{{QStringLiteral("path"), path}};
    const Reply reply = co_await invoke(QStringLiteral("saveBookmark"), arguments);
    co_return decodeReply<BookmarkSaveResult>(reply, [](const QVariantMap& map) {
        BookmarkSaveResult result;
        result.success = flag(map, QStringLiteral("success"), false);
        result.bookmarkData = text(map, QStringLiteral("bookmarkData"));
        // The host's own error text is taken over as it is, so a well-formed reply with success
        // false still explains itself.
        result.error = text(map, QStringLiteral("error"));
        return result;
    });
}

QCoro::Task<BookmarkAccessResult> SecureBookmarkChannel::startAccessing(QString bookmarkData) {
    const QVariantMap arguments{{QStringLiteral("bookmarkData"), bookmarkData}};
    const Reply reply = co_await invoke(QStringLiteral("startAccessing"), arguments);
    co_return decodeReply<BookmarkAccessResult>(reply, [](const QVariantMap& map) {
        BookmarkAccessResult result;
        result.success = flag(map, QStringLiteral("success"), false);
        result.path = text(map, QStringLiteral("path"));
        result.isStale = flag(map, QStringLiteral("isStale"), false);
        result.newBookmarkData = text(map, QStringLiteral("newBookmarkData"));
        result.error = text(map, QStringLiteral("error"));
        return result;
    });
}

QCoro::Task<> SecureBookmarkChannel::stopAccessing(QString path) {
    const QVariantMap arguments{{QStringLiteral("path"), path}};
    const Reply reply = co_await invoke(QStringLiteral("stopAccessing"), arguments);
    if (reply.failure)
        debugConsole(QStringLiteral("[SecureBookmark] stopAccessing error: ") + *reply.failure);
}

} // namespace kestro
