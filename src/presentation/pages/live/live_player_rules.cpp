/*
 * Turns plain facts about live playback, pointer speeds and channel lists into answers: who owns
 * the screen, what a swipe means, which headers a URL is opened with. The functions keep no state
 * between calls and change none of their arguments, so they can be called in any order. Channel
 * positions are flat indexes that run through the groups in order, and lines are found by URL,
 * where the first match wins.
 */
#include "presentation/pages/live/live_player_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestro {

QString toString(ScreenOwner owner) {
    switch (owner) {
    case ScreenOwner::playback:
        return QStringLiteral("ScreenOwner.playback");
    case ScreenOwner::blockingRecovery:
        return QStringLiteral("ScreenOwner.blockingRecovery");
    case ScreenOwner::channelList:
        return QStringLiteral("ScreenOwner.channelList");
    case ScreenOwner::sourceSwitcher:
        return QStringLiteral("ScreenOwner.sourceSwitcher");
    case ScreenOwner::exitConfirm:
        return QStringLiteral("ScreenOwner.exitConfirm");
    }
    return {};
}

// Buffering is tested first, so a player that reports both playing and buffering counts as
// stalled. Playing without a passed guard is stalled too, not moving.
PlaybackLevel livePlaybackLevel(bool playing, bool buffering, bool guardPassed) {
    if (buffering)
        return PlaybackLevel::stalled;
    if (playing)
        return guardPassed ? PlaybackLevel::moving : PlaybackLevel::stalled;
    return PlaybackLevel::halted;
}

// An error blocks only when nothing else is under way: a retry wait, buffering, judging, gated
// inputs or an auto-switch time of 1 second or more each keep it from blocking.
bool liveBlockingError(const LiveBlockingFacts& facts) {
    return facts.hasError && !facts.buffering && facts.wait == LiveRetryWait::none &&
           facts.autoSwitchSeconds < 1 && !facts.judging && !facts.inputsGated;
}

ScreenOwner liveScreenOwner(PlayerOverlayState overlay, bool gaveUp, bool streamEnded,
                            bool blockingError) {
    switch (overlay) {
    case PlayerOverlayState::exitConfirm:
        return ScreenOwner::exitConfirm;
    case PlayerOverlayState::sourceSwitcher:
        return ScreenOwner::sourceSwitcher;
    case PlayerOverlayState::channelList:
        return ScreenOwner::channelList;
    case PlayerOverlayState::none:
        break;
    }
    // Reached only with no overlay open, so an open overlay keeps the screen even after playback
    // gave up or the stream ended.
    return gaveUp || streamEnded || blockingError ? ScreenOwner::blockingRecovery
                                                  : ScreenOwner::playback;
}

// Each threshold is a floor, so the tests must run from high to low: 1200 gives "1080P". Below 480
// the height itself is shown, as in "360P".
QString liveResolutionLabel(int height) {
    if (height >= 2160)
        return QStringLiteral("4K");
    if (height >= 1440)
        return QStringLiteral("2K");
    if (height >= 1080)
        return QStringLiteral("1080P");
    if (height >= 720)
        return QStringLiteral("720P");
    if (height >= 576)
        return QStringLiteral("576P");
    if (height >= 480)
        return QStringLiteral("480P");
    return QString::number(height) + u'P';
}

namespace {

// Qt carries pointer speeds as floats, whose rounding can put a drag at 100 px/s just above it
// and an even diagonal's halves apart: speeds within a float's rounding count as equal.
bool clearlyAbove(double a, double b) {
    constexpr double kFloatRounding = 4 * std::numeric_limits<float>::epsilon();
    // The tolerance scales with the larger value; near 100 it is about 0.00005, so 100.00001 is
    // not clearly above 100 but 100.001 is.
    return a - b > kFloatRounding * std::max(std::abs(a), std::abs(b));
}

} // namespace

// One axis must clearly beat both the other and 100: (-300, 120) is nextSource, while an even
// diagonal or (80, -90) is none.
LiveSwipe liveSwipeOf(double vx, double vy) {
    const double ax = std::abs(vx);
    const double ay = std::abs(vy);
    if (clearlyAbove(ay, ax) && clearlyAbove(ay, 100))
        return vy < 0 ? LiveSwipe::nextChannel : LiveSwipe::previousChannel;
    if (clearlyAbove(ax, ay) && clearlyAbove(ax, 100))
        return vx < 0 ? LiveSwipe::nextSource : LiveSwipe::previousSource;
    return LiveSwipe::none;
}

// With groups of 3 and 5 channels, group 1 and index 2 give 3 + 2 = 5. The index is not checked
// against the group's size, and a group past the end adds up all groups.
int liveFlatIndex(const std::vector<LiveChannelGroup>& groups, int group, int indexInGroup) {
    int flat = 0;
    for (int g = 0; g < group && g < int(groups.size()); ++g)
        flat += int(groups[size_t(g)].channels.size());
    return flat + indexInGroup;
}

std::optional<LiveChannelPosition> liveChannelNamed(const std::vector<LiveChannelGroup>& groups,
                                                    const QString& name) {
    int flat = 0;
    for (int g = 0; g < int(groups.size()); ++g) {
        for (const LiveChannel& channel : groups[size_t(g)].channels) {
            if (channel.name == name)
                return LiveChannelPosition{flat, g};
            // Counts across group borders, so the position matches what liveFlatIndex gives for
            // the same channel.
            ++flat;
        }
    }
    return std::nullopt;
}

std::optional<TextMap> liveOpenHeaders(const std::optional<TextMap>& pageHeaders,
                                       const LiveChannel& channel, const QString& url) {
    const LiveSource* line = nullptr;
    for (const LiveSource& source : channel.sources) {
        if (source.url == url) {
            line = &source;
            break;
        }
    }
    // Without line headers the page's come back as they are, so an absent map stays absent instead
    // of becoming an empty one.
    if (!line || line->headers.isEmpty() || line->headers.map().isEmpty())
        return pageHeaders;
    TextMap merged = pageHeaders.value_or(TextMap{});
    for (const auto& [name, value] : line->headers.entries())
        merged.insert(name, value);
    return merged;
}

// Keeps the order of the sources and any duplicates, so an index into the list is also the line's
// index in the channel.
QStringList liveLineUrls(const LiveChannel& channel) {
    QStringList urls;
    urls.reserve(channel.sourceCount());
    for (const LiveSource& source : channel.sources)
        urls << source.url;
    return urls;
}

int liveLinePosition(const LiveChannel* channel, const QString& url, int fallback) {
    if (!channel)
        return fallback;
    for (int i = 0; i < int(channel->sources.size()); ++i) {
        if (channel->sources[size_t(i)].url == url)
            return i;
    }
    // The URL is no longer among the channel's lines, or never was; the caller's fallback is
    // returned without a range check.
    return fallback;
}

} // namespace kestro
