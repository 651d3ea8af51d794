// The one publisher of a player's tracks: the keep-open emptying held while libmpv still plays
// the file, identity publication, the kind-by-kind selection merge, the file's video codecs,
// disposal; the playing-file reads and `describes`; and all of it on a real libmpv player.
#include <gtest/gtest.h>

#include <QFile>
#include <memory>
#include <optional>
#include <vector>

#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "domain/player/player_tracks.h"
#include "player/native/native_player.h"
#include "player/player.h"
#include "player/velune.h"
#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using velune::Track;
using velune::Tracks;

// A platform player whose streams the test feeds.
class FedPlayer : public velune::PlatformPlayer {
public:
    FedPlayer() : PlatformPlayer(velune::PlayerConfiguration{}) {}
    using PlatformPlayer::controllers;
};

template <typename T> T track(QString id, std::optional<QString> codec = {},
                              std::optional<QString> language = {},
                              std::optional<QString> title = {}) {
    T t;
    t.id = std::move(id);
    t.codec = std::move(codec);
    t.language = std::move(language);
    t.title = std::move(title);
    return t;
}

// One video, one audio and one subtitle track, behind the pseudo tracks.
Tracks fileTracks(const QString& videoCodec = QStringLiteral("h264")) {
    // A default Tracks already holds two pseudo tracks for video and for audio, so the real ones
    // pushed here land at index 2. The describes test relies on that when it edits audio[2] and
    // video[2].
    Tracks tracks;
    tracks.video.push_back(track<velune::VideoTrack>("1", videoCodec));
    tracks.audio.push_back(track<velune::AudioTrack>("1", QStringLiteral("aac"), "eng"));
    tracks.subtitle.push_back(
        track<velune::SubtitleTrack>("1", QStringLiteral("subrip"), "eng", QStringLiteral("Full")));
    return tracks;
}

// Ids count per kind: fileEntries uses 1 for all three types, so an entry is told apart by type
// and id together.
MpvTrackEntry entry(qint64 id, const char* type, std::optional<QString> codec = {},
                    std::optional<QString> lang = {}, std::optional<QString> title = {}) {
    MpvTrackEntry e;
    e.id = id;
    e.type = QString::fromLatin1(type);
    e.codec = std::move(codec);
    e.lang = std::move(lang);
    e.title = std::move(title);
    return e;
}

// What libmpv lists for fileTracks().
std::vector<MpvTrackEntry> fileEntries() {
    // Must agree with fileTracks in codec, language and title, or describes turns false and the
    // tests that expect a kept list fail.
    return {entry(1, "video", QStringLiteral("h264")), entry(1, "audio", QStringLiteral("aac"), "eng"),
            entry(1, "sub", QStringLiteral("subrip"), "eng", QStringLiteral("Full"))};
}

Track selection(const QString& video, const QString& audio, const QString& subtitle) {
    return Track{track<velune::VideoTrack>(video), track<velune::AudioTrack>(audio),
                 track<velune::SubtitleTrack>(subtitle)};
}

// The answers of the playing-file read, and a gate that holds a read until the test opens it.
struct ScriptedRead {
    std::optional<MpvPlayingFile> answer;
    bool fails = false;
    int calls = 0;
    std::optional<SharedFuture<void>::Promise> gate;
};

// The state comes in as a shared_ptr by value, so the coroutine's frame keeps it alive while a
// read is suspended.
QCoro::Task<std::optional<MpvPlayingFile>> scriptedRead(std::shared_ptr<ScriptedRead> read) {
    ++read->calls;
    if (read->gate) {
        // The future is taken before the wait because a test may reset the gate while this read is
        // still held.
        const SharedFuture<void> open = read->gate->future();
        co_await open;
    }
    if (read->fails)
        throw std::runtime_error("read failed");
    // A copy: QCoro moves from what co_return names.
    std::optional<MpvPlayingFile> answer = read->answer;
    co_return answer;
}

