#include <QSignalSpy>
#include <gtest/gtest.h>

#include "presentation/pages/download/download_page_model.h"
#include "presentation/pages/download/download_rows_model.h"
#include "support/qstring_printing.h"

namespace kestro::test {
namespace {

QVariantMap rowOf(const char* key, double average, const char* control = "") {
    return {{"key", key}, {"average", average}, {"control", control}};
}

QStringList keysOf(const DownloadRowsModel& model) {
    QStringList keys;
    for (const QVariantMap& row : model.rows())
        keys << row.value("key").toString();
    return keys;
}

TEST(DownloadRowsModelTest, AppliesByKeyAndTellsOnlyTheChangedRoles) {
    DownloadRowsModel model({"key", "average", "control"});
    model.setRows({rowOf("a", 0.1), rowOf("b", 0.2), rowOf("c", 0.3)});
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);

    // A tick: one row's one value.
    model.setRows({rowOf("a", 0.1), rowOf("b", 0.25), rowOf("c", 0.3)});
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(changes[0][2].value<QList<int>>(), QList<int>{Qt::UserRole + 2}) << "average only";

    // The same list again tells nothing.
    model.setRows({rowOf("a", 0.1), rowOf("b", 0.25), rowOf("c", 0.3)});
    EXPECT_EQ(changes.size(), 1);

    // A group that starts moves up, one goes, one comes: moves, removals and insertions.
    model.setRows({rowOf("c", 0.3, "pause"), rowOf("d", 0), rowOf("a", 0.1)});
    EXPECT_EQ(keysOf(model), (QStringList{"c", "d", "a"}));
    EXPECT_EQ(removals.size(), 1);
    EXPECT_EQ(moves.size(), 1);
    EXPECT_EQ(inserts.size(), 1);
    EXPECT_EQ(changes.size(), 2) << "c's control";
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(model.index(0).data(Qt::UserRole + 3).toString(), "pause");
    EXPECT_EQ(model.indexOfKey("a"), 2);
}

} // namespace
} // namespace kestro::test

namespace kestro::test {
namespace {

DownloadItem pageItem(const char* id, const char* folder, DownloadStatus status, double progress) {
    DownloadItem item;
    item.id = id;
    item.sourceType = "webdav";
    item.localPath = QStringLiteral("/d/Downloads/WebDAV/Box/%1/%2.mkv").arg(folder, id);
    item.status = status;
    item.progress = progress;
    return item;
}

TEST(DownloadPageModelTest, ATickRefreshesTheRecordsAndAStatusChangeRegroups) {
    DownloadManagerState state;
    state.downloads = {pageItem("a", "Alpha", DownloadStatus::paused, 0.2),
                       pageItem("b", "Beta", DownloadStatus::paused, 0.4)};
    DownloadPageModel page;
    page.applyState(state);
    EXPECT_EQ(keysOf(*page.groups()),
              (QStringList{"Downloads/WebDAV/Box/Alpha", "Downloads/WebDAV/Box/Beta"}));

    // A stored progress write: same groups, the new fraction.
    state.downloads[1].progress = 0.8;
    page.applyState(state);
    EXPECT_DOUBLE_EQ(page.groups()->row(1).value("average").toDouble(), 0.8);
    EXPECT_DOUBLE_EQ(page.lastGroups()[1].items[0].progress, 0.8);

    // Beta starts: a group with a running item stands first.
    state.downloads[1].status = DownloadStatus::downloading;
    state.progressMap["b"] = 0.9;
    page.applyState(state);
    EXPECT_EQ(keysOf(*page.groups()),
              (QStringList{"Downloads/WebDAV/Box/Beta", "Downloads/WebDAV/Box/Alpha"}));
    EXPECT_EQ(page.groups()->row(0).value("control"), "pause");
}

} // namespace
} // namespace kestro::test
