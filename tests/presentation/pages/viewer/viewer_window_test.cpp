#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlEngine>
#include <QTest>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

#include "core/device/device_utils.h"
#include "data/models/local_config.h"
#include "data/models/webdav_config.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/sources/source_bytes_loader.h"
#include "domain/sources/source_providers.h"
#include "domain/sources/webdav/webdav_adapter.h"
#include "presentation/pages/viewer/image_gallery_page_model.h"
#include "presentation/pages/viewer/pdf_page_view.h"
#include "presentation/pages/viewer/pdf_viewer_page_model.h"
#include "presentation/pages/viewer/viewer_args.h"
#include "presentation/pages/viewer/viewer_chrome.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/source_image/source_image_view.h"
#include "router/route_pages.h"
#include "support/app_view_fixture.h"
#include "support/encoded_image.h"
#include "support/file_operation_test_adapter.h"
#include "support/http_files_adapter.h"
#include "support/loopback_http_server.h"
#include "support/rclone_webdav.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// A document of `pages` text pages, as a PDF writer makes them.
QByteArray pdf(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        painter.drawText(QPointF(200, 400), QStringLiteral("Page %1").arg(page));
    }
    painter.end();
    return bytes;
}

// The first item of type T in the window's item tree, depth first.
template <typename T> T* findItemOf(QQuickItem* root) {
    for (QQuickItem* child : root->childItems()) {
        if (auto* found = qobject_cast<T*>(child))
            return found;
        if (T* inner = findItemOf<T>(child))
            return inner;
    }
    return nullptr;
}

SourceItem file(const QString& path) {
    return SourceItem::fromFile(path.mid(path.lastIndexOf(u'/') + 1), path, QStringLiteral("/"));
}

class ViewerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        davTree = std::make_unique<TempDir>();
        davTree->writeFile("root/docs/three.pdf", pdf(3));
        // Sparse: 400 MiB and one byte that take no room on disk.
        QFile sparse(davTree->filePath("root/docs/huge.pdf"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(SourceBytesLoader::kPreviewLimit + 1));
        sparse.close();
        rclone = std::make_unique<RcloneWebDav>();
        ASSERT_TRUE(rclone->start(davTree->filePath("root"), davTree->filePath("rclone.conf")))
            << rclone->error().toStdString();
    }
    static void TearDownTestSuite() {
        rclone.reset();
        davTree.reset();
    }

    void SetUp() override {
        runtime.set("XDG_RUNTIME_DIR", app.temp().makeDir(QStringLiteral("runtime")));
        QFile::setPermissions(app.temp().filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        attachBuiltPages(app.router());
        media = app.temp().makeDir(QStringLiteral("media"));
        MediaSource local = MediaSource::local(LocalConfig{media, std::nullopt}, "L");
        local.id = QStringLiteral("local");
        manager->adapters["local"] =
            std::make_shared<LocalAdapter>(local, [](QString) -> QCoro::Task<> { co_return; });
        manager->adapters["ops"] = operations =
            std::make_shared<FileOperationTestAdapter>(QStringLiteral("ops"), media);
        manager->adapters["web"] = std::make_shared<HttpFilesAdapter>(server);
        WebdavConfig dav;
        dav.serverUrl = QStringLiteral("http://127.0.0.1:%1").arg(rclone->port());
        dav.basePath = QStringLiteral("/dav");
        dav.username = QStringLiteral("alice");
        dav.password = QStringLiteral("s3cret");
        MediaSource webdav = MediaSource::webdav(dav, "NAS");
        webdav.id = QStringLiteral("dav");
        manager->adapters["dav"] = std::make_shared<WebDavAdapter>(webdav);
        app.container().provide(sourceManagerProvider,
                                std::static_pointer_cast<SourceManager>(manager));
    }

    void press(Qt::Key key, bool autoRepeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(&app.window(), &event);
    }
    void release(Qt::Key key) {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&app.window(), &event);
    }
    void tap(Qt::Key key) {
        press(key);
        release(key);
    }

    // Opens a viewer's route and waits until its body holds the focus.
    template <typename Model> Model* open(const QString& location, const QVariant& args) {
        app.router().push(location, args);
        ViewerChrome* chrome = nullptr;
        const bool standing = processEventsUntil([&] {
            chrome = findItemOf<ViewerChrome>(app.window().contentItem());
            return chrome && chrome->hasActiveFocus();
        });
        if (!standing) {
            ADD_FAILURE() << "the viewer did not take the focus; focused: " << app.focused();
            return nullptr;
        }
        // The page's model is an object of the frame, the chrome's parent.
        return chrome->parentItem()->findChild<Model*>();
    }

    ImageGalleryPageModel* openGallery(const QString& sourceId, const QStringList& paths,
                                       int startIndex) {
        ImageViewerArgs args;
        args.sourceId = sourceId;
        for (const QString& path : paths)
            args.images.push_back(file(path));
        args.startIndex = startIndex;
        args.directoryPath = QStringLiteral("/");
        return open<ImageGalleryPageModel>(QStringLiteral("/viewer/image"), QVariant::fromValue(args));
    }

    PdfViewerPageModel* openPdf(const QString& sourceId, const QString& path) {
        PdfViewerArgs args;
        args.sourceId = sourceId;
        args.item = file(path);
        args.directoryPath = QStringLiteral("/");
        return open<PdfViewerPageModel>(QStringLiteral("/viewer/pdf"), QVariant::fromValue(args));
    }

    ViewerChrome* chrome() { return findItemOf<ViewerChrome>(app.window().contentItem()); }
    bool viewerOpen() { return chrome() != nullptr; }
    // Closes the viewer's route as back does.
    bool leave() {
        tap(Qt::Key_Escape);
        return processEventsUntil([&] { return !viewerOpen(); });
    }
    QStringList previewFiles() const {
        return QDir(SourceBytesLoader::previewDirectory()).entryList(QDir::Files);
    }

    static inline std::unique_ptr<TempDir> davTree;
    static inline std::unique_ptr<RcloneWebDav> rclone;

    EnvGuard runtime;
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
    ScopedInstance<DeviceFacts> device{DeviceFacts{}};
    LoopbackHttpServer server;
    std::shared_ptr<AdapterMapSourceManager> manager = std::make_shared<AdapterMapSourceManager>();
    std::shared_ptr<FileOperationTestAdapter> operations;
    AppViewFixture app;
    QString media;
};

