/*
 * Turns a key-down on the player page into a decision and works out speed steps, time labels, seek
 * targets and skip prompts. Everything here is a plain function of its arguments: routePlayerKey
 * reads a context and a marker and returns an outcome with the marker to keep, so the caller has
 * to store that marker and carry out the action and follow-up. A key passes the back handling and
 * the page states first, then the shortcut table, and last the arrow and select rules, which
 * differ with the controls shown or hidden.
 */
#include "presentation/pages/player/player_input_rules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "domain/audio_session/media_key_mapping.h"
#include "domain/tv_focus/tv_remote_keys.h"

namespace kestro {
namespace {

using Layer = PlayerFocusLayer;
using Action = PlayerKeyAction;
using FollowUp = PlayerKeyFollowUp;

constexpr int kSpeedCount = static_cast<int>(std::size(kPlayerSpeeds));

// The first entry that covers the key wins, so table order matters if ranges overlap. The pointer
// goes into the caller's span and is valid as long as that table lives.
const PlayerKeyEntry* entryOf(std::span<const PlayerKeyEntry> keys, int key) {
    const auto found = std::find_if(
        keys.begin(), keys.end(), [key](const PlayerKeyEntry& entry) { return entry.covers(key); });
    return found == keys.end() ? nullptr : &*found;
}

// Marks the key as consumed even when the action is none, which is how a key that merely moves the
// marker is reported.
PlayerKeyOutcome handled(const PlayerFocusMarker& marker, Action action = Action::none,
                         FollowUp followUp = FollowUp::none) {
    return {true, action, 0, marker, followUp};
}

PlayerKeyOutcome ignored(const PlayerFocusMarker& marker) {
    return {false, Action::none, 0, marker, FollowUp::none};
}

// Covers the actions that depend on the item; the rest pass. playPrevious has its own check in
// playerControlAction, as the focused control is what triggers it.
bool canTake(const PlayerKeyContext& context, Action action) {
    switch (action) {
    case Action::playNext:
        return context.hasNext;
    case Action::seekToTenth:
        return context.durationKnown;
    default:
        return true;
    }
}

std::optional<PlayerKeyOutcome> desktopShortcut(const PlayerKeyContext& context,
                                                const PlayerFocusMarker& marker, int key,
                                                std::span<const PlayerKeyEntry> keys) {
    const PlayerKeyEntry* entry = entryOf(keys, key);
    // Nullopt means "not a shortcut, keep routing". Space and the arrows are in the table without
    // an action, so they fall through to the rules for the controls.
    if (!entry || entry->action == Action::none)
        return std::nullopt;
    // The key is consumed without an action or follow-up, so N with no next item does nothing and
    // does not bring up the controls.
    if (!canTake(context, entry->action))
        return handled(marker);
    PlayerKeyOutcome outcome = handled(marker, entry->action, entry->followUp);
    if (entry->action == Action::seekToTenth)
        outcome.digit = key - entry->key;
    return outcome;
}

// Key rules while the controls are hidden. The marker is a copy, changed here and handed back in
// the outcome.
PlayerKeyOutcome playbackKey(const PlayerKeyContext& context, PlayerFocusMarker marker, int key) {
    const bool skipShown = context.skipButtons > 0;
    const bool onSkip = marker.layer == Layer::skip;
    // Both conditions are needed: a marker still on the skip layer after the buttons have gone
    // falls through to play/pause.
    if (TVRemoteKeys::isSelectKey(key) && onSkip && skipShown)
        return handled(marker, Action::activateSkip);
    if (TVRemoteKeys::isSelectKey(key) || key == Qt::Key_Space)
        return handled(marker, Action::playOrPause, FollowUp::showControlsBriefly);
    switch (key) {
    case Qt::Key_Right:
        // With a skip button on screen, Right moves to it or between the buttons instead of
        // seeking.
        if (!skipShown)
            return handled(marker, Action::seekForward, FollowUp::showSeekBarBriefly);
        if (onSkip) {
            if (context.skipButtons > 1)
                marker.skipIndex = (marker.skipIndex + 1) % context.skipButtons;
        } else {
            marker.layer = Layer::skip;
            marker.skipIndex = 0;
        }
        return handled(marker);
    case Qt::Key_Left:
        if (!onSkip)
            return handled(marker, Action::seekBackward, FollowUp::showSeekBarBriefly);
        marker.layer = Layer::center;
        return handled(marker);
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (onSkip && context.skipButtons == 2) {
            // Up adds count - 1 instead of subtracting 1, which keeps the remainder from going
            // negative. With two buttons both steps are 1, so either key switches to the other
            // button.
            const int step = key == Qt::Key_Up ? context.skipButtons - 1 : 1;
            marker.skipIndex = (marker.skipIndex + step) % context.skipButtons;
            return handled(marker);
        }
        // The controls are about to appear, so the centre row starts on play/pause. A marker on
        // the top or bottom layer stays on its layer.
        marker.centerIndex = 2;
        if (onSkip)
            marker.layer = Layer::center;
        return handled(marker, Action::none, FollowUp::showControlsBriefly);
    default:
        return ignored(marker);
    }
}

// Steps with wrap-around through the ids on offer. With 1, 3, 4, 5, right from 5 is (3 + 1) % 4 =
// 0, so id 1; left from 1 is (0 + 3) % 4 = 3, so id 5. An id no longer on offer restarts at the
// first one.
int bottomStep(const QList<int>& ids, int current, bool toLeft) {
    if (ids.isEmpty())
        return current;
    const qsizetype at = ids.indexOf(current);
    if (at < 0)
        return ids.first();
    const qsizetype count = ids.size();
    return ids.at((at + (toLeft ? count - 1 : 1)) % count);
}

// An empty bar counts as its right end, so Right can still reach the skip buttons from it.
bool atRightmostBottom(const QList<int>& ids, int current) {
    return ids.isEmpty() || ids.last() == current;
}

} // namespace

Action playerControlAction(const PlayerKeyContext& context, const PlayerFocusMarker& marker) {
    switch (marker.layer) {
    case Layer::top:
        switch (marker.topBarIndex) {
        case 0:
            return Action::closePlayer;
        case 1:
            return Action::showPlayQueue;
        case 2:
            return Action::showMoreMenu;
        default:
            return Action::none;
        }
    case Layer::center:
        switch (marker.centerIndex) {
        case 0:
            // The centre marker can stand on a missing neighbour, since one neighbour opens both
            // ends of the row; select then does nothing.
            return context.hasPrevious ? Action::playPrevious : Action::none;
        case 1:
            return Action::seekBackward;
        case 2:
            return Action::playOrPause;
        case 3:
            return Action::seekForward;
        case 4:
            return context.hasNext ? Action::playNext : Action::none;
        default:
            return Action::none;
        }
    case Layer::bottom:
        // The marker may hold an id that the current bar does not offer, such as 0 or 2 with the
        // default list, and must not trigger it.
        if (!context.bottomButtons.contains(marker.bottomButtonId))
            return Action::none;
        switch (marker.bottomButtonId) {
        case 0:
            return Action::toggleLike;
        case 1:
            return Action::commentSettings;
        case 2:
            return Action::subtitleSelection;
        case 3:
            return Action::speedSelection;
        case 4:
            return Action::settingsSheet;
        case 5:
            return Action::toggleTimeDisplay;
        default:
            return Action::none;
        }
    case Layer::skip:
        return Action::activateSkip;
    }
    return Action::none;
}

bool isFullScreenShortcut(int key, int modifiers, const QList<QKeySequence>& bindings) {
    // The keypad flag tells where a key sits, not which shortcut it makes.
    const QKeyCombination pressed(Qt::KeyboardModifiers(modifiers) & ~Qt::KeypadModifier,
                                  Qt::Key(key));
    if (bindings.isEmpty())
        return pressed == QKeyCombination(Qt::Key_F11);
    for (const QKeySequence& binding : bindings) {
        // A sequence of several key presses cannot be matched by one key-down, so it is passed
        // over.
        if (binding.count() == 1 && binding[0] == pressed)
            return true;
    }
    return false;
}

namespace {

PlayerKeyOutcome controlsVisibleKey(const PlayerKeyContext& context, PlayerFocusMarker marker,
                                    int key) {
    const bool skipShown = context.skipButtons > 0;
    // Captures the marker by reference, so each call returns it as changed up to that point. Every
    // key consumed here restarts the hide timer, even one that moves nothing.
    auto done = [&](Action action = Action::none) {
        return handled(marker, action, FollowUp::restartHideTimer);
    };
    if (TVRemoteKeys::isSelectKey(key))
        return done(playerControlAction(context, marker));
    if (key == Qt::Key_Space)
        return done(Action::playOrPause);
    const bool toLeft = key == Qt::Key_Left;
    switch (key) {
    case Qt::Key_Up:
        if (marker.layer == Layer::top)
            return done(Action::hideControls);
        // From both the bottom and the skip layer, Up leads to the centre.
        marker.layer = marker.layer == Layer::center ? Layer::top : Layer::center;
        return done();
    case Qt::Key_Down:
        if (marker.layer != Layer::bottom)
            marker.layer = marker.layer == Layer::top ? Layer::center : Layer::bottom;
        return done();
    case Qt::Key_Left:
    case Qt::Key_Right:
        break;
    default:
        return ignored(marker);
    }
    switch (marker.layer) {
    case Layer::top:
        marker.topBarIndex = std::clamp(marker.topBarIndex + (toLeft ? -1 : 1), 0,
                                        context.topBarMax);
        break;
    case Layer::center: {
        // Right goes straight to the first skip button from any centre control, ahead of the step
        // along the row.
        if (!toLeft && skipShown) {
            marker.layer = Layer::skip;
            marker.skipIndex = 0;
            break;
        }
        const bool neighbours = context.hasNext || context.hasPrevious;
        // Without neighbours the ends of the row are cut off: Right from 3 stays at 3 and Left
        // from 1 stays at 1. With either neighbour the range is 0 to 4.
        marker.centerIndex = std::clamp(marker.centerIndex + (toLeft ? -1 : 1),
                                        neighbours ? 0 : 1, neighbours ? 4 : 3);
        break;
    }
    case Layer::bottom:
        // Skip buttons take the place of the wrap-around: Right on the last id enters them, while
        // Left still wraps.
        if (!toLeft && skipShown &&
            atRightmostBottom(context.bottomButtons, marker.bottomButtonId)) {
            marker.layer = Layer::skip;
            marker.skipIndex = 0;
        } else {
            marker.bottomButtonId =
                bottomStep(context.bottomButtons, marker.bottomButtonId, toLeft);
        }
        break;
    case Layer::skip:
        if (toLeft)
            marker.layer = Layer::center;
        else if (context.skipButtons > 1)
            marker.skipIndex = (marker.skipIndex + 1) % context.skipButtons;
        break;
    }
    return done();
}

} // namespace

bool isPlayerPlaybackKey(int key) {
    return TVRemoteKeys::isSelectKey(key) || mediaCommandKindForKey(key).has_value() ||
           entryOf(kPlayerKeys, key) != nullptr;
}

// A key outside the table is not swallowed.
bool isSwallowedAtStartup(int key, std::span<const PlayerKeyEntry> keys) {
    const PlayerKeyEntry* entry = entryOf(keys, key);
    return entry && entry->swallowedAtStartup;
}

std::vector<PlayerShortcutRow> playerShortcutRows(std::span<const PlayerKeyEntry> keys) {
    std::vector<PlayerShortcutRow> rows;
    for (const PlayerKeyEntry& entry : keys) {
        if (!entry.helpTextId)
            continue;
        const QString label = QString::fromUtf8(entry.label);
        const QString textId = QString::fromLatin1(entry.helpTextId);
        // Rows are matched by text id, so a row stands where its first key stands in the table:
        // Space opens one and K turns it into "Space / K".
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const PlayerShortcutRow& r) {
            return r.textId == textId;
        });
        if (row == rows.end())
            rows.push_back({label, textId});
        else
            row->keys += QStringLiteral(" / ") + label;
    }
    return rows;
}