// The log's PlayerTracks lines, in a log folder of the test's own.
class TracksLog {
public:
    // Remembers how many lines the log already has, so fresh() gives those written after
    // construction. Without it the keep line of one case could show up in the next, when both
    // write to the same file.
    TracksLog() {
        runTask(fileLog().initialize());
        seen_ = lines().size();
    }
    QStringList fresh() { return lines().mid(seen_); }

private:
    static QStringList lines() {
        runTask(fileLog().flush());
        QFile file(fileLog().currentFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList found;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (line.contains("[PlayerTracks] "))
                found << line.section("[PlayerTracks] ", 1);
        }
        return found;
    }
    // As a member it is in place before the constructor body calls initialize().
    ScopedInstance<AppStorageResolution> resolution_{AppStorageResolution{}};
    qsizetype seen_ = 0;
};

// The count covers the real tracks: fileTracks has one of each kind, so 3, with the pseudo tracks
// left out.
const QString kKeepLine = QStringLiteral("velune emptied the track list but mpv still plays the "
                                         "file (keep-open end of file): keeping 3 tracks");

// A PlayerTracks over a player whose streams the test feeds, with what it published.
class TracksFeed {
public:
    TracksFeed() {
        auto owned = std::make_unique<FedPlayer>();
        // Taken before the move; front owns the player afterwards, so the pointer holds as long as
        // front keeps it.
        fed = owned.get();
        front = std::make_unique<velune::Player>(std::move(owned));
        tracks = std::make_unique<PlayerTracks>(*front, [read = read] { return scriptedRead(read); });
        QObject::connect(tracks.get(), &PlayerTracks::tracksChanged,
                         [this](const PublishedTracks& t) { lists.push_back(t); });
        QObject::connect(tracks.get(), &PlayerTracks::trackChanged,
                         [this](const Track& t) { selections.push_back(t); });
        QObject::connect(tracks.get(), &PlayerTracks::closed, [this] { ++closings; });
    }

    // The argument type picks the stream: Tracks is the list of what the file offers, Track the
    // current selection.
    void feed(const Tracks& t) { fed->controllers().tracks.add(t); }
    void feed(const Track& t) { fed->controllers().track.add(t); }
    // Lets the scheduled check and its read run.
    void settle() { test::processEventsFor(20ms); }

    // A file's lists and selection published, as before its end.
    void playFile() {
        feed(fileTracks());
        feed(selection("1", "1", "1"));
        lists.clear();
        selections.clear();
    }

    std::shared_ptr<ScriptedRead> read = std::make_shared<ScriptedRead>();
    FedPlayer* fed = nullptr;
    std::unique_ptr<velune::Player> front;
    // Declared after front, so it is destroyed first, while the player it was built on still
    // exists.
    std::unique_ptr<PlayerTracks> tracks;
    std::vector<PublishedTracks> lists;
    std::vector<Track> selections;
    int closings = 0;
};

class PlayerTracksTest : public test::TempDirTest, public TracksFeed {};

TEST_F(PlayerTracksTest, AnEmptyingAtTheEndIsKeptOnlyWhileMpvStillPlaysThoseTracks) {
    std::vector<MpvTrackEntry> extra = fileEntries();
    // Audio 2 is not in the published list, so mpv's tracks are not the published ones and the
    // emptying must go through.
    extra.push_back(entry(2, "audio"));
    struct Case {
        const char* name;
        std::optional<MpvPlayingFile> playing;
        bool fails;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"mpv plays the published tracks", MpvPlayingFile{fileEntries()}, false, true},
        {"no playlist entry plays", std::nullopt, false, false},
        {"the read fails", MpvPlayingFile{fileEntries()}, true, false},
        {"mpv lists a stream not published", MpvPlayingFile{extra}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TracksFeed fresh;
        fresh.read->answer = c.playing;
        // In the third case the answer matches but the read throws, which shows that a failure
        // alone ends the hold.
        fresh.read->fails = c.fails;
        fresh.playFile();
        TracksLog log;
        const PublishedTracks before = fresh.tracks->tracks();

        // The list and the selection empty together. Both are withheld at first whatever the
        // outcome, because the check is scheduled and has not run yet; the two events share one
        // read.
        fresh.feed(Tracks{});
        fresh.feed(Track{});
        EXPECT_TRUE(fresh.lists.empty());
        EXPECT_TRUE(fresh.selections.empty());
        fresh.settle();

        EXPECT_EQ(fresh.read->calls, 1);
        if (c.kept) {
            EXPECT_TRUE(fresh.lists.empty());
            EXPECT_TRUE(fresh.selections.empty());
            // PublishedTracks compares by identity, so this asks for the same object, not just an
            // equal list.
            EXPECT_EQ(fresh.tracks->tracks(), before);
            EXPECT_EQ(fresh.tracks->track(), selection("1", "1", "1"));
            EXPECT_EQ(log.fresh(), QStringList{kKeepLine});
        } else {
            ASSERT_EQ(fresh.lists.size(), 1u);
            EXPECT_EQ(*fresh.lists[0], Tracks{});
            EXPECT_EQ(fresh.selections, std::vector<Track>{Track{}});
            EXPECT_TRUE(log.fresh().isEmpty());
        }
    }
}

