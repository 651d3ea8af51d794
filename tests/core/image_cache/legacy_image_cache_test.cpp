#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

#include "core/image_cache/legacy_image_cache.h"
#include "core/logging/file_log_service.h"
#include "core/preferences/preferences_store.h"
#include "support/qstring_printing.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

QCoro::Task<FileLogLocations> logsIn(QString directory) {
    FileLogLocations locations;
    locations.logDirectory = directory;
    locations.exportDirectory = directory;
    co_return locations;
}

QCoro::Task<PreferencesStore*> storeAt(PreferencesStore* store) {
    co_return store;
}

// An app-support folder of its own and a log service writing into the test's folder.
class LegacyImageCacheTest : public TempDirTest {
protected:
    void SetUp() override {
        preferences = runTask(PreferencesStore::open(temp.filePath("prefs.json")));
        runTask(preferences->setBool(FileLogService::kPurgeMarkerKey, true));
        PreferencesStore* store = preferences.get();
        const QString logs = temp.filePath("logs");
        log = std::make_unique<FileLogService>([logs] { return logsIn(logs); },
                                               [store] { return storeAt(store); });
        runTask(log->initialize());
        support = temp.makeDir("support");
    }

    std::unique_ptr<LegacyImageCache> makeCleaner(std::chrono::milliseconds delay = 20s) {
        const QString folder = support;
        return std::make_unique<LegacyImageCache>([folder] { return folder; }, delay, log.get());
    }
    QString index(const QString& suffix = {}) const {
        return support + "/libCachedImageData.db" + suffix;
    }
    // The log entries with the tag, without their time stamps, and their error lines.
    QStringList imageCacheLines() {
        runTask(log->flush());
        QFile file(log->currentFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        bool inEntry = false;
        for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
            if (line.contains("[ImageCache]")) {
                lines << line.mid(line.indexOf('[')).trimmed();
                inEntry = true;
            } else if (inEntry && line.startsWith("  ")) {
                lines << line.trimmed(); // the entry's error
            } else {
                inEntry = false;
            }
        }
        return lines;
    }

    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<FileLogService> log;
    QString support;
};

TEST_F(LegacyImageCacheTest, DeletesTheOldIndexAndItsCompanionsOnce) {
    temp.writeFile("support/libCachedImageData.db", "index");
    temp.writeFile("support/libCachedImageData.db-wal", "wal");
    // The old cached files and other names stay.
    temp.writeFile("support/libCachedImageData/0a1b.jpg", "jpeg");
    temp.writeFile("support/libCachedImageData.db-old", "other");
    auto cleaner = makeCleaner();

    EXPECT_EQ(runTask(cleaner->remove()), (QStringList{index(), index("-wal")}));
    EXPECT_FALSE(QFileInfo::exists(index()));
    EXPECT_FALSE(QFileInfo::exists(index("-wal")));
    EXPECT_TRUE(QFileInfo::exists(support + "/libCachedImageData/0a1b.jpg"));
    EXPECT_TRUE(QFileInfo::exists(index("-old")));
    EXPECT_EQ(
        imageCacheLines(),
        QStringList{"[INFO] [ImageCache] Deleted the pre-1.0.20 image cache index (2 item(s))"});

    EXPECT_EQ(runTask(cleaner->remove()), QStringList{});
    EXPECT_EQ(imageCacheLines().size(), 1);
}

TEST_F(LegacyImageCacheTest, AFailureIsLoggedAndAnswersWhatWasDeletedBeforeIt) {
    temp.writeFile("support/libCachedImageData.db", "index");
    // A folder in place of the "-shm" file cannot be deleted as a file.
    temp.writeFile("support/libCachedImageData.db-shm/inside", "x");
    temp.writeFile("support/libCachedImageData.db-journal", "journal");
    auto cleaner = makeCleaner();

    EXPECT_EQ(runTask(cleaner->remove()), QStringList{index()});
    EXPECT_TRUE(QFileInfo::exists(index("-journal")));
    const QStringList lines = imageCacheLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "[WARN] [ImageCache] Deleting the pre-1.0.20 image cache index failed; "
                        "retrying next launch");
    EXPECT_TRUE(lines[1].startsWith("Error: cannot delete")) << lines[1].toStdString();
}

TEST_F(LegacyImageCacheTest, RunsOnceAfterTheFirstFrameWhenScheduledTwice) {
    temp.writeFile("support/libCachedImageData.db", "index");
    auto cleaner = makeCleaner(50ms);
    QSignalSpy runs(cleaner.get(), &LegacyImageCache::cleanedUp);

    cleaner->scheduleAfterFirstFrame();
    cleaner->scheduleAfterFirstFrame();
    processEventsFor(150ms);
    EXPECT_EQ(runs.count(), 0) << "nothing runs before a frame is drawn";
    EXPECT_TRUE(QFileInfo::exists(index()));

    cleaner->frameDrawn();
    cleaner->frameDrawn();
    ASSERT_TRUE(processEventsUntil([&] { return runs.count() == 1; }));
    processEventsFor(200ms);
    EXPECT_EQ(runs.count(), 1);
    EXPECT_EQ(runs.front().front().toStringList(), QStringList{index()});
    EXPECT_FALSE(QFileInfo::exists(index()));
}

} // namespace
} // namespace kestro::test
