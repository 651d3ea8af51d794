/*
 * Puts one generated clip behind two TLS servers that differ only in certificate, and prepares two
 * CA bundle managers to play against them. The constructor blocks until both servers listen and
 * the test CA's bundle is built, so a test can use the accessors straight away.
 */
#include "support/tls_playback_site.h"

#include <QSslCertificate>

#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/test_pki.h"

namespace kestro::test {

TlsPlaybackSite::TlsPlaybackSite() {
    const TestPki& pki = TestPki::shared();
    const QString root = dir_.makeDir(QStringLiteral("www"));
    ClipMaker(root).make({}, QStringLiteral("clip.mkv"));
    const auto serve = [&](const QString& name) {
        return std::make_unique<TlsFileServer>(root, pki.path(name + QStringLiteral(".pem")),
                                               pki.path(name + QStringLiteral(".key")),
                                               dir_.filePath(name + QStringLiteral(".log")));
    };
    selfSigned_ = serve(QStringLiteral("self"));
    rightName_ = serve(QStringLiteral("right"));
    const QString bundleDir = dir_.filePath(QStringLiteral("bundles"));
    const QString caPath = pki.path(QStringLiteral("ca.pem"));
    // The lambdas capture by value because the manager keeps living after the constructor's locals
    // are gone.
    testCa_ = std::make_unique<CaBundleManager>(
        [caPath] { return QSslCertificate::fromPath(caPath); },
        [bundleDir]() -> QCoro::Task<QString> { co_return bundleDir; });
    runTask(testCa_->build());
    const QString emptyDir = dir_.filePath(QStringLiteral("no-bundle"));
    // Gets an empty certificate list and, unlike testCa_, no build() here.
    noBundle_ = std::make_unique<CaBundleManager>(
        [] { return QList<QSslCertificate>{}; },
        [emptyDir]() -> QCoro::Task<QString> { co_return emptyDir; });
}

TlsPlaybackSite::~TlsPlaybackSite() = default;

// The url is taken by value so that the coroutine's frame owns it.
QCoro::Task<TlsProbeResult> TlsPlaybackSite::probeTrustingTheTestCa(QString url) {
    ServerCertificateProbeOptions options;
    options.trustedCas =
        QSslCertificate::fromPath(TestPki::shared().path(QStringLiteral("ca.pem")));
    QCoro::Task<TlsProbeResult> probing = probeServerCertificate(std::move(url), options);
    co_return co_await std::move(probing);
}

} // namespace kestro::test
