/*
 * Exercises the image provider on top of a cache manager that downloads from a loopback server.
 * Most tests go through request(), which turns an image URL into a provider source, cuts it down
 * to the id, waits for the response and returns its image and error text. The last test lets QML
 * Image items in a real window make the requests instead. Both ways check decoded sizes and
 * errors, and the server's request log shows what was downloaded and under which URL.
 */
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <gtest/gtest.h>
#include <memory>

#include "core/image_cache/kestro_image_provider.h"
#include "image_cache_fixture.h"
#include "support/loopback_http_server.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

// A success has an empty error; a failure has a null image and a text.
struct Answer {
    QImage image;
    QString error;
};

// Asks the provider as the engine does: the id is the source without "image://<id>/".
Answer request(KestroImageProvider& provider, const QUrl& imageUrl, QSize size) {
    const QUrl source = KestroImageProvider::sourceFor(imageUrl);
    // Without scheme and authority the source still starts with a slash, which is not part of the
    // id; mid(1) drops it.
    const QString id = source.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, size));
    bool finished = false;
    // Connected only after the request was made, so the response has to emit finished later, from
    // the event loop. A signal sent during requestImageResponse would be missed and the wait would
    // time out.
    QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { finished = true; });
    EXPECT_TRUE(processEventsUntil([&] { return finished; }, std::chrono::seconds(10)));
    Answer answer;
    answer.error = response->errorString();
    // The caller owns the factory. When there is none, the answer keeps its null image.
    if (std::unique_ptr<QQuickTextureFactory> factory{response->textureFactory()})
        answer.image = factory->image();
    return answer;
}

class ImageProviderTest : public ImageCacheTest {
protected:
    void SetUp() override {
        ImageCacheTest::SetUp();
        server.route("GET", "/poster.png", HttpReply::bytes(pngBytes(400, 600), "image/png"));
        // A real PNG signature, then nothing a decoder can use.
        server.route("GET", "/truncated.png",
                     HttpReply::bytes(pngBytes(400, 600).substr(0, 60), "image/png"));
        server.route("GET", "/missing.png", HttpReply::empty(404));
        manager = makeManager();
    }

    LoopbackHttpServer server;
    // Declared after the server, so it is destroyed first. Providers get a raw pointer to it and
    // must not outlive it.
    std::unique_ptr<KestroImageCacheManager> manager;
};

TEST_F(ImageProviderTest, DecodesAtTheRequestedSizeKeepingTheAspectRatio) {
    KestroImageProvider provider(manager.get());
    // The source is 400 by 600. A width of 100 alone gives 600 * 100 / 400 = 150 in height. For a
    // 100 by 100 box the height is the tighter limit, and 400 * 100 / 600 = 66.7 rounds to 67. A
    // side of 0 or -1 sets no limit.
    const struct {
        QSize requested;
        QSize decoded;
    } cases[] = {
        {QSize(-1, -1), QSize(400, 600)}, {QSize(100, 0), QSize(100, 150)},
        {QSize(0, 150), QSize(100, 150)}, {QSize(100, 100), QSize(67, 100)},
        {QSize(800, 0), QSize(400, 600)}, // never enlarged
    };
    for (const auto& c : cases) {
        const Answer answer = request(provider, server.url("/poster.png"), c.requested);
        EXPECT_EQ(answer.error, QString());
        EXPECT_EQ(answer.image.size(), c.decoded)
            << c.requested.width() << "x" << c.requested.height();
    }
    // Five sizes cost one download, since each is decoded from the same cached file.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(ImageProviderTest, ABrokenOrMissingImageAnswersAnError) {
    KestroImageProvider provider(manager.get());
    // The 60 bytes get through the download and fail only at decoding, whereas the 404 below is a
    // download failure that the response passes on.
    const Answer truncated = request(provider, server.url("/truncated.png"), QSize(100, 0));
    EXPECT_TRUE(truncated.image.isNull());
    EXPECT_TRUE(truncated.error.contains("cannot be decoded")) << truncated.error.toStdString();
    const Answer missing = request(provider, server.url("/missing.png"), QSize());
    EXPECT_TRUE(missing.image.isNull());
    EXPECT_TRUE(missing.error.contains("HTTP status 404")) << missing.error.toStdString();
}

TEST_F(ImageProviderTest, TheSourceCarriesTheImageUrlUnchanged) {
    server.routePattern("GET", QStringLiteral("/art/.*"), [](const RecordedRequest&) {
        return HttpReply::bytes(pngBytes(10, 10), "image/png");
    });
    KestroImageProvider provider(manager.get());
    // The escapes have to survive the trip through the source and the id. Decoding %26 once too
    // often would turn "b%26c" into "b&c" and split the query value in two.
    const QUrl url =
        QUrl::fromEncoded(QByteArray("/art/%E6%B5%B7%20報.png?tag=a%2Fb%26c&max=100%25")
                              .prepend(server.baseUrl().toUtf8()));
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(request(provider, url, QSize()).error, QString());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(QString::fromStdString(server.requests().front().target),
              url.toString(QUrl::FullyEncoded | QUrl::RemoveScheme | QUrl::RemoveAuthority));
}

TEST_F(ImageProviderTest, QmlImagesBecomeReadyOrShowAnError) {
    QmlWindowFixture fixture(QSize(300, 300));
    // The engine takes ownership of the provider, hence the plain new. The fixture is a local, so
    // the engine is gone before the manager.
    fixture.engine().addImageProvider(KestroImageProvider::kProviderId,
                                      new KestroImageProvider(manager.get()));
    QQuickItem* root = fixture.loadSource(
        R"(
        import QtQuick
        Item {
            property url goodSource
            property url badSource
            property alias good: good
            property alias bad: bad
            Image { id: good; source: goodSource; sourceSize.width: 50 }
            Image { id: bad; source: badSource; sourceSize.width: 50 }
        }
    )",
        {{"goodSource", KestroImageProvider::sourceFor(server.url("/poster.png"))},
         {"badSource", KestroImageProvider::sourceFor(server.url("/truncated.png"))}});
    ASSERT_NE(root, nullptr) << fixture.errors().toStdString();
    ASSERT_TRUE(fixture.show());
    auto* good = root->property("good").value<QQuickItem*>();
    auto* bad = root->property("bad").value<QQuickItem*>();
    // Image.Ready is 1, Image.Error is 3.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return good->property("status").toInt() == 1 && bad->property("status").toInt() == 3;
        },
        std::chrono::seconds(10)))
        << good->property("status").toInt() << " " << bad->property("status").toInt();
    // A source width of 50 scales the height to 600 * 50 / 400 = 75.
    EXPECT_EQ(good->implicitWidth(), 50);
    EXPECT_EQ(good->implicitHeight(), 75);
}

} // namespace
} // namespace kestro::test
