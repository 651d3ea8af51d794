#pragma once

#include <QCoroTask>
#include <QString>

#include "domain/media/playback_handle.h"
#include "domain/playback/player_media_item.h"

namespace kestro {

class PlayerPageController;

// What the page does around the run: the start-up keys, the switches within the queue, what
// an end of the media plays next, the automatic intro and credits skips and their markers.
class PlayerPageQueue {
public:
    explicit PlayerPageQueue(PlayerPageController& page) : page_(page) {}

    // "handled" or "ignored".
    QString handleStartupKey(int key);

    // Queue navigation. A move needs a started open, no switch running and the page open;
    // one asked for meanwhile is dropped, not queued.
    bool canNavigateQueue() const;
    QCoro::Task<> playNext(bool byViewer = true);
    QCoro::Task<> playPrevious();
    QCoro::Task<> playAtIndex(int index);
    // A switch to `item` in the open page, on the same lease. Engine signals about the new
    // file that come meanwhile are held back and replayed at the end while they still hold.
    QCoro::Task<> switchToItem(PlayerMediaItem item, QString reason, bool byViewer = true);
    // On to the next unwatched item by itself, saying how many watched ones it passed.
    QCoro::Task<> playNextAuto();
    // The media ended: it plays again, or the queue moves on, as the repeat mode says.
    QCoro::Task<> handleEnd();
    // The automatic intro and credits skips, on every position tick of a started open.
    void handleAutoSkip();
    void applyMarkersFromHandle(const PlaybackHandle& handle);

private:
    QCoro::Task<> switchSteps(PlayerMediaItem item);

    PlayerPageController& page_;
};

} // namespace kestro
