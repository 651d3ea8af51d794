#include "domain/update/sparkle_update_channel.h"

#include <QVariantMap>
#include <exception>

#include "core/logging/debug_console.h"
#include "toolkit/method_channel.h"

namespace kestro {

namespace {

MethodChannel updateChannel() {
    return MethodChannel(QString::fromLatin1(SparkleUpdateChannel::kChannelName));
}

void debugLine(const char* prefix, const QString& error) {
    debugConsole(QString::fromLatin1(prefix) + error);
}

QString wrongType(const QVariant& answer, const char* expected) {
    return QStringLiteral("answer of type %1 is not %2")
        .arg(QString::fromLatin1(answer.typeName()), QString::fromLatin1(expected));
}

// One call whose answer must be a bool or null; null and every failure give false.
QCoro::Task<bool> askBool(QString method, QVariant arguments, const char* prefix) {
    std::exception_ptr failure;
    QVariant answer;
    try {
        answer = co_await updateChannel().invokeMethod(method, arguments);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLine(prefix, describeException(failure));
        co_return false;
    }
    if (answer.isNull())
        co_return false;
    if (answer.metaType().id() != QMetaType::Bool) {
        debugLine(prefix, wrongType(answer, "bool"));
        co_return false;
    }
    co_return answer.toBool();
}

} // namespace

QCoro::Task<std::optional<QString>> SparkleUpdateChannel::getLastUpdateCheckDate() {
    constexpr const char* prefix = "[SparkleUpdate] getLastUpdateCheckDate error: ";
    std::exception_ptr failure;
    QVariant answer;
    try {
        answer = co_await updateChannel().invokeMethod(QStringLiteral("getLastUpdateCheckDate"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLine(prefix, describeException(failure));
        co_return std::nullopt;
    }
    if (answer.isNull())
        co_return std::nullopt;
    if (answer.metaType().id() != QMetaType::QString) {
        debugLine(prefix, wrongType(answer, "text"));
        co_return std::nullopt;
    }
    co_return answer.toString();
}

QCoro::Task<bool> SparkleUpdateChannel::getAutomaticChecksEnabled() {
    return askBool(QStringLiteral("getAutomaticChecksEnabled"), {},
                   "[SparkleUpdate] getAutomaticChecksEnabled error: ");
}

QCoro::Task<bool> SparkleUpdateChannel::canCheckForUpdates() {
    return askBool(QStringLiteral("canCheckForUpdates"), {},
                   "[SparkleUpdate] canCheckForUpdates error: ");
}

QCoro::Task<bool> SparkleUpdateChannel::setAutomaticChecksEnabled(bool enabled) {
    return askBool(QStringLiteral("setAutomaticChecksEnabled"),
                   QVariantMap{{QStringLiteral("enabled"), enabled}},
                   "[SparkleUpdate] setAutomaticChecksEnabled error: ");
}

QCoro::Task<bool> SparkleUpdateChannel::checkForUpdates() {
    return askBool(QStringLiteral("checkForUpdates"), {},
                   "[SparkleUpdate] checkForUpdates error: ");
}

} // namespace kestro
