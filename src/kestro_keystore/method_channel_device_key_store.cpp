/*
 * Turns key store operations into method channel calls and the replies into typed results. An
 * operation checks any arguments, sends them through invoke(), and hands the reply to the decoder
 * for its kind, unless invoke() came back with an error. For read, write, delete and list the
 * status text picks the result, and a reply of the wrong shape becomes a failure marked bad_reply,
 * not an exception. describe() instead copies the reply's facts into JSON.
 */
#include "kestro_keystore/method_channel_device_key_store.h"

#include <QVariantList>
#include <QVariantMap>

namespace kestro {

namespace {

// Other failures share this code; the detail is what marks a reply that broke the expected shape.
const KeyStoreError kBadReply{KeyStoreErrorCode::other, std::nullopt, QStringLiteral("bad_reply")};

// A reply that is not a map counts as no reply at all.
std::optional<QVariantMap> asMap(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QVariantMap)
        return value.toMap();
    // A hash is copied entry by entry, so the decoders deal with one map type. The copy is sorted
    // by key.
    if (value.metaType().id() == QMetaType::QVariantHash) {
        const QVariantHash hash = value.toHash();
        QVariantMap map;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return std::nullopt;
}

// Tests the stored type, not whether it converts: the number 5 is no text even though toString()
// would give "5".
bool isText(const QVariant& value) {
    return value.metaType().id() == QMetaType::QString;
}

// A missing map, a missing status and a status that is not text all give an empty string. That
// matches no status name, so the decoders fall through to their bad-reply result.
QString statusOf(const std::optional<QVariantMap>& reply) {
    if (!reply)
        return {};
    const QVariant status = reply->value(QStringLiteral("status"));
    return isText(status) ? status.toString() : QString();
}

// Plain JSON of a reply value; byte data and other non-JSON values are left out.
std::optional<nlohmann::ordered_json> toJson(const QVariant& value) {
    // Works by recursion, so lists and maps may nest. An empty optional means the value has no
    // JSON form, and the level above leaves it out.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return nlohmann::ordered_json(value.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return nlohmann::ordered_json(value.toDouble());
    case QMetaType::QString:
        return nlohmann::ordered_json(value.toString().toStdString());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        // A dropped item leaves no gap: a list of 1, byte data and 2 becomes [1,2], so positions
        // can shift.
        for (const QVariant& item : value.toList()) {
            if (auto converted = toJson(item))
                list.push_back(std::move(*converted));
        }
        return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        // The two types of this case are the ones asMap() accepts, so the optional is filled.
        const QVariantMap map = *asMap(value);
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (auto converted = toJson(it.value()))
                object[it.key().toStdString()] = std::move(*converted);
        }
        return object;
    }
    default:
        if (channelInteger(value))
            return nlohmann::ordered_json(value.toLongLong());
        return std::nullopt;
    }
}

} // namespace

MethodChannelDeviceKeyStore::MethodChannelDeviceKeyStore(BinaryMessenger* messenger,
                                                         QObject* parent)
    : DeviceKeyStore(parent), channel_(QString::fromLatin1(kChannelName), messenger) {}

// Fills one side of Invoked: the reply, or the error when the plug-in is missing or reports a
// failure. Callers must look at the error first, as the reply is then unset. Only the code of a
// PlatformException is kept, as the detail. Other exceptions pass on to whoever awaits the task.
QCoro::Task<MethodChannelDeviceKeyStore::Invoked>
MethodChannelDeviceKeyStore::invoke(QString method, QVariantMap arguments) {
    Invoked invoked;
    try {
        invoked.reply = co_await channel_.invokeMethod(method, arguments);
    } catch (const MissingPluginException&) {
        invoked.error = KeyStoreError{KeyStoreErrorCode::unsupported};
    } catch (const PlatformException& platform) {
        invoked.error = KeyStoreError{KeyStoreErrorCode::other, std::nullopt, platform.code};
    }
    co_return invoked;
}

