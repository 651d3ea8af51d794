#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "toolkit/async/cancellable_timer.h"

namespace kestro {

enum class TlsCertificateProblem {
    expired,
    notYetValid,
    hostnameMismatch,
    untrusted,
    selfSigned,
    unknown
};
enum class TlsOsTrust { yes, no, unknown };
// origin: the URL as given failed; redirect: the failing certificate belongs to an address
// the server sent playback on to.
enum class TlsFailureHop { origin, redirect };

QString toString(TlsCertificateProblem problem); // "expired"
QString toString(TlsOsTrust trust);              // "yes"
QString toString(TlsFailureHop hop);             // "origin"

// Why a server's certificate was refused, as far as the probe can tell.
struct TlsProbeResult {
    TlsCertificateProblem problem = TlsCertificateProblem::unknown;
    TlsOsTrust osTrusts = TlsOsTrust::unknown;
    TlsFailureHop hop = TlsFailureHop::origin;

    static TlsProbeResult unknownAt(TlsFailureHop hop) {
        return {TlsCertificateProblem::unknown, TlsOsTrust::unknown, hop};
    }
    bool operator==(const TlsProbeResult&) const = default;
    // "TlsProbeResult(expired, osTrusts=no, hop=origin)"
    QString toString() const;
};

// The subject alternative names of a certificate.
struct SubjectAltNames {
    QStringList dnsNames;
    QStringList ipAddresses; // dotted IPv4 or IPv6 text form

    bool operator==(const SubjectAltNames&) const = default;
};

// The certificate authorities the probe trusts; none means the system's trust store.
struct ServerCertificateProbeOptions {
    std::optional<QList<QSslCertificate>> trustedCas;
    std::chrono::milliseconds timeLimit{5000};
    CancellableTimerStarter timers; // the time limit runs on these; default: QTimer
};

// Opens a TLS connection of its own to the URL's host, captures the certificate the server
// presents, and tells what is wrong with it. The connection carries no request and is closed
// at once. Never fails: every problem becomes a result.
QCoro::Task<TlsProbeResult> probeServerCertificate(QString url,
                                                   ServerCertificateProbeOptions options = {});

// First match wins: expired, not yet valid, self-signed (subject equals issuer), no readable
// names (untrusted), a host the names do not cover, else untrusted.
TlsCertificateProblem classifyPresentedCertificate(const QByteArray& der, const QDateTime& notAfter,
                                                   const QString& host, const QString& issuer,
                                                   const QDateTime& now, const QDateTime& notBefore,
                                                   const QString& subject);

// The names of the subject-alternative-name extensions, read straight from the DER; nothing
// when the bytes do not parse.
std::optional<SubjectAltNames> subjectAltNamesOf(const QByteArray& der);

// An IP host matches an IP name with the same bytes; any other host matches a DNS name
// ignoring case, where "*." stands for exactly one leftmost label.
bool hostMatchesCertificateNames(const QString& host, const SubjectAltNames& names);

} // namespace kestro
