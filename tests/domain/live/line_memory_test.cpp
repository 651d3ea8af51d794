/*
 * Checks that the line a channel last played on is remembered as JSON under one preferences key
 * per source, and that a watched channel and its line are found again after the playlist changes.
 * The fixture runs the memory on a real store in a temporary folder with a wall clock set by hand,
 * and reopens the file to see what was written. The reconciler test needs none of that and
 * compares plain values.
 */
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/preferences/preferences_store.h"
#include "data/preferences/preference_keys.h"
#include "domain/live/line_memory.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

using namespace kestro;
using test::runTask;

namespace {

// In microseconds, the unit of wallMicros.
constexpr std::int64_t kHour = 3'600'000'000;

class LineMemoryTest : public ::testing::Test {
protected:
    // The store's file as a fresh process would read it.
    std::unique_ptr<PreferencesStore> reopened() {
        // Waits for the store's pending writes, since the second store knows no more than the file
        // holds.
        runTask(store->settle());
        return runTask(PreferencesStore::open(path));
    }
    std::optional<QString> stored() const { return store->getString(key); }

    // The members build on each other in this order: the path needs the folder, the store needs
    // the path, and the memory uses the store and wallMicros. They are destroyed in reverse, so
    // the folder outlives the store that writes to it.
    test::TempDir temp;
    QString path = temp.filePath(QStringLiteral("prefs.json"));
    std::unique_ptr<PreferencesStore> store = runTask(PreferencesStore::open(path));
    std::int64_t wallMicros = 1'705'312'800'123'456;
    LiveLineMemory memory{*store, QStringLiteral("src1"),
                          [this] { return Timestamp::fromMicros(wallMicros); }};
    const QString key = PreferenceKeys::iptvLineMemory(QStringLiteral("src1"));
    const QStringList lines{QStringLiteral("http://a/1"), QStringLiteral("http://b/2"),
                            QStringLiteral("http://c/3")};
};

TEST_F(LineMemoryTest, TheFirstLineFoundAutomaticallyNeedsNoMemory) {
    runTask(memory.remember("News", false, lines[1], lines));
    EXPECT_EQ(memory.recall("News", lines), lines[1]);
    // The time is kept in milliseconds: 1,705,312,800,123,456 µs is cut to 1705312800123.
    EXPECT_EQ(*stored(),
              R"({"v":1,"lines":{"News":{"u":"http://b/2","t":1705312800123,"m":false}}})");
    // Finding the first line automatically also erases what was stored before, here the entry for
    // the second line.
    runTask(memory.remember("News", false, lines[0], lines));
    EXPECT_FALSE(store->containsKey(key)) << "an empty memory removes the key";
    auto fresh = reopened();
    EXPECT_FALSE(fresh->containsKey(key));

    runTask(memory.remember("News", true, lines[0], lines));
    EXPECT_EQ(memory.entryFor("News")->manual, true) << "a manual first line is stored";
    runTask(memory.remember("News", false, lines[0], lines));
    EXPECT_EQ(memory.entryFor("News")->manual, true) << "an automatic confirmation keeps the pin";
    EXPECT_EQ(reopened()->getString(key), stored());
}

TEST_F(LineMemoryTest, AutomaticEntriesGoStaleAfterADayManualOnesNever) {
    runTask(memory.remember("News", false, lines[2], lines));
    runTask(memory.remember("Sport", true, lines[1], lines));
    wallMicros += 25 * kHour;
    EXPECT_EQ(memory.recall("News", lines), std::nullopt);
    EXPECT_TRUE(memory.entryFor("News")) << "kept, only not recalled";
    EXPECT_EQ(memory.recall("Sport", lines), lines[1]);
    EXPECT_EQ(memory.recall("Sport", {lines[0]}), std::nullopt) << "a line no longer listed";
    // The clock now stands 25 h before the time of the entry, so its distance counts in either
    // direction.
    wallMicros -= 50 * kHour;
    EXPECT_EQ(memory.recall("News", lines), std::nullopt) << "a clock set back counts too";
}

TEST_F(LineMemoryTest, TheTwoHundredAndFirstChannelEvictsTheLeastRecent) {
    // Names in reverse alphabetical order, so the oldest is not the alphabetically first.
    for (int i = 200; i >= 1; --i)
        runTask(memory.remember(QStringLiteral("ch%1").arg(i, 3, 10, QChar('0')), false, lines[1],
                                lines));
    // The memory is full with 200 names. Remembering ch200 again makes ch199 the oldest, and zz,
    // the 201st name, pushes that one out.
    runTask(memory.remember(QStringLiteral("ch200"), false, lines[2], lines));
    runTask(memory.remember(QStringLiteral("zz"), false, lines[1], lines));
    EXPECT_FALSE(memory.entryFor("ch199")) << "the least recently remembered went";
    EXPECT_TRUE(memory.entryFor("ch001"));
    EXPECT_TRUE(memory.entryFor("ch200")) << "remembering again moved it to the end";
    // The ordered type keeps the keys as they stand in the file. The plain json type would sort
    // them and hide the order of eviction.
    const auto doc = nlohmann::ordered_json::parse(reopened()->getString(key)->toStdString());
    EXPECT_EQ(doc["lines"].size(), 200u);
    EXPECT_EQ(doc["lines"].begin().key(), "ch198");
    EXPECT_EQ((--doc["lines"].end()).key(), "zz");
}

TEST_F(LineMemoryTest, ForeignOrCorruptTextsReadAsEmpty) {
    const std::vector<std::pair<const char*, QString>> texts = {
        {"version 2", R"({"v":2,"lines":{"News":{"u":"http://b/2","t":1,"m":true}}})"},
        {"not JSON", "{\"v\":1,"},
        {"lines not an object", R"({"v":1,"lines":[]})"},
    };
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        // Written past the memory object, which is the same one for each text, so it has to notice
        // that the stored text changed.
        runTask(store->setString(key, text));
        EXPECT_FALSE(memory.entryFor("News"));
        EXPECT_EQ(memory.recall("News", lines), std::nullopt);
    }
    // Entries are judged one by one, so a bad one doesn't spoil its neighbours. Bad has an empty
    // URL, Far a time out of range, and Text a time that is a string. Good is read in spite of its
    // negative time.
    runTask(store->setString(
        key,
        R"({"v":1,"lines":{"Bad":{"u":"","t":1},"Far":{"u":"http://b/2","t":9000000000000000},)"
        R"("Text":{"u":"http://b/2","t":"1"},"Good":{"u":"http://b/2","t":-5,"m":1}}})"));
    EXPECT_FALSE(memory.entryFor("Bad"));
    EXPECT_FALSE(memory.entryFor("Far")) << "a time beyond representable dates skips its entry";
    EXPECT_FALSE(memory.entryFor("Text"));
    ASSERT_TRUE(memory.entryFor("Good"));
    EXPECT_FALSE(memory.entryFor("Good")->manual) << "only the boolean true is manual";
    // Good was the one usable entry. With it gone the key goes too, so the unusable entries are
    // not written back.
    runTask(memory.forget("Good"));
    EXPECT_FALSE(store->containsKey(key));
}

TEST_F(LineMemoryTest, LegacyIndexMigratesOnceAndIsRemoved) {
    const QString legacy = PreferenceKeys::iptvLastSourceIndex(QStringLiteral("src1"));
    struct Case {
        const char* name;
        qint64 index;
        bool existing;
        std::optional<QString> expected;
    };
    // There are three lines, so index 3 is one past the end. Index 0 leaves nothing to recall, as
    // the first line needs no memory, and an existing entry wins over the old index.
    const std::vector<Case> cases = {
        {"index 2", 2, false, lines[2]},
        {"index 0", 0, false, std::nullopt},
        {"beyond the lines", 3, false, std::nullopt},
        {"an entry exists", 2, true, lines[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, or its entry would count as an existing one.
        runTask(store->remove(key));
        if (c.existing)
            runTask(memory.remember("News", true, lines[1], lines));
        runTask(store->setInt(legacy, c.index));
        runTask(memory.migrateLegacy("News", lines));
        EXPECT_FALSE(store->containsKey(legacy));
        EXPECT_EQ(memory.recall("News", lines), c.expected);
    }
    EXPECT_FALSE(reopened()->containsKey(legacy));
}

TEST(LivePlaylistReconciler, FindsTheChannelAndItsLineAfterAReload) {
    const ReconcileChannel watched{"CCTV1", "News", {"http://a/1", "http://b/2", "http://c/3"}};
    const std::vector<ReconcileGroup> moved = {
        {"Sport", {{"ESPN", "Sport", {"http://e/1"}}}},
        {"Main", {{"X", "Main", {"http://x/1"}}, {"CCTV1", "Main", {"http://c/3", "http://a/1"}}}},
    };
    EXPECT_EQ(LivePlaylistReconciler::reconcile(watched, 2, moved, 0),
              (LivePlaylistReconciliation{1, 2, 0, true, true}));

    const std::vector<ReconcileGroup> twoOfOneName = {
        {"Main", {{"CCTV1", "Main", {"http://z/9"}}}},
        {"News", {{"CCTV1", "News", {"http://b/2"}}}},
    };
    // Both groups hold a CCTV1. The later one is taken, as it shares the watched group and the
    // watched URL.
    EXPECT_EQ(LivePlaylistReconciler::reconcile(watched, 1, twoOfOneName, 0),
              (LivePlaylistReconciliation{1, 1, 0, true, true}));

    const std::vector<ReconcileGroup> urlGone = {
        {"News", {{"CCTV1", "News", {"http://q/1", "http://r/2"}}}},
    };
    // The channel is found but its URL is not, so line index 2 is limited to the last line, 1, and
    // the final flag is false.
    EXPECT_EQ(LivePlaylistReconciler::reconcile(watched, 2, urlGone, 0),
              (LivePlaylistReconciliation{0, 0, 1, true, false}));

    // With no watched channel the fallback index 9 is limited to the last channel, 2.
    EXPECT_EQ(LivePlaylistReconciler::reconcile(std::nullopt, 0, moved, 9),
              (LivePlaylistReconciliation{1, 2, 0, false, false}));
    EXPECT_EQ(LivePlaylistReconciler::reconcile(watched, 0, {}, 4), LivePlaylistReconciliation{});
}

} // namespace
