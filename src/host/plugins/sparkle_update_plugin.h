#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "host/plugins/appcast_updater.h"
#include "toolkit/method_channel.h"

namespace kestro {

class PluginRegistrar;

// Native side of "com.kestro.sparkle_update": five operations over the updater, which it
// creates and starts when it is registered. It sends nothing on its channel.
class SparkleUpdatePlugin : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannelName = "com.kestro.sparkle_update";

    // Uses the build's feed setting; with none the updater answers that it cannot check.
    static void registerWith(PluginRegistrar& registrar);
    static void registerWith(PluginRegistrar& registrar, UpdaterSettings settings);

    explicit SparkleUpdatePlugin(UpdaterSettings settings);
    ~SparkleUpdatePlugin() override;

    void handle(const MethodCall& call, MethodResult result);

    // Update channels this build takes besides the default one: none.
    QSet<QString> allowedChannels() const { return {}; }

    AppcastUpdater& updaterController() { return *updaterController_; }

private:
    void handleCheckForUpdates(const MethodResult& result);
    void handleGetLastUpdateCheckDate(const MethodResult& result);
    void handleSetAutomaticChecksEnabled(const MethodCall& call, const MethodResult& result);

    std::unique_ptr<AppcastUpdater> updaterController_;
};

} // namespace kestro
