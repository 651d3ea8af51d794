/*
 * Drives the PDF and image viewer routes in the app window against local, WebDAV and HTTP sources,
 * and checks what the page models report, what the window shows and which files remain on disk.
 * The helpers before the fixture make PDFs whose pages can be told apart by where their ink lies,
 * and measure how long the UI loop stands still. The fixture pushes a route, waits for the viewer
 * to take the focus and hands back its page model. Hiding of the controls runs on a scripted clock
 * moved with timers.advance, while loading and drawing take real time and are awaited with
 * processEventsUntil. A viewer has to be left before the next is opened, because lookups take the
 * first match in the item tree.
 */
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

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

// A document of `pages` A4 text pages; page n is black over its ((n - 1) % 3 + 1)-th third
// from the left, so a drawn page shows which one it is.
QByteArray pdf(int pages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // With no margins the writer's width and height are those of the whole sheet, so the bars fall
    // on the same thirds that inkedThirds samples.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    const int third = writer.width() / 3;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            writer.newPage();
        // The bar is filled after the text and covers it where the two overlap. Page 2 gets (2 -
        // 1) % 3 = 1, the middle third; page 4 would look like page 1 again.
        painter.drawText(QPointF(200, 400), QStringLiteral("Page %1").arg(page));
        painter.fillRect(QRect((page - 1) % 3 * third, 0, third, writer.height()), Qt::black);
    }
    // Ending the painter writes the rest of the document into the buffer. Left to the destructors,
    // that would come after the return value was taken from the bytes.
    painter.end();
    return bytes;
}

// About 50 MB in ten pages of a thousand small pictures of noise each, which Qt Pdf takes a
// good part of a second to open.
void writeLargePdf(const QString& path) {
    // A failed assertion here returns from this function alone, so the caller has to check the
    // size of the file it gets.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QPdfWriter writer(&file);
    QPainter painter(&writer);
    // One byte a pixel makes a row of 64 bytes, which the loop below fills as 16 random 32-bit
    // words.
    QImage noise(64, 64, QImage::Format_Grayscale8);
    for (int page = 0; page < 10; ++page) {
        if (page > 0)
            writer.newPage();
        // The pixels come to 64 * 64 * 1100 * 10 = 45,056,000 bytes. Fewer pictures would fall
        // under the 45,000,000 bytes the slow-server test demands.
        for (int picture = 0; picture < 1100; ++picture) {
            for (int y = 0; y < noise.height(); ++y)
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.scanLine(y)),
                                                      noise.bytesPerLine() / 4);
            // The pictures stand in a grid of 100 columns, 80 units apart: picture 250 lands in
            // column 50, row 2, at (4000, 160). The noise is drawn afresh for each one, so it
            // hardly compresses and no picture repeats another.
            painter.drawImage(QRectF(picture % 100 * 80, picture / 100 * 80, 70, 70), noise);
        }
    }
    painter.end();
}

// Of each third of a drawn page, left to right, in its middle band: true where the window
// shows mostly ink, false where mostly paper; nothing while some third is neither.
using Thirds = std::array<bool, 3>;
// The page rectangle is in the window's logical coordinates while the grab is in device pixels,
// hence the scaling by the ratio before pixels are read.
std::optional<Thirds> inkedThirds(const QImage& grab, const QRectF& page) {
    const qreal ratio = grab.devicePixelRatio();
    Thirds inked{};
    for (int third = 0; third < 3; ++third) {
        // The band leaves out a fifth of the third on either side, and the top and bottom 40% of
        // the page, so that blurred bar edges and the text near the top don't count. On a page 300
        // wide at x = 0, the middle third is sampled from 120 to 180.
        const QRectF band(page.x() + page.width() * (third + 0.2) / 3,
                          page.y() + page.height() * 0.4, page.width() * 0.6 / 3,
                          page.height() * 0.2);
        const QRect pixels =
            QRectF(band.topLeft() * ratio, band.size() * ratio).toRect() & grab.rect();
        // Nothing is left after the clipping when the band lies outside the window, for instance
        // while the page is scrolled away. That is no answer, not paper.
        if (pixels.isEmpty())
            return std::nullopt;
        int dark = 0;
        int light = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const int grey = qGray(grab.pixel(x, y));
                // Greys from 64 to 192 count as neither, so a half-faded or half-drawn page gives
                // no result instead of a wrong one.
                dark += grey < 64;
                light += grey > 192;
            }
        const int all = pixels.width() * pixels.height();
        // Nine tenths of the band must agree. Of 1000 pixels, 900 dark ones make it ink; 899 dark
        // and 101 light ones make the whole page undecided.
        if (dark * 10 >= all * 9)
            inked[third] = true;
        else if (light * 10 < all * 9)
            return std::nullopt;
    }
    return inked;
}

