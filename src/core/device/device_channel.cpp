/*
 * Sends the app's requests to the device service over a named method channel and turns its loosely
 * typed replies into C++ values. Every request goes through DeviceChannel::call, and the methods
 * that use the reply check its exact type first, because QVariant's own conversions would quietly
 * accept another one. The deviceState functions apply the same strictness to single fields of a
 * state map. videoPlaneAttach reads its grant through them, so a null reply and a missing field
 * both end as 0.
 */
#include "core/device/device_channel.h"

#include "toolkit/method_channel.h"

namespace kestro {

namespace {

// The value at key, none when the map or the key is absent or the value is null.
std::optional<QVariant> present(const std::optional<QVariantMap>& state, const QString& key) {
    if (!state)
        return std::nullopt;
    const auto found = state->constFind(key);
    // A key stored with a null value has to count as absent here; otherwise the callers' type
    // checks would throw on it instead of giving the fallback.
    if (found == state->constEnd() || found->isNull())
        return std::nullopt;
    return *found;
}

[[noreturn]] void wrongType(const QString& key, const QVariant& value, const char* expected) {
    throw DeviceReplyError(QStringLiteral("device state \"%1\" is %2, not %3")
                               .arg(key, QString::fromLatin1(value.metaType().name()),
                                    QString::fromLatin1(expected)));
}

} // namespace

bool deviceStateBool(const std::optional<QVariantMap>& state, const QString& key, bool fallback) {
    const std::optional<QVariant> value = present(state, key);
    if (!value)
        return fallback;
    // The type is compared before toBool because QVariant would convert a number or a text to a
    // bool without complaint.
    if (value->metaType().id() != QMetaType::Bool)
        wrongType(key, *value, "a bool");
    return value->toBool();
}

QString deviceStateText(const std::optional<QVariantMap>& state, const QString& key,
                        const QString& fallback) {
    const std::optional<QVariant> value = present(state, key);
    if (!value)
        return fallback;
    if (value->metaType().id() != QMetaType::QString)
        wrongType(key, *value, "a text");
    return value->toString();
}

qint64 deviceStateInt(const std::optional<QVariantMap>& state, const QString& key,
                      qint64 fallback) {
    const std::optional<QVariant> value = present(state, key);
    if (!value)
        return fallback;
    // channelInteger decides which values count as an integer. Its empty answer means the field is
    // present but unusable, so it throws rather than taking the fallback.
    const std::optional<qint64> number = channelInteger(*value);
    if (!number)
        wrongType(key, *value, "an integer");
    return *number;
}

// Both parameters are taken by value, so the coroutine frame owns them while the call is
// suspended.
QCoro::Task<QVariant> DeviceChannel::call(QString method, QVariant arguments) const {
    const MethodChannel channel(kDeviceChannelName, messenger_);
    // The channel is a local of this coroutine, so it stays alive until the invocation awaited
    // below has finished.
    QCoro::Task<QVariant> calling = channel.invokeMethod(std::move(method), std::move(arguments));
    co_return co_await std::move(calling);
}

QCoro::Task<std::optional<QVariantMap>> DeviceChannel::getVideoPlaneState() const {
    QCoro::Task<QVariant> calling = call(QStringLiteral("getVideoPlaneState"), {});
    const QVariant reply = co_await std::move(calling);
    if (reply.isNull())
        co_return std::nullopt;
    if (reply.metaType().id() != QMetaType::QVariantMap)
        throw DeviceReplyError(QStringLiteral("getVideoPlaneState answered %1, not a map")
                                   .arg(QString::fromLatin1(reply.metaType().name())));
    co_return reply.toMap();
}

QCoro::Task<VideoPlaneGrant> DeviceChannel::videoPlaneAttach(int width, int height) const {
    QCoro::Task<QVariant> calling =
        call(QStringLiteral("videoPlaneAttach"),
             QVariantMap{{QStringLiteral("width"), qint64(width)},
                         {QStringLiteral("height"), qint64(height)}});
    const QVariant reply = co_await std::move(calling);
    // Stays empty on a null reply, so both fields below fall back to 0, which callers read as a
    // refusal. A map with only "wid" gives that wid and a gen of 0.
    std::optional<QVariantMap> grant;
    if (!reply.isNull()) {
        if (reply.metaType().id() != QMetaType::QVariantMap)
            throw DeviceReplyError(QStringLiteral("videoPlaneAttach answered %1, not a map")
                                       .arg(QString::fromLatin1(reply.metaType().name())));
        grant = reply.toMap();
    }
    co_return VideoPlaneGrant{.wid = deviceStateInt(grant, QStringLiteral("wid"), 0),
                              .gen = deviceStateInt(grant, QStringLiteral("gen"), 0)};
}

QCoro::Task<> DeviceChannel::videoPlaneSetRect(int left, int top, int width, int height) const {
    QCoro::Task<QVariant> calling = call(QStringLiteral("videoPlaneSetRect"),
                                         QVariantMap{{QStringLiteral("left"), qint64(left)},
                                                     {QStringLiteral("top"), qint64(top)},
                                                     {QStringLiteral("width"), qint64(width)},
                                                     {QStringLiteral("height"), qint64(height)}});
    // The reply is dropped unchecked, but awaiting it still carries the channel's exceptions to
    // the caller.
    co_await std::move(calling);
}

QCoro::Task<bool> DeviceChannel::videoPlaneAutoRevert(QString reason) const {
    QCoro::Task<QVariant> calling = call(QStringLiteral("videoPlaneAutoRevert"),
                                         QVariantMap{{QStringLiteral("reason"), reason}});
    const QVariant reply = co_await std::move(calling);
    // A null reply is no bool either and throws here, whereas the state and attach calls accept
    // null.
    if (reply.metaType().id() != QMetaType::Bool)
        throw DeviceReplyError(QStringLiteral("videoPlaneAutoRevert answered %1, not a bool")
                                   .arg(QString::fromLatin1(reply.metaType().name())));
    co_return reply.toBool();
}

} // namespace kestro
