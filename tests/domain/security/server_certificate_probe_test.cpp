/*
 * Checks how a server's certificate problem is diagnosed, first over real connections and then on
 * the functions that do the judging. The connection tests start `openssl s_server` or a bare TCP
 * listener on loopback, hand a URL to probeServerCertificate and compare the whole TlsProbeResult,
 * so problem, system trust and hop must all agree. The CertificateNamesTest cases need no server:
 * they pass host names, DER bytes and dates straight to name matching, name reading and
 * classification.
 */
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "domain/security/server_certificate_probe.h"
#include "support/child_process.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/scripted_timers.h"
#include "support/temp_dir.h"
#include "test_certificates.h"

namespace kestro {
namespace {

using test::LeafOptions;
using test::TestCertificate;
using test::TestCertificateAuthority;

// Unit for validity offsets counted from now, negative ones lying in the past: -30 * kDay to -kDay
// is a certificate that ran out yesterday.
constexpr auto kDay = std::chrono::seconds(86400);

// Port 0 lets the system pick an unused port. The local server is destroyed on return, which
// releases the number so that openssl can bind it.
quint16 freeLoopbackPort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// `openssl s_server` on 127.0.0.1, presenting one certificate.
class TlsServer {
public:
    // The name must differ for each server sharing a TempDir, because it becomes the file name of
    // both certificate and key: leaf-0 gives leaf-0.pem and leaf-0.key.
    TlsServer(const test::TempDir& temp, const TestCertificate& certificate, const QString& name)
        : process_(QStringLiteral("openssl")) {
        const QString cert =
            temp.writeFile(name + QStringLiteral(".pem"), certificate.certificatePem);
        const QString key = temp.writeFile(name + QStringLiteral(".key"), certificate.keyPem);
        port_ = freeLoopbackPort();
        // s_server prints ACCEPT once it is listening. Without that wait a probe could connect too
        // early, be refused, and report an unknown problem instead of the one under test.
        started_ =
            process_.start({QStringLiteral("s_server"), QStringLiteral("-accept"),
                            QStringLiteral("127.0.0.1:%1").arg(port_), QStringLiteral("-cert"),
                            cert, QStringLiteral("-key"), key, QStringLiteral("-www")}) &&
            process_.waitForStandardOutput("ACCEPT");
    }
    // A constructor cannot use ASSERT_*, so a failed launch is kept here for the test to assert
    // on, with standardError() as its message.
    bool started() const { return started_; }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/media.mkv").arg(port_); }
    QString standardError() const { return QString::fromLocal8Bit(process_.standardError()); }

private:
    test::ChildProcess process_;
    quint16 port_ = 0;
    bool started_ = false;
};

class ServerCertificateProbeTest : public ::testing::Test {
protected:
    // With trustTestCa false the list is empty, so a leaf issued by the test authority has no
    // trusted root to lead to.
    ServerCertificateProbeOptions probeOptions(bool trustTestCa = true) {
        ServerCertificateProbeOptions options;
        options.trustedCas = trustTestCa ? QList<QSslCertificate>{ca.root().certificate()}
                                         : QList<QSslCertificate>{};
        return options;
    }
    TlsProbeResult probe(const QString& url, bool trustTestCa = true) {
        return test::runTask(probeServerCertificate(url, probeOptions(trustTestCa)));
    }

