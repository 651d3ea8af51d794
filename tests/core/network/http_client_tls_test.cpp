/*
 * Checks how HttpClient treats a certificate it cannot verify and a redirect from https to http.
 * Two loopback servers take part: an https one whose certificate the openssl command makes during
 * the test, and a plain http one that the "/down" route points at. The plain server has to exist
 * first, because its address goes into the https server's constructor. Three clients with looser
 * and looser options then ask the same https server, and the plain server's request count shows
 * whether a redirect was followed.
 */
#include <QProcess>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

#include "core/network/http_client.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// An https server on 127.0.0.1 with a self-signed certificate made for the test.
class SelfSignedServer {
public:
    // `downgradeTo`: where "/down" redirects, an http address.
    SelfSignedServer(const TempDir& temp, std::string downgradeTo) {
        const QString cert = temp.filePath("cert.pem");
        const QString key = temp.filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                  "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert});
        // A false result also covers an openssl that could not be started, where the exit code
        // alone would tell nothing.
        if (!openssl.waitForFinished(60'000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make a certificate");
        server_ = std::make_unique<httplib::SSLServer>(cert.toStdString().c_str(),
                                                       key.toStdString().c_str());
        server_->Get("/secure", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("secure", "text/plain");
        });
        // Captured by value: the handler runs on the server thread after the constructor's
        // parameter is gone.
        server_->Get("/down", [downgradeTo](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(downgradeTo, 302);
        });
        // Binding before the thread starts settles the port, so url() is right as soon as the
        // constructor returns.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        for (int i = 0; i < 5000 && !server_->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SelfSignedServer() {
        // stop() makes the listening call return, which lets join() finish. Destroying a thread
        // that is still joinable would end the program.
        server_->stop();
        thread_.join();
    }
    QUrl url(const QString& path = QStringLiteral("/secure")) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port_) + path);
    }

private:
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
};

TEST(HttpClientTlsTest, SelfSignedCertificateFailsUnlessVerificationIsOff) {
    TempDir temp;
    LoopbackHttpServer plain;
    plain.route("GET", "/plain", HttpReply::text("plain"));
    SelfSignedServer server(temp, plain.url("/plain").toString().toStdString());

    HttpClient verifying;
    const std::exception_ptr error = runTaskFailure(verifying.get(server.url()));
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind, HttpErrorKind::badCertificate) << e.message().toStdString();
    }

    HttpClientOptions trusting;
    trusting.verifyCertificates = false;
    HttpClient lenient(trusting);
    EXPECT_EQ(runTask(lenient.get(server.url())).body, "secure");

    // A redirect from https to http is refused unless the client allows downgrades.
    const std::exception_ptr downgrade = runTaskFailure(lenient.get(server.url("/down")));
    ASSERT_TRUE(downgrade);
    try {
        std::rethrow_exception(downgrade);
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind, HttpErrorKind::badResponse);
        EXPECT_EQ(e.response->status, 302);
    }
    // Zero requests shows that the redirect was refused before the http address was contacted.
    // This has to be checked before the next client, which does reach that server.
    EXPECT_EQ(plain.requestCount(), 0u);
    // Verification is still off in these options, so the redirect rule is all that differs from
    // the lenient client.
    trusting.allowInsecureRedirects = true;
    HttpClient downgrading(trusting);
    EXPECT_EQ(runTask(downgrading.get(server.url("/down"))).body, "plain");
}

} // namespace
