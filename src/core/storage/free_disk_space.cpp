/*
 * Sends the path over the method channel, waits at most kAnswerLimit and accepts the reply if it
 * is a whole number from 0 to the largest qint64. Anything else ends as nothing: a missing plug-in
 * silently, other failures and odd replies with a log line.
 */
#include "core/storage/free_disk_space.h"

#include <QFileInfo>
#include <QVariantMap>
#include <chrono>
#include <limits>
#include <memory>
#include <typeinfo>

#include "core/logging/file_log_service.h"
#include "toolkit/kestro_error.h"
#include "toolkit/method_channel.h"
#include "toolkit/async/with_timeout.h"

namespace kestro {

namespace {

constexpr std::chrono::milliseconds kAnswerLimit{3000};
const QString kFreeDiskSpaceTag = QStringLiteral("FreeDiskSpace");

// Goes by the stored type, since a plain conversion would also accept text or a double. An Int of
// -1 gives nothing, a UInt of 4096 gives 4096.
std::optional<qint64> wholeNumberOf(const QVariant& answer) {
    switch (answer.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const qint64 value = answer.toLongLong();
        if (value >= 0)
            return value;
        return std::nullopt;
    }
    case QMetaType::UInt:
        return qint64(answer.toUInt());
    case QMetaType::ULongLong: {
        const qulonglong value = answer.toULongLong();
        // A larger value would turn negative in the cast.
        if (value <= qulonglong(std::numeric_limits<qint64>::max()))
            return qint64(value);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<std::optional<qint64>> FreeDiskSpace::availableBytes(const QString& directory) {
    QVariant answer;
    try {
        const MethodChannel channel(QString::fromLatin1(channelName));
        // A relative directory is resolved against this process's working directory before it is
        // sent.
        const QVariantMap arguments{
            {QStringLiteral("path"), QFileInfo(directory).absoluteFilePath()}};
        answer = co_await withTimeout(
            channel.invokeMethod(QStringLiteral("availableBytes"), arguments), kAnswerLimit);
    } catch (const MissingPluginException&) {
        co_return std::nullopt;
    } catch (...) {
        fileLog().info(kFreeDiskSpaceTag, QStringLiteral("unknown: ") + currentExceptionTypeName());
        co_return std::nullopt;
    }
    if (auto bytes = wholeNumberOf(answer))
        co_return bytes;
    // typeName() is null for an invalid QVariant, hence the fallback word.
    const char* typeName = answer.typeName();
    fileLog().info(kFreeDiskSpaceTag, QStringLiteral("unexpected answer: ") +
                                          QString::fromLatin1(typeName ? typeName : "null"));
    co_return std::nullopt;
}

} // namespace kestro