// ---- PDF viewer

TEST_F(ViewerTest, APdfOpensFromEachKindOfSourceAndOnlyCopiesAreDeleted) {
    app.temp().writeFile(QStringLiteral("media/three.pdf"), pdf(3));
    server.route("GET", "/docs/three.pdf", HttpReply::bytes(pdf(3).toStdString()));
    struct Case {
        const char* name;
        const char* sourceId;
        const char* path;
        bool copied;
    };
    const Case cases[] = {
        {"a local folder opens the file in place", "local", "/three.pdf", false},
        {"WebDAV copies it into the preview folder", "dav", "/docs/three.pdf", true},
        {"HTTP copies it in ranges", "web", "/docs/three.pdf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfViewerPageModel* viewer = openPdf(c.sourceId, c.path);
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(processEventsUntil(
            [&] { return viewer->status() != PdfViewerPageModel::Status::Loading; }, 10s));
        ASSERT_EQ(viewer->status(), PdfViewerPageModel::Status::Ready)
            << viewer->errorText().toStdString();
        EXPECT_EQ(viewer->totalPages(), 3);
        EXPECT_EQ(viewer->indicatorText(), "1 / 3");
        ASSERT_TRUE(viewer->resolvedFile());
        const PreviewFile shown = *viewer->resolvedFile();
        EXPECT_EQ(shown.isTemporary, c.copied);
        EXPECT_EQ(shown.path.startsWith(SourceBytesLoader::previewDirectory()), c.copied);
        // The page on screen is drawn at its shown size.
        EXPECT_TRUE(processEventsUntil([&] {
            auto* page = findItemOf<PdfPageView>(app.window().contentItem());
            return page && !page->renderedSize().isEmpty();
        }));

        // Paging: Right and Down step on, Left and Up step back, never past the ends.
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down})
            tap(key);
        EXPECT_TRUE(processEventsUntil([&] { return viewer->currentPage() == 3; }));
        tap(Qt::Key_Left);
        EXPECT_TRUE(processEventsUntil([&] { return viewer->currentPage() == 2; }));

        ASSERT_TRUE(leave());
        EXPECT_TRUE(processEventsUntil([&] { return QFile::exists(shown.path) != c.copied; }));
        EXPECT_TRUE(QFile::exists(app.temp().filePath("media/three.pdf")));
    }
}

