#pragma once

#include <QFile>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/preferences/preferences_store.h"
#include "core/startup/stats_config.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "tamb_status/device_id_store.h"
#include "tamb_status/tamb_connectivity.h"
#include "tamb_status/tamb_status.h"

namespace kestro::test {

inline const QString kTambAppKey = QStringLiteral("0123456789abcdef0123456789abcdef");

// The client's settings against a loopback service, with a 1 s request timeout.
inline TambStatusConfig tambConfigFor(const QString& baseUrl) {
    TambStatusConfig config = StatsConfig::config();
    config.appKey = kTambAppKey;
    config.serviceBaseUrl = baseUrl;
    config.requestTimeoutSeconds = 1;
    return config;
}

// Connectivity the test sets and changes.
class ScriptedConnectivity final : public Connectivity {
public:
    std::vector<ConnectionKind> kinds{ConnectionKind::online};

    std::vector<ConnectionKind> current() const override { return kinds; }
    void watch(OnChange onChange) override { onChange_ = std::move(onChange); }
    void change(std::vector<ConnectionKind> now) {
        kinds = std::move(now);
        if (onChange_)
            onChange_(kinds);
    }

private:
    OnChange onChange_;
};

// The telemetry service on loopback: each endpoint answers {"code":0} until a test routes
// it otherwise; every request is recorded.
class FakeTambService {
public:
    FakeTambService() {
        for (const char* path : {"/api/v1/track", "/api/v1/track/batch", "/api/v1/error",
                                 "/api/v1/pageview"})
            server.route("POST", path, HttpReply::json({{"code", 0}}));
        server.route("POST", "/api/v1/heartbeat", HttpReply::json({{"success", true}}));
    }
    // Every endpoint answers this status without a body.
    void failAll(int status = 500) {
        for (const char* path : {"/api/v1/track", "/api/v1/track/batch", "/api/v1/error",
                                 "/api/v1/pageview", "/api/v1/heartbeat"})
            server.route("POST", path, HttpReply::empty(status));
    }
    std::vector<RecordedRequest> to(const std::string& path) const {
        return server.requestsTo(path);
    }
    // Every body the service received, one after another.
    std::string allBodies() const {
        std::string all;
        for (const RecordedRequest& request : server.requests())
            all += request.body + "\n";
        return all;
    }

    LoopbackHttpServer server;
};

// A real preferences file in a temporary folder.
struct TambPreferences {
    TambPreferences() { reopen(); }
    void reopen() {
        store.reset();
        store = runTask(PreferencesStore::open(temp.filePath(QStringLiteral("preferences.json"))));
    }
    QStringList tambKeys() const {
        QStringList keys = store->keys();
        keys.removeIf([](const QString& key) { return !key.startsWith(QLatin1String("tamb_status_")); });
        return keys;
    }
    QByteArray fileBytes() {
        runTask(store->settle());
        QFile file(store->path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TempDir temp;
    std::unique_ptr<PreferencesStore> store;
};

inline DeviceBinding fixedBinding(const QString& hardwareId) {
    return DeviceBinding([hardwareId]() -> std::optional<QString> { return hardwareId; });
}

} // namespace kestro::test
