// PROPFIND listings: parse throughput of a 10,000-entry body (goal: at least 100 MB/s; read in
// parts on two threads as the client reads it, on one thread, and the XML reader alone beside it),
// a listing of the same folder through WebDavClient::propfind against curl sending the same
// request, run alternately, from a loopback `rclone serve webdav` (goal: median of the per-pair
// ratios <= 1.15) and from a loopback nginx with its dav-ext module, which answers fast enough to
// show the client's own work (goal <= 1.2), and the growth of the parse on worst-case bodies (time
// linear in the size). The nginx case needs Debian's nginx and libnginx-mod-http-dav-ext, which the
// install scripts leave out: their packages start a web server on every address of the machine.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <vector>

#include "await_task.h"
#include "domain/sources/webdav/propfind_reader.h"
#include "domain/sources/webdav/webdav_client.h"
#include "worst_case.h"

using namespace kestro;

namespace {

using Clock = std::chrono::steady_clock;

// A listing as rclone serves it: one collection and `entries` files with CJK and "&" names.
QByteArray listingBody(int entries) {
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><D:multistatus xmlns:D=\"DAV:\">"
                      "<D:response><D:href>/dav/Movies/</D:href><D:propstat><D:prop>"
                      "<D:resourcetype><D:collection xmlns:D=\"DAV:\"/></D:resourcetype>"
                      "<D:getlastmodified>Tue, 15 Dec 2026 16:35:36 GMT</D:getlastmodified>"
                      "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
    for (int i = 0; i < entries; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += "<D:response><D:href>/dav/Movies/%E9%9B%BB%E5%BD%B1%20" + n +
                "%20A&amp;B.S01E02.1080p.mkv</D:href><D:propstat><D:prop>"
                "<D:displayname>電影 " +
                n +
                " A&amp;B.S01E02.1080p.mkv</D:displayname>"
                "<D:getcontenttype>video/x-matroska</D:getcontenttype>"
                "<D:getlastmodified>Tue, 15 Dec 2026 16:35:36 GMT</D:getlastmodified>"
                "<D:getetag>\"18f17a9c008f172" +
                n +
                "\"</D:getetag>"
                "<D:resourcetype></D:resourcetype><D:getcontentlength>" +
                n +
                "12345</D:getcontentlength></D:prop><D:status>HTTP/1.1 200 OK</D:status>"
                "</D:propstat></D:response>";
    }
    return body + "</D:multistatus>";
}

// The same listing as nginx's dav-ext module answers it: an element a line, a display name and
// lock properties beside the four asked for, and one namespace declaration for the whole body.
QByteArray nginxListingBody(int entries) {
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                      "<D:multistatus xmlns:D=\"DAV:\">\n"
                      "<D:response>\n<D:href>/dav/Movies/</D:href>\n<D:propstat>\n<D:prop>\n"
                      "<D:displayname>Movies</D:displayname>\n"
                      "<D:getlastmodified>Tue, 15 Dec 2026 16:35:36 GMT</D:getlastmodified>\n"
                      "<D:resourcetype><D:collection/></D:resourcetype>\n<D:lockdiscovery/>\n"
                      "<D:supportedlock>\n</D:supportedlock>\n</D:prop>\n"
                      "<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n</D:response>\n";
    for (int i = 0; i < entries; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += "<D:response>\n<D:href>/dav/Movies/%E9%9B%BB%E5%BD%B1%20" + n +
                "%20A&amp;B.S01E02.1080p.mkv</D:href>\n<D:propstat>\n<D:prop>\n"
                "<D:displayname>電影 " +
                n + " A&amp;B.S01E02.1080p.mkv</D:displayname>\n<D:getcontentlength>" + n +
                "</D:getcontentlength>\n"
                "<D:getlastmodified>Tue, 15 Dec 2026 16:35:36 GMT</D:getlastmodified>\n"
                "<D:resourcetype></D:resourcetype>\n<D:lockdiscovery/>\n"
                "<D:supportedlock>\n</D:supportedlock>\n</D:prop>\n"
                "<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n</D:response>\n";
    }
    return body + "</D:multistatus>\n";
}

enum class Shape { rclone, nginx };

// Parse throughput of the 10,000-entry body of `shape` through `readers`, in MB/s; `oneThread`
// reads it without parts.
template <PropfindReader::Readers readers, bool oneThread = false, Shape shape = Shape::rclone>
void BM_ParsePropfind10000(benchmark::State& state) {
    const QByteArray body = shape == Shape::nginx ? nginxListingBody(10'000) : listingBody(10'000);
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        PropfindReader reader(readers, oneThread ? body.size() : PropfindReader::kPartBytes);
        reader.feed(body);
        auto listing = reader.finish();
        benchmark::DoNotOptimize(listing);
        spent += Clock::now() - start;
    }
    const double megabytes = double(body.size()) / (1024.0 * 1024.0);
    state.counters["body_MB"] = megabytes;
    state.counters["MB_per_s"] =
        benchmark::Counter(double(state.iterations()) * megabytes, benchmark::Counter::kIsRate);
    const double rate =
        double(state.iterations()) * megabytes / std::chrono::duration<double>(spent).count();
    const bool quick = readers == PropfindReader::Readers::quickFirst;
    std::printf("parse alone (%s%s%s): %.1f MB/s%s\n", quick ? "quick reader" : "XML reader",
                oneThread ? ", one thread" : "", shape == Shape::nginx ? ", nginx's shape" : "",
                rate, quick ? " (goal >= 100)" : "");
}
BENCHMARK_TEMPLATE(BM_ParsePropfind10000, PropfindReader::Readers::quickFirst)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParsePropfind10000, PropfindReader::Readers::quickFirst, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParsePropfind10000, PropfindReader::Readers::quickFirst, false, Shape::nginx)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParsePropfind10000, PropfindReader::Readers::quickFirst, true, Shape::nginx)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParsePropfind10000, PropfindReader::Readers::xmlStreamOnly)
    ->Unit(benchmark::kMillisecond);

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