TEST_F(ViewerTest, APdfThatCannotBeShownSaysWhyAndLeavesNoCopy) {
    app.temp().writeFile(QStringLiteral("media/corrupt.pdf"), "%PDF-1.4 nothing after this");
    HttpReply huge = HttpReply::bytes(std::string(8, 'x')).ignoringRange();
    huge.status = 206;
    huge.headers.push_back({"Content-Range", "bytes 0-7/419430401"});
    server.route("GET", "/huge.pdf", huge);
    struct Case {
        const char* name;
        const char* sourceId;
        const char* path;
        const char* text;
    };
    const Case cases[] = {
        {"400 MiB and one byte over HTTP", "web", "/huge.pdf", "File too large to preview"},
        {"400 MiB and one byte on WebDAV", "dav", "/docs/huge.pdf", "File too large to preview"},
        {"a corrupt file", "local", "/corrupt.pdf", "Couldn't open this PDF"},
        {"a file that is not there", "local", "/gone.pdf", "Couldn't open this PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfViewerPageModel* viewer = openPdf(c.sourceId, c.path);
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(processEventsUntil(
            [&] { return viewer->status() == PdfViewerPageModel::Status::Failed; }, 20s));
        EXPECT_EQ(viewer->errorText(), c.text);
        EXPECT_EQ(viewer->totalPages(), 0);
        EXPECT_EQ(app.item("viewerBottomBar")->childItems().size(), 0);
        EXPECT_EQ(previewFiles(), QStringList());
        ASSERT_TRUE(leave());
    }
}

TEST_F(ViewerTest, ArrowsBeforeTheDocumentLoadedDoNothingAndItsControlsStay) {
    server.route("GET", "/slow.pdf", HttpReply::bytes(pdf(3).toStdString()).stalled());
    PdfViewerPageModel* viewer = openPdf("web", "/slow.pdf");
    ASSERT_NE(viewer, nullptr);
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Up})
        tap(key);
    timers.advance(10s);
    EXPECT_EQ(viewer->status(), PdfViewerPageModel::Status::Loading);
    EXPECT_EQ(viewer->currentPage(), 1);
    EXPECT_TRUE(chrome()->controlsVisible());

    server.releaseStalls();
    ASSERT_TRUE(processEventsUntil(
        [&] { return viewer->status() == PdfViewerPageModel::Status::Ready; }, 10s));
    // Up on the first page stays there; the loaded document starts the 3 s.
    tap(Qt::Key_Up);
    EXPECT_EQ(viewer->currentPage(), 1);
    timers.advance(3s);
    EXPECT_FALSE(chrome()->controlsVisible());
}

// ---- gallery

