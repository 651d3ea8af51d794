// Request headers of an open reach the media's own server for that file only; headers that
// could forge further header lines are refused, and a redirect to another host gets none.
#include <algorithm>

#include "native_player_fixture.h"
#include "support/loopback_http_server.h"

namespace kestro::velune {
namespace {

using namespace std::chrono_literals;
using test::HttpReply;
using test::LoopbackHttpServer;
using test::RecordedRequest;
using test::runTask;
using test::runTaskFailure;

// The requests FFmpeg made (our own redirect resolution asks with HEAD or for one byte).
std::vector<RecordedRequest> engineRequests(const LoopbackHttpServer& server,
                                            const std::string& path) {
    std::vector<RecordedRequest> requests = server.requestsTo(path);
    std::erase_if(requests, [](const RecordedRequest& request) {
        return request.method != "GET" || request.header("Range") == "bytes=0-0";
    });
    return requests;
}

class NativePlayerNetworkTest : public NativePlayerTest {
protected:
    void SetUp() override {
        NativePlayerTest::SetUp();
        clipPath = clip({.duration = 2000ms});
        for (const char* path : {"/first.mkv", "/second.mkv", "/final.mkv"}) {
            source.route("GET", path, HttpReply::file(clipPath, "video/x-matroska"));
            other.route("GET", path, HttpReply::file(clipPath, "video/x-matroska"));
        }
    }

    // Opens and waits until libmpv has read the file's length.
    void openAndLoad(NativePlayer& p, Media media) {
        runTask(p.open(std::move(media), false));
        ASSERT_TRUE(until([&] { return p.state().duration > 0us; }));
    }

