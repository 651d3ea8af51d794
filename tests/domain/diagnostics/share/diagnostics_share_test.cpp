/*
 * Runs the diagnostics share as a real HTTP server on the loopback interface and talks to it over
 * raw sockets. The fixture replaces the shared server settings first, since a share is started
 * under them, then starts a session whose token is known in advance. Requests go through get and
 * exchange, and statusOf and bodyOf take the answer apart. The tests cover which paths are served,
 * how many wrong guesses end the share, how slow or huge requests are dropped, and when the share
 * expires. A last test checks the token and host helpers without a server.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpSocket>

#include "domain/diagnostics/share/diagnostics_share.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// One request over a raw loopback socket; the whole answer, until the server closes.
QByteArray exchange(int port, const QByteArray& request, std::chrono::milliseconds limit = 10s) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Waiting for either state lets a refused connection end the wait early instead of using up
    // the whole limit.
    if (!processEventsUntil([&] { return socket.state() == QAbstractSocket::ConnectedState ||
                                         socket.state() == QAbstractSocket::UnconnectedState; },
                            limit))
        return "timeout";
    if (socket.state() != QAbstractSocket::ConnectedState)
        return "refused";
    socket.write(request);
    QByteArray answer;
    processEventsUntil(
        [&] {
            // Reads before testing the state, so bytes that arrive together with the close are
            // kept.
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        limit);
    return answer + socket.readAll();
}

// Gives -1 for answers without a status line, including the "timeout" and "refused" words from
// exchange and an empty answer.
int statusOf(const QByteArray& answer) {
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : -1;
}

// The answer must contain the blank line that ends the head; the 4 skips that separator.
QByteArray bodyOf(const QByteArray& answer) {
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

class DiagnosticsShareTest : public ::testing::Test {
protected:
    DiagnosticsShareTest() {
        settings->bindAddress = QHostAddress::LocalHost;
        settings->interfaces = [] { return std::vector<ShareInterface>{}; };
        settings->headDeadline = 1s;
        settings->randomByte = [this] { return bytes[next++ % bytes.size()]; };
    }
    // Stops the share while the settings and the random bytes are still in place, as members are
    // destroyed only after this body.
    ~DiagnosticsShareTest() override {
        if (session)
            runTask(session->stop());
    }
    void start() { session = runTask(startDiagnosticsShare(zip)); }
    // Each header line in extra must bring its own line ending, because the blank line that closes
    // the head follows directly.
    QByteArray get(const QByteArray& target, const QByteArray& method = "GET",
                   const QByteArray& extra = {}) {
        return exchange(session->port(), method + ' ' + target + " HTTP/1.1\r\nHost: x\r\n" +
                                             extra + "\r\n");
    }

    // Token "abcdef".
    std::vector<quint8> bytes{0, 1, 2, 3, 4, 5};
    size_t next = 0;
    QByteArray zip = QByteArray(200'000, 'z');
    ScopedInstance<ShareServerSettings> settings{ShareServerSettings{}};
    std::shared_ptr<ShareSession> session;
};

TEST_F(DiagnosticsShareTest, TheArchiveOnItsTwoPathsAndNothingElse) {
    start();
    EXPECT_EQ(session->token(), "abcdef");
    EXPECT_EQ(session->url().toString(),
              QStringLiteral("http://127.0.0.1:%1/d/abcdef").arg(session->port()));
    // The query string is ignored when the path is matched, so the third target counts as the
    // plain share path.
    for (const QByteArray target : {"/d/abcdef", "/d/abcdef/diagnostics.zip",
                                    "/d/abcdef?x=../../etc/passwd"}) {
        const QByteArray answer = get(target);
        EXPECT_EQ(statusOf(answer), 200) << target.toStdString();
        EXPECT_EQ(bodyOf(answer), zip) << target.toStdString();
        EXPECT_TRUE(answer.contains("Cache-Control: no-store\r\n"));
        EXPECT_TRUE(answer.contains("Content-Type: application/zip\r\n"));
        EXPECT_TRUE(answer.contains("Content-Disposition: attachment; filename=\"kestro-diagnostics-"));
    }
    EXPECT_EQ(session->downloads(), 3);
    const QByteArray head = get("/d/abcdef", "HEAD");
    EXPECT_EQ(statusOf(head), 200);
    EXPECT_TRUE(head.contains("Content-Length: 200000\r\n"));
    EXPECT_EQ(bodyOf(head), "");
    EXPECT_EQ(session->downloads(), 3) << "HEAD is no download";
    // Single, multiple, suffix and out-of-bounds ranges are all ignored: the answer stays 200 with
    // the full body, not 206 or 416.
    for (const QByteArray range : {"Range: bytes=0-9\r\n", "Range: bytes=0-1,5-9,20-30\r\n",
                                   "Range: bytes=-5\r\n", "Range: bytes=900000-\r\n"}) {
        const QByteArray answer = get("/d/abcdef", "GET", range);
        EXPECT_EQ(statusOf(answer), 200) << range.toStdString();
        EXPECT_EQ(bodyOf(answer).size(), zip.size()) << range.toStdString();
    }

    // The path must match literally. %64 is an encoded "d", so decoding before the comparison
    // would turn /d/abc%64ef into the real path and serve it. Dot segments, letter case and
    // doubled slashes are not normalised either.
    const QByteArray wrong[] = {"/d/abcdef/", "/d/abcdeg", "/d/ABCDEF", "/d/abcdef/../x",
                                "/d/abcdef/%2e%2e/", "/d/abc%64ef", "//d/abcdef",
                                "http://127.0.0.1/d/abcdef", "/d/abcdef/diagnostics.zip/..", "/",
                                "/d/"};
    for (const QByteArray& target : wrong) {
        const QByteArray answer = get(target);
        EXPECT_EQ(statusOf(answer), 404) << target.toStdString();
        EXPECT_EQ(bodyOf(answer), "");
        EXPECT_TRUE(answer.contains("Cache-Control: no-store\r\n"));
    }
    EXPECT_TRUE(session->isActive()) << "eleven guesses of twenty";
}

TEST_F(DiagnosticsShareTest, WrongMethodsCostNoGuessTheTwentiethWrongPathStops) {
    start();
    // Twenty is also the limit for wrong paths, so the share would be over here if a wrong method
    // on the right path counted as a guess.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(statusOf(get("/d/abcdef", "POST")), 405);
    EXPECT_TRUE(session->isActive());

    QTcpSocket waiting;
    waiting.connectToHost(QHostAddress::LocalHost, session->port());
    ASSERT_TRUE(processEventsUntil(
        [&] { return waiting.state() == QAbstractSocket::ConnectedState; }, 5s));
    // Leaves a request half sent, to see what an open connection is told when the share stops.
    waiting.write("GET /d/abc");
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(statusOf(get("/d/nope" + QByteArray::number(i))), 404);
    EXPECT_TRUE(session->isActive());
    // The twentieth wrong path still gets its 404, and the share stops with it. New connections
    // are then refused, while the request left waiting is answered with 503.
    EXPECT_EQ(statusOf(get("/x")), 404);
    EXPECT_FALSE(session->isActive());
    EXPECT_EQ(exchange(session->port(), "GET /d/abcdef HTTP/1.1\r\n\r\n"), "refused");
    QByteArray told;
    processEventsUntil(
        [&] {
            told += waiting.readAll();
            return waiting.state() == QAbstractSocket::UnconnectedState;
        },
        5s);
    EXPECT_EQ(statusOf(told), 503) << told.toStdString();
}

TEST_F(DiagnosticsShareTest, SlowAndOversizedHeadsAreDroppedAndTheShareEndsAfterItsLife) {
    start();
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 64; ++i) {
        slow.push_back(std::make_unique<QTcpSocket>());
        slow.back()->connectToHost(QHostAddress::LocalHost, session->port());
    }
    // Each socket sends one byte per second for three seconds, against a head deadline of one
    // second. A deadline that restarted with every byte would leave them open.
    for (int second = 0; second < 3; ++second) {
        for (auto& socket : slow) {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write("G");
        }
        // The condition is never true, so this runs the event loop for the full second.
        processEventsUntil([] { return false; }, 1s);
    }
    for (auto& socket : slow)
        EXPECT_EQ(socket->state(), QAbstractSocket::UnconnectedState) << "past the head deadline";
    // Sixty-four stalled connections must not keep a normal request from being served afterwards.
    EXPECT_EQ(bodyOf(get("/d/abcdef")).size(), zip.size());

    const QByteArray huge = get("/d/abcdef", "GET", "X-Fill: " + QByteArray(64 * 1024, 'f') + "\r\n");
    EXPECT_EQ(huge, "") << "dropped without an answer";
    EXPECT_TRUE(session->isActive());
    runTask(session->stop());
    // A second stop must do no harm; the fixture's destructor also stops this session once more.
    runTask(session->stop());
    EXPECT_FALSE(session->isActive());

    ScriptedClock clock;
    ScriptedTimers timers{clock};
    // The scripted timers have to be in place before the share starts. Its life is then 600
    // seconds of scripted time: still active at 599, over one second later.
    settings->timers = timers.starter();
    const auto timed = runTask(startDiagnosticsShare(zip));
    timers.advance(599s);
    EXPECT_TRUE(timed->isActive());
    timers.advance(1s);
    EXPECT_FALSE(timed->isActive());
}

TEST(DiagnosticsShareTokenTest, TokensAndAdvertisedHosts) {
    std::vector<quint8> draws{250, 247, 248, 0, 30, 31, 62, 100};
    size_t next = 0;
    // The alphabet has 31 characters, and 248 is 8 * 31, so draws from 248 up are thrown away to
    // keep the characters equally likely. 250 and 248 are skipped; 247 % 31 = 30 gives "9", 0
    // gives "a", 30 gives "9", 31 and 62 wrap to "a", and 100 % 31 = 7 gives "h".
    EXPECT_EQ(makeShareToken([&] { return draws[next++]; }), "9a9aah");

    const QHostAddress lan("192.168.1.20"), docker("172.17.0.1"), wifi("10.0.0.7"),
        v6("2001:db8::1");
    struct Case {
        const char* name;
        std::vector<ShareInterface> interfaces;
        QString host;
    };
    // Interface names like enp3s0 and wlp2s0 win over docker0 wherever they stand in the list.
    // IPv6 addresses are passed over, and loopback is the answer when no IPv4 address is left.
    const Case cases[] = {
        {"enp3s0 before docker0", {{"docker0", {docker}}, {"enp3s0", {lan}}}, "192.168.1.20"},
        {"wlp2s0 after docker0", {{"docker0", {docker}}, {"wlp2s0", {v6, wifi}}}, "10.0.0.7"},
        {"only IPv6", {{"enp3s0", {v6}}}, "127.0.0.1"},
        {"none", {}, "127.0.0.1"},
        {"no name matches: the first with an address", {{"utun0", {}}, {"bridge0", {docker}}},
         "172.17.0.1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pickAdvertisedHost(c.interfaces), c.host) << c.name;
}

} // namespace
} // namespace kestro::test
