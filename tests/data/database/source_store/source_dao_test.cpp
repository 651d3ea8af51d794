#include <gtest/gtest.h>

#include <QSet>

#include "source_store_fixture.h"

namespace kestro::test {
namespace {

using SourceDaoTest = SourceStoreTest;

TEST_F(SourceDaoTest, InsertReadBackAndDefaults) {
    runTask(sources.insertSource(newSource("a1")));
    const auto row = runTask(sources.getSourceById("a1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (SourceRow{"a1", "NAS", "smb", std::nullopt, R"({"host":"nas"})", false, 0,
                               std::nullopt, stored(at(0)), stored(at(0))}));
    EXPECT_EQ(runTask(sources.getSourceById("missing")), std::nullopt);
    EXPECT_EQ(runTask(sources.getAllSources()).size(), 1u);
}

TEST_F(SourceDaoTest, InsertOfAnExistingIdIsAConstraintError) {
    runTask(sources.insertSource(newSource("a1")));
    try {
        runTask(sources.insertSource(newSource("a1")));
        ADD_FAILURE() << "second insert passed";
    } catch (const SqliteError& e) {
        EXPECT_TRUE(e.isConstraint()) << e.what();
    }
}

TEST_F(SourceDaoTest, NameLengthIsCheckedBeforeWriting) {
    EXPECT_THROW(runTask(sources.insertSource(newSource("a1", 0, QString()))),
                 InvalidChangeSetError);
    EXPECT_THROW(runTask(sources.insertSource(newSource("a2", 0, QString(101, QLatin1Char('n'))))),
                 InvalidChangeSetError);
    // 100 UTF-16 code units: fifty characters outside the basic plane.
    QString astral;
    for (int i = 0; i < 50; ++i)
        astral += QString::fromUcs4(U"\U0001F3AC", 1);
    runTask(sources.insertSource(newSource("a3", 0, astral)));
    EXPECT_EQ(idsOf(runTask(sources.getAllSources())), QStringList({"a3"}));

    SourcesCompanion rename;
    rename.id = QStringLiteral("a3");
    rename.name = QString();
    EXPECT_THROW(runTask(sources.updateSource(rename)), InvalidChangeSetError);
    EXPECT_EQ(runTask(sources.getSourceById("a3"))->name, astral);
}

TEST_F(SourceDaoTest, UpdateSourceWritesOnlyPresentSlotsAndNeedsTheId) {
    runTask(sources.insertSource(newSource("a1", 4)));
    SourcesCompanion change;
    change.id = QStringLiteral("a1");
    change.name = QStringLiteral("Renamed");
    change.icon = QStringLiteral("star");
    EXPECT_EQ(runTask(sources.updateSource(change)), 1);
    const SourceRow row = *runTask(sources.getSourceById("a1"));
    EXPECT_EQ(row.name, QStringLiteral("Renamed"));
    EXPECT_EQ(row.icon, QStringLiteral("star"));
    EXPECT_EQ(row.sortOrder, 4);
    EXPECT_EQ(row.config, QStringLiteral(R"({"host":"nas"})"));

    SourcesCompanion withoutId;
    withoutId.name = QStringLiteral("Lost");
    EXPECT_THROW(runTask(sources.updateSource(withoutId)), InvalidChangeSetError);
    EXPECT_EQ(runTask(sources.getSourceById("a1"))->name, QStringLiteral("Renamed"));
}

TEST_F(SourceDaoTest, SingleColumnUpdatesTouchNothingElse) {
    runTask(sources.insertSource(newSource("a1")));
    const SourceRow before = *runTask(sources.getSourceById("a1"));

    EXPECT_EQ(runTask(sources.updateLastAccess("a1", at(90))), 1);
    EXPECT_EQ(runTask(sources.updateOnlineStatus("a1", true)), 1);
    EXPECT_EQ(runTask(sources.updateSortOrder("a1", 7)), 1);
    EXPECT_EQ(runTask(sources.updateSortOrder("missing", 7)), 0);

    SourceRow expected = before;
    expected.lastAccess = stored(at(90));
    expected.isOnline = true;
    expected.sortOrder = 7;
    EXPECT_EQ(*runTask(sources.getSourceById("a1")), expected); // updated_at unchanged
}

TEST_F(SourceDaoTest, MaxSortOrder) {
    EXPECT_EQ(runTask(sources.getMaxSortOrder()), -1);
    runTask(sources.insertSource(newSource("a", 0)));
    runTask(sources.insertSource(newSource("b", 3)));
    EXPECT_EQ(runTask(sources.getMaxSortOrder()), 3);
}

TEST_F(SourceDaoTest, SourcesByIds) {
    for (const char* id : {"a", "b", "c"})
        runTask(sources.insertSource(newSource(id)));
    const auto rows = runTask(sources.getSourcesByIds({"c", "a", "zz", "a"}));
    QStringList ids = idsOf(rows);
    ids.sort();
    EXPECT_EQ(ids, QStringList({"a", "c"}));
}

TEST_F(SourceDaoTest, EmptyIdListRunsNoStatement) {
    runTask(sources.insertSource(newSource("a")));
    EXPECT_TRUE(runTask(sources.getSourcesByIds({})).empty());
    EXPECT_EQ(statementsRunBy([this](DbConnection& c) { sources.getSourcesByIds(c, {}); }), 0);
    EXPECT_EQ(statementsRunBy([this](DbConnection& c) { sources.getSourcesByIds(c, {"a"}); }), 1);
}

TEST_F(SourceDaoTest, BatchUpdateIsAllOrNothing) {
    for (const char* id : {"a", "b", "c"})
        runTask(sources.insertSource(newSource(id)));
    runTask(sources.batchUpdateSortOrders({{"c", 0}, {"a", 1}, {"b", 2}}));
    auto order = [&] {
        auto body = [](DbConnection& c) {
            return c.selectRows<SourceRow>(
                QStringLiteral("SELECT * FROM \"sources\" ORDER BY \"sort_order\""));
        };
        return idsOf(runTask(db->run(std::move(body))));
    };
    EXPECT_EQ(order(), QStringList({"c", "a", "b"}));

    // A failing entry in the middle rolls back the ones before it.
    exec(QStringLiteral("CREATE TRIGGER refuse_b BEFORE UPDATE OF sort_order ON sources "
                        "WHEN NEW.id = 'b' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(runTask(sources.batchUpdateSortOrders({{"a", 5}, {"b", 6}, {"c", 7}})),
                 SqliteError);
    EXPECT_EQ(order(), QStringList({"c", "a", "b"}));
    EXPECT_EQ(runTask(sources.getSourceById("a"))->sortOrder, 1);
}

TEST_F(SourceDaoTest, JoinsTheCallersTransaction) {
    auto body = [this](DbConnection& c) {
        sources.insertSource(c, newSource("a"));
        sources.updateSortOrder(c, "a", 9);
        throw KestroError(QStringLiteral("abandon"));
    };
    EXPECT_THROW(runTask(db->transaction(std::move(body))), KestroError);
    EXPECT_TRUE(runTask(sources.getAllSources()).empty());
}

TEST_F(SourceDaoTest, DeleteSource) {
    runTask(sources.insertSource(newSource("a")));
    EXPECT_EQ(runTask(sources.deleteSource("a")), 1);
    EXPECT_EQ(runTask(sources.deleteSource("a")), 0);
    EXPECT_EQ(runTask(sources.getSourceById("a")), std::nullopt);
}

TEST_F(SourceDaoTest, WatchEmitsOrderedListAfterEveryWrite) {
    runTask(sources.insertSource(newSource("late", 5)));
    Emissions<SourceDao::Rows> seen;
    auto watch = sources.watchAllSourcesOrdered(seen.sink());
    ASSERT_TRUE(seen.waitFor(1));
    EXPECT_EQ(idsOf(seen.last()), QStringList({"late"}));

    runTask(sources.insertSource(newSource("early", 1)));
    ASSERT_TRUE(seen.waitFor(2));
    EXPECT_EQ(idsOf(seen.last()), QStringList({"early", "late"}));

    // The order does not change, and yet the list is emitted again.
    runTask(sources.updateLastAccess("late", at(30)));
    ASSERT_TRUE(seen.waitFor(3));
    EXPECT_EQ(seen.last()[1].lastAccess, stored(at(30)));

    runTask(db->notifyTablesChanged({QStringLiteral("sources")}));
    ASSERT_TRUE(seen.waitFor(4));
    EXPECT_EQ(seen.values.size(), 4u);
}

} // namespace
} // namespace kestro::test
