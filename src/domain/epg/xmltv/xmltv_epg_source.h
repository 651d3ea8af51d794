#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/network/cancel_token.h"
#include "core/network/http_client.h"
#include "domain/epg/xmltv/xmltv_guide_index.h"
#include "toolkit/timestamp.h"

namespace kestro {

// The answer's headers that decide validators and freshness.
struct XmltvResponseHeaders {
    std::optional<QString> etag;
    std::optional<QString> lastModified;
    std::optional<QString> cacheControl;
    std::optional<QString> expires;
    std::optional<QString> date;
    std::optional<QString> age;

    static XmltvResponseHeaders fromHeaders(const HttpHeaders& headers);
    bool operator==(const XmltvResponseHeaders&) const = default;
};

// How long a loaded guide counts as fresh: from the caching headers (6 hours without them),
// shortened to when its data runs out, between 1 and 24 hours.
struct XmltvFreshness {
    static std::chrono::seconds lifetime(const XmltvResponseHeaders& headers,
                                         std::optional<Timestamp> latestStop, Timestamp now);
};

struct XmltvLoaded {
    std::shared_ptr<const XmltvGuideIndex> index;
    XmltvResponseHeaders headers;
};
struct XmltvNotModified {
    XmltvResponseHeaders headers;
};
struct XmltvLoadFailed {};
using XmltvLoadResult = std::variant<XmltvLoaded, XmltvNotModified, XmltvLoadFailed>;

// What every source of the run shares: the download counter that keeps file names apart, and
// the folders whose leftovers from an earlier run were swept.
struct XmltvDownloads {
    quint64 counter = 0;
    QSet<QString> swept;
    static XmltvDownloads& instance();
};

struct XmltvSourceOptions {
    // A download over this fails; even an uncompressed large real guide (about 150 MB) fits.
    qint64 maxDownloadBytes = qint64(256) * 1024 * 1024;
    XmltvIndexLimits limits;
    // The folder downloads go to; unset: the app's private temporary folder.
    std::function<QString()> temporaryDirectory;
};

// Fetches one guide with a conditional GET into a private temporary file, builds its index on
// the "xmltv-index" worker and deletes the file.
class XmltvEpgSource {
public:
    explicit XmltvEpgSource(XmltvSourceOptions options = {});
    ~XmltvEpgSource();
    XmltvEpgSource(const XmltvEpgSource&) = delete;
    XmltvEpgSource& operator=(const XmltvEpgSource&) = delete;

    // Never fails: every error is an XmltvLoadFailed, logged as a warning unless it was a
    // cancellation (the token, or the stop flag that ends a running build).
    QCoro::Task<XmltvLoadResult> load(QString url, CancelToken cancel, std::optional<QString> etag,
                                      std::optional<QString> lastModified, Timestamp now,
                                      std::optional<XmltvScopeFilter> filter, XmltvStopFlag stop);
    // The index build on the worker; none when the document declares no channel.
    static QCoro::Task<std::shared_ptr<const XmltvGuideIndex>>
    buildInBackground(XmltvIndexRequest request);
    // Aborts running requests; later loads fail.
    void close();

private:
    HttpClient& client();

    XmltvSourceOptions options_;
    std::unique_ptr<HttpClient> client_; // made by the first load
    bool closed_ = false;
};

} // namespace kestro
