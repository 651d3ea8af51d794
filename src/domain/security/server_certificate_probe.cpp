/*
 * Connects to an HTTPS server to find out why its certificate is refused. probeServerCertificate
 * runs one TLS handshake, keeps the certificate seen when verification reports errors, and passes
 * its DER bytes, dates and names to classifyPresentedCertificate. That function checks the dates
 * and names, then uses subjectAltNamesOf and hostMatchesCertificateNames to tell a wrong host from
 * a missing trust chain. The probe sends no HTTP request and overrides no certificate error.
 */
#include "domain/security/server_certificate_probe.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>
#include <QtEndian>
#include <cstring>
#include <memory>
#include <openssl/x509.h>

#include "toolkit/async/await_signal.h"
#include "toolkit/async/delete_later.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

// A DER element that breaks the expected layout.
struct DerFormatError {
    const char* reason; // "tag", "len" or "overrun"
};

// Offsets of an element's content in the DER buffer, without its tag and length bytes. end is
// exclusive, so it is also where the next sibling starts.
struct Tlv {
    qsizetype start;
    qsizetype end;
};

// Walks the certificate's DER bytes: only what the name lookup needs.
class DerReader {
public:
    explicit DerReader(const QByteArray& der) : der_(der) {}

    qsizetype size() const { return der_.size(); }

    // Absent at the end of the enclosing element, so a test for an optional trailing element
    // simply fails there instead of throwing.
    std::optional<quint8> peek(qsizetype pos, qsizetype end) const {
        if (pos >= end)
            return std::nullopt;
        return byteAt(pos);
    }

    // Reads the header at pos and returns the content range, which must fit before end. For the
    // bytes 30 82 01 0A at pos 0, the low bits of 82 announce two length bytes, 01 0A make 266,
    // and the result is start 4, end 270.
    Tlv read(qsizetype pos, qsizetype end, std::optional<quint8> tag = std::nullopt) const {
        // The bounds test comes first, so neither header byte is read past end.
        if (pos + 2 > end || (tag && byteAt(pos) != *tag))
            throw DerFormatError{"tag"};
        const quint8 first = byteAt(pos + 1);
        qsizetype start = pos + 2;
        qint64 length = first;
        if (first >= 0x80) {
            const int count = first & 0x7F;
            // A count of 0 is the indefinite form, which DER does not allow. Four length bytes at
            // most keep the sum well inside qint64, and they must lie inside the parent.
            if (count == 0 || count > 4 || count > end - start)
                throw DerFormatError{"len"};
            length = 0;
            for (int i = 0; i < count; ++i)
                length = (length << 8) | byteAt(start + i);
            start += count;
        }
        // A child may not reach beyond its parent, so nested reads stay inside the buffer once the
        // outermost one does.
        if (start + length > end)
            throw DerFormatError{"overrun"};
        return {start, start + qsizetype(length)};
    }

    quint8 byteAt(qsizetype pos) const { return quint8(der_.at(pos)); }

private:
    // A reference, not a copy: the byte array must outlive the reader.
    const QByteArray& der_;
};

QString nameText(X509_NAME* name) {
    if (!name)
        return {};
    // With a null buffer OpenSSL allocates the text itself, so it must be released with
    // OPENSSL_free once QString has copied it.
    char* text = X509_NAME_oneline(name, nullptr, 0);
    if (!text)
        return {};
    const QString result = QString::fromUtf8(text);
    OPENSSL_free(text);
    return result;
}

struct NameTexts {
    QString subject;
    QString issuer;
};

NameTexts namesOf(const QByteArray& der) {
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_X509 moves the pointer it is given, hence the separate cursor. The unique_ptr frees the
    // certificate on each way out.
    std::unique_ptr<X509, decltype(&X509_free)> certificate(d2i_X509(nullptr, &cursor, der.size()),
                                                            X509_free);
    if (!certificate)
        return {};
    return {nameText(X509_get_subject_name(certificate.get())),
            nameText(X509_get_issuer_name(certificate.get()))};
}