TEST_F(PlayerTracksTest, AValueEqualListAfterAnEmptyOneIsPublishedAgain) {
    playFile();
    const PublishedTracks first = tracks->tracks();
    // Held, and a real list ends the hold before it is checked.
    feed(Tracks{});
    feed(fileTracks());
    settle();
    // The real list arrived before the scheduled check, so mpv was not asked. The empty list was
    // dropped, leaving one publication: an equal list in a new object, which is how a listener can
    // tell it from the earlier one.
    EXPECT_EQ(read->calls, 0);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_NE(lists[0], first);
    EXPECT_EQ(*lists[0], *first);

    // While media changes the empty list passes, and the next file's equal list follows it.
    tracks->mediaChanging();
    feed(Tracks{});
    feed(fileTracks());
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(*lists[1], Tracks{});
    EXPECT_EQ(*lists[2], fileTracks());
    EXPECT_NE(lists[2], lists[0]);
}

TEST_F(PlayerTracksTest, ASelectionChangeKeepsThePublishedKindsTheBindingLeftAlone) {
    read->answer = MpvPlayingFile{fileEntries()};
    playFile();
    feed(Tracks{});
    feed(Track{});
    settle();
    ASSERT_TRUE(selections.empty());

    // Only the subtitle changed in the binding's report (from its all-"auto" one).
    feed(selection("auto", "auto", "no"));
    // The binding last reported Track{}, which is all auto. Against it, auto/auto/no differs in
    // the subtitle alone, so video and audio keep the published 1 and the result is 1/1/no.
    EXPECT_EQ(selections, std::vector<Track>{selection("1", "1", "no")});

    // While media changes, the binding's selection passes as it is.
    tracks->mediaChanging();
    feed(selection("auto", "2", "no"));
    EXPECT_EQ(selections.back(), selection("auto", "2", "no"));
}

TEST_F(PlayerTracksTest, AnEventDuringTheReadStartsTheCheckAgain) {
    read->answer = MpvPlayingFile{fileEntries()};
    read->gate.emplace();
    playFile();
    feed(Tracks{});
    settle();
    ASSERT_EQ(read->calls, 1);
    feed(selection("1", "1", "no"));
    // The copy keeps the promise reachable once the gate is reset; the restarted read then finds
    // no gate and runs straight through.
    SharedFuture<void>::Promise firstRead = *read->gate;
    read->gate.reset();
    firstRead.complete();
    settle();
    // The first answer is not used because the selection changed while it was pending. The second
    // read confirms the hold, so the list stays and just the subtitle change is published.
    EXPECT_EQ(read->calls, 2);
    EXPECT_TRUE(lists.empty());
    EXPECT_EQ(selections, std::vector<Track>{selection("1", "1", "no")});
}

TEST_F(PlayerTracksTest, VideoCodecsAreTheCurrentFilesOnceARealListFollowsAnEmptyOne) {
    Tracks withArt = fileTracks(QStringLiteral(" HEVC "));
    velune::VideoTrack art = track<velune::VideoTrack>("2", QStringLiteral("mjpeg"));
    art.albumart = true;
    withArt.video.push_back(art);
    withArt.video.push_back(track<velune::VideoTrack>("3"));
    feed(withArt);
    // The codec is trimmed and lowercased, so " HEVC " gives hevc. Album art is skipped, which
    // leaves mjpeg out, and a track without a codec adds nothing.
    EXPECT_EQ(tracks->fileVideoCodecs(), QSet<QString>{"hevc"});

    tracks->mediaChanging();
    EXPECT_TRUE(tracks->fileVideoCodecs().isEmpty());
    // The next file's list replaces this one with no empty list between: still changing.
    feed(fileTracks(QStringLiteral("vp9")));
    EXPECT_TRUE(tracks->fileVideoCodecs().isEmpty());
    // The empty list marks where the old file ends; codecs of a list before it, like vp9 above,
    // are not taken for the new file's.
    feed(Tracks{});
    feed(fileTracks(QStringLiteral("av1")));
    EXPECT_EQ(tracks->fileVideoCodecs(), QSet<QString>{"av1"});
}

