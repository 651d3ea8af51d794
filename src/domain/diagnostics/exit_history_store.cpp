#include "domain/diagnostics/exit_history_store.h"

#include "core/preferences/preferences_store.h"

namespace kestro {

QCoro::Task<qint64> ExitHistoryStore::capturedThroughMs(
    std::optional<SharedFuture<PreferencesStore*>> store) {
    try {
        const SharedFuture<PreferencesStore*> opening = store ? *store : PreferencesStore::shared();
        PreferencesStore* opened = co_await opening;
        co_return opened->getInt(kWatermarkKey).value_or(0);
    } catch (...) {
        co_return 0;
    }
}

QCoro::Task<std::vector<StoredExitRecord>> ExitHistoryStore::loadStored() {
    co_return std::vector<StoredExitRecord>{};
}

SharedFuture<void> ExitHistoryStore::captureDone() {
    SharedFuture<void>::Promise done;
    done.complete();
    return done.future();
}

std::optional<QString> ExitHistoryStore::lastExitHudLine() {
    return std::nullopt;
}

} // namespace kestro