// Decodes each field by itself, so one bad field does not spoil the others. A map with no code,
// platformCode 5 and a number as detail gives code other, platformCode 5 and no detail.
KeyStoreError MethodChannelDeviceKeyStore::decodeError(const QVariant& value) {
    const std::optional<QVariantMap> map = asMap(value);
    if (!map)
        return KeyStoreError{KeyStoreErrorCode::other};
    KeyStoreError error;
    const QVariant code = map->value(QStringLiteral("code"));
    error.code =
        isText(code) ? keyStoreErrorCodeFromWire(code.toString()) : KeyStoreErrorCode::other;
    const QVariant platformCode = map->value(QStringLiteral("platformCode"));
    if (channelInteger(platformCode))
        error.platformCode = platformCode.toLongLong();
    const QVariant detail = map->value(QStringLiteral("detail"));
    if (isText(detail))
        error.detail = detail.toString();
    return error;
}

KeyReadResult MethodChannelDeviceKeyStore::decodeReadReply(const QVariant& value) {
    const std::optional<QVariantMap> reply = asMap(value);
    const QString status = statusOf(reply);
    if (status == u"found") {
        const QVariant bytes = reply->value(QStringLiteral("bytes"));
        const QVariant protection = reply->value(QStringLiteral("protection"));
        const std::optional<KeyProtection> known =
            isText(protection) ? keyProtectionFromWire(protection.toString()) : std::nullopt;
        // Both parts must be right: a key whose protection is unknown is refused as a bad reply,
        // not returned.
        if (bytes.metaType().id() != QMetaType::QByteArray || !known)
            return KeyUnavailable{kBadReply};
        const QByteArray key = bytes.toByteArray();
        // A wrong length says something about the key, not about reaching the store, so a 31-byte
        // answer is KeyCorrupted and not KeyUnavailable.
        if (key.size() != kDekBytes) {
            return KeyCorrupted{KeyStoreError{KeyStoreErrorCode::badFormat, std::nullopt,
                                              QStringLiteral("length")}};
        }
        return KeyFound{key, *known};
    }
    if (status == u"notFound")
        return KeyNotFound{};
    if (status == u"unavailable")
        return KeyUnavailable{decodeError(reply->value(QStringLiteral("error")))};
    if (status == u"corrupted")
        return KeyCorrupted{decodeError(reply->value(QStringLiteral("error")))};
    return KeyUnavailable{kBadReply};
}

KeyWriteResult MethodChannelDeviceKeyStore::decodeWriteReply(const QVariant& value) {
    const std::optional<QVariantMap> reply = asMap(value);
    int attempts = 0;
    // Read before the status so that failures and bad replies carry the count too. It stays 0 when
    // absent or not an integer.
    if (reply) {
        const QVariant given = reply->value(QStringLiteral("attempts"));
        if (channelInteger(given))
            attempts = int(given.toLongLong());
    }
    const QString status = statusOf(reply);
    if (status == u"ok") {
        const QVariant protection = reply->value(QStringLiteral("protection"));
        const std::optional<KeyProtection> known =
            isText(protection) ? keyProtectionFromWire(protection.toString()) : std::nullopt;
        if (!known)
            return KeyWriteFailed{kBadReply, attempts};
        KeyWriteOk ok{*known, attempts, std::nullopt};
        const QVariant reason = reply->value(QStringLiteral("fallbackReason"));
        // Absent or null means no fallback reason. Any other value sets one, even when it is no
        // map, since decodeError() then gives other.
        if (reply->contains(QStringLiteral("fallbackReason")) && !reason.isNull())
            ok.fallbackReason = decodeError(reason);
        return ok;
    }
    if (status == u"failed")
        return KeyWriteFailed{decodeError(reply->value(QStringLiteral("error"))), attempts};
    return KeyWriteFailed{kBadReply, attempts};
}

// An unrecognised status counts as a failure, so a key is reported as deleted only on the word
// "deleted".
KeyDeleteResult MethodChannelDeviceKeyStore::decodeDeleteReply(const QVariant& value) {
    const std::optional<QVariantMap> reply = asMap(value);
    const QString status = statusOf(reply);
    if (status == u"deleted")
        return KeyDeleted{};
    if (status == u"failed")
        return KeyDeleteFailed{decodeError(reply->value(QStringLiteral("error")))};
    return KeyDeleteFailed{kBadReply};
}

