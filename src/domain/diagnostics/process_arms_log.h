#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "domain/remote_flags/remote_flags_runtime.h"
#include "toolkit/async/async_mutex.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class PreferencesStore;

// The armed switches as short codes in catalogue order, each with 1 or 0: "vp1,osd0".
// engine_overrides has no code.
QString armsKey(const FlagArms& arms);

// The arms log with this process's entry ("<startMs>|<key>") in place of any earlier one of
// the same process, the last eight entries kept; entries of another form are dropped.
QStringList recordProcessArms(const QStringList& entries, const QString& key, qint64 startMs);

// The per-process record of armed switches, kept in the preference "release_process_arms" for
// the last eight processes.
struct ProcessArmsLog {
    inline static const QString kPreferenceKey = QStringLiteral("release_process_arms");

    // The store the log lives in; empty means the shared preferences store.
    std::function<SharedFuture<PreferencesStore*>()> store;
    // Saves run one after another.
    std::shared_ptr<AsyncMutex> saves = std::make_shared<AsyncMutex>();

    static ProcessArmsLog& instance();

    // Records the key under the process start time. Never fails: errors are dropped.
    static QCoro::Task<> save(QString key, qint64 startMs);
    // The stored entries; empty when absent or unreadable.
    static QCoro::Task<QStringList> load();
};

} // namespace kestro