    // GoogleTest builds a new fixture for each test, so neither files nor the authority carry over
    // from one test to the next.
    test::TempDir temp;
    TestCertificateAuthority ca;
};

// The expected result when a certificate was presented and verification turned it down. The hop is
// the origin because the test servers are reached directly over HTTPS.
TlsProbeResult refused(TlsCertificateProblem problem) {
    return {problem, TlsOsTrust::no, TlsFailureHop::origin};
}

TEST_F(ServerCertificateProbeTest, DiagnosesEachKindOfPresentedCertificate) {
    LeafOptions expired;
    expired.notBefore = -30 * kDay;
    expired.notAfter = -kDay;
    // Expired wins even when the certificate is also for another host.
    LeafOptions expiredElsewhere = expired;
    expiredElsewhere.dnsNames = {QStringLiteral("media.example")};
    expiredElsewhere.ipAddresses = {};
    LeafOptions notYetValid;
    notYetValid.notBefore = kDay;
    notYetValid.notAfter = 30 * kDay;
    LeafOptions wrongName;
    wrongName.dnsNames = {QStringLiteral("media.example")};
    // A neighbouring address rather than none, so the mismatch has to come from comparing values.
    // A leaf without any names is a separate case and ends as untrusted, not as a wrong name.
    wrongName.ipAddresses = {QStringLiteral("127.0.0.2")};
    LeafOptions noNames;
    noNames.dnsNames = {};
    noNames.ipAddresses = {};

    struct Case {
        const char* name;
        TestCertificate certificate;
        bool trustTestCa;
        TlsProbeResult expected;
    };
    // A good certificate has no problem to name, so it is expected as unknown together with trust
    // yes; the problem alone does not tell success from a failed probe. "issuer not trusted" uses
    // the same leaf options as the first case and changes only the trusted list.
    const std::vector<Case> cases = {
        {"valid and trusted",
         ca.issue(LeafOptions{}),
         true,
         {TlsCertificateProblem::unknown, TlsOsTrust::yes, TlsFailureHop::origin}},
        {"expired", ca.issue(expired), true, refused(TlsCertificateProblem::expired)},
        {"expired, other host", ca.issue(expiredElsewhere), true,
         refused(TlsCertificateProblem::expired)},
        {"not yet valid", ca.issue(notYetValid), true, refused(TlsCertificateProblem::notYetValid)},
        {"wrong name", ca.issue(wrongName), true, refused(TlsCertificateProblem::hostnameMismatch)},
        {"self-signed", TestCertificateAuthority::selfSigned(LeafOptions{}), true,
         refused(TlsCertificateProblem::selfSigned)},
        {"issuer not trusted", ca.issue(LeafOptions{}), false,
         refused(TlsCertificateProblem::untrusted)},
        {"no alternative names", ca.issue(noNames), true,
         refused(TlsCertificateProblem::untrusted)},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own process, port and file names. A server that does not start ends
        // the whole test, while a wrong diagnosis lets the remaining cases run.
        TlsServer server(temp, c.certificate, QStringLiteral("leaf-%1").arg(index++));
        ASSERT_TRUE(server.started()) << server.standardError().toStdString();
        const TlsProbeResult result = probe(server.url(), c.trustTestCa);
        EXPECT_EQ(result, c.expected) << result.toString().toStdString();
    }
}

TEST_F(ServerCertificateProbeTest, ASilentListenerTimesOut) {
    // Accepts the connection and never says a word of TLS.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Holding the sockets keeps the connections open. The vector is declared after the server and
    // so destroyed first: each socket leaves its parent before the server deletes its remaining
    // children, and none is deleted twice.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held.emplace_back(socket);
    });
    // The time limit runs on scripted timers, passed once the listener holds the connection.
    test::ScriptedClock clock;
    test::ScriptedTimers timers(clock);
    ServerCertificateProbeOptions limited = probeOptions();
    limited.timers = timers.starter();
    // Started without waiting for the result, because the time limit passes only when this test
    // advances the timers.
    const auto probing = test::startTask(probeServerCertificate(
        QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort()), limited));
    // Advancing sooner could end the probe before it had connected, and the test would no longer
    // cover silence after a successful connection.
    test::processEventsUntil([&] { return !held.empty(); });
    timers.advance(limited.timeLimit);
    const TlsProbeResult result = test::runTask(probing.wait());
    EXPECT_EQ(result, TlsProbeResult::unknownAt(TlsFailureHop::origin));
    // Shows that the listener really was reached, so the unknown result did not come from a
    // refused connection.
    EXPECT_FALSE(held.empty());
}

// None of these yields a certificate to judge, so each ends as unknown. Only the plain-HTTP one
// blames the redirect hop; another scheme, a missing host and an unclosed bracket stay with the
// origin.
TEST_F(ServerCertificateProbeTest, UrlsThatCannotBeProbed) {
    const std::pair<const char*, TlsProbeResult> cases[] = {
        // A plain-HTTP URL that failed on a certificate was redirected to HTTPS.
        {"http://127.0.0.1:1/x", TlsProbeResult::unknownAt(TlsFailureHop::redirect)},
        {"ftp://127.0.0.1/x", TlsProbeResult::unknownAt(TlsFailureHop::origin)},
        {"https:///nohost", TlsProbeResult::unknownAt(TlsFailureHop::origin)},
        {"https://[::1", TlsProbeResult::unknownAt(TlsFailureHop::origin)},
        // Nothing listens there: the handshake fails without a certificate.
        {"https://127.0.0.1:1/", TlsProbeResult::unknownAt(TlsFailureHop::origin)},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(probe(QString::fromLatin1(url)), expected) << url;
    }
    // Also pins that unknownAt leaves system trust unknown, which differs from the "no" of a
    // certificate that was turned down.
    EXPECT_EQ(TlsProbeResult::unknownAt(TlsFailureHop::redirect).toString(),
              QStringLiteral("TlsProbeResult(unknown, osTrusts=unknown, hop=redirect)"));
}

