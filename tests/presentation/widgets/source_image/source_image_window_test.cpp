/*
 * Loads pictures through SourceImage from a local folder and a loopback HTTP server, and checks
 * status, decoded size and frame count. Helper functions make the inputs, including a HEIC and a
 * PNG with a false size. The fixture registers both adapters with the app's container, and show()
 * puts a new page with one image on the view. Reads end asynchronously, so tests wait with
 * settled() before looking at the result, while GIF frames advance on scripted timers.
 */
#include <QImage>
#include <QPainter>
#include <QQmlProperty>
#include <QtEndian>
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <memory>

#include "data/models/local_config.h"
#include "domain/sources/local/local_adapter.h"
#include "domain/sources/source_providers.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "presentation/widgets/source_image/source_image_view.h"
#include "support/app_view_fixture.h"
#include "support/clip_maker.h"
#include "support/encoded_image.h"
#include "support/http_files_adapter.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/unscripted_sources.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

QByteArray encoded(const QImage& image, const char* format) {
    return encodedImage(image, format, 85);
}

// A picture with detail, so that a JPEG of it is not trivially small.
QImage gradient(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, Qt::darkBlue);
    fill.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), fill);
    painter.setPen(Qt::white);
    for (int x = 0; x < size.width(); x += 50)
        painter.drawLine(x, 0, size.width() - x, size.height());
    return image;
}

// A HEIC of one flat colour, written by libheif's HEVC encoder.
QByteArray heic(QSize size) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_image* image = nullptr;
    heif_image_create(size.width(), size.height(), heif_colorspace_RGB,
                      heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, size.width(), size.height(), 8);
    int stride = 0;
    // libheif chooses the row length and may pad it, so rows are addressed by the returned stride
    // and not by width times 3.
    uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width() * 3; x += 3) {
            pixels[y * stride + x] = 200;
            pixels[y * stride + x + 1] = 40;
            pixels[y * stride + x + 2] = 40;
        }
    }
    heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    QByteArray bytes;
    // The lambda captures nothing and so converts to the C callback that libheif expects. The byte
    // array comes in through the user pointer, and appending keeps the result right if the data
    // arrives in several pieces.
    heif_writer writer{1, [](heif_context*, const void* data, size_t size, void* target) {
                           static_cast<QByteArray*>(target)->append(
                               static_cast<const char*>(data), qsizetype(size));
                           return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
                       }};
    heif_context_write(context, &writer, &bytes);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