int freeLoopbackPort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// curl's own time for the whole exchange, in ms; its start-up is not counted.
double curlRunMs(const QString& url, const QString& bodyFile) {
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                QStringLiteral("-w"), QStringLiteral("%{time_total}"), QStringLiteral("-X"),
                QStringLiteral("PROPFIND"), QStringLiteral("-H"), QStringLiteral("Depth: 1"),
                QStringLiteral("-H"),
                QStringLiteral("Content-Type: application/xml; charset=utf-8"),
                QStringLiteral("--data-binary"), QLatin1Char('@') + bodyFile, url});
    curl.waitForFinished(60'000);
    return curl.readAllStandardOutput().trimmed().toDouble() * 1000.0;
}

double kestroRunMs(WebDavClient& client, std::size_t expected) {
    const auto start = Clock::now();
    const std::vector<WebDavEntry> entries =
        bench::await(client.propfind(QStringLiteral("/Movies"))).entries;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (entries.size() != expected)
        std::fprintf(stderr, "listed %zu entries, expected %zu\n", entries.size(), expected);
    return ms;
}

constexpr int kListedFiles = 10'000;

// A folder of kListedFiles files with CJK and "&" names under root/Movies, and the request body
// curl sends, in a temporary folder that the servers' own files may share.
struct ListedFolder {
    QTemporaryDir folder;
    QString bodyFile;

    ListedFolder() {
        QDir(folder.path()).mkpath(QStringLiteral("root/Movies"));
        for (int i = 0; i < kListedFiles; ++i) {
            QFile file(
                folder.filePath(QStringLiteral("root/Movies/電影 %1 A&B.S01E02.1080p.mkv").arg(i)));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray::number(i));
        }
        bodyFile = folder.filePath(QStringLiteral("propfind.xml"));
        QFile body(bodyFile);
        body.open(QIODevice::WriteOnly);
        body.write(WebDavClient::propfindBody());
    }
    QString path(const QString& name) const { return folder.filePath(name); }
};