// Wording for failure messages: the sampled pattern from left to right, such as "ink paper paper"
// for page 1.
std::string describe(const std::optional<Thirds>& thirds) {
    if (!thirds)
        return "neither ink nor paper";
    std::string text;
    for (bool inked : *thirds)
        text += inked ? "ink " : "paper ";
    return text;
}

// The longest gap between the ticks of a 5 ms timer on the UI loop, counting only the time the
// UI thread worked or waited on the app's own work. Not counted, since the machine is shared and
// the picture is drawn in software: the time it waited for a core, and the time it waited for the
// render thread to finish drawing the frame before (the kernel's scheduler statistics and the
// window's frame signals tell both). A wait on a lock counts.
class UiLoopGaps {
public:
    // Has to be made on the UI thread, whose loop runs the timer and whose waits are to be
    // measured. The frame signals are connected directly, so their times are taken at the moment
    // of emission; queued calls would arrive late by the very delay being measured.
    explicit UiLoopGaps(QQuickWindow& window) {
        using std::chrono::steady_clock;
        // The handlers hold their own reference to the counters, so a handler still running on the
        // render thread keeps them alive even if this object goes meanwhile.
        std::shared_ptr<Frames> frames = frames_;
        frameSignals_[0] = QObject::connect(
            &window, &QQuickWindow::afterAnimating, &window,
            [frames] { frames->polishing = steady_clock::now().time_since_epoch().count(); },
            Qt::DirectConnection);
        // Emitted on the render thread once it is ready to take the UI thread's frame.
        frameSignals_[1] = QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window,
            [frames] {
                // Taking the start time and setting it to 0 in one step counts a wait once. A
                // synchronisation with no start noted before it adds nothing.
                const std::int64_t since = frames->polishing.exchange(0);
                if (since != 0)
                    frames->waited += steady_clock::now().time_since_epoch().count() - since;
            },
            Qt::DirectConnection);
        timer_.setInterval(5);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        restart();
        timer_.start();
    }
    ~UiLoopGaps() {
        // The window is the context of these connections and outlives this object, so they would
        // otherwise go on timing frames for nobody. The timer's own connection ends with the
        // timer.
        for (const QMetaObject::Connection& connection : frameSignals_)
            QObject::disconnect(connection);
    }
    // Forgets the gaps so far.
    void restart() {
        // The stopwatch and the excluded total must be reset together. An old total would subtract
        // waiting from before the restart from the first new gap.
        sinceTick_.start();
        excludedAtTick_ = excluded();
        longest_ = {};
    }
    // A gap is counted when the tick that ends it arrives, so a standstill still going on is not
    // in this value yet.
    std::chrono::milliseconds longest() const { return longest_; }

