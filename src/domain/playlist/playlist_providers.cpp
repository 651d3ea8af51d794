/*
 * Wires the playlist manager into the provider container and derives the liked count from its
 * state. Reading the count provider obtains the manager first, then follows its change signal.
 */
#include "domain/playlist/playlist_providers.h"

#include "data/database/database_providers.h"

namespace kestro {

const Provider<PlaylistManager> playlistManagerProvider{
    "playlistManagerProvider", [](ProviderContainer& c) {
        return std::make_shared<PlaylistManager>(c.read(databaseProvider));
    }};

const Provider<ValueNotifier<qint64>> likedCountProvider{
    "likedCountProvider", [](ProviderContainer& c) {
        PlaylistManager& manager = c.read(playlistManagerProvider);
        auto likedCountOf = [&manager]() -> qint64 {
            for (const PlaylistModel& playlist : manager.state().playlists) {
                if (playlist.isLiked())
                    return playlist.itemCount;
            }
            return 0;
        };
        auto count = std::make_shared<ValueNotifier<qint64>>(likedCountOf());
        // The count is the connection's context object, so Qt disconnects when it is destroyed and
        // the raw pointer is not used afterwards.
        QObject::connect(&manager, &NotifierBase::changed, count.get(),
                         [raw = count.get(), likedCountOf] { raw->set(likedCountOf()); });
        return count;
    }};

} // namespace kestro
