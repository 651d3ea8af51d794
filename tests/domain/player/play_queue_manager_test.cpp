// The play queue: building it (a single item, a prepared list, a folder listing), moving
// through it, skipping watched items, removing items and the repeat mode it keeps.
#include <gtest/gtest.h>

#include <set>

#include "domain/media/filename_parser.h"
#include "domain/player/play_queue_manager.h"
#include "domain/sources/source_item.h"

namespace kestro {
namespace {

// Loads a queue, moves through it or removes from it, and compares both the returned item and the
// published state. Items are numbered by their place in an imaginary folder, so comparing with
// item(n) tells which one is current. The base fixture counts change signals, which shows that a
// refused move publishes nothing. A second fixture builds queues from a mixed folder listing
// through initQueue. Loading a queue sets the repeat mode back to off, so a test that needs a mode
// sets it afterwards.
PlayerMediaItem item(int n, bool watched = false) {
    const QString path = QStringLiteral("/Show/e%1.mkv").arg(n);
    return PlayerMediaItem(path, QStringLiteral("E%1").arg(n), QStringLiteral("src"), path,
                           {.isWatched = watched});
}

// Numbers start at 0, so item(i) sits at index i. watched holds those same numbers.
std::vector<PlayerMediaItem> items(int count, const std::set<int>& watched = {}) {
    std::vector<PlayerMediaItem> list;
    for (int i = 0; i < count; ++i)
        list.push_back(item(i, watched.count(i) > 0));
    return list;
}

class PlayQueueTest : public ::testing::Test {
protected:
    PlayQueueTest() {
        // Counts each change signal, so a test can compare the count before and after a call.
        QObject::connect(&queue, &NotifierBase::changed, [this] { ++publications; });
    }
    const PlayQueueState& state() const { return queue.state(); }
    PlayQueueManager queue;
    int publications = 0;
};

TEST_F(PlayQueueTest, APreparedListStartsWithinItAndAnEmptyOneIsTheInitialState) {
    EXPECT_EQ(state(), PlayQueueState{});
    EXPECT_EQ(state().currentIndex, -1);
    EXPECT_TRUE(state().autoContinue);

    // Set before loading to show that a new queue does not keep the old mode.
    queue.setRepeatMode(RepeatMode::one);
    // The start index is clamped: 7 in a list of five becomes 4, the last item, so there is no
    // next one.
    queue.setQueue(items(5), 7, {.directoryPath = QStringLiteral("/Show"),
                                 .sourceId = QStringLiteral("src")});
    EXPECT_EQ(state().currentIndex, 4);
    EXPECT_EQ(state().currentItem(), item(4));
    EXPECT_EQ(state().repeatMode, RepeatMode::off);
    EXPECT_EQ(state().directoryPath, QStringLiteral("/Show"));
    EXPECT_FALSE(state().hasNext());
    // Clamped at the other end: -3 becomes 0. Options left out are cleared, so the source of the
    // previous queue does not stay behind.
    queue.setQueue(items(5), -3);
    EXPECT_EQ(state().currentIndex, 0);
    EXPECT_EQ(state().sourceId, std::nullopt);

    const int before = publications;
    // An empty list discards the start index and the folder given with it. The state equals the
    // initial one, with index -1, and is published once.
    queue.setQueue({}, 3, {.directoryPath = QStringLiteral("/Show")});
    EXPECT_EQ(publications, before + 1);
    EXPECT_EQ(state(), PlayQueueState{});
    EXPECT_EQ(state().currentItem(), std::nullopt);
    EXPECT_EQ(state().positionDisplay(), QString());
}

TEST_F(PlayQueueTest, ASingleItemDoesNotContinueAndCarriesItsSource) {
    // Loads something else first, so that the single item has to replace a longer list, another
    // index and a repeat mode.
    queue.setQueue(items(3), 1);
    queue.setRepeatMode(RepeatMode::all);
    queue.setSingleItem(item(9));
    EXPECT_EQ(state().items, std::vector<PlayerMediaItem>{item(9)});
    EXPECT_EQ(state().currentIndex, 0);
    EXPECT_FALSE(state().autoContinue);
    EXPECT_EQ(state().repeatMode, RepeatMode::off);
    // No source is passed in; it comes from the item itself.
    EXPECT_EQ(state().sourceId, QStringLiteral("src"));
    EXPECT_EQ(state().directoryPath, std::nullopt);
    EXPECT_EQ(state().positionDisplay(), QStringLiteral("1 / 1"));
}

TEST_F(PlayQueueTest, MovesStopAtTheEndsWithoutPublishing) {
    queue.setQueue(items(12), 2);
    // Repeat-all is on to show that an explicit next() at the last item still does not wrap round.
    queue.setRepeatMode(RepeatMode::all);
    EXPECT_EQ(state().positionDisplay(), QStringLiteral("3 / 12"));
    EXPECT_EQ(queue.goToIndex(11), item(11));
    const int before = publications;
    EXPECT_EQ(queue.next(), std::nullopt);
    EXPECT_EQ(queue.goToIndex(12), std::nullopt);
    EXPECT_EQ(queue.goToIndex(-1), std::nullopt);
    // Covers the three refused moves above: one past the end by next(), and the indexes 12 and -1,
    // just outside a queue of twelve.
    EXPECT_EQ(publications, before);
    // Going back from 11 gives 10, so the refused moves left the index where it was.
    EXPECT_EQ(queue.previous(), item(10));
    EXPECT_EQ(queue.goToIndex(0), item(0));
    EXPECT_EQ(queue.previous(), std::nullopt);
    EXPECT_EQ(queue.next(), item(1));
    EXPECT_EQ(state().repeatMode, RepeatMode::all);
    EXPECT_EQ(toString(RepeatMode::all), QStringLiteral("RepeatMode.all"));
}

TEST_F(PlayQueueTest, AutoAdvanceSkipsWatchedItemsAndCountsThem) {
    // from is the start index, to the expected index or none when there is nothing to advance to,
    // and skipped the number of watched items passed over.
    struct Case {
        int from;
        std::set<int> watched;
        std::optional<int> to;
        int skipped;
    };
    // From 1 with 2 and 3 watched it lands on 4 and reports two skipped. With 2, 3 and 4 all
    // watched nothing unwatched follows, so it takes the plain next item, 2, and reports none.
    // From the last item it does not move.
    const std::vector<Case> cases = {
        {1, {2, 3}, 4, 2},
        {1, {2, 3, 4}, 2, 0},
        {0, {}, 1, 0},
        {4, {}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        queue.setQueue(items(5, c.watched), c.from);
        const std::optional<PlayQueueManager::Advance> advance = queue.autoAdvance();
        EXPECT_EQ(advance.has_value(), c.to.has_value()) << "from " << c.from;
        if (advance) {
            // The expected item is taken from the queue and not from item(n), because a loaded
            // entry may carry the watched flag that item(n) leaves off.
            EXPECT_EQ(advance->item, state().items[size_t(*c.to)]) << "from " << c.from;
            EXPECT_EQ(advance->skipped, c.skipped) << "from " << c.from;
        }
        // Without an advance the index must still be the starting one.
        EXPECT_EQ(state().currentIndex, c.to.value_or(c.from)) << "from " << c.from;
    }
    queue.setQueue({}, 0);
    EXPECT_EQ(queue.autoAdvance(), std::nullopt);
}

TEST_F(PlayQueueTest, RemovingKeepsTheCurrentItemOrMakesTheFollowingOneCurrent) {
    // currentAfter is an index and currentItem an item number; they part once an earlier item is
    // gone. Removing 0 while 2 is current gives index 1, still holding item 2.
    struct Case {
        int count;
        int current;
        int removed;
        int currentAfter;
        std::optional<int> currentItem; // its number
    };
    const std::vector<Case> cases = {
        {3, 2, 2, 1, 1},  // the current last item: the one before it
        {3, 2, 0, 1, 2},  // before the current one: the same item
        {3, 1, 1, 1, 2},  // the current one: the following item
        {3, 0, 2, 0, 0},  // after the current one
        {3, 1, 3, 1, 1},  // outside: nothing happens
        {3, 1, -1, 1, 1},
        {1, 0, 0, 0, std::nullopt}, // the only item: an empty queue at index 0
    };
    for (const Case& c : cases) {
        queue.setQueue(items(c.count), c.current);
        queue.removeAt(c.removed);
        EXPECT_EQ(state().currentIndex, c.currentAfter) << c.count << "/" << c.removed;
        EXPECT_EQ(state().currentItem(),
                  c.currentItem ? std::optional(item(*c.currentItem)) : std::nullopt)
            << c.count << "/" << c.removed;
    }
    // Relies on the last case, which removes the only item, so the order of the table matters
    // here.
    EXPECT_TRUE(state().items.empty());
    EXPECT_EQ(state().positionDisplay(), QString());
    queue.setQueue(items(3), 1);
    // Gives the same result as removeAt with the current index: item 2 moves into the place of
    // item 1.
    queue.removeCurrent();
    EXPECT_EQ(state().currentItem(), item(2));
}

// A folder of two videos around the tapped one, a song, subtitles and a sub-folder.
class FolderQueueTest : public PlayQueueTest {
protected:
    FolderQueueTest() {
        SourceItem watched = SourceItem::fromFile("Show.S01E01.mkv", "/Show/Show.S01E01.mkv");
        // The watched mark sits two levels deep in the entry's metadata and is a JSON boolean
        // here. The other video carries the text "true" instead, which must not count.
        watched.metadata = {{"userData", {{"played", true}}}};
        SourceItem playedText = SourceItem::fromFile("Show.S01E03.mp4", "/Show/Show.S01E03.mp4");
        playedText.metadata = {{"userData", {{"played", "true"}}}};
        // The tests pick entries by index: 4 is the video between the other two and 6 is the
        // second song. Adding or moving an entry means changing those indexes.
        folder = {
            SourceItem::folder("Extras", "/Show", "/Show/Extras"),
            watched,
            SourceItem::fromFile("Show.S01E01.srt", "/Show/Show.S01E01.srt"),
            SourceItem::fromFile("theme.mp3", "/Show/theme.mp3"),
            SourceItem::fromFile("Show.S01E02.mkv", "/Show/Show.S01E02.mkv"),
            playedText,
            SourceItem::fromFile("outro.flac", "/Show/outro.flac"),
        };
        folder[4].durationSeconds = 1500;
    }
    // The callback puts "dav:" before the path, so a test can tell an item's url from its path.
    void init(const SourceItem& tapped) {
        queue.initQueue(
            tapped, folder, QStringLiteral("/Show"),
            [](const SourceItem& entry) { return QStringLiteral("dav:") + entry.path; },
            PlaybackOrigin::browser, QStringLiteral("webdav-1"));
    }
    QStringList paths() const {
        QStringList list;
        for (const PlayerMediaItem& i : state().items)
            list << i.path().value_or("none");
        return list;
    }
    std::vector<SourceItem> folder;
};

TEST_F(FolderQueueTest, ATappedVideoQueuesTheFoldersVideosInListingOrder) {
    queue.setRepeatMode(RepeatMode::one);
    init(folder[4]);
    // The sub-folder, the subtitles and both songs are left out, so listing index 4 becomes queue
    // index 1.
    EXPECT_EQ(paths(), (QStringList{"/Show/Show.S01E01.mkv", "/Show/Show.S01E02.mkv",
                                    "/Show/Show.S01E03.mp4"}));
    EXPECT_EQ(state().currentIndex, 1);
    EXPECT_TRUE(state().autoContinue);
    EXPECT_EQ(state().repeatMode, RepeatMode::off);
    EXPECT_EQ(state().sourceId, QStringLiteral("webdav-1"));
    EXPECT_EQ(state().directoryPath, QStringLiteral("/Show"));

    const PlayerMediaItem& current = state().items[1];
    EXPECT_EQ(current.url(), QStringLiteral("dav:/Show/Show.S01E02.mkv"));
    EXPECT_EQ(current.title(), QStringLiteral("Show.S01E02.mkv"));
    EXPECT_EQ(current.subtitle(), QStringLiteral("/Show"));
    EXPECT_EQ(current.thumbnailUrl(), std::nullopt);
    EXPECT_EQ(current.sourceId(), QStringLiteral("webdav-1"));
    EXPECT_EQ(current.origin(), PlaybackOrigin::browser);
    // The duration set on the listing entry must reach the metadata, along with its name and path.
    EXPECT_EQ(current.metadata(), FilenameParser::buildPlayerMetadata(
                                      "Show.S01E02.mkv", QStringLiteral("/Show/Show.S01E02.mkv"),
                                      1500));
    // Only a JSON true marks an entry watched.
    EXPECT_EQ((std::vector<bool>{state().isWatchedAt(0), state().isWatchedAt(1),
                                 state().isWatchedAt(2), state().isWatchedAt(3)}),
              (std::vector<bool>{true, false, false, false}));
}

TEST_F(FolderQueueTest, ATappedSongQueuesTheSongsAndAnUnlistedEntryPlaysAlone) {
    // The tapped entry's own kind decides what is queued: for a song only the audio files, so
    // listing index 6 becomes queue index 1.
    init(folder[6]);
    EXPECT_EQ(paths(), (QStringList{"/Show/theme.mp3", "/Show/outro.flac"}));
    EXPECT_EQ(state().currentIndex, 1);

    // An entry that is not in the listing is queued alone. Unlike setSingleItem, this keeps
    // autoContinue on and the folder path set.
    init(SourceItem::fromFile("Other.mkv", "/Elsewhere/Other.mkv"));
    EXPECT_EQ(paths(), QStringList{"/Elsewhere/Other.mkv"});
    EXPECT_EQ(state().currentIndex, 0);
    EXPECT_TRUE(state().autoContinue);
    EXPECT_EQ(state().directoryPath, QStringLiteral("/Show"));
}

} // namespace
} // namespace kestro