// The listing of <serverUrl>/dav/Movies through WebDavClient::propfind against curl sending the
// same request, alternately, after one warming run of each.
void measureListing(benchmark::State& state, const ListedFolder& listed, const QString& serverUrl,
                    const char* server, double goal) {
    WebdavConfig config;
    config.serverUrl = serverUrl;
    config.basePath = QStringLiteral("/dav");
    WebDavClient client(config);
    const QString url = serverUrl + QStringLiteral("/dav/Movies");
    // Warm the server's folder cache and both clients once.
    kestroRunMs(client, kListedFiles);
    curlRunMs(url, listed.bodyFile);

    std::vector<double> kestro;
    std::vector<double> curl;
    std::vector<double> ratios;
    for (auto _ : state) {
        const double c = curlRunMs(url, listed.bodyFile);
        const double k = kestroRunMs(client, kListedFiles);
        curl.push_back(c);
        kestro.push_back(k);
        ratios.push_back(k / c);
        state.SetIterationTime(k / 1000.0);
    }
    state.counters["curl_ms_p50"] = median(curl);
    state.counters["kestro_ms_p50"] = median(kestro);
    state.counters["ratio_p50"] = median(ratios);
    std::printf("%s listing of %d entries: kestro %.2f ms, curl %.2f ms, median ratio %.3f "
                "(goal <= %.2f)\n",
                server, kListedFiles, median(kestro), median(curl), median(ratios), goal);
    client.dispose();
}