    QString clipPath;
    LoopbackHttpServer source;
    LoopbackHttpServer other;
};

TEST_F(NativePlayerNetworkTest, HeadersGoWithTheirFileAndNotWithTheNext) {
    NativePlayer& p = makePlayer();
    const TextMap headers{{QStringLiteral("X-Emby-Token"), QStringLiteral("secret-token")},
                          {QStringLiteral("Authorization"), QStringLiteral("Bearer abc")}};
    const Media first(source.url(QStringLiteral("/first.mkv")).toString(), headers);
    openAndLoad(p, first);

    const std::vector<RecordedRequest> firstRequests = engineRequests(source, "/first.mkv");
    ASSERT_FALSE(firstRequests.empty());
    for (const RecordedRequest& request : firstRequests) {
        EXPECT_EQ(request.header("X-Emby-Token"), "secret-token");
        EXPECT_EQ(request.header("Authorization"), "Bearer abc");
    }

    // The next file has no headers of its own: the unload hook cleared the last ones.
    openAndLoad(p, Media(source.url(QStringLiteral("/second.mkv")).toString()));
    const std::vector<RecordedRequest> secondRequests = engineRequests(source, "/second.mkv");
    ASSERT_FALSE(secondRequests.empty());
    for (const RecordedRequest& request : secondRequests) {
        EXPECT_FALSE(request.hasHeader("X-Emby-Token"));
        EXPECT_FALSE(request.hasHeader("Authorization"));
    }
}

TEST_F(NativePlayerNetworkTest, HeadersReachTheServerWhenEarlierFilesHadNone) {
    NativePlayer& p = makePlayer();
    openAndLoad(p, Media(source.url(QStringLiteral("/second.mkv")).toString()));

    const TextMap headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer abc")}};
    openAndLoad(p, Media(source.url(QStringLiteral("/first.mkv")).toString(), headers));
    const std::vector<RecordedRequest> requests = engineRequests(source, "/first.mkv");
    ASSERT_FALSE(requests.empty());
    for (const RecordedRequest& request : requests)
        EXPECT_EQ(request.header("Authorization"), "Bearer abc");
}

TEST_F(NativePlayerNetworkTest, HeadersWithLineBreaksAreRefused) {
    NativePlayer& p = makePlayer();
    const struct {
        const char* name;
        TextMap headers;
    } cases[] = {
        {"LF in a value", {{QStringLiteral("X-Token"), QStringLiteral("a\nX-Injected: 1")}}},
        {"CR in a value", {{QStringLiteral("X-Token"), QStringLiteral("a\rb")}}},
        {"CRLF in a name", {{QStringLiteral("X-Evil\r\nX-Injected"), QStringLiteral("1")}}},
        {"a bad header after a good one",
         {{QStringLiteral("Authorization"), QStringLiteral("Bearer abc")},
          {QStringLiteral("X-Token"), QStringLiteral("\r\n")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlayerState before = p.state();
        const std::exception_ptr failure = runTaskFailure(
            p.open(Media(source.url(QStringLiteral("/first.mkv")).toString(), c.headers)));
        ASSERT_TRUE(failure);
        EXPECT_THROW(std::rethrow_exception(failure), RequestHeaderError);
        EXPECT_EQ(p.state(), before);
    }
    EXPECT_EQ(source.requestCount(), 0u);
    EXPECT_EQ(runTask(p.getProperty(QStringLiteral("playlist-count"))), QStringLiteral("0"));
}

TEST_F(NativePlayerNetworkTest, RedirectedOpensCarryCredentialsOnlyToTheSourceHost) {
    NativePlayer& p = makePlayer();
    const TextMap headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer abc")}};
    source.route("GET", "/elsewhere.mkv",
                 HttpReply::empty(302).withHeader(
                     "Location", other.url(QStringLiteral("/final.mkv")).toString().toStdString()));
    source.route("GET", "/here.mkv", HttpReply::empty(302).withHeader("Location", "/final.mkv"));

    // Another host:port: the final address is opened without the credentials.
    openAndLoad(p, Media(source.url(QStringLiteral("/elsewhere.mkv")).toString(), headers));
    const std::vector<RecordedRequest> elsewhere = engineRequests(other, "/final.mkv");
    ASSERT_FALSE(elsewhere.empty());
    for (const RecordedRequest& request : other.requests())
        EXPECT_FALSE(request.hasHeader("Authorization")) << request.method << " " << request.path;
    EXPECT_TRUE(engineRequests(source, "/elsewhere.mkv").empty());
    // The playlist still shows what the session opened.
    EXPECT_EQ(p.state().playlist.medias.front().uri(),
              source.url(QStringLiteral("/elsewhere.mkv")).toString());

    // The same host: the credentials go with the final address.
    openAndLoad(p, Media(source.url(QStringLiteral("/here.mkv")).toString(), headers));
    const std::vector<RecordedRequest> here = engineRequests(source, "/final.mkv");
    ASSERT_FALSE(here.empty());
    for (const RecordedRequest& request : here)
        EXPECT_EQ(request.header("Authorization"), "Bearer abc");
}

TEST_F(NativePlayerNetworkTest, AServerThatRefusesHeadIsAskedForOneByte) {
    NativePlayer& p = makePlayer();
    const TextMap headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer abc")}};
    source.route("HEAD", "/strict.mkv", HttpReply::empty(405));
    source.route("GET", "/strict.mkv", [this](const RecordedRequest&) {
        return HttpReply::empty(302).withHeader(
            "Location", other.url(QStringLiteral("/final.mkv")).toString().toStdString());
    });
    openAndLoad(p, Media(source.url(QStringLiteral("/strict.mkv")).toString(), headers));
    ASSERT_FALSE(engineRequests(other, "/final.mkv").empty());
    for (const RecordedRequest& request : other.requests())
        EXPECT_FALSE(request.hasHeader("Authorization"));
}

TEST_F(NativePlayerNetworkTest, ARedirectOurClientRefusesGetsNoCredentials) {
    NativePlayer& p = makePlayer();
    const TextMap headers{{QStringLiteral("Authorization"), QStringLiteral("Bearer abc")}};
    // Endless redirects: where they lead in the end is unknown, so nothing gets the header.
    source.route("GET", "/loop.mkv", HttpReply::empty(302).withHeader("Location", "/loop.mkv"));
    Recorder<QString> errors(p.stream().error);
    runTask(p.open(Media(source.url(QStringLiteral("/loop.mkv")).toString(), headers)));
    ASSERT_TRUE(until([&] { return !errors.values.empty(); }));
    const std::vector<RecordedRequest> engine = engineRequests(source, "/loop.mkv");
    ASSERT_FALSE(engine.empty());
    for (const RecordedRequest& request : engine)
        EXPECT_FALSE(request.hasHeader("Authorization"));
}

} // namespace
} // namespace kestro::velune
