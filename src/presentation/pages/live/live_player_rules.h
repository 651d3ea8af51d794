#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "domain/epg/live_open.h"
#include "domain/live/failover/live_failover_controller.h"
#include "domain/live/live_failover_text.h"
#include "toolkit/text_map.h"

namespace kestro {

// Which overlay of the live page is open.
enum class PlayerOverlayState { none, channelList, sourceSwitcher, exitConfirm };

// Who answers the keys and what the centre of the live page shows.
enum class ScreenOwner { playback, blockingRecovery, channelList, sourceSwitcher, exitConfirm };
// "ScreenOwner.blockingRecovery".
QString toString(ScreenOwner owner);

// Keeps the player's playing flag, which may still describe the previous line, from passing for
// the new line's first frame: armed before each open, it passes only on a rise of the buffering
// flag after arming.
struct LiveFirstFrameGuard {
    bool passed = true;
    bool lastBuffering = false;

    void arm(bool isBuffering) {
        passed = false;
        lastBuffering = isBuffering;
    }
    void observeBuffering(bool buffering) {
        if (buffering && !lastBuffering)
            passed = true;
        lastBuffering = buffering;
    }
};

// Buffering is stalled, else playing is moving, else halted; moving counts as stalled until the
// guard passed.
PlaybackLevel livePlaybackLevel(bool playing, bool buffering, bool guardPassed);

struct LiveBlockingFacts {
    bool hasError = false;
    bool buffering = false;
    LiveRetryWait wait = LiveRetryWait::none;
    int autoSwitchSeconds = 0;
    bool judging = false;
    bool inputsGated = false;
};
// A plain player error blocks the screen only when auto-switch is off and nothing else is
// dealing with it.
bool liveBlockingError(const LiveBlockingFacts& facts);

ScreenOwner liveScreenOwner(PlayerOverlayState overlay, bool gaveUp, bool streamEnded,
                            bool blockingError);

// "4K", "2K", "1080P", "720P", "576P", "480P", else the height and "P".
QString liveResolutionLabel(int height);

enum class LiveSwipe { none, nextChannel, previousChannel, nextSource, previousSource };
// A release velocity in pixels per second: a clearly vertical or horizontal one beyond 100.
LiveSwipe liveSwipeOf(double vx, double vy);

// The channel counts of groups 0 … group−1 plus the index in the group.
int liveFlatIndex(const std::vector<LiveChannelGroup>& groups, int group, int indexInGroup);

// The first channel, in group and channel order, named `name`: its flat position and group.
struct LiveChannelPosition {
    int flatIndex = 0;
    int groupIndex = 0;
    bool operator==(const LiveChannelPosition&) const = default;
};
std::optional<LiveChannelPosition> liveChannelNamed(const std::vector<LiveChannelGroup>& groups,
                                                    const QString& name);

// The request headers of an open of `url`: the page's, with those of the channel's first line
// of that URL over them (the line wins); the page's as they are when that line has none.
std::optional<TextMap> liveOpenHeaders(const std::optional<TextMap>& pageHeaders,
                                       const LiveChannel& channel, const QString& url);

QStringList liveLineUrls(const LiveChannel& channel);

// Where `url` is among the channel's lines, else `fallback`.
int liveLinePosition(const LiveChannel* channel, const QString& url, int fallback);

} // namespace kestro