void BM_ListingAgainstCurl(benchmark::State& state) {
    const ListedFolder listed;
    QFile(listed.path(QStringLiteral("rclone.conf"))).open(QIODevice::WriteOnly);
    const int port = freeLoopbackPort();
    QProcess rclone;
    rclone.start(QStringLiteral("rclone"),
                 {QStringLiteral("serve"), QStringLiteral("webdav"),
                  listed.path(QStringLiteral("root")), QStringLiteral("--config"),
                  listed.path(QStringLiteral("rclone.conf")), QStringLiteral("--addr"),
                  QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--baseurl"),
                  QStringLiteral("/dav")});
    rclone.setReadChannel(QProcess::StandardError);
    QByteArray log;
    while (!log.contains("WebDav Server started") && rclone.waitForReadyRead(10'000))
        log += rclone.readAllStandardError();
    if (!log.contains("WebDav Server started")) {
        state.SkipWithError("rclone did not start");
        return;
    }
    measureListing(state, listed, QStringLiteral("http://127.0.0.1:%1").arg(port), "rclone", 1.15);
    rclone.terminate();
    rclone.waitForFinished(5'000);
}
BENCHMARK(BM_ListingAgainstCurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

// nginx with its dav-ext module answers the same listing several times faster than rclone, so
// what the client itself spends shows. Its configuration, logs and temporary files stay in the
// listed folder.
QByteArray nginxConfig(const ListedFolder& listed, int port) {
    const QByteArray dir = QFile::encodeName(listed.folder.path());
    return "daemon off;\nmaster_process off;\nworker_processes 1;\n"
           "pid " +
           dir + "/nginx.pid;\nerror_log " + dir +
           "/nginx-error.log;\n"
           "load_module /usr/lib/nginx/modules/ngx_http_dav_ext_module.so;\n"
           "events { worker_connections 64; }\n"
           "http {\n  access_log off;\n"
           "  client_body_temp_path " +
           dir + "/body;\n  proxy_temp_path " + dir +
           "/proxy;\n"
           "  fastcgi_temp_path " +
           dir + "/fastcgi;\n  uwsgi_temp_path " + dir +
           "/uwsgi;\n"
           "  scgi_temp_path " +
           dir +
           "/scgi;\n"
           "  server {\n    listen 127.0.0.1:" +
           QByteArray::number(port) +
           ";\n"
           "    location /dav/ { alias " +
           dir +
           "/root/; dav_ext_methods PROPFIND OPTIONS; }\n"
           "  }\n}\n";
}

void BM_NginxListingAgainstCurl(benchmark::State& state) {
    const ListedFolder listed;
    const int port = freeLoopbackPort();
    const QString configFile = listed.path(QStringLiteral("nginx.conf"));
    {
        QFile config(configFile);
        config.open(QIODevice::WriteOnly);
        config.write(nginxConfig(listed, port));
    }
    QProcess nginx;
    nginx.setProcessChannelMode(QProcess::MergedChannels);
    nginx.start(QStringLiteral("nginx"),
                {QStringLiteral("-p"), listed.folder.path(), QStringLiteral("-e"),
                 listed.path(QStringLiteral("nginx-error.log")), QStringLiteral("-c"), configFile});
    bool listening = false;
    for (int attempt = 0; attempt < 100 && !listening && nginx.state() != QProcess::NotRunning;
         ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(port));
        listening = probe.waitForConnected(100);
        if (!listening)
            nginx.waitForFinished(50);
    }
    if (!listening) {
        state.SkipWithError("nginx did not start (Debian: nginx, libnginx-mod-http-dav-ext)");
        return;
    }
    measureListing(state, listed, QStringLiteral("http://127.0.0.1:%1").arg(port), "nginx", 1.2);
    nginx.terminate();
    nginx.waitForFinished(5'000);
}
BENCHMARK(BM_NginxListingAgainstCurl)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(21);

// Worst-case bodies of about n bytes, each scaled 10 kB, 100 kB and 1 MB: time must grow
// linearly (the BigO line of each family reports the fit).
QByteArray wrapped(const QByteArray& response) {
    return "<D:multistatus xmlns:D=\"DAV:\">" + response + "</D:multistatus>";
}
QByteArray attributesOnOneElement(qsizetype n) {
    QByteArray attributes;
    for (qsizetype i = 0; attributes.size() < n; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    return wrapped("<D:response" + attributes + "><D:href>/a</D:href></D:response>");
}
QByteArray hrefOfSlashes(qsizetype n) {
    return wrapped("<D:response><D:href>" + QByteArray("/a").repeated(n / 2) +
                   "</D:href></D:response>");
}
QByteArray hrefOfOneSegment(qsizetype n) {
    return wrapped("<D:response><D:href>/" + QByteArray(n, 'a') + "</D:href></D:response>");
}
QByteArray escapesInHref(qsizetype n) {
    return wrapped("<D:response><D:href>/" + QByteArray("%41").repeated(n / 3) +
                   "</D:href></D:response>");
}
QByteArray deepNesting(qsizetype n) {
    return wrapped("<D:response><D:href>/a</D:href>" + QByteArray("<x>").repeated(n / 7) +
                   QByteArray("</x>").repeated(n / 7) + "</D:response>");
}
QByteArray longContentLength(qsizetype n) {
    return wrapped("<D:response><D:href>/a</D:href><D:getcontentlength>" + QByteArray(n, '9') +
                   "</D:getcontentlength></D:response>");
}
QByteArray manyTinyResponses(qsizetype n) {
    return wrapped(QByteArray("<D:response><D:href>/a</D:href></D:response>").repeated(n / 44));
}

template <QByteArray (*Make)(qsizetype)> void BM_WorstCase(benchmark::State& state) {
    kestro::bench::measureWorstCase(state, Make(state.range(0)), [](const QByteArray& body) {
        try {
            benchmark::DoNotOptimize(WebDavClient::parsePropfindBytes(body));
        } catch (const WebDavHrefError&) {
            // a refused href ends the parse: that is the worst case's answer
        }
    });
}

#define KESTRO_WORST_CASE(make)                                                                    \
    BENCHMARK_TEMPLATE(BM_WorstCase, make)                                                         \
        ->Apply(kestro::bench::worstCaseAt<10'000, 100'000, 1'000'000>)

KESTRO_WORST_CASE(attributesOnOneElement);
KESTRO_WORST_CASE(hrefOfSlashes);
KESTRO_WORST_CASE(hrefOfOneSegment);
KESTRO_WORST_CASE(escapesInHref);
KESTRO_WORST_CASE(deepNesting);
KESTRO_WORST_CASE(longContentLength);
KESTRO_WORST_CASE(manyTinyResponses);

} // namespace
