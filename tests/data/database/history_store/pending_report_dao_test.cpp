#include <gtest/gtest.h>
#include <vector>

#include "history_store_fixture.h"

using namespace kestro;
using namespace kestro::test;

namespace {

std::optional<PendingPlaybackReportRow> entryOf(const std::vector<PendingPlaybackReportRow>& all,
                                                const QString& sourceId, const QString& itemId) {
    for (const PendingPlaybackReportRow& r : all) {
        if (r.sourceId == sourceId && r.itemId == itemId)
            return r;
    }
    return std::nullopt;
}

TEST_F(HistoryStoreTest, EnqueueAgainReplacesPositionAndTimeAndRestartsTheCount) {
    runTask(reports.enqueue(QStringLiteral("s"), QStringLiteral("item"), 1000, at(1)));
    for (qint64 c = 0; c < 5; ++c)
        runTask(reports.bumpAttempt(QStringLiteral("s"), QStringLiteral("item"), c));
    EXPECT_EQ(entryOf(runTask(reports.getAll()), "s", "item")->attemptCount, 5);

    runTask(reports.enqueue(QStringLiteral("s"), QStringLiteral("item"), 2500, at(9)));
    const auto all = runTask(reports.getAll());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front(), (PendingPlaybackReportRow{"s", "item", 2500, at(9), 0}));
}

TEST_F(HistoryStoreTest, BumpAttemptWritesTheCallersCountPlusOne) {
    runTask(reports.enqueue(QStringLiteral("s"), QStringLiteral("item"), 1000, at(1)));
    EXPECT_EQ(runTask(reports.bumpAttempt(QStringLiteral("s"), QStringLiteral("item"), 0)), 1);
    // A stale count from the caller wins over the stored one: it is not an increment.
    EXPECT_EQ(runTask(reports.bumpAttempt(QStringLiteral("s"), QStringLiteral("item"), 0)), 1);
    EXPECT_EQ(entryOf(runTask(reports.getAll()), "s", "item")->attemptCount, 1);
    EXPECT_EQ(runTask(reports.bumpAttempt(QStringLiteral("s"), QStringLiteral("other"), 3)), 0);
    EXPECT_EQ(runTask(reports.getAll()).size(), 1u);
}

TEST_F(HistoryStoreTest, AnEntryIsPurgedAfterItsEighthFailedReplayAndNotBefore) {
    runTask(reports.enqueue(QStringLiteral("s"), QStringLiteral("eight"), 1, at(1)));
    runTask(reports.enqueue(QStringLiteral("s"), QStringLiteral("seven"), 1, at(1)));
    for (qint64 c = 0; c < 8; ++c) {
        runTask(reports.bumpAttempt(QStringLiteral("s"), QStringLiteral("eight"), c));
        if (c < 7)
            runTask(reports.bumpAttempt(QStringLiteral("s"), QStringLiteral("seven"), c));
        if (c < 7) {
            EXPECT_EQ(runTask(reports.purgeExhausted()), 0) << "after failure " << c + 1;
        }
    }
    EXPECT_EQ(runTask(reports.purgeExhausted()), 1);
    const auto left = runTask(reports.getAll());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().itemId, QStringLiteral("seven"));
    EXPECT_EQ(left.front().attemptCount, 7);
}

// The conditional forms change only the entry that was read: one whose position, time or
// count changed since is neither removed nor counted. Removed together with an unchanged
// entry, each keeps its own condition.
TEST_F(HistoryStoreTest, TheConditionalFormsChangeOnlyAnUnchangedEntry) {
    enum class Form { remove, removeTogether, bump };
    struct Case {
        const char* name;
        PendingPlaybackReportRow read;
        bool applies;
    };
    const PendingPlaybackReportRow stored{"s", "item", 1000, at(1), 2};
    const auto changed = [&](auto field, auto value) {
        PendingPlaybackReportRow row = stored;
        row.*field = value;
        return row;
    };
    const std::vector<Case> cases = {
        {"unchanged", stored, true},
        {"position", changed(&PendingPlaybackReportRow::positionMs, qint64(999)), false},
        {"time", changed(&PendingPlaybackReportRow::occurredAt, at(2)), false},
        {"count", changed(&PendingPlaybackReportRow::attemptCount, qint64(1)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Form form : {Form::remove, Form::removeTogether, Form::bump}) {
            runTask(reports.enqueue(QStringLiteral("s"), QStringLiteral("item"), 1000, at(1)));
            runTask(reports.bumpAttempt(QStringLiteral("s"), QStringLiteral("item"), 1));
            runTask(reports.enqueue(QStringLiteral("s"), QStringLiteral("other"), 5, at(3)));
            const PendingPlaybackReportRow other{"s", "other", 5, at(3), 0};
            qint64 changes = 0;
            if (form == Form::remove)
                changes = runTask(reports.removeIfUnchanged(c.read));
            else if (form == Form::removeTogether)
                changes = runTask(reports.removeEachIfUnchanged({c.read, other})) - 1;
            else
                changes = runTask(reports.bumpAttemptIfUnchanged(c.read));
            const auto all = runTask(reports.getAll());
            const auto entry = entryOf(all, "s", "item");
            EXPECT_EQ(changes, c.applies ? 1 : 0);
            EXPECT_EQ(!entryOf(all, "s", "other"), form == Form::removeTogether);
            if (form != Form::bump) {
                EXPECT_EQ(!entry, c.applies);
            } else {
                ASSERT_TRUE(entry);
                EXPECT_EQ(entry->attemptCount, c.applies ? 3 : 2);
            }
        }
    }
}

TEST_F(HistoryStoreTest, EntriesAreKeyedBySourceAndItem) {
    runTask(reports.enqueue(QStringLiteral("s1"), QStringLiteral("item"), 1, at(1)));
    runTask(reports.enqueue(QStringLiteral("s2"), QStringLiteral("item"), 2, at(2)));
    runTask(reports.enqueue(QStringLiteral("s1"), QStringLiteral("other"), 3, at(3)));
    EXPECT_EQ(runTask(reports.getAll()).size(), 3u);

    EXPECT_EQ(runTask(reports.remove(QStringLiteral("s2"), QStringLiteral("other"))), 0);
    EXPECT_EQ(runTask(reports.remove(QStringLiteral("s2"), QStringLiteral("item"))), 1);
    EXPECT_EQ(runTask(reports.removeForSource(QStringLiteral("s1"))), 2);
    EXPECT_TRUE(runTask(reports.getAll()).empty());
}

} // namespace