// Bitwise CRC-32 as PNG chunks use it. For each bit, the mask 0 - (crc & 1) is all ones when the
// low bit is set and zero otherwise, so the polynomial is applied without a branch.
quint32 crc32Of(const char* data, int size) {
    quint32 crc = 0xffffffffu;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG header that claims 40000 × 40000 pixels (6.4 GB decoded, far above Qt's
// allocation limit) over the data of 8 × 8.
QByteArray oversizedPng() {
    QByteArray bytes = encoded(gradient(QSize(8, 8)), "PNG");
    // The IHDR chunk: its type at 12, width and height at 16 and 20, its CRC at 29.
    qToBigEndian<quint32>(40000, bytes.data() + 16);
    qToBigEndian<quint32>(40000, bytes.data() + 20);
    // The checksum covers the 4 type bytes and 13 data bytes, 17 from offset 12, and sits right
    // behind them at 29. It must be computed after both sizes are written; with a stale one the
    // decoder could refuse the file for its checksum and never get to the size.
    qToBigEndian<quint32>(crc32Of(bytes.constData() + 12, 17), bytes.data() + 29);
    return bytes;
}

class SourceImageTest : public ::testing::Test {
protected:
    // Two sources are offered: "local" reads the temporary media folder and "web" asks the
    // loopback server. The manager has to be in the container before a page with an image is
    // shown.
    void SetUp() override {
        media = app.temp().makeDir(QStringLiteral("media"));
        MediaSource local = MediaSource::local(LocalConfig{media, std::nullopt}, "L");
        local.id = QStringLiteral("local");
        manager->adapters["local"] =
            std::make_shared<LocalAdapter>(local, [](QString) -> QCoro::Task<> { co_return; });
        manager->adapters["web"] = std::make_shared<HttpFilesAdapter>(server);
        app.container().provide(sourceManagerProvider,
                                std::static_pointer_cast<SourceManager>(manager));
    }

    // The name is relative to the media folder, which is the root of the "local" source: "big.jpg"
    // written here is "/big.jpg" for a view.
    void write(const QString& name, const QByteArray& bytes) {
        app.temp().writeFile(QStringLiteral("media/") + name, bytes);
    }

    // A tile as the browser shows one: a 240 × 180 box with its own error view.
    SourceImageView* show(const QString& sourceId, const QString& path, int cacheWidth = 240,
                          qint64 maxBytes = -1) {
        // "/big.jpg" gives "big.jpg". Without a slash lastIndexOf returns -1, and the whole path
        // becomes the title.
        const QString title = path.mid(path.lastIndexOf(u'/') + 1);
        // Each single arg() fills the lowest marker left, so the calls must keep the order width,
        // limit, page number, although %6 stands first in the text. The three strings go in
        // together, so a percent sign in one is not taken for a marker.
        const QByteArray qml = QStringLiteral(R"(
import QtQuick
import Kestro
Item {
    objectName: "page%6"
    SourceImage {
        objectName: "image"
        width: 240
        height: 180
        sourceId: "%1"
        path: "%2"
        title: "%3"
        cacheWidth: %4
        maxBytes: %5
        error: Component { Rectangle { objectName: "iconView"; color: "grey" } }
    }
}
)")
                                   .arg(sourceId, path, title)
                                   .arg(cacheWidth)
                                   .arg(maxBytes)
                                   .arg(++pages)
                                   .toUtf8();
        // Each case stands on a page of its own above the earlier ones.
        QQuickItem* page = app.showPage(qml, QStringLiteral("page%1").arg(pages));
        // Callers check for null, which stands for a page that did not load or one without an
        // image view.
        if (!page)
            return nullptr;
        return page->findChild<SourceImageView*>();
    }

    // True means only that loading has ended, in success or failure, so callers check the status
    // next. False means that ten seconds went by.
    static bool settled(SourceImageView* view) {
        return processEventsUntil([&] { return view->status() != SourceImageView::Status::Loading; },
                                  10s);
    }

    // The order of these members matters. The timers need the clock, and the view timers need the
    // timers. The app comes after all of them and the server, so it is destroyed first, while what
    // its views use still exists.
    ScriptedClock clock;
    ScriptedTimers timers{clock};
    ScopedInstance<ViewTimers> viewTimers{ViewTimers{timers.starter()}};
    LoopbackHttpServer server;
    std::shared_ptr<AdapterMapSourceManager> manager = std::make_shared<AdapterMapSourceManager>();
    AppViewFixture app;
    QString media;
    int pages = 0;
};

TEST_F(SourceImageTest, DecodesEachKindByItsExtension) {
    write("big.jpg", encoded(gradient(QSize(4000, 3000)), "JPEG"));
    write("small.png", encoded(gradient(QSize(100, 50)), "PNG"));
    write("Y.SVG", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" width="10" )"
                   R"(height="10"><rect width="10" height="10" fill="red"/></svg>)");
    write("photo.HEIC", heic(QSize(320, 200)));
    write("still.webp", encoded(gradient(QSize(300, 200)), "WEBP"));
    write("broken.jpg", "not a picture at all");
    write("huge.png", oversizedPng());
    write("thirteen.jpg", QByteArray(13 * 1024 * 1024, 'x'));

    struct Case {
        const char* name;
        const char* path;
        qint64 maxBytes;
        // Empty for a failure, which shows the caller's error view.
        QSize decoded;
    };
    // At a width of 240, 4000 x 3000 becomes 240 x 180 and 320 x 200 becomes 240 x 150. The square
    // SVG is limited by the box height of 180, hence 180 x 180. The WebP keeps its 300 although
    // that is more than 240.
    const Case cases[] = {
        {"a JPEG decodes at the decode width", "/big.jpg", -1, QSize(240, 180)},
        {"a picture narrower than the width is not enlarged", "/small.png", -1, QSize(100, 50)},
        {"an SVG, its extension in capitals, is drawn at the box size", "/Y.SVG", -1,
         QSize(180, 180)},
        {"a HEIC decodes through libheif at the decode width", "/photo.HEIC", -1,
         QSize(240, 150)},
        {"a WebP decodes at its full size", "/still.webp", -1, QSize(300, 200)},
        {"bytes that are no picture", "/broken.jpg", -1, {}},
        {"a header claiming 40000 x 40000 pixels", "/huge.png", -1, {}},
        {"13 MiB over a 12 MiB limit", "/thirteen.jpg", 12 * 1024 * 1024, {}},
        {"a file that is not there", "/missing.jpg", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SourceImageView* view = show("local", c.path, 240, c.maxBytes);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(settled(view));
        // The search starts at the parent because the error view is not inside the
        // SourceImageView. After a success it must not be found at all.
        QQuickItem* errorView = findVisualItem(view->parentItem(), QStringLiteral("iconView"));
        if (c.decoded.isEmpty()) {
            EXPECT_EQ(view->status(), SourceImageView::Status::Failed);
            EXPECT_NE(errorView, nullptr);
            EXPECT_FALSE(view->errorText().isEmpty());
        } else {
            EXPECT_EQ(view->status(), SourceImageView::Status::Ready) << view->errorText().toStdString();
            EXPECT_EQ(view->decodedSize(), c.decoded);
            EXPECT_EQ(errorView, nullptr);
        }
    }
}

TEST_F(SourceImageTest, AnUpperCaseGifKeepsItsAnimationAtFullSize) {
    // Three frames at 10 per second give each a delay of 100 ms, and -loop 0 makes the GIF repeat
    // without end.
    runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-frames:v", "3", "-loop", "0",
               app.temp().filePath("media/X.GIF")});
    // The decode width of 16 is far below the picture's 64, so the size check shows that it is not
    // applied to a GIF.
    SourceImageView* view = show("local", "/X.GIF", 16);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(settled(view));
    ASSERT_EQ(view->status(), SourceImageView::Status::Ready);
    EXPECT_EQ(view->decodedSize(), QSize(64, 48));
    EXPECT_EQ(view->shownFrames(), 1);
    // Each frame's delay passes on the view timers; past the last frame it starts over.
    for (int frame = 2; frame <= 5; ++frame) {
        // shownFrames() counts on across loops: 2 and 3 finish the file, 4 and 5 belong to the
        // second round. Each frame is awaited before time moves again, because its delay can start
        // only once it is shown.
        timers.advance(100ms);
        EXPECT_TRUE(processEventsUntil([&] { return view->shownFrames() == frame; }))
            << "frame " << frame;
    }
    EXPECT_EQ(view->decodedSize(), QSize(64, 48));
}

TEST_F(SourceImageTest, APathSwitchedDuringAStalledReadShowsTheNewFileOnly) {
    server.route("GET", "/slow.jpg",
                 HttpReply::bytes(encoded(gradient(QSize(400, 300)), "JPEG").toStdString())
                     .stalled());
    server.route("GET", "/fast.png",
                 HttpReply::bytes(encoded(gradient(QSize(120, 60)), "PNG").toStdString()));
    SourceImageView* view = show("web", "/slow.jpg");
    ASSERT_NE(view, nullptr);
    // Waiting for the request makes sure the path changes in the middle of the read and not before
    // it began.
    ASSERT_TRUE(processEventsUntil([&] { return !server.requestsTo("/slow.jpg").empty(); }));

    view->setPath(QStringLiteral("/fast.png"));
    view->setTitle(QStringLiteral("fast.png"));
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(view->status(), SourceImageView::Status::Ready);
    EXPECT_EQ(view->decodedSize(), QSize(120, 60));

    // The old read was cancelled; whatever it ends with changes nothing.
    server.releaseStalls();
    // No change is expected, so there is no condition to wait for; the fixed time gives the late
    // reply a chance to do harm.
    processEventsFor(300ms);
    EXPECT_EQ(view->status(), SourceImageView::Status::Ready);
    EXPECT_EQ(view->decodedSize(), QSize(120, 60));
}

TEST_F(SourceImageTest, RetryReadsAgainAndTurnsOnlyRedraw) {
    SourceImageView* view = show("local", "/later.png");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(settled(view));
    ASSERT_EQ(view->status(), SourceImageView::Status::Failed);

    write("later.png", encoded(gradient(QSize(200, 100)), "PNG"));
    // retry belongs to the item around the view and is called by name through the meta-object.
    QMetaObject::invokeMethod(view->parentItem(), "retry");
    // The status changes within the call itself. Otherwise settled() would see the old Failed and
    // return at once.
    EXPECT_EQ(view->status(), SourceImageView::Status::Loading);
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(view->status(), SourceImageView::Status::Ready);
    EXPECT_EQ(view->decodedSize(), QSize(200, 100));

    // No events run between the turn and these checks. A new read would show as Loading here, as
    // it did after retry, and the frame count of 1 shows that no further frame was counted.
    view->setQuarterTurns(1);
    EXPECT_EQ(view->status(), SourceImageView::Status::Ready);
    EXPECT_EQ(view->shownFrames(), 1);
    EXPECT_TRUE(app.view().waitForFrame());
}

} // namespace
} // namespace kestro::test