TEST(CertificateNamesTest, HostsMatchNamesAsCertificatesMean) {
    const SubjectAltNames names{{QStringLiteral("*.Example.org"), QStringLiteral("media.test")},
                                {QStringLiteral("192.0.2.7"), QStringLiteral("2001:db8::1")}};
    // Addresses are compared by their bytes, so the IPv4-mapped form, 16 bytes long, does not
    // match the 4-byte 192.0.2.7. An empty first label, as in ".example.org", does not satisfy the
    // wildcard.
    const std::pair<const char*, bool> cases[] = {
        {"tv.example.org", true},    {"TV.EXAMPLE.ORG", true},
        {"example.org", false},      // the wildcard needs a label
        {"a.tv.example.org", false}, // and stands for exactly one
        {".example.org", false},     {"MEDIA.test", true},
        {"192.0.2.7", true},         {"192.0.2.8", false},
        {"2001:db8:0::1", true}, // the same address bytes, written otherwise
        {"::ffff:192.0.2.7", false},
    };
    for (const auto& [host, expected] : cases) {
        EXPECT_EQ(hostMatchesCertificateNames(QString::fromLatin1(host), names), expected) << host;
    }
    // An address written as a DNS name is no IP-address name.
    EXPECT_FALSE(hostMatchesCertificateNames(QStringLiteral("10.1.1.1"),
                                             {{QStringLiteral("10.1.1.1")}, {}}));
}

// Three outcomes are kept apart: the names found, an empty SubjectAltNames for a readable
// certificate without any, and nullopt for bytes that cannot be read.
TEST(CertificateNamesTest, NamesAreReadFromTheDer) {
    TestCertificateAuthority ca;
    LeafOptions leaf;
    leaf.dnsNames = {QStringLiteral("localhost"), QStringLiteral("*.media.test")};
    leaf.ipAddresses = {QStringLiteral("127.0.0.1"), QStringLiteral("::1")};
    EXPECT_EQ(subjectAltNamesOf(ca.issue(leaf).der()),
              (SubjectAltNames{{QStringLiteral("localhost"), QStringLiteral("*.media.test")},
                               {QStringLiteral("127.0.0.1"), QStringLiteral("::1")}}));
    // The CA certificate has no alternative names at all.
    EXPECT_EQ(subjectAltNamesOf(ca.root().der()), SubjectAltNames{});

    // Lengths that break the layout give nothing rather than a crash.
    EXPECT_EQ(subjectAltNamesOf(QByteArray::fromHex("3085000000000130")), std::nullopt);
    EXPECT_EQ(subjectAltNamesOf(QByteArray::fromHex("3080")), std::nullopt);
    EXPECT_EQ(subjectAltNamesOf(QByteArray::fromHex("30820fff3003")), std::nullopt);
    EXPECT_EQ(subjectAltNamesOf(QByteArray::fromHex("31")), std::nullopt);
    EXPECT_EQ(subjectAltNamesOf(QByteArray()), std::nullopt);
    const QByteArray der = ca.issue(leaf).der();
    // Tries prefixes of 0, 7, 14 and so on bytes. The bound leaves out the full length, which is
    // the one that must parse.
    for (qsizetype cut = 0; cut < der.size(); cut += 7) {
        EXPECT_EQ(subjectAltNamesOf(der.left(cut)), std::nullopt) << cut;
    }
}

// Pins the precedence: dates first, then self-signed, then host name, with untrusted as what
// remains. The dates are taken from the arguments: der is a currently valid leaf throughout, yet
// the first call must report expired.
TEST(CertificateNamesTest, ClassificationOrder) {
    TestCertificateAuthority ca;
    const QByteArray der = ca.issue(LeafOptions{}).der();
    // One instant serves all calls, so the bounds a day to either side hold however long the test
    // runs.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime past = now.addDays(-1);
    const QDateTime future = now.addDays(1);
    const QString host = QStringLiteral("localhost");
    const QString same = QStringLiteral("/CN=x");
    const QString issuer = QStringLiteral("/CN=ca");
    // Expired first, even for a self-signed certificate of another host.
    EXPECT_EQ(classifyPresentedCertificate(der, past, QStringLiteral("other"), same, now,
                                           past.addDays(-1), same),
              TlsCertificateProblem::expired);
    EXPECT_EQ(classifyPresentedCertificate(der, future.addDays(1), host, same, now, future, same),
              TlsCertificateProblem::notYetValid);
    // Equal issuer and subject make it self-signed, and that outranks the wrong host. The next
    // call changes only the issuer, and the host mismatch comes through.
    EXPECT_EQ(
        classifyPresentedCertificate(der, future, QStringLiteral("other"), same, now, past, same),
        TlsCertificateProblem::selfSigned);
    EXPECT_EQ(
        classifyPresentedCertificate(der, future, QStringLiteral("other"), issuer, now, past, same),
        TlsCertificateProblem::hostnameMismatch);
    EXPECT_EQ(classifyPresentedCertificate(der, future, host, issuer, now, past, same),
              TlsCertificateProblem::untrusted);
    // Names that cannot be read are no proof of a wrong host, so the answer falls back to
    // untrusted.
    EXPECT_EQ(classifyPresentedCertificate(QByteArray::fromHex("3085"), future, host, issuer, now,
                                           past, same),
              TlsCertificateProblem::untrusted);
}

} // namespace
} // namespace kestro