// The order of the checks is the precedence: each state hides those below it, and the shortcut
// table comes before the marker rules, so a table key with an action works the same wherever the
// marker stands.
PlayerKeyOutcome routePlayerKey(const PlayerKeyContext& context, const PlayerFocusMarker& marker,
                                int key, std::span<const PlayerKeyEntry> keys) {
    if (TVRemoteKeys::isBackKey(key)) {
        // The system back key is left unhandled for others to act on; the remaining back keys are
        // consumed here.
        if (TVRemoteKeys::isSystemBackKey(key))
            return ignored(marker);
        return handled(marker, Action::backNavigation);
    }
    if (context.certificateCardShown)
        return ignored(marker);
    if (!context.started)
        return {false, Action::startupKey, 0, marker, FollowUp::none};
    if (context.failedOrErrorShown)
        return ignored(marker);
    // Select is the one key taken over while waiting; the others go on through the checks below.
    if (context.waitingWithoutProbe && TVRemoteKeys::isSelectKey(key))
        return handled(marker, Action::retryNow);
    if (context.exitConfirmVisible)
        return ignored(marker);
    if (auto shortcut = desktopShortcut(context, marker, key, keys))
        return *shortcut;
    return context.controlsVisible ? controlsVisibleKey(context, marker, key)
                                   : playbackKey(context, marker, key);
}

