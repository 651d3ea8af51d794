#pragma once

#include <QCoroTask>
#include <QString>

#include "core/preferences/preferences_store.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

// The engine-log switch: whether the player asks libmpv for its warnings and copies them into
// the app log. Read once when the player is made, so a change counts from the next run.
struct EngineLogSettings {
    inline static const QString kPreferenceKey = QStringLiteral("diagnostics_engine_log_enabled");

    // Off until loaded.
    bool enabled = false;

    static EngineLogSettings& instance();

    // Sets the switch from its preference, off when absent. Never fails: a store that cannot be
    // had leaves it off and logs a warning.
    static QCoro::Task<> load(SharedFuture<PreferencesStore*> store = PreferencesStore::shared());
    // Sets the switch at once, then stores it. Never fails: a failed write keeps the new value
    // for this run and logs a warning.
    static QCoro::Task<> setEnabled(bool enabled,
                                    SharedFuture<PreferencesStore*> store = PreferencesStore::shared());
};

} // namespace kestro