KeyListResult MethodChannelDeviceKeyStore::decodeListReply(const QVariant& value) {
    const std::optional<QVariantMap> reply = asMap(value);
    const QString status = statusOf(reply);
    if (status == u"ok") {
        const QVariant kids = reply->value(QStringLiteral("kids"));
        const int type = kids.metaType().id();
        if (type != QMetaType::QVariantList && type != QMetaType::QStringList)
            return KeyListFailed{kBadReply};
        KeyListOk ok;
        // Entries that are not valid kids are skipped and the rest kept: "a", "b c" and 7 give
        // only "a". The kids returned can thus be passed to read() and remove() without an
        // ArgumentError.
        for (const QVariant& kid : kids.toList()) {
            if (isText(kid) && isValidKid(kid.toString()))
                ok.kids.append(kid.toString());
        }
        return ok;
    }
    if (status == u"failed")
        return KeyListFailed{decodeError(reply->value(QStringLiteral("error")))};
    return KeyListFailed{kBadReply};
}

nlohmann::ordered_json MethodChannelDeviceKeyStore::decodeDescribeReply(const QVariant& value) {
    const std::optional<QVariantMap> reply = asMap(value);
    if (!reply)
        return {{"error", "other"}};
    nlohmann::ordered_json described = nlohmann::ordered_json::object();
    for (auto it = reply->cbegin(); it != reply->cend(); ++it) {
        // A null fact is left out as if the store had not sent it.
        if (it.value().isNull())
            continue;
        if (auto converted = toJson(it.value()))
            described[it.key().toStdString()] = std::move(*converted);
    }
    return described;
}

QCoro::Task<KeyReadResult> MethodChannelDeviceKeyStore::read(QString kid) {
    checkKid(kid);
    QVariantMap arguments{{QStringLiteral("kid"), kid}};
    const Invoked invoked = co_await invoke(QStringLiteral("read"), std::move(arguments));
    if (invoked.error)
        co_return KeyUnavailable{*invoked.error};
    co_return decodeReadReply(invoked.reply);
}

QCoro::Task<KeyWriteResult> MethodChannelDeviceKeyStore::write(QString kid, QByteArray dek,
                                                               SecretClass secretClass,
                                                               bool allowFileFallback) {
    checkKid(kid);
    checkDek(dek);
    QVariantMap arguments{{QStringLiteral("kid"), kid},
                          {QStringLiteral("dek"), dek},
                          {QStringLiteral("class"), toWire(secretClass)},
                          {QStringLiteral("allowFileFallback"), allowFileFallback}};
    const Invoked invoked = co_await invoke(QStringLiteral("write"), std::move(arguments));
    if (invoked.error)
        co_return KeyWriteFailed{*invoked.error, 0};
    co_return decodeWriteReply(invoked.reply);
}

QCoro::Task<KeyDeleteResult> MethodChannelDeviceKeyStore::remove(QString kid) {
    checkKid(kid);
    QVariantMap arguments{{QStringLiteral("kid"), kid}};
    // On the channel the method is called "delete", which C++ reserves, so this function cannot
    // share the name.
    const Invoked invoked = co_await invoke(QStringLiteral("delete"), std::move(arguments));
    if (invoked.error)
        co_return KeyDeleteFailed{*invoked.error};
    co_return decodeDeleteReply(invoked.reply);
}

QCoro::Task<KeyListResult> MethodChannelDeviceKeyStore::list() {
    const Invoked invoked = co_await invoke(QStringLiteral("list"), QVariantMap());
    if (invoked.error)
        co_return KeyListFailed{*invoked.error};
    co_return decodeListReply(invoked.reply);
}

QCoro::Task<nlohmann::ordered_json> MethodChannelDeviceKeyStore::describe() {
    const Invoked invoked = co_await invoke(QStringLiteral("describe"), QVariantMap());
    if (invoked.error) {
        // Same form as decodeDescribeReply() uses for a reply that is no map, but with the actual
        // code; the detail is dropped.
        nlohmann::ordered_json failed{{"error", toWire(invoked.error->code).toStdString()}};
        co_return failed;
    }
    co_return decodeDescribeReply(invoked.reply);
}

} // namespace kestro