// Picks the speed below the first one that is not less than the current: 1.1 finds 1.25 and gives
// 1.0. At 0.5 it stays, and a speed above the table counts as its top, so 3.0 gives 1.75.
double speedStepDown(double current) {
    const auto* first = std::find_if(std::begin(kPlayerSpeeds), std::end(kPlayerSpeeds),
                                     [&](double speed) { return speed >= current; });
    int index = 5;
    if (first != std::end(kPlayerSpeeds)) {
        const int i = static_cast<int>(first - std::begin(kPlayerSpeeds));
        index = i == 0 ? 0 : i - 1;
    }
    return kPlayerSpeeds[std::clamp(index, 0, kSpeedCount - 1)];
}

// Picks the speed above the last one that is not greater than the current: 1.1 finds 1.0 and gives
// 1.25. At 2.0 it stays, and a speed below the table counts as its bottom, so 0.25 gives 0.75.
double speedStepUp(double current) {
    int last = -1;
    for (int i = 0; i < kSpeedCount; ++i) {
        if (kPlayerSpeeds[i] <= current)
            last = i;
    }
    const int index = last < 0 ? 1 : last < kSpeedCount - 1 ? last + 1 : kSpeedCount - 1;
    return kPlayerSpeeds[std::clamp(index, 0, kSpeedCount - 1)];
}

