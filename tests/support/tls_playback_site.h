#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "domain/security/ca_bundle/ca_bundle_manager.h"
#include "domain/security/server_certificate_probe.h"
#include "support/temp_dir.h"
#include "support/tls_file_server.h"

namespace kestro::test {

// What a test of https playback plays against: a clip served by `openssl s_server` on
// 127.0.0.1 with a self-signed certificate and with one the test CA signed for the right name,
// a CA bundle manager holding the test CA and one with no bundle at all.
class TlsPlaybackSite {
public:
    TlsPlaybackSite();
    ~TlsPlaybackSite();

    // "https://127.0.0.1:<port>/clip.mkv"
    QString selfSignedUrl() const { return selfSigned_->url(QStringLiteral("clip.mkv")); }
    QString rightNameUrl() const { return rightName_->url(QStringLiteral("clip.mkv")); }
    CaBundleManager* testCa() const { return testCa_.get(); }
    CaBundleManager* noBundle() const { return noBundle_.get(); }

    // Probes a server the way the app does, trusting the test CA.
    static QCoro::Task<TlsProbeResult> probeTrustingTheTestCa(QString url);

private:
    TempDir dir_;
    std::unique_ptr<TlsFileServer> selfSigned_;
    std::unique_ptr<TlsFileServer> rightName_;
    std::unique_ptr<CaBundleManager> testCa_;
    std::unique_ptr<CaBundleManager> noBundle_;
};

} // namespace kestro::test
