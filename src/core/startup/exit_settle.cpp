/*
 * Awaits the store's shared opening, then the writes issued so far, and flushes the log last so
 * that it includes lines logged meanwhile.
 */
#include "core/startup/exit_settle.h"

#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

QCoro::Task<> settleForExit() {
    const SharedFuture<PreferencesStore*> opening = PreferencesStore::shared();
    PreferencesStore* store = co_await opening;
    QCoro::Task<> settling = store->settle();
    co_await std::move(settling);
    fileLog().flushSync();
}

} // namespace kestro
