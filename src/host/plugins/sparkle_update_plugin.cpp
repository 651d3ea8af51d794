/*
 * Answers calls on the update channel by passing them to one AppcastUpdater that the plug-in owns.
 * Registration builds the plug-in, whose constructor creates the updater, hooks up the channel
 * filter and starts it; after that handle() picks a branch by method name. Two queries are
 * answered straight from the updater, while the check, the date and the setter go through helpers
 * that turn refusals and missing values into replies. An unknown name gets notImplemented.
 */
#include "host/plugins/sparkle_update_plugin.h"

#include <QPointer>
#include <QVariantMap>

#include "toolkit/binary_messenger.h"
#include "toolkit/plugin_registry.h"

namespace kestro {

void SparkleUpdatePlugin::registerWith(PluginRegistrar& registrar) {
    registerWith(registrar, UpdaterSettings::fromBuild());
}

void SparkleUpdatePlugin::registerWith(PluginRegistrar& registrar, UpdaterSettings settings) {
    // The updater is running before the first call can arrive.
    registrar.addMethodCallDelegate(QString::fromLatin1(kChannelName),
                                    std::make_unique<SparkleUpdatePlugin>(std::move(settings)));
}

SparkleUpdatePlugin::SparkleUpdatePlugin(UpdaterSettings settings)
    : updaterController_(std::make_unique<AppcastUpdater>(std::move(settings))) {
    // Assigned before start(), so the updater never runs without it. The bare this holds because
    // the updater is owned by this object and dies with it.
    updaterController_->allowedChannels = [this]() { return allowedChannels(); };
    updaterController_->start();
}

SparkleUpdatePlugin::~SparkleUpdatePlugin() = default;

void SparkleUpdatePlugin::handle(const MethodCall& call, MethodResult result) {
    if (call.method == u"checkForUpdates") {
        handleCheckForUpdates(result);
    } else if (call.method == u"canCheckForUpdates") {
        result.success(updaterController_->canCheckForUpdates());
    } else if (call.method == u"getLastUpdateCheckDate") {
        handleGetLastUpdateCheckDate(result);
    } else if (call.method == u"setAutomaticChecksEnabled") {
        handleSetAutomaticChecksEnabled(call, result);
    } else if (call.method == u"getAutomaticChecksEnabled") {
        result.success(updaterController_->automaticallyChecksForUpdates());
    } else {
        result.notImplemented();
    }
}

void SparkleUpdatePlugin::handleCheckForUpdates(const MethodResult& result) {
    // Being unable to check is an ordinary answer of false, not a channel error.
    if (!updaterController_->canCheckForUpdates()) {
        result.success(false);
        return;
    }
    result.success(updaterController_->checkForUpdates());
}

void SparkleUpdatePlugin::handleGetLastUpdateCheckDate(const MethodResult& result) {
    const std::optional<QDateTime> date = updaterController_->lastUpdateCheckDate();
    // With no date the reply is a success holding null, so the caller must expect null as well as
    // text.
    if (!date) {
        result.success(QVariant());
        return;
    }
    // RFC 3339 in UTC with whole seconds: "2024-05-01T09:30:00Z".
    result.success(date->toUTC().toString(Qt::ISODate));
}

void SparkleUpdatePlugin::handleSetAutomaticChecksEnabled(const MethodCall& call,
                                                          const MethodResult& result) {
    // Only a real boolean counts: a text or number that would convert is refused.
    const QVariant enabled = call.arguments.metaType().id() == QMetaType::QVariantMap
                                 ? call.arguments.toMap().value(QStringLiteral("enabled"))
                                 : QVariant();
    // Arguments that are no map and a map without the key both leave an invalid QVariant, so they
    // end here together with values of another type, such as the text "true" or the number 1.
    if (enabled.metaType().id() != QMetaType::Bool) {
        result.error(QStringLiteral("INVALID_ARGS"), QStringLiteral("Missing 'enabled' argument"),
                     QVariant());
        return;
    }
    // False when the setting could not be stored: the flag stays as it was.
    result.success(updaterController_->setAutomaticallyChecksForUpdates(enabled.toBool()));
}

} // namespace kestro