// What the probe's connection came to.
enum class Handshake { succeeded, failed };

} // namespace

QString toString(TlsCertificateProblem problem) {
    switch (problem) {
    case TlsCertificateProblem::expired:
        return QStringLiteral("expired");
    case TlsCertificateProblem::notYetValid:
        return QStringLiteral("notYetValid");
    case TlsCertificateProblem::hostnameMismatch:
        return QStringLiteral("hostnameMismatch");
    case TlsCertificateProblem::untrusted:
        return QStringLiteral("untrusted");
    case TlsCertificateProblem::selfSigned:
        return QStringLiteral("selfSigned");
    case TlsCertificateProblem::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

QString toString(TlsOsTrust trust) {
    switch (trust) {
    case TlsOsTrust::yes:
        return QStringLiteral("yes");
    case TlsOsTrust::no:
        return QStringLiteral("no");
    case TlsOsTrust::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

QString toString(TlsFailureHop hop) {
    return hop == TlsFailureHop::origin ? QStringLiteral("origin") : QStringLiteral("redirect");
}

QString TlsProbeResult::toString() const {
    // The kestro:: prefix is needed because the member toString hides the free functions of that
    // name.
    return QStringLiteral("TlsProbeResult(%1, osTrusts=%2, hop=%3)")
        .arg(kestro::toString(problem), kestro::toString(osTrusts), kestro::toString(hop));
}

// Walks the certificate's fields in their fixed order up to the extensions. An absent result means
// the layout is broken; an empty one means the certificate was readable but yielded no DNS or IP
// names.
std::optional<SubjectAltNames> subjectAltNamesOf(const QByteArray& der) {
    const DerReader reader(der);
    SubjectAltNames names;
    try {
        const Tlv certificate = reader.read(0, reader.size(), 0x30);
        const Tlv tbs = reader.read(certificate.start, certificate.end, 0x30);
        qsizetype pos = tbs.start;
        // The version element is optional; a version 1 certificate starts directly with the serial
        // number.
        if (reader.peek(pos, tbs.end) == 0xA0)
            pos = reader.read(pos, tbs.end).end;
        pos = reader.read(pos, tbs.end, 0x02).end; // serial number
        // signature algorithm, issuer, validity, subject, subject public key info
        for (int i = 0; i < 5; ++i)
            pos = reader.read(pos, tbs.end, 0x30).end;
        // The two optional unique identifiers may stand between the public key and the extensions,
        // and must be stepped over to reach the latter.
        if (reader.peek(pos, tbs.end) == 0x81)
            pos = reader.read(pos, tbs.end).end;
        if (reader.peek(pos, tbs.end) == 0x82)
            pos = reader.read(pos, tbs.end).end;
        if (reader.peek(pos, tbs.end) != 0xA3)
            return names;

        const Tlv explicitExtensions = reader.read(pos, tbs.end, 0xA3);
        const Tlv extensions = reader.read(explicitExtensions.start, explicitExtensions.end, 0x30);
        for (qsizetype at = extensions.start; at < extensions.end;) {
            const Tlv extension = reader.read(at, extensions.end, 0x30);
            // Moves on before the type is checked, so the continue below goes to the next
            // extension.
            at = extension.end;
            const Tlv oid = reader.read(extension.start, extension.end, 0x06);
            const bool isSubjectAltName =
                oid.end - oid.start == 3 && reader.byteAt(oid.start) == 0x55 &&
                reader.byteAt(oid.start + 1) == 0x1D && reader.byteAt(oid.start + 2) == 0x11;
            if (!isSubjectAltName)
                continue;
            qsizetype inner = oid.end;
            // DER leaves out a flag that has its default value, false, so the element is often
            // absent.
            if (reader.peek(inner, extension.end) == 0x01)
                inner = reader.read(inner, extension.end, 0x01).end; // critical flag
            // The octet string wraps a further DER sequence, which holds the names themselves.
            const Tlv octets = reader.read(inner, extension.end, 0x04);
            const Tlv general = reader.read(octets.start, octets.end, 0x30);
            for (qsizetype name = general.start; name < general.end;) {
                const quint8 tag = reader.byteAt(name);
                // No tag is demanded, because entries of other kinds, such as e-mail addresses or
                // URIs, may be mixed in and are skipped.
                const Tlv value = reader.read(name, general.end);
                name = value.end;
                const QByteArray content = der.mid(value.start, value.end - value.start);
                if (tag == 0x82) {
                    names.dnsNames.append(QString::fromLatin1(content));
                } else if (tag == 0x87 && (content.size() == 4 || content.size() == 16)) {
                    QHostAddress address;
                    if (content.size() == 4) {
                        // The certificate stores the address in network byte order, while
                        // setAddress takes a number in host order.
                        address.setAddress(qFromBigEndian<quint32>(content.constData()));
                    } else {
                        address.setAddress(reinterpret_cast<const quint8*>(content.constData()));
                    }
                    names.ipAddresses.append(address.toString());
                }
            }
        }
    } catch (const DerFormatError&) {
        // A break at any point also discards the names gathered before it.
        return std::nullopt;
    }
    return names;
}

bool hostMatchesCertificateNames(const QString& host, const SubjectAltNames& names) {
    QHostAddress hostAddress;
    // A host that is an IP literal is compared with the IP entries alone, never with DNS names or
    // wildcards.
    if (hostAddress.setAddress(host)) {
        for (const QString& name : names.ipAddresses) {
            QHostAddress address;
            if (!address.setAddress(name) || address.protocol() != hostAddress.protocol())
                continue;
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                if (address.toIPv4Address() == hostAddress.toIPv4Address())
                    return true;
            } else {
                // Comparing the 16 raw bytes makes different spellings of one IPv6 address equal.
                const Q_IPV6ADDR a = address.toIPv6Address();
                const Q_IPV6ADDR b = hostAddress.toIPv6Address();
                if (std::memcmp(a.c, b.c, sizeof a.c) == 0)
                    return true;
            }
        }
        return false;
    }
    const QString lowerHost = host.toLower();
    for (const QString& name : names.dnsNames) {
        const QString lowerName = name.toLower();
        if (lowerHost == lowerName)
            return true;
        // The wildcard stands for exactly one non-empty label. "*.home.test" matches
        // "nas.home.test", whose rest is ".home.test", but not "a.nas.home.test" (rest
        // ".nas.home.test") or "home.test" (rest ".test").
        if (lowerName.startsWith(QLatin1String("*."))) {
            const qsizetype dot = lowerHost.indexOf(QLatin1Char('.'));
            if (dot >= 1 && lowerHost.mid(dot) == lowerName.mid(1))
                return true;
        }
    }
    return false;
}

// The first matching reason wins, so an expired self-signed certificate is reported as expired.
// Both ends of the validity period count as valid. The probe calls this only after a failed
// handshake, which is why untrusted is the answer when nothing more specific fits.
TlsCertificateProblem classifyPresentedCertificate(const QByteArray& der, const QDateTime& notAfter,
                                                   const QString& host, const QString& issuer,
                                                   const QDateTime& now, const QDateTime& notBefore,
                                                   const QString& subject) {
    if (now > notAfter)
        return TlsCertificateProblem::expired;
    if (now < notBefore)
        return TlsCertificateProblem::notYetValid;
    // Compares the name texts only; no signature is checked. Coming before the host check, it
    // reports a self-signed certificate for another host as selfSigned.
    if (subject == issuer)
        return TlsCertificateProblem::selfSigned;
    const std::optional<SubjectAltNames> names = subjectAltNamesOf(der);
    // Without readable names there is nothing to hold the host against, so no mismatch is claimed.
    if (!names || (names->dnsNames.isEmpty() && names->ipAddresses.isEmpty()))
        return TlsCertificateProblem::untrusted;
    if (!hostMatchesCertificateNames(host, *names))
        return TlsCertificateProblem::hostnameMismatch;
    return TlsCertificateProblem::untrusted;
}

// The parameters are taken by value so that they live in the coroutine's frame across the
// co_await.
QCoro::Task<TlsProbeResult> probeServerCertificate(QString url,
                                                   ServerCertificateProbeOptions options) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        co_return TlsProbeResult::unknownAt(TlsFailureHop::origin);
    const QString scheme = parsed.scheme().toLower();
    // A plain-HTTP URL that failed on a certificate was sent on to an HTTPS address.
    if (scheme == u"http")
        co_return TlsProbeResult::unknownAt(TlsFailureHop::redirect);
    const QString host = parsed.host();
    if (scheme != u"https" || host.isEmpty() || !QSslSocket::supportsSsl())
        co_return TlsProbeResult::unknownAt(TlsFailureHop::origin);

    // Owned here; a connection still pending when the limit passes is aborted and deleted.
    std::shared_ptr<QSslSocket> socket(new QSslSocket(), DeleteLater());
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // A given list replaces the system's authorities, and osTrusts in the result then speaks for
    // that list.
    configuration.setCaCertificates(options.trustedCas ? *options.trustedCas
                                                       : QSslConfiguration::systemCaCertificates());
    // Makes a certificate error end the handshake, so the encrypted signal means the chain and
    // host were accepted.
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(configuration);

    // Shared between the signal handler and the coroutine, so the storage lasts as long as either
    // holds it.
    auto presented = std::make_shared<std::optional<QSslCertificate>>();
    SharedFuture<Handshake>::Promise settled;
    QObject::connect(socket.get(), &QSslSocket::sslErrors, socket.get(),
                     [presented, raw = socket.get()](const QList<QSslError>&) {
                         // The certificate is kept and refused: nothing is ignored.
                         if (!raw->peerCertificate().isNull())
                             *presented = raw->peerCertificate();
                     });
    QObject::connect(socket.get(), &QSslSocket::encrypted, socket.get(),
                     [settled]() mutable { settled.complete(Handshake::succeeded); });
    QObject::connect(
        socket.get(), &QAbstractSocket::errorOccurred, socket.get(),
        [settled](QAbstractSocket::SocketError) mutable { settled.complete(Handshake::failed); });
    // Handlers and wait are in place before the connection starts, so an early outcome is not
    // missed. Running out of time counts as a failed handshake.
    QCoro::Task<Handshake> waiting = awaitOrTimeout(
        settled, options.timeLimit, [] { return Handshake::failed; }, std::move(options.timers));

    const int port = parsed.port(443);
    socket->connectToHostEncrypted(host, quint16(port));
    const Handshake handshake = co_await std::move(waiting);
    // The outcome is known and the certificate already copied, so the connection can be dropped at
    // once.
    socket->abort();

    // The certificate was accepted this time, so there is no problem to name.
    if (handshake == Handshake::succeeded)
        co_return TlsProbeResult{TlsCertificateProblem::unknown, TlsOsTrust::yes,
                                 TlsFailureHop::origin};
    // The connection failed before a certificate was captured, for example on a refused connection
    // or a failed host lookup, so there is nothing to classify.
    if (!*presented)
        co_return TlsProbeResult::unknownAt(TlsFailureHop::origin);

    const QSslCertificate& certificate = **presented;
    const QByteArray der = certificate.toDer();
    const NameTexts texts = namesOf(der);
    // The dates and names go in as expiry, host, issuer, now, start, subject. Several neighbours
    // share a type, so a swapped pair would still compile.
    const TlsCertificateProblem problem = classifyPresentedCertificate(
        der, certificate.expiryDate(), host, texts.issuer, Clock::instance().now().toDateTime(),
        certificate.effectiveDate(), texts.subject);
    co_return TlsProbeResult{problem, TlsOsTrust::no, TlsFailureHop::origin};
}

} // namespace kestro
