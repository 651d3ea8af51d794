#include <QSet>
#include <gtest/gtest.h>

#include "../db_test_support.h"
#include "history_store_fixture.h"

using namespace kestro;
using namespace kestro::test;

namespace {

TEST(HistoryRowsTest, ChangeSetsPrintAndMapTheirSlotsInColumnOrderWithRowidLast) {
    const auto report = PendingPlaybackReportsCompanion::insert(
        QStringLiteral("s"), QStringLiteral("i"), 5, Timestamp::fromMicros(1'000'000));
    EXPECT_EQ(columnNamesOf(report.toColumns()),
              (QStringList{"source_id", "item_id", "position_ms", "occurred_at"}));
    const QString text = report.toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("PendingPlaybackReportsCompanion(")));
    const QStringList slotTexts{
        "sourceId: ",           "itemId: ",     "positionMs: ", "occurredAt: ",
        "attemptCount: absent", "rowid: absent"};
    qsizetype previous = -1;
    for (const QString& slot : slotTexts) {
        const qsizetype at = text.indexOf(slot);
        EXPECT_GT(at, previous) << slot.toStdString() << " in " << text.toStdString();
        previous = at;
    }

    PlayHistoriesCompanion change;
    change.lastPlayedFromBrowser = Slot<Timestamp>::null();
    change.finished = true;
    EXPECT_EQ(change.toColumns(),
              (ColumnMap{{"finished", qint64(1)}, {"last_played_from_browser", SqlNull{}}}));
}

TEST(HistoryRowsTest, RecordsMapJsonWithNullMembersAndLeaveNullColumnsOut) {
    const PlayHistoryRow h{QStringLiteral("s:/a"),
                           1500,
                           60'000,
                           true,
                           Timestamp::fromMicros(1'999'000, true),
                           std::nullopt,
                           Timestamp::fromMicros(-1),
                           std::nullopt};
    EXPECT_EQ(h.toJson().dump(),
              R"({"mediaRefId":"s:/a","positionMs":1500,"totalMs":60000,"finished":true,)"
              R"("lastPlayed":1999,"lastPlayedFromFavorites":null,"lastPlayedFromBrowser":-1,)"
              R"("lastPlaybackOrigin":null})");
    EXPECT_EQ(columnNamesOf(h.toColumns()),
              (QStringList{"media_ref_id", "position_ms", "total_ms", "finished", "last_played",
                           "last_played_from_browser"}));
    EXPECT_TRUE(h.toString().contains(QStringLiteral("lastPlaybackOrigin: null")));
}

TEST(HistoryRowsTest, EqualRecordsAndChangeSetsHashEqually) {
    const PendingPlaybackReportRow a{"s", "i", 5, Timestamp::fromMicros(7), 2};
    PendingPlaybackReportRow b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.occurredAt.isUtc = true; // same instant, other flag
    EXPECT_NE(a, b);

    PlayHistoriesCompanion x;
    x.positionMs = qint64(3);
    PlayHistoriesCompanion y;
    y.positionMs = qint64(3);
    EXPECT_EQ(x, y);
    EXPECT_EQ(qHash(x), qHash(y));
    y.totalMs = Slot<qint64>::absent();
    EXPECT_EQ(x, y);
    y.lastPlaybackOrigin = Slot<QString>::null();
    EXPECT_NE(x, y);
}

// Read back from the file, a record has lost its fraction of a second and is local.
TEST_F(HistoryStoreTest, ARecordReadBackHasWholeLocalSeconds) {
    const Timestamp withFraction = Timestamp::fromMicros(at(3).microsSinceEpoch + 900'000, true);
    runTask(history.upsertHistoryWithOrigin(QStringLiteral("s:/a"), 1, 2, false, withFraction,
                                            PlaybackOrigin::favorites));
    const auto read = row(QStringLiteral("s:/a"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lastPlayed, at(3));
    EXPECT_FALSE(read->lastPlayed.isUtc);
    EXPECT_NE(read->lastPlayed, withFraction);
}

} // namespace
