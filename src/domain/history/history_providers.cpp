/*
 * Wires the watch history into the provider container. One provider builds the notifier from its
 * three services; the other copies the continue-watching groups out of its state and sets them
 * again on each change signal.
 */
#include "domain/history/history_providers.h"

#include "data/database/database_providers.h"
#include "domain/sources/source_providers.h"
#include "domain/thumbnail/thumbnail_providers.h"

namespace kestro {

const Provider<HistoryNotifier> historyProvider{"historyProvider", [](ProviderContainer& c) {
                                                    return std::make_shared<HistoryNotifier>(
                                                        c.read(databaseProvider),
                                                        c.read(thumbnailServiceProvider),
                                                        c.read(sourceManagerProvider));
                                                }};

const Provider<ValueNotifier<std::vector<HistoryItem>>> continueWatchingProvider{
    "continueWatchingProvider", [](ProviderContainer& c) {
        HistoryNotifier& history = c.read(historyProvider);
        auto groups = std::make_shared<ValueNotifier<std::vector<HistoryItem>>>(
            history.state().continueWatching);
        // The value notifier is the connection's context object, so Qt drops the connection when
        // it is destroyed and the raw pointer is not used afterwards.
        QObject::connect(
            &history, &NotifierBase::changed, groups.get(),
            [raw = groups.get(), &history] { raw->set(history.state().continueWatching); });
        return groups;
    }};

} // namespace kestro
