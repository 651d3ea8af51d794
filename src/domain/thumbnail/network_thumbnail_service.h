#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "toolkit/async/shared_future.h"
#include "toolkit/state/notifier.h"

namespace kestro {

struct NetworkThumbnailState {
    // Bytes of the regular files directly in "network_thumbnails", as last measured.
    qint64 cacheSize = 0;
    bool operator==(const NetworkThumbnailState&) const = default;
};

// The cache folder of thumbnails from the network, "network_thumbnails" under the cache root:
// moves the older "emby_thumbnails" into its place, measures it and empties it. Nothing here
// writes into it. UI thread only; file work runs off it.
class NetworkThumbnailService : public Notifier<NetworkThumbnailState> {
public:
    // Starts ensuring and measuring the folder once `startAfter` has settled (at once without).
    explicit NetworkThumbnailService(std::optional<SharedFuture<void>> startAfter = std::nullopt,
                                     QObject* parent = nullptr);
    ~NetworkThumbnailService() override;

    // Settles once the folder is ensured and measured; fails as that did.
    SharedFuture<void> initialized() const { return initialized_; }
    // Measures the folder again and publishes its size; nothing before the folder is ensured.
    QCoro::Task<> measureCacheSize();
    // Deletes the regular files directly in the folder, then publishes 0; listing and deleting
    // errors reach the caller.
    QCoro::Task<> clearCache();
    void dispose() { mounted_ = false; }

private:
    QCoro::Task<> initialize(std::optional<SharedFuture<void>> startAfter);

    std::optional<QString> directory_;
    bool mounted_ = true;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Last: its work starts as it is made and reads the members above.
    SharedFuture<void> initialized_;
};

} // namespace kestro
