/*
 * Checks how thumbnail paths are turned into a form relative to the cache root for storing, and
 * back into absolute paths for use. The base directory is shared state: init() sets it, and
 * toAbsolutePathSync() throws until it is set, while exists() sets it by itself. Stored absolute
 * paths may name a cache folder that has since moved, so resolving one first looks for the file as
 * written and otherwise places its relative form under the present root. Each test runs in a
 * temporary directory with fresh copies of the shared state.
 */
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "core/storage/app_storage.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

class ThumbnailPathHelperTest : public TempDirTest {
protected:
    // Starts each test from a default resolution, as freshBase_ does for the base directory.
    // Without them an init() from an earlier test could show through and the not-initialized test
    // would find a base.
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    QString base() const { return xdg.appCacheDir(); }

    ScopedInstance<ThumbnailBaseDirectory> freshBase_{ThumbnailBaseDirectory{}};
};

TEST_F(ThumbnailPathHelperTest, ResolvingBeforeInitFailsWithAStateError) {
    // Caught by hand because the message is checked too. FAIL() returns from the test, so a
    // missing exception can't pass unnoticed.
    try {
        ThumbnailPathHelper::toAbsolutePathSync("thumbnails/a.jpg");
        FAIL() << "no error";
    } catch (const ThumbnailPathHelperNotInitializedError& e) {
        EXPECT_EQ(e.message(), "ThumbnailPathHelper not initialized. Call init() first.");
    }
}

TEST_F(ThumbnailPathHelperTest, MakesPathsRelative) {
    runTask(ThumbnailPathHelper::init());
    struct Case {
        QString path;
        QString relative;
    };
    // A known folder counts only as a whole path segment: x_thumbnails is not thumbnails, so that
    // path falls back to e.jpg. The last case begins with the same characters as the root but lies
    // in a sibling directory, so it must not be cut as if it were inside.
    const std::vector<Case> cases = {
        {"thumbnails/a.jpg", "thumbnails/a.jpg"},
        {"https://h/x.jpg", "https://h/x.jpg"},
        {base() + "/thumbnails/a.jpg", "thumbnails/a.jpg"},
        {base() + "/deep/er/b.jpg", "deep/er/b.jpg"},
        // A moved container: a known folder, else after Documents, else the file name.
        {"/old/Caches/network_thumbnails/n.jpg", "network_thumbnails/n.jpg"},
        {"/old/Caches/hero_screenshots/h.jpg", "hero_screenshots/h.jpg"},
        {"/old/emby_thumbnails/thumbnails/e.jpg", "thumbnails/e.jpg"},
        {"/old/x_thumbnails/e.jpg", "e.jpg"},
        {"/var/app/Documents/shots/s.jpg", "shots/s.jpg"},
        {"/elsewhere/dir/f.jpg", "f.jpg"},
        {base() + "x/sibling.jpg", "sibling.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThumbnailPathHelper::toRelativePath(c.path), c.relative) << c.path.toStdString();
    }
}

TEST_F(ThumbnailPathHelperTest, ResolvesStoredPathsUnderTheCacheRoot) {
    runTask(ThumbnailPathHelper::init());
    const QString existing = temp.writeFile("outside/kept.jpg", "jpg");
    struct Case {
        QString stored;
        QString absolute;
    };
    // Only the first absolute path exists on disk, so it is kept although it lies outside the
    // root. /gone/f.jpg does not exist, is reduced to f.jpg and lands directly under the root.
    const std::vector<Case> cases = {
        {existing, existing},
        {"thumbnails/a.jpg", base() + "/thumbnails/a.jpg"},
        {"/old/Caches/thumbnails/a.jpg", base() + "/thumbnails/a.jpg"},
        {"/gone/f.jpg", base() + "/f.jpg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThumbnailPathHelper::toAbsolutePathSync(c.stored), c.absolute)
            << c.stored.toStdString();
    }
}

TEST_F(ThumbnailPathHelperTest, ExistsLooksForTheResolvedFile) {
    temp.writeFile("cache/Kestro/thumbnails/a.jpg", "jpg");
    // A directory with an image's name must not pass for a thumbnail.
    temp.makeDir("cache/Kestro/thumbnails/folder.jpg");
    const QString outside = temp.writeFile("outside/kept.jpg", "jpg");
    struct Case {
        std::optional<QString> stored;
        bool exists;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false},
        {QString(), false},
        {"thumbnails/a.jpg", true},
        {outside, true},
        {"/old/container/Caches/thumbnails/a.jpg", true},
        {"thumbnails/missing.jpg", false},
        {"/old/container/Caches/thumbnails/missing.jpg", false},
        {"thumbnails/folder.jpg", false},
    };
    // The first question sets the base directory when start-up has not.
    for (const Case& c : cases) {
        EXPECT_EQ(runTask(ThumbnailPathHelper::exists(c.stored)), c.exists)
            << c.stored.value_or("(absent)").toStdString();
    }
}

} // namespace
} // namespace kestro::test