QString speedChipLabel(double speed) {
    QString number = QString::number(speed);
    // The default decimal form of a whole double keeps its ".0" (2.0x).
    if (!number.contains(u'.'))
        number += QStringLiteral(".0");
    return number + u'x';
}

QString speedRowLabel(double speed, const QString& normal) {
    // Exact comparison works for the table's value, as 1.0 has an exact double form; 1.001 gets an
    // ordinary label.
    if (speed == 1.0)
        return QStringLiteral("1x (") + normal + u')';
    return speedChipLabel(speed);
}

std::optional<int> matchingSpeedRow(double current) {
    for (int i = 0; i < kSpeedCount; ++i) {
        // The speeds lie 0.25 apart, so the tolerance can match one row at most.
        if (std::abs(kPlayerSpeeds[i] - current) < 0.01)
            return i;
    }
    return std::nullopt;
}

QString speedBoostLabel(double multiplier, const QString& suffix) {
    // A whole multiplier is printed as an integer, which keeps a large one out of exponent form.
    const QString number = multiplier == std::floor(multiplier)
                               ? QString::number(static_cast<qint64>(multiplier))
                               : QString::number(multiplier);
    return number + suffix;
}

QString formatPlayerDuration(std::chrono::milliseconds duration) {
    using namespace std::chrono;
    const qint64 hours = duration_cast<std::chrono::hours>(duration).count();
    const qint64 totalMinutes = duration_cast<minutes>(duration).count();
    // Each part is what the larger units leave over, with fractions of a second dropped. 3,907,000
    // ms is 1 hour and 65 minutes in total, so 65 - 60 = 5 minutes and 3907 - 3900 = 7 seconds.
    const qint64 mins = totalMinutes - 60 * hours;
    const qint64 secs = duration_cast<seconds>(duration).count() - 60 * totalMinutes;
    auto two = [](qint64 value) { return QString::number(value).rightJustified(2, u'0'); };
    const QString tail = two(mins) + u':' + two(secs);
    return hours == 0 ? tail : two(hours) + u':' + tail;
}

UserSeekPlan planUserSeekForward(std::chrono::milliseconds position,
                                 std::optional<std::chrono::milliseconds> floor,
                                 std::chrono::milliseconds duration, std::chrono::seconds step) {
    // While a resume is pending, the step counts from the resume target, not the reported
    // position: position 0, floor 600 s and step 10 s give 610 s as an absolute seek. An unknown
    // duration sets no upper limit.
    auto target = floor.value_or(position) + step;
    if (duration.count() > 0 && target > duration)
        target = duration;
    return {target, floor.has_value()};
}

UserSeekPlan planUserSeekBackward(std::chrono::milliseconds position,
                                  std::optional<std::chrono::milliseconds> floor,
                                  std::chrono::seconds step) {
    const auto target = floor.value_or(position) - step;
    // No duration is needed here, as a backward seek can overrun the start alone: 4 s back by 10 s
    // lands on 0.
    return {std::max(target, std::chrono::milliseconds::zero()), floor.has_value()};
}

std::chrono::milliseconds userSeekToTarget(std::chrono::milliseconds position,
                                           std::chrono::milliseconds duration) {
    if (position.count() < 0)
        return std::chrono::milliseconds::zero();
    if (duration.count() > 0 && position > duration)
        return duration;
    return position;
}

std::chrono::milliseconds seekBarTarget(double x, double width,
                                        std::chrono::milliseconds duration) {
    // A bar without a width yet answers 0 instead of dividing by zero. Touches past either end are
    // clamped: x 150 of 200 over 60,000 ms is 0.75, so 45,000 ms.
    const double fraction = width > 0 ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    return std::chrono::milliseconds(
        std::llround(static_cast<double>(duration.count()) * fraction));
}

SkipPrompts skipPromptsOf(bool started, bool introPrompt, bool creditsPrompt, bool autoSkipIntro,
                          bool autoSkipCredits, bool hasNext) {
    if (!started)
        return {};
    SkipPrompts prompts;
    prompts.intro = introPrompt && !autoSkipIntro;
    prompts.credits = creditsPrompt && !autoSkipCredits;
    // Built on the credits flag already reduced by the automatic skip, so it is never true without
    // a visible credits button.
    prompts.creditsPlaysNext = prompts.credits && hasNext;
    return prompts;
}

} // namespace kestro
