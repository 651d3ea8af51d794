#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>
#include <span>
#include <vector>

namespace kestro {

// The four rows of on-screen controls the arrow keys move a marker across.
enum class PlayerFocusLayer { top, center, bottom, skip };

// Where the key marker stands. Top bar: 0 back, 1 play queue, 2 more menu. Centre: 0 previous,
// 1 back 10 s, 2 play/pause, 3 forward 10 s, 4 next. Bottom bar ids: 0 like, 1 comments,
// 2 subtitles, 3 speed, 4 settings, 5 time display.
struct PlayerFocusMarker {
    PlayerFocusLayer layer = PlayerFocusLayer::center;
    int topBarIndex = 0;
    int centerIndex = 2;
    int bottomButtonId = 1;
    int skipIndex = 0;
    bool operator==(const PlayerFocusMarker&) const = default;
};

// What the key handler reads of the page when it routes a key-down.
struct PlayerKeyContext {
    bool certificateCardShown = false;
    // The open has reached "started"; before that the start-up card's handler answers.
    bool started = true;
    // Recovery failed or the error overlay is up: the page takes no keys.
    bool failedOrErrorShown = false;
    // Recovery waits between attempts with no probe running: select retries at once.
    bool waitingWithoutProbe = false;
    bool exitConfirmVisible = false;
    bool controlsVisible = false;
    bool hasNext = false;
    bool hasPrevious = false;
    bool durationKnown = false;
    // 0, 1 or 2; with two, index 0 is the intro button and 1 the credits button.
    int skipButtons = 0;
    // The highest top-bar index: 2 with a more menu, 1 with a queue of two or more, else 0.
    int topBarMax = 0;
    // The bottom-bar ids on offer, in bar order.
    QList<int> bottomButtons{1, 3, 4, 5};
};

enum class PlayerKeyAction {
    none,
    backNavigation,
    startupKey,
    retryNow,
    playOrPause,
    seekBackward,
    seekForward,
    seekToTenth,
    toggleMute,
    speedDown,
    speedUp,
    subtitleSelection,
    playNext,
    playPrevious,
    shortcutsHelp,
    hideControls,
    activateSkip,
    closePlayer,
    showPlayQueue,
    showMoreMenu,
    toggleLike,
    commentSettings,
    speedSelection,
    settingsSheet,
    toggleTimeDisplay,
};

// What follows the action: the controls for a while, the lone seek bar for a while, or a
// restart of the controls' auto-hide timer.
enum class PlayerKeyFollowUp { none, showControlsBriefly, showSeekBarBriefly, restartHideTimer };

struct PlayerKeyOutcome {
    bool handled = false;
    PlayerKeyAction action = PlayerKeyAction::none;
    // The digit of a seekToTenth: 0 .. 9 tenths of the duration.
    int digit = 0;
    PlayerFocusMarker marker;
    PlayerKeyFollowUp followUp = PlayerKeyFollowUp::none;
    bool operator==(const PlayerKeyOutcome&) const = default;
};

// One key of the player page: what it does once playing, its row on the shortcuts dialog, and
// whether the start-up card swallows it while the player is not ready.
struct PlayerKeyEntry {
    // A Qt::Key; with `lastKey`, the run of keys from `key` to `lastKey` (the digits).
    int key = 0;
    int lastKey = 0;
    // The action wherever the marker stands; none for a key that the layer of the controls
    // routes. An action the item cannot take (no next item, no duration yet) is swallowed.
    PlayerKeyAction action = PlayerKeyAction::none;
    PlayerKeyFollowUp followUp = PlayerKeyFollowUp::none;
    // The key's name on the dialog and its row's text id: keys of one text id share a row
    // ("Space / K"); a key without one has no row.
    const char* label = nullptr;
    const char* helpTextId = nullptr;
    bool swallowedAtStartup = false;
    bool covers(int k) const { return k == key || (lastKey != 0 && k >= key && k <= lastKey); }
};

// The player's keys, in the dialog's order. The start-up card has never swallowed C, N, the
// digits, ? or Up and Down: they pass on to the page's other handlers.
inline constexpr PlayerKeyEntry kPlayerKeys[] = {
    {.key = Qt::Key_Space,
     .label = "Space",
     .helpTextId = QT_TRID_NOOP("player.playPause"),
     .swallowedAtStartup = true},
    {.key = Qt::Key_K,
     .action = PlayerKeyAction::playOrPause,
     .followUp = PlayerKeyFollowUp::showControlsBriefly,
     .label = "K",
     .helpTextId = QT_TRID_NOOP("player.playPause"),
     .swallowedAtStartup = true},
    {.key = Qt::Key_J,
     .action = PlayerKeyAction::seekBackward,
     .followUp = PlayerKeyFollowUp::showSeekBarBriefly,
     .label = "J",
     .helpTextId = QT_TRID_NOOP("player.rewind10"),
     .swallowedAtStartup = true},
    {.key = Qt::Key_L,
     .action = PlayerKeyAction::seekForward,
     .followUp = PlayerKeyFollowUp::showSeekBarBriefly,
     .label = "L",
     .helpTextId = QT_TRID_NOOP("player.forward10"),
     .swallowedAtStartup = true},
    {.key = Qt::Key_M,
     .action = PlayerKeyAction::toggleMute,
     .followUp = PlayerKeyFollowUp::showControlsBriefly,
     .label = "M",
     .helpTextId = QT_TRID_NOOP("player.muteUnmute"),
     .swallowedAtStartup = true},
    {.key = Qt::Key_BracketLeft,
     .action = PlayerKeyAction::speedDown,
     .followUp = PlayerKeyFollowUp::showControlsBriefly,
     .label = "[",
     .helpTextId = QT_TRID_NOOP("player.decreaseSpeed"),
     .swallowedAtStartup = true},
    {.key = Qt::Key_BracketRight,
     .action = PlayerKeyAction::speedUp,
     .followUp = PlayerKeyFollowUp::showControlsBriefly,
     .label = "]",
     .helpTextId = QT_TRID_NOOP("player.increaseSpeed"),
     .swallowedAtStartup = true},
    {.key = Qt::Key_C,
     .action = PlayerKeyAction::subtitleSelection,
     .label = "C",
     .helpTextId = QT_TRID_NOOP("player.subtitleSelection")},
    {.key = Qt::Key_N,
     .action = PlayerKeyAction::playNext,
     .label = "N",
     .helpTextId = QT_TRID_NOOP("player.nextEpisode")},
    {.key = Qt::Key_0,
     .lastKey = Qt::Key_9,
     .action = PlayerKeyAction::seekToTenth,
     .followUp = PlayerKeyFollowUp::showControlsBriefly,
     .label = "0\u20139",
     .helpTextId = QT_TRID_NOOP("player.seekPercent")},
    {.key = Qt::Key_Question,
     .action = PlayerKeyAction::shortcutsHelp,
     .label = "?",
     .helpTextId = QT_TRID_NOOP("player.showHelp")},
    {.key = Qt::Key_Slash, .action = PlayerKeyAction::shortcutsHelp},
    {.key = Qt::Key_Left, .swallowedAtStartup = true},
    {.key = Qt::Key_Right, .swallowedAtStartup = true},
    {.key = Qt::Key_Up},
    {.key = Qt::Key_Down},
    {.key = Qt::Key_MediaPlay, .swallowedAtStartup = true},
    {.key = Qt::Key_MediaPause, .swallowedAtStartup = true},
    {.key = Qt::Key_MediaTogglePlayPause, .swallowedAtStartup = true},
};

// A select key, a media key, or one of the player's keys: a held one of these is taken without
// effect.
bool isPlayerPlaybackKey(int key);

// Whether the start-up card swallows `key` while the player is not ready.
bool isSwallowedAtStartup(int key, std::span<const PlayerKeyEntry> keys = kPlayerKeys);

// One row of the shortcuts dialog: the keys' names ("Space / K") and the text id of what they do.
struct PlayerShortcutRow {
    QString keys;
    QString textId;
    bool operator==(const PlayerShortcutRow&) const = default;
};
std::vector<PlayerShortcutRow>
playerShortcutRows(std::span<const PlayerKeyEntry> keys = kPlayerKeys);

// Routes a key-down (a Qt::Key; modifiers are not looked at) of the player page once media
// keys had their turn: the back handling, the cards, the shortcuts, then the layer of the
// controls. Answers the action with the marker after it.
PlayerKeyOutcome routePlayerKey(const PlayerKeyContext& context, const PlayerFocusMarker& marker,
                                int key, std::span<const PlayerKeyEntry> keys = kPlayerKeys);

// What select on the control under the marker runs, as the key table activates it (the skip
// layer's button included); none for an absent control.
PlayerKeyAction playerControlAction(const PlayerKeyContext& context,
                                    const PlayerFocusMarker& marker);

// The desktop's full-screen shortcut: a key-down (a Qt::Key with its Qt::KeyboardModifiers)
// that is one of `bindings`, QKeySequence::FullScreen's of the desktop, or F11 where it has none.
bool isFullScreenShortcut(int key, int modifiers, const QList<QKeySequence>& bindings);

// The skip buttons that show: the intro prompt unless the intro is skipped automatically, the
// credits prompt unless the credits are; the credits button plays the next item when there is
// one.
struct SkipPrompts {
    bool intro = false;
    bool credits = false;
    bool creditsPlaysNext = false;
    int count() const { return int(intro) + int(credits); }
    // The credits button's place in the column.
    int creditsIndex() const { return intro ? 1 : 0; }
    bool operator==(const SkipPrompts&) const = default;
};
SkipPrompts skipPromptsOf(bool started, bool introPrompt, bool creditsPrompt, bool autoSkipIntro,
                          bool autoSkipCredits, bool hasNext);

// The seven speeds of the speed dialog and the [ and ] keys.
inline constexpr double kPlayerSpeeds[] = {0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};
double speedStepDown(double current);
double speedStepUp(double current);
// "0.5x", "1.0x", "2.0x": a speed in its default decimal form, as the speed chip shows it.
QString speedChipLabel(double speed);
// "0.5x", "1x (Normal)", "2.0x": the speed dialog's row label, `normal` being the word.
QString speedRowLabel(double speed, const QString& normal);
// The row that matches `current` (within 0.01), or none.
std::optional<int> matchingSpeedRow(double current);
// "2× speed" or "1.75× speed", with `suffix` being "× speed" of the current texts.
QString speedBoostLabel(double multiplier, const QString& suffix);
// "05:07", "01:05:07", "100:00:00": the player's clock, hours padded to two digits.
QString formatPlayerDuration(std::chrono::milliseconds duration);
// A rotation kept as its two low bits, so -1 is 3.
constexpr int normalisedQuarterTurns(int turns) { return turns & 3; }

// Where a user seek lands. `floor` is the resume target while the resume is not settled; a
// relative seek from it is made as an absolute seek. Duration zero means unknown.
struct UserSeekPlan {
    std::chrono::milliseconds target{0};
    // True: seek to `target`; false: a relative seek by the step.
    bool absolute = true;
    bool operator==(const UserSeekPlan&) const = default;
};
UserSeekPlan planUserSeekForward(std::chrono::milliseconds position,
                                 std::optional<std::chrono::milliseconds> floor,
                                 std::chrono::milliseconds duration, std::chrono::seconds step);
UserSeekPlan planUserSeekBackward(std::chrono::milliseconds position,
                                  std::optional<std::chrono::milliseconds> floor,
                                  std::chrono::seconds step);
std::chrono::milliseconds userSeekToTarget(std::chrono::milliseconds position,
                                           std::chrono::milliseconds duration);
// The seek bar's answer to a touch at `x` of a bar `width` wide.
std::chrono::milliseconds seekBarTarget(double x, double width, std::chrono::milliseconds duration);

} // namespace kestro
