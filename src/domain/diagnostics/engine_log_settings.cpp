/*
 * Keeps one process-wide switch in step with its stored preference. load() brings the preference
 * into memory, and setEnabled() goes the other way, memory first and then the store.
 */
#include "domain/diagnostics/engine_log_settings.h"

#include "core/logging/file_log_service.h"
#include "toolkit/kestro_error.h"

namespace kestro {

EngineLogSettings& EngineLogSettings::instance() {
    static EngineLogSettings settings;
    return settings;
}

QCoro::Task<> EngineLogSettings::load(SharedFuture<PreferencesStore*> store) {
    try {
        PreferencesStore* opened = co_await store;
        // A preference that was never stored reads as off, without a warning.
        instance().enabled = opened->getBool(kPreferenceKey).value_or(false);
    } catch (...) {
        instance().enabled = false;
        fileLog().warning(QStringLiteral("Diagnostics"),
                          QStringLiteral("EngineLogSettings.load failed: ") +
                              describeException(std::current_exception()));
    }
}

QCoro::Task<> EngineLogSettings::setEnabled(bool enabled, SharedFuture<PreferencesStore*> store) {
    // Set before the first suspension, so readers see the new value while the store is still being
    // opened or written.
    instance().enabled = enabled;
    try {
        PreferencesStore* opened = co_await store;
        QCoro::Task<> writing = opened->setBool(kPreferenceKey, enabled);
        co_await std::move(writing);
    } catch (...) {
        fileLog().warning(QStringLiteral("Diagnostics"),
                          QStringLiteral("EngineLogSettings.setEnabled failed: ") +
                              describeException(std::current_exception()));
    }
}

} // namespace kestro