TEST_F(PlayerTracksTest, DisposalClosesTheStreamsOnceAndEndsEverything) {
    playFile();
    // Leaves a check scheduled, so the test also shows that disposal cancels it: the read count
    // stays 0.
    feed(Tracks{});
    tracks->dispose();
    tracks->dispose();
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(tracks->isDisposed());
    tracks->mediaChanging();
    feed(fileTracks(QStringLiteral("vp9")));
    settle();
    EXPECT_EQ(read->calls, 0);
    EXPECT_TRUE(lists.empty());
    EXPECT_TRUE(selections.empty());
}

TEST(MpvPlayingFileTest, DescribesTheTracksWhenEveryStreamMatches) {
    Tracks blankLanguage = fileTracks();
    // Index 2 is the real audio track, after the two pseudo ones. Its empty language stands for no
    // language: it fails against eng and matches an entry that has none.
    blankLanguage.audio[2].language = QString();
    // Missing codecs are not symmetric: an entry without one accepts any codec, while a track
    // without one does not match an entry that has h264.
    Tracks noCodec = fileTracks();
    noCodec.video[2].codec.reset();
    struct Case {
        const char* name;
        Tracks tracks;
        std::vector<MpvTrackEntry> entries;
        bool describes;
    };
    // The match runs both ways: an extra entry fails and so does a track with no entry. Pseudo
    // tracks are left out, so a list of nothing else matches an empty set of entries.
    const std::vector<Case> cases = {
        {"the same streams", fileTracks(), fileEntries(), true},
        {"an entry without a codec matches any codec",
         fileTracks(QStringLiteral("vp9")),
         {entry(1, "video"), fileEntries()[1], fileEntries()[2]},
         true},
        {"a codec the entry has but the track lacks", noCodec, fileEntries(), false},
        {"another codec", fileTracks(QStringLiteral("vp9")), fileEntries(), false},
        {"an empty language against an entry's language", blankLanguage, fileEntries(), false},
        {"an empty language against an entry without one",
         blankLanguage,
         {fileEntries()[0], entry(1, "audio", QStringLiteral("aac")), fileEntries()[2]},
         true},
        {"another title",
         fileTracks(),
         {fileEntries()[0], fileEntries()[1],
          entry(1, "sub", QStringLiteral("subrip"), "eng", QStringLiteral("Signs"))},
         false},
        {"an entry not among the tracks",
         fileTracks(),
         {fileEntries()[0], fileEntries()[1], fileEntries()[2], entry(2, "sub")},
         false},
        {"a track without an entry", fileTracks(), {fileEntries()[0], fileEntries()[1]}, false},
        {"the kind counts", fileTracks(),
         {fileEntries()[0], entry(1, "sub", QStringLiteral("aac"), "eng"), fileEntries()[2]},
         false},
        {"only pseudo tracks and no entries", Tracks{}, {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MpvPlayingFile{c.entries}.describes(c.tracks), c.describes) << c.name;
}

QCoro::Task<QString> tableRead(std::map<QString, QString> table, QString name) {
    // The failure hits track-list alone, so the position still reads as playing and the missing
    // result comes from the list.
    if (name == u"track-list" && table.count("fail"))
        throw std::runtime_error("read failed");
    co_return table[name];
}

TEST(MpvPlayingFileTest, ThePlayingFileNeedsAPlayingEntryAndAListedTrack) {
    const QString list = QStringLiteral(R"([{"id": 1, "type": "video", "codec": "h264"}])");
    struct Case {
        std::map<QString, QString> table;
        bool found;
    };
    // The position may carry blanks and a newline; negative, empty or non-numeric text means
    // nothing plays. A list that is empty or does not parse gives no file either, and a read that
    // throws ends as no result rather than an exception out of runTask.
    const std::vector<Case> cases = {
        {{{"playlist-playing-pos", " 0\n"}, {"track-list", list}}, true},
        {{{"playlist-playing-pos", "-1"}, {"track-list", list}}, false},
        {{{"playlist-playing-pos", ""}, {"track-list", list}}, false},
        {{{"playlist-playing-pos", "one"}, {"track-list", list}}, false},
        {{{"playlist-playing-pos", "0"}, {"track-list", "[]"}}, false},
        {{{"playlist-playing-pos", "0"}, {"track-list", "{not json"}}, false},
        {{{"playlist-playing-pos", "0"}, {"fail", ""}}, false},
    };
    for (const Case& c : cases) {
        MpvPropertyTextRead read = [table = c.table](QString name) {
            return tableRead(table, std::move(name));
        };
        const std::optional<MpvPlayingFile> playing = runTask(readMpvPlayingFile(read));
        // std::map sorts its keys, so the first value is the position text, except in the last
        // case, where fail sorts before it.
        EXPECT_EQ(playing.has_value(), c.found) << c.table.begin()->second.toStdString();
        if (playing) {
            EXPECT_EQ(playing->entries, (std::vector{entry(1, "video", QStringLiteral("h264"))}));
        }
    }
}

// On the libmpv player: the end of a file held by keep-open, the next file's equal list, and
// the player's disposal.
class RealPlayerTracksTest : public test::TempDirTest {
protected:
    void SetUp() override { velune::Velune::ensureInitialized(); }
    void TearDown() override {
        // Covers a test that stopped at a failed ASSERT; one that ran to its end has already
        // disposed and reset front.
        if (front)
            runTask(front->dispose());
    }
    std::unique_ptr<velune::Player> front;
};

TEST_F(RealPlayerTracksTest, KeepsTheListAtTheEndAndPublishesTheNextFilesEqualList) {
    const QString clip = test::ClipMaker(temp.path()).make(test::ClipPlan{.duration = 1000ms});
    front = std::make_unique<velune::Player>(velune::PlayerConfiguration{});
    auto* native = dynamic_cast<velune::NativePlayer*>(&front->platform());
    ASSERT_NE(native, nullptr);
    runTask(native->initialized().wait());
    // mpv's null audio output lets the clip play on a machine with no sound device.
    runTask(native->setProperty(QStringLiteral("ao"), QStringLiteral("null")));

    const std::shared_ptr<PlayerTracks> tracks = PlayerTracks::of(*front);
    EXPECT_EQ(PlayerTracks::of(*front), tracks);
    std::vector<PublishedTracks> lists;
    int closings = 0;
    QObject::connect(tracks.get(), &PlayerTracks::tracksChanged,
                     [&](const PublishedTracks& t) { lists.push_back(t); });
    QObject::connect(tracks.get(), &PlayerTracks::closed, [&] { ++closings; });
    TracksLog log;

    tracks->mediaChanging();
    runTask(front->open(velune::Media(clip), true));
    ASSERT_TRUE(test::processEventsUntil([&] { return hasRealTracks(*tracks->tracks()); }, 15s));
    const PublishedTracks first = tracks->tracks();
    EXPECT_EQ(tracks->fileVideoCodecs(), QSet<QString>{"h264"});
    // The log line is the sign that the clip reached its end and the hold was confirmed; the
    // published object must still be the first.
    ASSERT_TRUE(test::processEventsUntil([&] { return !log.fresh().isEmpty(); }, 15s));
    EXPECT_EQ(tracks->tracks(), first);
    EXPECT_EQ(log.fresh(), QStringList{QStringLiteral(
                               "velune emptied the track list but mpv still plays the file "
                               "(keep-open end of file): keeping 2 tracks")});

    // Announcing the change first lets the empty list from the stop through. The reopened clip
    // then gives an equal list in a new object.
    tracks->mediaChanging();
    runTask(front->stop());
    ASSERT_TRUE(test::processEventsUntil([&] { return !hasRealTracks(*tracks->tracks()); }, 15s));
    runTask(front->open(velune::Media(clip), false));
    ASSERT_TRUE(test::processEventsUntil([&] { return hasRealTracks(*tracks->tracks()); }, 15s));
    EXPECT_NE(tracks->tracks(), first);
    EXPECT_EQ(*tracks->tracks(), *first);

    runTask(front->dispose());
    front.reset();
    // Disposing the player closed its tracks once; the test's own shared_ptr keeps the object
    // alive to be asked after front is gone.
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(tracks->isDisposed());
}

} // namespace
} // namespace kestro
