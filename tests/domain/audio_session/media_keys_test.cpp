/*
 * Follows a key press from its Qt key code to the command handed to a callback, and checks the
 * values that travel with a media session. The key table runs every key through both the plain
 * mapping and the dispatcher, and a helper then imitates a held key to count repeated commands.
 * The remaining tests cover text forms and how the second line of the session metadata is cleaned
 * up.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <optional>
#include <ostream>
#include <vector>

#include "domain/audio_session/audio_session_types.h"
#include "domain/audio_session/media_key_mapping.h"

namespace kestro::test {
namespace {

using K = MediaCommandKind;

// An empty kind marks a key that must be left alone, so the dispatcher has to return false for it.
struct KeyCase {
    const char* name;
    int key;
    std::optional<MediaCommandKind> kind;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class MediaKeyTable : public ::testing::TestWithParam<KeyCase> {};

// The dispatcher's return value tells whether the key was taken. For a media key both press and
// release are taken, but only the press produces a command; for other keys both are refused and
// the callback stays silent.
TEST_P(MediaKeyTable, MapsTheKeyAndDispatchesOnePressAsAKeyEventCommand) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(mediaCommandKindForKey(c.key), c.kind);

    std::vector<MediaCommand> got;
    const auto record = [&](const MediaCommand& command) { got.push_back(command); };
    QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier);
    EXPECT_EQ(dispatchMediaKey(press, record), c.kind.has_value());
    EXPECT_EQ(dispatchMediaKey(release, record), c.kind.has_value());
    if (c.kind) {
        // Stops the test here if the count is wrong, since the next line indexes the first
        // element.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0],
                  (MediaCommand{*c.kind, MediaCommandSource::keyEvent, MediaCommandReason::user}));
    } else {
        EXPECT_TRUE(got.empty());
    }
}

// Volume, space and return are listed to pin down that they stay unmapped.
INSTANTIATE_TEST_SUITE_P(
    Keys, MediaKeyTable,
    ::testing::Values(KeyCase{"TogglePlayPause", Qt::Key_MediaTogglePlayPause, K::togglePlayPause},
                      // X11's play/pause key: a plain play would be ignored while playing.
                      KeyCase{"PlayToggles", Qt::Key_MediaPlay, K::togglePlayPause},
                      KeyCase{"Pause", Qt::Key_MediaPause, K::pause},
                      KeyCase{"Stop", Qt::Key_MediaStop, K::stop},
                      KeyCase{"Next", Qt::Key_MediaNext, K::next},
                      KeyCase{"Previous", Qt::Key_MediaPrevious, K::previous},
                      KeyCase{"AudioForward", Qt::Key_AudioForward, K::fastForward},
                      KeyCase{"AudioRewind", Qt::Key_AudioRewind, K::rewind},
                      KeyCase{"ChannelUp", Qt::Key_ChannelUp, K::channelUp},
                      KeyCase{"ChannelDown", Qt::Key_ChannelDown, K::channelDown},
                      KeyCase{"SpaceIsNoMediaKey", Qt::Key_Space, std::nullopt},
                      KeyCase{"ReturnIsNoMediaKey", Qt::Key_Return, std::nullopt},
                      KeyCase{"VolumeIsLeftToTheDesktop", Qt::Key_VolumeUp, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Holding a key on X11 sends auto-repeat release and press pairs.
int commandsWhileHeld(int key, int repeats) {
    // Counts the commands for one real press, the given number of auto-repeat pairs and the final
    // real release.
    int commands = 0;
    const auto count = [&](const MediaCommand&) { ++commands; };
    QKeyEvent first(QEvent::KeyPress, key, Qt::NoModifier);
    dispatchMediaKey(first, count);
    for (int i = 0; i < repeats; ++i) {
        // The last argument marks the event as an auto-repeat, which is how the dispatcher can
        // tell it from a fresh press. The release comes before the press because the key is
        // already down at this point.
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        // Repeats must be taken even when they yield no command, or they would travel on to other
        // handlers as unhandled keys.
        EXPECT_TRUE(dispatchMediaKey(up, count));
        EXPECT_TRUE(dispatchMediaKey(down, count));
    }
    QKeyEvent last(QEvent::KeyRelease, key, Qt::NoModifier);
    dispatchMediaKey(last, count);
    return commands;
}

// With three repeats a seek key gives 1 + 3 = 4 commands, so holding it keeps seeking. Play and
// next give 1: a toggle on each repeat would flip playback back and forth, and next would skip
// several items.
TEST(DispatchMediaKey, HeldSeekKeysRepeatWhileHeldPlayTogglesOnce) {
    EXPECT_EQ(commandsWhileHeld(Qt::Key_AudioRewind, 3), 4);
    EXPECT_EQ(commandsWhileHeld(Qt::Key_AudioForward, 3), 4);
    EXPECT_EQ(commandsWhileHeld(Qt::Key_MediaPlay, 3), 1);
    EXPECT_EQ(commandsWhileHeld(Qt::Key_MediaNext, 3), 1);
}

TEST(MediaCommand, TextFormNamesKindSourceAndReason) {
    EXPECT_EQ(
        (MediaCommand{K::next, MediaCommandSource::keyEvent, MediaCommandReason::user}).toString(),
        "MediaCommand(next, keyEvent, user)");
    EXPECT_EQ((MediaCommand{K::togglePlayPause, MediaCommandSource::platformSession,
                            MediaCommandReason::user})
                  .toString(),
              "MediaCommand(togglePlayPause, platformSession, user)");
}

// The function being tested is called while the rows are built, so the test body just compares got
// with want.
struct MetadataCase {
    const char* name;
    AudioSessionMetadata got;
    AudioSessionMetadata want;
};

void PrintTo(const MetadataCase& c, std::ostream* os) {
    *os << c.name;
}

class SessionMetadata : public ::testing::TestWithParam<MetadataCase> {};

TEST_P(SessionMetadata, CleansTheSecondLine) {
    EXPECT_EQ(GetParam().got, GetParam().want);
}

// The outer spaces are deliberate: the expected values use this title unchanged, which shows that
// the title is not trimmed, unlike the second line.
const QString kTitle = QStringLiteral("  Pilot ");

// The second line is trimmed, and dropped if nothing is left or if it is a file path with slashes
// or backslashes. For live sessions the programme comes first and the group fills in when the
// programme is blank: a group of " News " with a programme of " " gives "News". With both blank
// there is no second line. The last field of each expected value is the live flag.
INSTANTIATE_TEST_SUITE_P(
    Cleaning, SessionMetadata,
    ::testing::Values(
        MetadataCase{"VodSubtitleTrimmed",
                     vodSessionMetadata(kTitle, QStringLiteral(" S1E1 ")),
                     {kTitle, QStringLiteral("S1E1"), std::nullopt, false}},
        MetadataCase{"VodSpacesOnly",
                     vodSessionMetadata(kTitle, QStringLiteral("   ")),
                     {kTitle, std::nullopt, std::nullopt, false}},
        MetadataCase{"VodSlashPath",
                     vodSessionMetadata(kTitle, QStringLiteral("/media/shows/pilot.mkv")),
                     {kTitle, std::nullopt, std::nullopt, false}},
        MetadataCase{"VodBackslashPath",
                     vodSessionMetadata(kTitle, QStringLiteral("C:\\shows\\pilot.mkv")),
                     {kTitle, std::nullopt, std::nullopt, false}},
        MetadataCase{"LiveProgrammeFirst",
                     liveSessionMetadata(QStringLiteral("News 24"), QStringLiteral("News"),
                                         QStringLiteral(" Evening ")),
                     {QStringLiteral("News 24"), QStringLiteral("Evening"), std::nullopt, true}},
        MetadataCase{"LiveGroupWithoutProgramme",
                     liveSessionMetadata(QStringLiteral("News 24"), QStringLiteral(" News "),
                                         QStringLiteral(" ")),
                     {QStringLiteral("News 24"), QStringLiteral("News"), std::nullopt, true}},
        MetadataCase{"LiveNeither",
                     liveSessionMetadata(QString(), QStringLiteral(" "), QString()),
                     {QString(), std::nullopt, std::nullopt, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// Artwork appears by size only: 0 B when there is none and 3 B for three bytes.
TEST(SessionMetadata, TextFormsLeaveTheTitlesOut) {
    AudioSessionMetadata metadata = vodSessionMetadata(kTitle, QStringLiteral("S1E1"));
    EXPECT_EQ(metadata.toString(), "AudioSessionMetadata(isLive: false, artwork: 0 B)");
    metadata.artwork = QByteArray(3, 'x');
    EXPECT_EQ(metadata.toString(), "AudioSessionMetadata(isLive: false, artwork: 3 B)");
    EXPECT_EQ((AudioSessionActions{true, false, true}).toString(),
              "AudioSessionActions(next: true, previous: false, seek: true)");
}

} // namespace
} // namespace kestro::test
