/*
 * Checks how thumbnails are found, drawn and refreshed, by rendering the QML views in a window and
 * reading back pixel colours. Each source image is one flat colour, so the colour on screen tells
 * which source won. References are first tested as plain strings, for their kind, file path and
 * decode width; the fixture then adds a database, an image cache, a loopback server and a
 * thumbnail folder inside the test's own directory. Loading is asynchronous, so tests wait for a
 * state or a colour before they check it. The thumbnail base directory is a process-wide value,
 * which the tests replace for a limited scope.
 */
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <memory>

#include "core/image_cache/kestro_image_cache_manager.h"
#include "core/image_cache/kestro_image_provider.h"
#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/media_ref_dao.h"
#include "data/database/database_providers.h"
#include "domain/thumbnail/thumbnail_path_helper.h"
#include "domain/thumbnail/thumbnail_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/library/library_fakes.h"
#include "presentation/widgets/media/thumbnail_reference.h"
#include "support/encoded_image.h"
#include "support/loopback_http_server.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unowned.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// The picture is 16:9 like the 160 x 90 window but four times as wide, so a decode at full size
// can be told from one at the view's size.
QByteArray jpeg(QColor color) {
    return plainImageBytes(QSize(640, 360), color, "JPEG", 90);
}

// Close enough for a JPEG of one flat colour.
bool near(QColor a, QColor b) {
    // Each channel may differ by up to 23, which absorbs JPEG rounding. The test colours lie much
    // further apart: red and green differ by 255 in two channels.
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

std::string describe(QColor c) {
    return c.name().toStdString();
}

// A loopback port that nothing listens on.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Has to come before close(), after which serverPort() returns 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The thumbnail views in a real window, over a real database, the image cache in a private
// cache folder and a loopback image server.
class ThumbnailViewsTest : public TempDirTest {
protected:
    ThumbnailViewsTest() {
        // Fills in the base directory, which freshBase_ leaves empty. The last line of this
        // constructor dereferences that path, so the order matters.
        runTask(ThumbnailPathHelper::init());
        // The engine must know the registry, and the registry the database, before a test loads
        // any QML, since the views look up their data through them.
        setEngineRegistry(fixture.engine(), &registry);
        registry.provide(databaseProvider, unowned(*db));
        // The engine takes ownership of the provider, but the provider uses a manager that the
        // fixture owns, so the manager has to outlive the engine.
        fixture.engine().addImageProvider(KestroImageProvider::kProviderId,
                                          new KestroImageProvider(manager.get()));
        server.route("GET", "/red.jpg", HttpReply::bytes(jpeg(Qt::red).toStdString(), "image/jpeg"));
        // The same picture as /red.jpg, held back until releaseStalls(), so that a test can look
        // at the loading state for as long as it needs.
        server.route("GET", "/slow.jpg",
                     HttpReply::bytes(jpeg(Qt::red).toStdString(), "image/jpeg").stalled());
        thumbnails = *ThumbnailBaseDirectory::instance().path + "/thumbnails";
    }
    ~ThumbnailViewsTest() override {
        // A test that stops at a failed assertion may leave the slow reply held; it is let go
        // before the server and the window are torn down.
        server.releaseStalls();
    }

    QQuickItem* show(const QByteArray& qml, const QVariantMap& properties) {
        // The two imports are put in front here, so tests pass only the body. On a load error the
        // QML messages go into the failure and the result is null, which callers assert on.
        QQuickItem* root = fixture.loadSource("import QtQuick\nimport Kestro\n" + qml, properties);
        EXPECT_NE(root, nullptr) << fixture.errors().toStdString();
        if (root) {
            EXPECT_TRUE(fixture.show());
        }
        return root;
    }
    QQuickItem* showImage(const QString& path) {
        // The alias puts the path on the root item, where it can be set at creation and changed
        // later through setProperty().
        return show("Item { property alias path: t.path\n"
                    "ThumbnailImage { id: t; objectName: 'thumb'; width: 160; height: 90 } }",
                    {{"path", path}});
    }
    QQuickItem* find(const char* name) { return findVisualItem(fixture.root(), name); }
    bool shown(const char* name) {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // Waits until the image has loaded or failed.
    bool settled() {
        QQuickItem* picture = find("thumbnailPicture");
        return processEventsUntil([&] {
            const int status = picture->property("status").toInt();
            // Null counts as settled because a reference with nothing to load never starts a
            // request. The one status left out is 2, Loading.
            return status == 0 || status == 1 || status == 3; // Null, Ready, Error
        });
    }
    QColor centre() { return pixel(45); }
    // Near the top edge the card's shade is still clear.
    QColor top() { return pixel(3); }
    QColor pixel(int y) {
        // A frame has to be rendered after the last change, or the grab could still show the old
        // picture. The column 80 is the middle of the 160 pixel width.
        fixture.waitForFrame();
        return fixture.grab().pixelColor(80, y);
    }

    // Members are destroyed in reverse order, and this order relies on it: the window and its
    // engine go first, then the registry, the server, the cache manager and the database they
    // refer to. The two scoped values come first, so they are in place before the database and the
    // cache manager are created and are restored after both are gone.
    ScopedInstance<AppStorageResolution> freshResolution_{AppStorageResolution{}};
    ScopedInstance<ThumbnailBaseDirectory> freshBase_{ThumbnailBaseDirectory{}};
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    std::unique_ptr<KestroImageCacheManager> manager = std::make_unique<KestroImageCacheManager>();
    LoopbackHttpServer server;
    ProviderContainer registry;
    QmlWindowFixture fixture{QSize(160, 90)};
    QString thumbnails;
};

TEST(ThumbnailReference, KindsPathsAndDecodeWidths) {
    struct Case {
        QString reference;
        ThumbnailReferenceKind kind;
    };
    // Relative references count as local only under certain folder names. "network_thumbnails/"
    // isn't one of them, so it gives none, just like an empty string or an unsupported scheme.
    const Case kinds[] = {
        {"", ThumbnailReferenceKind::none},
        {"http://h/a.jpg", ThumbnailReferenceKind::network},
        {"https://h/a.jpg", ThumbnailReferenceKind::network},
        {"/abs/a.jpg", ThumbnailReferenceKind::local},
        {"file:///abs/a.jpg", ThumbnailReferenceKind::local},
        {"thumbnails/a.jpg", ThumbnailReferenceKind::local},
        {"hero_screenshots/a.jpg", ThumbnailReferenceKind::local},
        {"emby_thumbnails/a.jpg", ThumbnailReferenceKind::local},
        {"network_thumbnails/a.jpg", ThumbnailReferenceKind::none},
        {"ftp://h/a.jpg", ThumbnailReferenceKind::none},
    };
    for (const Case& c : kinds)
        EXPECT_EQ(thumbnailReferenceKind(c.reference), c.kind) << c.reference.toStdString();

    // Stored unescaped: the seven characters go and nothing is decoded.
    EXPECT_EQ(thumbnailLocalFilePath("file:///a b/%20x.jpg"), "/a b/%20x.jpg");
    {
        // Before start-up sets the base directory a relative reference is tried unchanged.
        ScopedInstance<ThumbnailBaseDirectory> unset{ThumbnailBaseDirectory{}};
        EXPECT_EQ(thumbnailLocalFilePath("thumbnails/a.jpg"), "thumbnails/a.jpg");
    }
    {
        ScopedInstance<ThumbnailBaseDirectory> set{ThumbnailBaseDirectory{QString("/cache")}};
        EXPECT_EQ(thumbnailLocalFilePath("thumbnails/a.jpg"), "/cache/thumbnails/a.jpg");
    }

    // The result is width times ratio, rounded up and capped at 1280: 130.2 x 1 gives 131, and
    // 1000 x 1.5 would be 1500 but gives 1280. A view without a width gives 0.
    const struct {
        double width, ratio;
        int decoded;
    } widths[] = {{130, 1, 130}, {130, 2, 260}, {130.2, 1, 131}, {1000, 1.5, 1280}, {0, 2, 0}};
    for (const auto& w : widths)
        EXPECT_EQ(thumbnailDecodeWidth(w.width, w.ratio), w.decoded) << w.width << " x " << w.ratio;
}

TEST_F(ThumbnailViewsTest, EachReferenceKindDrawsItsImageOrThePlaceholder) {
    // Lies outside the thumbnail folder, so it can be found only through its full path.
    const QString absolute = temp.writeFile("shots/green.jpg", jpeg(Qt::green));
    temp.writeFile("cache/Kestro/thumbnails/blue.jpg", jpeg(Qt::blue));
    // Confirms that the folder written to by hand is the one the base directory resolved to.
    // Otherwise the relative cases would fail for a reason unrelated to the view.
    ASSERT_TRUE(QFile::exists(thumbnails + "/blue.jpg"));
    struct Case {
        const char* name;
        QString path;
        std::optional<QColor> drawn; // none: the placeholder
    };
    const Case cases[] = {
        {"loopback server", server.url("/red.jpg").toString(), QColor(Qt::red)},
        {"closed port", QString("https://127.0.0.1:%1/a.jpg").arg(closedPort()), std::nullopt},
        {"missing on the server", server.url("/missing.jpg").toString(), std::nullopt},
        {"absolute path", absolute, QColor(Qt::green)},
        {"file URI", "file://" + absolute, QColor(Qt::green)},
        {"relative to the thumbnail folder", "thumbnails/blue.jpg", QColor(Qt::blue)},
        {"missing file", "thumbnails/gone.jpg", std::nullopt},
        {"unknown relative folder", "network_thumbnails/blue.jpg", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* root = showImage(c.path);
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(settled());
        EXPECT_EQ(shown("thumbnailPlaceholder"), !c.drawn);
        // Whatever failed, the placeholder ends with its glyph, never a spinner.
        EXPECT_FALSE(shown("thumbnailSpinner"));
        if (c.drawn) {
            EXPECT_TRUE(near(centre(), *c.drawn)) << describe(centre());
            // The image is decoded at the width of the view, 160, and not at the 640 pixels of the
            // file.
            EXPECT_EQ(find("thumbnailPicture")->property("sourceSize").toSize().width(), 160);
        } else {
            EXPECT_TRUE(shown("thumbnailGlyph"));
        }
    }
    // Nothing was asked of the server for the relative network folder.
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(ThumbnailViewsTest, ANetworkImageShowsTheSpinnerWhileItLoads) {
    ASSERT_NE(showImage(server.url("/slow.jpg").toString()), nullptr);
    // The server holds the reply, so this state can't pass by before it is seen.
    ASSERT_TRUE(processEventsUntil([&] { return shown("thumbnailSpinner"); }));
    EXPECT_FALSE(shown("thumbnailGlyph"));
    server.releaseStalls();
    ASSERT_TRUE(processEventsUntil([&] { return !shown("thumbnailPlaceholder"); }));
    EXPECT_TRUE(near(centre(), Qt::red)) << describe(centre());
}

TEST_F(ThumbnailViewsTest, ANewFileShowsAfterItsVersionOrTheThumbnailVersionRises) {
    const QString file = temp.writeFile("cache/Kestro/thumbnails/still.jpg", jpeg(Qt::red));
    QQuickItem* root = showImage("thumbnails/still.jpg");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(near(centre(), Qt::red)) << describe(centre());

    // A regenerated still under the same name: the view keeps the old picture until the
    // thumbnail version rises.
    const QUrl before = find("thumbnailPicture")->property("source").toUrl();
    temp.writeFile("cache/Kestro/thumbnails/still.jpg", jpeg(Qt::green));
    // Gives the view a frame in which it could pick up the new file, so the check for red means
    // something.
    fixture.waitForFrame();
    EXPECT_TRUE(near(centre(), Qt::red)) << describe(centre());
    // The view was given only a path and no media id, yet it has to follow the version that this
    // call raises.
    invalidateThumbnailUrl(registry, "s1:/still");
    EXPECT_NE(find("thumbnailPicture")->property("source").toUrl(), before);
    ASSERT_TRUE(processEventsUntil([&] { return near(centre(), Qt::green); }))
        << describe(centre());

    // A file newer than the one seen before raises the view's own file version.
    temp.writeFile("cache/Kestro/thumbnails/still.jpg", jpeg(Qt::blue));
    QFile touched(file);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // A minute ahead makes the file clearly newer than the earlier one, even if both were written
    // within one tick of the file system's clock.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                    QFileDevice::FileModificationTime));
    touched.close();
    // Setting the same path again would be no change and would be ignored. Going to another path
    // and back makes the view look at the file anew.
    root->setProperty("path", "/elsewhere.jpg");
    root->setProperty("path", "thumbnails/still.jpg");
    ASSERT_TRUE(processEventsUntil([&] { return near(centre(), Qt::blue); })) << describe(centre());
}

TEST_F(ThumbnailViewsTest, MediaThumbnailPrefersTheStoredStillAndDrawsItsLayers) {
    temp.writeFile("cache/Kestro/thumbnails/stored.jpg", jpeg(Qt::green));
    runTask(db->mediaRefDao().ensureMediaRef("s1:/kept", "s1", "/kept", "kept",
                                             QString("thumbnails/stored.jpg"), std::nullopt));
    // No file is written for this row, so its stored still can't be loaded and the view has to
    // fall back to the URL.
    runTask(db->mediaRefDao().ensureMediaRef("s1:/gone", "s1", "/gone", "gone",
                                             QString("thumbnails/gone.jpg"), std::nullopt));
    // The server's port is known only at run time, so the URL is spliced into the text. It always
    // points to the red picture: green means the stored still was used, red the fallback.
    const QByteArray qml = R"(
Item {
    property alias mediaRefId: m.mediaRefId
    property alias progress: m.progress
    MediaThumbnail {
        id: m; width: 160; height: 90
        thumbnailUrl: ")" + server.url("/red.jpg").toString().toUtf8() + R"("
    }
})";
    struct Case {
        const char* id;
        double progress;
        QColor drawn;
        double fill; // of the width; negative: no bar
    };
    // A progress of 0 hides the bar, 0.25 fills 40 of the 160 pixels and 1.7 is limited to the
    // full width. The third id has no row in the database, so its card goes straight to the URL.
    const Case cases[] = {
        {"s1:/kept", 0.0, Qt::green, -1},
        {"s1:/gone", 1.7, Qt::red, 1.0},
        {"s1:/unknown", 0.25, Qt::red, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(show(qml, {{"mediaRefId", c.id}, {"progress", c.progress}}), nullptr);
        // Both conditions are needed: the placeholder must be gone and the expected colour on
        // screen, because the file lookup and the load finish at their own pace.
        ASSERT_TRUE(processEventsUntil([&] {
            return !shown("thumbnailPlaceholder") && near(top(), c.drawn);
        })) << describe(top());
        EXPECT_EQ(shown("progressBar"), c.fill >= 0);
        if (c.fill >= 0) {
            EXPECT_DOUBLE_EQ(find("progressFill")->width(), 160 * c.fill);
        }
        EXPECT_FALSE(shown("generatingVeil"));
    }
    // A stored still whose file is gone was dropped from the row.
    EXPECT_FALSE(runTask(db->mediaRefDao().getMediaRefById("s1:/gone"))->thumbnail);
}

TEST_F(ThumbnailViewsTest, TheGeneratingVeilFollowsTheThumbnailQueue) {
    auto queue = std::make_shared<FakeSmbThumbnailService>();
    // Provided before the card is created, so the card finds the fake when it looks up the
    // service. The cast gives the pointer the type that the provider is declared with.
    registry.provide(smbThumbnailServiceProvider,
                     std::static_pointer_cast<SmbThumbnailService>(queue));
    queue->setGenerating("s1:/busy", true);
    ASSERT_NE(show("MediaThumbnail { width: 160; height: 90; mediaRefId: 's1:/busy'; "
                   "durationText: '12:34'; showPlayButton: true }",
                   {}),
              nullptr);
    EXPECT_TRUE(shown("generatingVeil"));
    EXPECT_TRUE(shown("durationBadge"));
    EXPECT_TRUE(shown("playButton"));
    // No events are processed before the next check, so the change has to reach the card within
    // this call.
    queue->setGenerating("s1:/busy", false);
    EXPECT_FALSE(shown("generatingVeil"));
}

} // namespace
} // namespace kestro::test
