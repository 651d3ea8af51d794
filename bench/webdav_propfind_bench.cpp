#include <QByteArray>
#include <benchmark/benchmark.h>

#include "domain/sources/webdav/webdav_client.h"

using namespace kestro;

namespace {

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

void BM_ParsePropfind10000(benchmark::State& state) {
    const QByteArray body = listingBody(10'000);
    for (auto _ : state) {
        auto entries = WebDavClient::parsePropfindBytes(body);
        benchmark::DoNotOptimize(entries);
    }
    const double megabytes = double(body.size()) / (1024.0 * 1024.0);
    state.counters["body_MB"] = megabytes;
    state.counters["MB_per_s"] =
        benchmark::Counter(double(state.iterations()) * megabytes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParsePropfind10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