TEST_F(ViewerTest, TheGalleryClampsItsStartZoomsAndTurns) {
    for (const char* name : {"a.png", "b.png", "c.png"})
        app.temp().writeFile(QStringLiteral("media/") + name,
                             plainImageBytes(QSize(64, 48), Qt::red));
    const QStringList paths{"/a.png", "/b.png", "/c.png"};
    struct Start {
        int given;
        int shown;
    };
    for (const Start start : {Start{9, 2}, Start{-1, 0}}) {
        SCOPED_TRACE(start.given);
        ImageGalleryPageModel* gallery = openGallery("local", paths, start.given);
        ASSERT_NE(gallery, nullptr);
        EXPECT_EQ(gallery->currentIndex(), start.shown);
        EXPECT_EQ(gallery->title(), QFileInfo(paths[start.shown]).fileName());
        ASSERT_TRUE(leave());
    }

    ImageGalleryPageModel* gallery = openGallery("local", paths, 0);
    ASSERT_NE(gallery, nullptr);
    const QString path = QStringLiteral("/a.png");
    ASSERT_TRUE(processEventsUntil([&] {
        auto* image = findItemOf<SourceImageView>(app.window().contentItem());
        return image && image->status() == SourceImageView::Status::Ready;
    }));
    for (int i = 0; i < 5; ++i)
        tap(Qt::Key_Up);
    EXPECT_DOUBLE_EQ(gallery->zoomOf(path), 5.0);
    for (int i = 0; i < 6; ++i)
        tap(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(gallery->zoomOf(path), 1.0);
    tap(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(gallery->zoomOf(path), 1.0);

    // Four turns bring the picture back; the turn belongs to its page.
    auto turnsOf = [&](int row) {
        return gallery->data(gallery->index(row), ImageGalleryPageModel::QuarterTurnsRole).toInt();
    };
    gallery->rotateRight();
    EXPECT_EQ(turnsOf(0), 1);
    tap(Qt::Key_Right);
    EXPECT_TRUE(processEventsUntil([&] { return gallery->currentIndex() == 1; }));
    EXPECT_EQ(turnsOf(1), 0);
    tap(Qt::Key_Left);
    EXPECT_TRUE(processEventsUntil([&] { return gallery->currentIndex() == 0; }));
    for (int i = 0; i < 3; ++i)
        gallery->rotateRight();
    EXPECT_EQ(turnsOf(0), 0);
    // Left on the first picture goes nowhere.
    tap(Qt::Key_Left);
    processEventsFor(100ms);
    EXPECT_EQ(gallery->currentIndex(), 0);
}

TEST_F(ViewerTest, SelectOnAPictureThatFailedReadsItAgain) {
    ImageGalleryPageModel* gallery = openGallery("local", {"/late.png"}, 0);
    ASSERT_NE(gallery, nullptr);
    SourceImageView* image = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        image = findItemOf<SourceImageView>(app.window().contentItem());
        return image && image->status() == SourceImageView::Status::Failed;
    }));
    EXPECT_NE(app.item("pageErrorRetry"), nullptr);
    timers.advance(3s);
    ASSERT_FALSE(chrome()->controlsVisible());

    app.temp().writeFile(QStringLiteral("media/late.png"),
                         plainImageBytes(QSize(30, 20), Qt::blue));
    tap(Qt::Key_Return);
    EXPECT_TRUE(chrome()->controlsVisible());
    ASSERT_TRUE(processEventsUntil(
        [&] { return image->status() == SourceImageView::Status::Ready; }));
    EXPECT_EQ(image->decodedSize(), QSize(30, 20));
    // With the picture shown, select only toggles the controls again.
    tap(Qt::Key_Return);
    EXPECT_FALSE(chrome()->controlsVisible());
    ASSERT_TRUE(leave());

    // A "picture" above 128 MiB is never read into memory: its page shows the error.
    QFile huge(app.temp().filePath(QStringLiteral("media/huge.jpg")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(ImageGalleryPageModel::kMaxPictureBytes + 1));
    huge.close();
    gallery = openGallery("local", {"/huge.jpg"}, 0);
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(processEventsUntil([&] {
        image = findItemOf<SourceImageView>(app.window().contentItem());
        return image && image->status() == SourceImageView::Status::Failed;
    }));
    EXPECT_NE(app.item("pageErrorRetry"), nullptr);
}

TEST_F(ViewerTest, LeavingAGalleryWhoseReadFailedOrStillRunsLeavesNothingBehind) {
    QStringList warnings;
    QObject::connect(qmlEngine(app.root()), &QQmlEngine::warnings,
                     [&](const QList<QQmlError>& errors) {
                         for (const QQmlError& error : errors)
                             warnings << error.toString();
                     });
    // A failed page shows its error, which goes with the page after the page's model.
    ImageGalleryPageModel* gallery = openGallery("web", {"/missing.png"}, 0);
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(processEventsUntil([&] {
        auto* image = findItemOf<SourceImageView>(app.window().contentItem());
        return image && image->status() == SourceImageView::Status::Failed;
    }));
    EXPECT_NE(app.item("pageErrorRetry"), nullptr);
    ASSERT_TRUE(leave());

    // A read still in flight when the page goes answers into nothing.
    server.route("GET", "/slow.png",
                 HttpReply::bytes(plainImageBytes(QSize(8, 8), Qt::red).toStdString()).stalled());
    gallery = openGallery("web", {"/slow.png"}, 0);
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(leave());
    server.releaseStalls();
    processEventsFor(200ms);

    app.temp().writeFile(QStringLiteral("media/a.png"), plainImageBytes(QSize(20, 10), Qt::green));
    gallery = openGallery("local", {"/a.png"}, 0);
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(processEventsUntil([&] {
        auto* image = findItemOf<SourceImageView>(app.window().contentItem());
        return image && image->status() == SourceImageView::Status::Ready;
    }));
    EXPECT_EQ(warnings, QStringList());
}

