/*
 * Exercises the socket prober with real TCP, HTTP and UDP traffic on loopback addresses. Each test
 * sets up its own peer, runs one prober task to its end and checks the result. A probe without an
 * answer gives an ordinary negative result, while a closed prober or an unusable address makes the
 * task fail.
 */
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include "domain/sources/discovery/discovery_prober.h"
#include "domain/sources/discovery/netbios.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"

// The real sockets, against peers on 127.0.0.1 only.
namespace kestro {
namespace {

using namespace std::chrono_literals;

TEST(SocketDiscoveryProber, APortIsOpenOnlyWhenSomethingListens) {
    SocketDiscoveryProber prober;
    QTcpServer listening;
    // Port 0 lets the system pick a free port, so parallel runs do not collide.
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(test::runTask(prober.isPortOpen("127.0.0.1", listening.serverPort(), 500ms)));

    QTcpServer released;
    ASSERT_TRUE(released.listen(QHostAddress::LocalHost, 0));
    // Read before close, because a closed server no longer reports its port. Having just been
    // released, the port is very unlikely to have a listener.
    const quint16 closedPort = released.serverPort();
    released.close();
    EXPECT_FALSE(test::runTask(prober.isPortOpen("127.0.0.1", closedPort, 500ms)));
}

TEST(SocketDiscoveryProber, HttpGetAnswersAnyStatusAndFollowsNoRedirect) {
    test::LoopbackHttpServer server;
    server.route("GET", "/System/Info/Public",
                 test::HttpReply::json({{"ServerName", "Den"}, {"ProductName", "Emby Server"}}));
    // The target is never meant to be contacted: a followed redirect would not return the 302
    // expected below.
    server.route("GET", "/moved",
                 test::HttpReply::empty(302).withHeader("Location", "http://127.0.0.1:1/x"));
    SocketDiscoveryProber prober;
    const auto port = static_cast<quint16>(server.port());

    const auto info = test::runTask(prober.httpGet("127.0.0.1", port, "/System/Info/Public"));
    EXPECT_EQ(info.status, 200);
    EXPECT_EQ(nlohmann::json::parse(info.body.toStdString())["ServerName"], "Den");
    EXPECT_EQ(test::runTask(prober.httpGet("127.0.0.1", port, "/moved")).status, 302);
    EXPECT_EQ(test::runTask(prober.httpGet("127.0.0.1", port, "/missing")).status, 404);
    // Three calls, three requests. This is checked before the prober is closed, after which a
    // request must fail.
    EXPECT_EQ(server.requestCount(), 3u);

    prober.close();
    EXPECT_NE(test::runTaskFailure(prober.httpGet("127.0.0.1", port, "/System/Info/Public")),
              nullptr);
}

// A NetBIOS responder on 127.0.0.1:137 that first lets another address answer for it.
TEST(SocketDiscoveryProber, NetbiosTakesTheFirstFullAnswerOfTheAskedHostOnly) {
    QUdpSocket responder;
    // The port is fixed by the NetBIOS name service, and many systems let only privileged
    // processes bind it, so the test is skipped where that fails.
    if (!responder.bind(QHostAddress::LocalHost, 137))
        GTEST_SKIP() << "UDP port 137 on loopback cannot be bound here: "
                     << responder.errorString().toStdString();
    QUdpSocket impostor;
    ASSERT_TRUE(impostor.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));

    QByteArray named(56, '\0');
    named.append('\x01');
    named.append(QByteArray("REALNAME").leftJustified(15, ' '));
    named.append('\x20');
    named.append(QByteArray(8, '\0'));
    QByteArray spoofed = named;
    // Both names are 8 bytes long and start at offset 57, so the forged answer keeps the full
    // length of 81 bytes and differs only in its name and sender.
    spoofed.replace(57, 8, "SPOOFED ");

    QByteArray receivedQuery;
    // Sends three answers in a fixed order: a complete one from the wrong address, one from the
    // right address that ends at 57 bytes, just before the name, and then the real one. Only the
    // third may be returned, so both the sender and the length have to be checked.
    QObject::connect(&responder, &QUdpSocket::readyRead, [&] {
        const QNetworkDatagram query = responder.receiveDatagram();
        receivedQuery = query.data();
        impostor.writeDatagram(spoofed, query.senderAddress(), quint16(query.senderPort()));
        responder.writeDatagram(QByteArray(57, 'x'), query.senderAddress(),
                                quint16(query.senderPort()));
        responder.writeDatagram(named, query.senderAddress(), quint16(query.senderPort()));
    });

    SocketDiscoveryProber prober;
    const auto answer =
        test::runTask(prober.netbiosExchange("127.0.0.1", netbiosNodeStatusQuery(), 2s));
    EXPECT_EQ(receivedQuery, netbiosNodeStatusQuery());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(parseNetbiosResponse(*answer), QStringLiteral("REALNAME"));
}

TEST(SocketDiscoveryProber, NetbiosWithoutAnAnswerGivesNothing) {
    // Nothing answers on this loopback address; the query ends at its time limit.
    SocketDiscoveryProber prober;
    EXPECT_EQ(test::runTask(prober.netbiosExchange("127.0.0.3", netbiosNodeStatusQuery(), 200ms)),
              std::nullopt);
    // Text that is not an address makes the task fail, unlike a time limit, which yields an empty
    // result.
    EXPECT_NE(test::runTaskFailure(prober.netbiosExchange("not-an-address", {}, 200ms)), nullptr);
}

} // namespace
} // namespace kestro
