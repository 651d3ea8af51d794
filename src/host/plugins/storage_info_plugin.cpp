/*
 * Measures free space on the volume of a given path and answers with it over the storage channel.
 * handle() checks the arguments, availableBytes() runs the stored query and picks one of its two
 * figures, and the query is statvfsQuery unless another was passed in. Failures below handle()
 * travel as exceptions and become error replies there.
 */
#include "host/plugins/storage_info_plugin.h"

#include <QFile>
#include <QPointer>
#include <QVariantMap>
#include <cerrno>
#include <limits>
#include <sys/statvfs.h>

#include "host/plugins/errno_text.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/method_channel.h"
#include "toolkit/plugin_registry.h"

namespace kestro {

VolumeCapacities VolumeSpace::statvfsQuery(const QString& path) {
    // A NUL would cut the path short and measure some other folder.
    if (path.contains(QChar(0)))
        throw VolumeSpaceError(errnoText(EINVAL));
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0) {
        // errno is read at once, before another call can change it.
        throw VolumeSpaceError(errnoText(errno));
    }
    // Widened before the multiplication: 1000 blocks of 4096 bytes give 4096000.
    const unsigned long long bytes = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    // A product above the qint64 maximum would come out negative, so it is capped there.
    const auto limit = static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
    return {std::nullopt, qint64(bytes > limit ? limit : bytes)};
}

qint64 VolumeSpace::availableBytes(const QString& path, const Query& query) {
    const VolumeCapacities capacities = query(path);
    // A figure of 0 or below gives way to the plain one: {0, 500} yields 500, and {0, nullopt}
    // throws.
    if (capacities.opportunistic && *capacities.opportunistic > 0) {
        return *capacities.opportunistic;
    }
    if (capacities.available)
        return *capacities.available;
    throw VolumeSpaceError(QStringLiteral("The volume reports no available capacity"));
}

void StorageInfoPlugin::registerWith(PluginRegistrar& registrar) {
    registerWith(registrar, VolumeSpace::statvfsQuery);
}

void StorageInfoPlugin::registerWith(PluginRegistrar& registrar, VolumeSpace::Query query) {
    registrar.addMethodCallDelegate(QString::fromLatin1(kChannelName),
                                    std::make_unique<StorageInfoPlugin>(std::move(query)));
}

StorageInfoPlugin::StorageInfoPlugin(VolumeSpace::Query query) : query_(std::move(query)) {}

void StorageInfoPlugin::handle(const MethodCall& call, MethodResult result) {
    if (call.method != u"availableBytes") {
        result.notImplemented();
        return;
    }
    QString path;
    if (call.arguments.metaType().id() == QMetaType::QVariantMap) {
        const QVariant value = call.arguments.toMap().value(QStringLiteral("path"));
        if (value.metaType().id() == QMetaType::QString)
            path = value.toString();
    }
    // A missing or non-text path is still empty here, so it is refused like a relative one, before
    // the query runs.
    if (!path.startsWith(u'/')) {
        result.error(QStringLiteral("bad_args"),
                     QStringLiteral("availableBytes needs an absolute path"));
        return;
    }
    try {
        result.success(qint64(VolumeSpace::availableBytes(path, query_)));
    } catch (const std::exception& error) {
        result.error(QStringLiteral("failed"), QString::fromUtf8(error.what()));
    }
}

} // namespace kestro