TEST_F(ViewerTest, DeletingThroughTheGalleryShowsTheNextOrCloses) {
    for (const char* name : {"a.png", "b.png", "c.png"})
        app.temp().writeFile(QStringLiteral("media/") + name,
                             plainImageBytes(QSize(64, 48), Qt::green));
    auto confirmDelete = [&](ImageGalleryPageModel* gallery) {
        gallery->confirmDelete();
        // The dialog's focus starts on Cancel; Right reaches Delete.
        EXPECT_TRUE(processEventsUntil([&] { return app.focused() != "fullscreen-viewer"; }));
        tap(Qt::Key_Right);
        tap(Qt::Key_Return);
    };

    ImageGalleryPageModel* gallery = openGallery("ops", {"/a.png", "/b.png", "/c.png"}, 2);
    ASSERT_NE(gallery, nullptr);
    confirmDelete(gallery);
    ASSERT_TRUE(processEventsUntil([&] { return gallery->count() == 2; }));
    EXPECT_FALSE(QFile::exists(app.temp().filePath("media/c.png")));
    EXPECT_EQ(gallery->currentIndex(), 1);
    EXPECT_EQ(gallery->title(), "b.png");
    ASSERT_TRUE(leave());

    gallery = openGallery("ops", {"/a.png"}, 0);
    ASSERT_NE(gallery, nullptr);
    confirmDelete(gallery);
    EXPECT_TRUE(processEventsUntil([&] { return !viewerOpen(); }));
    EXPECT_FALSE(QFile::exists(app.temp().filePath("media/a.png")));
    EXPECT_TRUE(QFile::exists(app.temp().filePath("media/b.png")));
}

// ---- the frame

TEST_F(ViewerTest, SelectOnTheBodyTogglesOffATvAndEntersTheTopBarOnOne) {
    app.temp().writeFile(QStringLiteral("media/a.png"), plainImageBytes(QSize(64, 48), Qt::red));
    ImageGalleryPageModel* gallery = openGallery("local", {"/a.png"}, 0);
    ASSERT_NE(gallery, nullptr);
    tap(Qt::Key_Return);
    EXPECT_FALSE(chrome()->controlsVisible());
    EXPECT_TRUE(chrome()->hasActiveFocus());
    tap(Qt::Key_Return);
    EXPECT_TRUE(chrome()->controlsVisible());
    ASSERT_TRUE(leave());

    DeviceFacts::instance().isTV = true;
    DeviceFacts::instance().deviceType = DeviceType::tv;
    gallery = openGallery("local", {"/a.png"}, 0);
    ASSERT_NE(gallery, nullptr);
    timers.advance(3s);
    ASSERT_FALSE(chrome()->controlsVisible());
    tap(Qt::Key_Return);
    EXPECT_EQ(app.focused(), "viewerBackButton");
    EXPECT_TRUE(chrome()->controlsVisible());
    // In the top bar the controls stay; Up stays there, Back returns to the body.
    timers.advance(10s);
    EXPECT_TRUE(chrome()->controlsVisible());
    tap(Qt::Key_Up);
    EXPECT_EQ(app.focused(), "viewerBackButton");
    tap(Qt::Key_Escape);
    EXPECT_EQ(app.focused(), "fullscreen-viewer");
    EXPECT_TRUE(viewerOpen());
    timers.advance(3s);
    EXPECT_FALSE(chrome()->controlsVisible());
}

TEST_F(ViewerTest, HiddenControlsTakeNoClicksAndAHeldSelectPressesOnce) {
    app.temp().writeFile(QStringLiteral("media/a.png"), plainImageBytes(QSize(64, 48), Qt::red));
    ImageGalleryPageModel* gallery = openGallery("local", {"/a.png"}, 0);
    ASSERT_NE(gallery, nullptr);
    QQuickItem* rotate = app.item("galleryRotateButton");
    ASSERT_NE(rotate, nullptr);
    auto turns = [&] {
        return gallery->data(gallery->index(0), ImageGalleryPageModel::QuarterTurnsRole).toInt();
    };

    // A held select on a focused button: one press, on the key-down.
    rotate->forceActiveFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(turns(), 1);
    press(Qt::Key_Return, true);
    press(Qt::Key_Return, true);
    release(Qt::Key_Return);
    EXPECT_EQ(turns(), 1);
    chrome()->focusViewerBody();

    timers.advance(2999ms);
    EXPECT_TRUE(chrome()->controlsVisible());
    timers.advance(1ms);
    EXPECT_FALSE(chrome()->controlsVisible());
    EXPECT_FALSE(app.item("viewer-top-bar")->isEnabled());
    const QPointF centre = rotate->mapToScene(QPointF(rotate->width() / 2, rotate->height() / 2));
    QTest::mouseClick(&app.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    EXPECT_EQ(turns(), 1);
}

} // namespace
} // namespace kestro::test