private:
    struct Frames {
        std::atomic<std::int64_t> polishing{0}; // steady_clock ticks; 0 between frames
        std::atomic<std::int64_t> waited{0};
    };

    // The thread's time spent runnable but off a core, and waiting for the render thread.
    std::chrono::nanoseconds excluded() const {
        // Both parts grow over the life of the thread, so a single value means little; tick uses
        // the difference between two of them.
        std::chrono::nanoseconds total{std::chrono::steady_clock::duration(frames_->waited.load())};
        // The path names the thread that reads it, so this must run on the UI thread. Where the
        // file can't be opened, time spent waiting for a core stays in the gaps.
        QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
        if (stats.open(QIODevice::ReadOnly)) {
            // The second field is the time in nanoseconds spent waiting for a core: "5000000
            // 2000000 40" adds 2 ms.
            const QList<QByteArray> fields = stats.readAll().split(' ');
            if (fields.size() > 1)
                total += std::chrono::nanoseconds(fields[1].toLongLong());
        }
        return total;
    }
    void tick() {
        const std::chrono::nanoseconds now = excluded();
        // If 12 ms passed since the last tick and the excluded time grew by 4 ms, the gap is 8 ms.
        // The timer's own interval of 5 ms is part of it.
        const auto gap =
            std::chrono::nanoseconds(sinceTick_.nsecsElapsed()) - (now - excludedAtTick_);
        // The cast drops fractions, so a gap of 49.9 ms is kept as 49 ms.
        longest_ = std::max(longest_, std::chrono::duration_cast<std::chrono::milliseconds>(gap));
        sinceTick_.start();
        excludedAtTick_ = now;
    }

    std::shared_ptr<Frames> frames_ = std::make_shared<Frames>();
    QMetaObject::Connection frameSignals_[2];
    QTimer timer_;
    QElapsedTimer sinceTick_;
    std::chrono::nanoseconds excludedAtTick_{};
    std::chrono::milliseconds longest_{};
};

// The first item of type T in the window's item tree, depth first, that `wanted` takes.
template <typename T> T* findItemWhere(QQuickItem* root, const std::function<bool(T*)>& wanted) {
    // The root itself is not tested, and a child comes before its own descendants. The result is
    // null when nothing matches.
    for (QQuickItem* child : root->childItems()) {
        if (auto* found = qobject_cast<T*>(child); found && wanted(found))
            return found;
        if (T* inner = findItemWhere<T>(child, wanted))
            return inner;
    }
    return nullptr;
}

template <typename T> T* findItemOf(QQuickItem* root) {
    return findItemWhere<T>(root, [](T*) { return true; });
}

SourceItem file(const QString& path) {
    // "/docs/three.pdf" gets the name "three.pdf". A path without a slash is its own name, since
    // lastIndexOf gives -1 and the cut then starts at 0.
    return SourceItem::fromFile(path.mid(path.lastIndexOf(u'/') + 1), path, QStringLiteral("/"));
}

class ViewerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One folder and one WebDAV server serve the whole suite, so the tests must leave the
        // files in them as they are.
        davTree = std::make_unique<TempDir>();
        davTree->writeFile("root/docs/three.pdf", pdf(3));
        // Sparse: 400 MiB and one byte that take no room on disk.
        QFile sparse(davTree->filePath("root/docs/huge.pdf"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that has to be refused.
        ASSERT_TRUE(sparse.resize(SourceBytesLoader::kPreviewLimit + 1));
        sparse.close();
        rclone = std::make_unique<RcloneWebDav>();
        ASSERT_TRUE(rclone->start(davTree->filePath("root"), davTree->filePath("rclone.conf")))
            << rclone->error().toStdString();
    }
    static void TearDownTestSuite() {
        // The server goes before the folder it serves and keeps its configuration in.
        rclone.reset();
        davTree.reset();
    }

    void SetUp() override {
        runtime.set("XDG_RUNTIME_DIR", app.temp().makeDir(QStringLiteral("runtime")));
        // A runtime folder is expected to belong to its user alone, and Qt checks its permissions
        // when it looks the folder up; hence read, write and enter for the owner and nothing for
        // others.
        QFile::setPermissions(app.temp().filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
        attachBuiltPages(app.router());
        media = app.temp().makeDir(QStringLiteral("media"));
        MediaSource local = MediaSource::local(LocalConfig{media, std::nullopt}, "L");
        local.id = QStringLiteral("local");
        // The keys of this map are the source ids that the tests pass to openPdf and openGallery.
        // "local" and "ops" work on the same media folder, so a file written there can be reached
        // through both.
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
        // The container shares ownership of the manager with the fixture, so a test can still add
        // an adapter to the map later, as the slow-server test does.
        app.container().provide(sourceManagerProvider,
                                std::static_pointer_cast<SourceManager>(manager));
    }

    void press(Qt::Key key, bool autoRepeat = false) {
        // The event is delivered within the call, not queued, so its direct effects can be checked
        // on the next line. What the viewer does later, such as moving its pager, still has to be
        // awaited.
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
        // An earlier viewer must be gone by now: the search takes the first chrome in the tree,
        // which could be the old one still holding the focus.
        app.router().push(location, args);
        ViewerChrome* chrome = nullptr;
        const bool standing = processEventsUntil([&] {
            chrome = findItemOf<ViewerChrome>(app.window().contentItem());
            return chrome && chrome->hasActiveFocus();
        });
        if (!standing) {
            // An ASSERT can't be used in a function that returns a value, so the failure is
            // recorded and null returned. Callers have to check for null before they use the
            // model.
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
        // The index goes in unchecked, so that tests can give one outside the list and see what
        // the model makes of it.
        args.startIndex = startIndex;
        args.directoryPath = QStringLiteral("/");
        return open<ImageGalleryPageModel>(QStringLiteral("/viewer/image"),
                                           QVariant::fromValue(args));
    }

    PdfViewerPageModel* openPdf(const QString& sourceId, const QString& path) {
        PdfViewerArgs args;
        args.sourceId = sourceId;
        args.item = file(path);
        args.directoryPath = QStringLiteral("/");
        return open<PdfViewerPageModel>(QStringLiteral("/viewer/pdf"), QVariant::fromValue(args));
    }

    // The pager's page `index`, counted from 0, once it stands.
    PdfPageView* pageView(int index) {
        // The model's currentPage counts from 1, so pageView(1) belongs to currentPage() == 2.
        return findItemWhere<PdfPageView>(app.window().contentItem(), [index](PdfPageView* view) {
            return view->page() == index;
        });
    }
    // What the window shows of page `index`; nothing until it was rendered.
    std::optional<Thirds> shownThirds(int index) {
        PdfPageView* view = pageView(index);
        if (!view || view->renderedSize().isEmpty())
            return std::nullopt;
        // Just the proportions of the rendered size matter here, as it is scaled back to the
        // view's logical size. The picture is taken to stand centred: in a view of 800 x 600 an A4
        // page is about 424 wide and starts at x = 188.
        const QSizeF drawn = QSizeF(view->renderedSize()).scaled(view->size(), Qt::KeepAspectRatio);
        const QRectF rect(
            QPointF((view->width() - drawn.width()) / 2, (view->height() - drawn.height()) / 2),
            drawn);
        // Each call grabs the whole window, which makes this a costly condition to poll.
        return inkedThirds(app.window().grabWindow(), view->mapRectToScene(rect));
    }

    ViewerChrome* chrome() { return findItemOf<ViewerChrome>(app.window().contentItem()); }
    bool viewerOpen() { return chrome() != nullptr; }
    // Closes the viewer's route as back does.
    bool leave() {
        // This works from the viewer's body. With the focus in the top bar, Escape just goes back
        // to the body and the viewer stays open.
        tap(Qt::Key_Escape);
        return processEventsUntil([&] { return !viewerOpen(); });
    }
    QStringList previewFiles() const {
        // The list is empty too when the folder does not exist, so a source that made no copy
        // needs no special case.
        return QDir(SourceBytesLoader::previewDirectory()).entryList(QDir::Files);
    }

    static inline std::unique_ptr<TempDir> davTree;
    static inline std::unique_ptr<RcloneWebDav> rclone;

    // Members are destroyed in reverse order, so the app goes before the adapters, the server, the
    // timers and the clock its pages may still use. The timers take the clock and must follow it.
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
        // The wait ends on failure as well as success, so a failed load shows its error text at
        // once instead of running into the 10 s.
        ASSERT_TRUE(processEventsUntil(
            [&] { return viewer->status() != PdfViewerPageModel::Status::Loading; }, 10s));
        ASSERT_EQ(viewer->status(), PdfViewerPageModel::Status::Ready)
            << viewer->errorText().toStdString();
        EXPECT_EQ(viewer->totalPages(), 3);
        EXPECT_EQ(viewer->indicatorText(), "1 / 3");
        ASSERT_TRUE(viewer->resolvedFile());
        // Kept as a copy, because the path is needed below after the viewer was closed.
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
        // Three steps from page 1 of 3 would lead to page 4; the last one has to leave the viewer
        // on 3. The Left below then gives 2, which shows that the extra step was not stored up.
        EXPECT_TRUE(processEventsUntil([&] { return viewer->currentPage() == 3; }));
        tap(Qt::Key_Left);
        EXPECT_TRUE(processEventsUntil([&] { return viewer->currentPage() == 2; }));

        ASSERT_TRUE(leave());
        // One condition serves both kinds: a copy has to disappear, which may take a moment, while
        // a local file has to exist and passes at once.
        EXPECT_TRUE(processEventsUntil([&] { return QFile::exists(shown.path) != c.copied; }));
        EXPECT_TRUE(QFile::exists(app.temp().filePath("media/three.pdf")));
    }
}

TEST_F(ViewerTest, APdfPageIsDrawnOnPaperInDevicePixelsAndRightDrawsTheNext) {
    app.temp().writeFile(QStringLiteral("media/three.pdf"), pdf(3));
    PdfViewerPageModel* viewer = openPdf("local", "/three.pdf");
    ASSERT_NE(viewer, nullptr);
    // Declared outside the condition so that the failure message can tell what was last seen.
    std::optional<Thirds> shown;
    EXPECT_TRUE(processEventsUntil(
        [&] {
            shown = shownThirds(0);
            return shown == Thirds{true, false, false};
        },
        10s))
        << "page 1 shows " << describe(shown);
    PdfPageView* first = pageView(0);
    ASSERT_NE(first, nullptr);
    // The expected size is the largest A4 shape that fits the view, in device pixels. A page
    // rendered at logical size would miss it on a scaled display; the tolerance of one pixel is
    // for rounding.
    const QSizeF fitted =
        QPageSize(QPageSize::A4)
            .size(QPageSize::Point)
            .scaled(first->size() * app.window().effectiveDevicePixelRatio(), Qt::KeepAspectRatio);
    EXPECT_NEAR(first->renderedSize().width(), fitted.width(), 1.0);
    EXPECT_NEAR(first->renderedSize().height(), fitted.height(), 1.0);

    tap(Qt::Key_Right);
    // The page number can change before the new page is drawn, so both must hold in the same look
    // at the window.
    EXPECT_TRUE(processEventsUntil(
        [&] {
            shown = shownThirds(1);
            return viewer->currentPage() == 2 && shown == Thirds{false, true, false};
        },
        10s))
        << "page 2 shows " << describe(shown);
    EXPECT_EQ(viewer->indicatorText(), "2 / 3");
}

TEST_F(ViewerTest, ALargePdfFromASlowServerLeavesTheUiLoopFree) {
    TempDir tree;
    tree.makeDir(QStringLiteral("root"));
    const QString large = tree.filePath(QStringLiteral("root/large.pdf"));
    writeLargePdf(large);
    // This also catches a writer that stopped early, since its own assertions don't end this test.
    ASSERT_GT(QFileInfo(large).size(), 45'000'000);
    RcloneWebDav slowDav;
    RcloneWebDav::Options options;
    options.bandwidthLimit = QStringLiteral("25M");
    ASSERT_TRUE(slowDav.start(tree.filePath(QStringLiteral("root")),
                              tree.filePath(QStringLiteral("rclone.conf")), options))
        << slowDav.error().toStdString();
    WebdavConfig dav;
    dav.serverUrl = slowDav.serverUrl();
    dav.basePath = options.basePath;
    dav.username = options.user;
    dav.password = options.password;
    MediaSource source = MediaSource::webdav(dav, "Slow NAS");
    source.id = QStringLiteral("slowDav");
    manager->adapters["slowDav"] = std::make_shared<WebDavAdapter>(source);
    // About 25 MB a second, in the loader's ranges.
    server.route("GET", "/large.pdf", HttpReply::file(large).trickled(256 * 1024, 10ms));

    for (const char* sourceId : {"slowDav", "web"}) {
        SCOPED_TRACE(sourceId);
        // Made anew for each source, so a long gap with the first can't count against the second.
        UiLoopGaps gaps(app.window());
        PdfViewerPageModel* viewer = openPdf(sourceId, "/large.pdf");
        ASSERT_NE(viewer, nullptr);
        // The page's own first frame builds its scene; the measure starts after it.
        QSignalSpy swapped(&app.window(), &QQuickWindow::frameSwapped);
        // The spy was made after the viewer took the focus, so frames from before that don't
        // satisfy this wait.
        ASSERT_TRUE(processEventsUntil([&] { return swapped.count() > 0; }));
        gaps.restart();
        // Failure ends the wait as well; otherwise a broken download would hold the test for two
        // minutes before telling why.
        ASSERT_TRUE(processEventsUntil(
            [&] {
                PdfPageView* page = pageView(0);
                return viewer->status() == PdfViewerPageModel::Status::Failed ||
                       (page && !page->renderedSize().isEmpty());
            },
            120s));
        ASSERT_EQ(viewer->status(), PdfViewerPageModel::Status::Ready)
            << viewer->errorText().toStdString();
        EXPECT_EQ(viewer->totalPages(), 10);
        // The value is in whole milliseconds, so 49.9 ms passes and 50.0 ms fails. Time spent
        // waiting for a core or for the render thread has already been taken out.
        EXPECT_LT(gaps.longest(), 50ms) << "the UI loop stood still for " << gaps.longest().count()
                                        << " ms while the document downloaded, opened and drew";
        ASSERT_TRUE(leave());
    }
}

TEST_F(ViewerTest, APdfThatCannotBeShownSaysWhyAndLeavesNoCopy) {
    app.temp().writeFile(QStringLiteral("media/corrupt.pdf"), "%PDF-1.4 nothing after this");
    // The size is claimed, not sent: eight bytes arrive, but the Content-Range gives a total of
    // 419430401, which is 400 * 1024 * 1024 + 1. The refusal must therefore come from the
    // announced size.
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
        // Without a document there is nothing to page through, so the bottom bar has to be empty.
        EXPECT_EQ(app.item("viewerBottomBar")->childItems().size(), 0);
        // Checked while the viewer is still open, so a copy that is removed only on closing would
        // be found here.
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
    // Well past the 3 s after which controls hide, yet no real time passes. They have to stay
    // because the countdown has not begun while the document loads.
    timers.advance(10s);
    EXPECT_EQ(viewer->status(), PdfViewerPageModel::Status::Loading);
    EXPECT_EQ(viewer->currentPage(), 1);
    EXPECT_TRUE(chrome()->controlsVisible());

    // The reply was held back until here, which kept the viewer in its loading state for the
    // checks above however fast the machine is.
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
        // An index past the end shows the last picture, so 9 of three pictures gives 2; a negative
        // one shows the first.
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
    // This is the lower bound: the further Down below must leave it at 1.0.
    EXPECT_DOUBLE_EQ(gallery->zoomOf(path), 1.0);
    tap(Qt::Key_Down);
    EXPECT_DOUBLE_EQ(gallery->zoomOf(path), 1.0);

    // Four turns bring the picture back; the turn belongs to its page.
    auto turnsOf = [&](int row) {
        // The turn is read through the row's role, as a delegate would read it, while the zoom
        // above is asked for by path.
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
    // One turn before paging away and three after make four, which has to wrap to 0. It also shows
    // that the first turn was kept while the other picture was on screen.
    EXPECT_EQ(turnsOf(0), 0);
    // Left on the first picture goes nowhere.
    tap(Qt::Key_Left);
    // There is no change to wait for when nothing should happen, so a wrong move gets a fixed
    // stretch of real time to show itself.
    processEventsFor(100ms);
    EXPECT_EQ(gallery->currentIndex(), 0);
}

TEST_F(ViewerTest, SelectOnAPictureThatFailedReadsItAgain) {
    // The file does not exist yet, so the first read has to fail.
    ImageGalleryPageModel* gallery = openGallery("local", {"/late.png"}, 0);
    ASSERT_NE(gallery, nullptr);
    SourceImageView* image = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        image = findItemOf<SourceImageView>(app.window().contentItem());
        return image && image->status() == SourceImageView::Status::Failed;
    }));
    EXPECT_NE(app.item("pageErrorRetry"), nullptr);
    timers.advance(3s);
    // The controls must be hidden first; otherwise the check after Return could not tell that the
    // key brought them back.
    ASSERT_FALSE(chrome()->controlsVisible());

    app.temp().writeFile(QStringLiteral("media/late.png"),
                         plainImageBytes(QSize(30, 20), Qt::blue));
    tap(Qt::Key_Return);
    EXPECT_TRUE(chrome()->controlsVisible());
    // The same item has to become ready, so the retry works in place and the pointer found earlier
    // stays in use.
    ASSERT_TRUE(
        processEventsUntil([&] { return image->status() == SourceImageView::Status::Ready; }));
    // The size is that of the file written after the failure, which shows that the picture came
    // from a new read.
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
    // Warnings are gathered across the three galleries below and compared once at the end, so one
    // raised while a page is torn down is caught as well.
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
    // Left without waiting for a picture: the reply is still held back, and is let go only once
    // the page is gone.
    ASSERT_TRUE(leave());
    server.releaseStalls();
    // The late answer shows no sign to wait for, so it gets a fixed time to arrive and do its
    // harm, if it does.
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

    // Starting on the last picture covers the case with no next one: index 2 is gone after the
    // deletion, so the gallery has to fall back to index 1.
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
    // With its last picture deleted the gallery closes by itself, so its model must not be used
    // from here on.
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

    // Set before the gallery is opened, so the new page is built with the device already known as
    // a TV.
    DeviceFacts::instance().isTV = true;
    DeviceFacts::instance().deviceType = DeviceType::tv;
    gallery = openGallery("local", {"/a.png"}, 0);
    ASSERT_NE(gallery, nullptr);
    timers.advance(3s);
    // With the controls hidden, one Return has to do two things: show them and move the focus to
    // the back button.
    ASSERT_FALSE(chrome()->controlsVisible());
    tap(Qt::Key_Return);
    EXPECT_EQ(app.focused(), "viewerBackButton");
    EXPECT_TRUE(chrome()->controlsVisible());
    // In the top bar the controls stay; Up stays there, Back returns to the body.
    timers.advance(10s);
    EXPECT_TRUE(chrome()->controlsVisible());
    tap(Qt::Key_Up);
    EXPECT_EQ(app.focused(), "viewerBackButton");
    // Back goes one level at a time: from the top bar to the body here, and out of the viewer from
    // there.
    tap(Qt::Key_Escape);
    EXPECT_EQ(app.focused(), "fullscreen-viewer");
    EXPECT_TRUE(viewerOpen());
    timers.advance(3s);
    // Returning to the body starts the countdown anew, although far more than 3 s had passed in
    // the top bar.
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
    // The turn is counted before the key is released, so the button has to act on the key-down.
    // The repeats that follow are what a held key sends, and neither they nor the release may turn
    // the picture again.
    press(Qt::Key_Return);
    EXPECT_EQ(turns(), 1);
    press(Qt::Key_Return, true);
    press(Qt::Key_Return, true);
    release(Qt::Key_Return);
    EXPECT_EQ(turns(), 1);
    // The focus has to return to the body, since controls stay visible while it is in them.
    chrome()->focusViewerBody();

    // 2999 ms and then 1 ms pin the delay to exactly 3 s. A shorter delay fails the first check, a
    // longer one the second.
    timers.advance(2999ms);
    EXPECT_TRUE(chrome()->controlsVisible());
    timers.advance(1ms);
    EXPECT_FALSE(chrome()->controlsVisible());
    EXPECT_FALSE(app.item("viewer-top-bar")->isEnabled());
    // The hidden button keeps its place and size, so its centre still tells where a click would
    // have hit it.
    const QPointF centre = rotate->mapToScene(QPointF(rotate->width() / 2, rotate->height() / 2));
    QTest::mouseClick(&app.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    // Still the one turn from the key press: the click did not reach the button.
    EXPECT_EQ(turns(), 1);
}

} // namespace
} // namespace kestro::test
