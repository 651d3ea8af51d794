// The XMLTV guide: reading and indexing a large guide, the memory the index holds, the UI loop
// while a guide downloads, a lookup, and keying a big playlist's names. The guide is made here:
// 1,840 channels × 98 half-hour programmes from build time − 1 h, titles from a pool of 5,000
// with "&amp;", a description each and a DOCTYPE (about 52 MB), and its gzip.
// Yardsticks, measured in the same run: expat with empty handlers over the same 256 KiB blocks
// (zlib in front for .gz); a bare QNetworkAccessManager GET into a QFile; a bare key loop.
// Goals: each index build ≤ 1.6× its yardstick; index heap ≤ 6 MiB (≤ 1.5 MiB filtered to 300
// channels); peak RSS rise ≤ 32 MiB; longest UI-loop gap ≤ 2× the yardstick's; programmesFor +
// resolve of 98 programmes ≤ 10 µs; the scope's ready for 20,000 names ≤ 1.5× the key loop.

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <expat.h>
#include <functional>
#include <malloc.h>
#include <zlib.h>

#include "await_task.h"
#include "domain/epg/xmltv/xmltv_epg_source.h"
#include "domain/epg/xmltv/xmltv_guide_cache.h"
#include "domain/live/channel_name_normalizer.h"
#include "resident_memory.h"
#include "support/gzip_bytes.h"
#include "support/loopback_http_server.h"
#include "timing_report.h"
#include "toolkit/async/spawn.h"

namespace {

using namespace kestro;
using namespace Qt::StringLiterals;

constexpr int kChannels = 1840;
constexpr int kProgrammes = 98;
constexpr int kTitles = 5000;
constexpr int kRuns = 3;
// Noon UTC on 1 May 2024, fixed so that every run makes the same guide and asks for the same
// moment.
const Timestamp kNow = Timestamp::fromMicros(1'714'564'800LL * 1'000'000, true);

// Turns an offset from kNow into an XMLTV time. The digits are written in UTC, so the appended
// "+0000" is right whatever the machine's zone: -3600 gives "20240501110000 +0000".
QByteArray xmltvTime(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(kNow.microsSinceEpoch / 1'000'000 + seconds, Qt::UTC)
               .toString(u"yyyyMMddHHmmss"_s)
               .toLatin1() +
           " +0000";
}

// The guide, the filter and the lookups all take their names from here, so a change keeps them
// matching.
QString channelName(int i) {
    return u"频道 %1 HD"_s.arg(i);
}

// Writes all channels first, then the programmes channel by channel in rising time order, so each
// channel's 98 entries stand together in the file.
QByteArray makeGuide() {
    QByteArray guide = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv generator-info-name=\"bench\">\n";
    // Reserving more than the finished size keeps the appends from repeatedly reallocating and
    // copying a text of about 52 MB.
    guide.reserve(56 * 1024 * 1024);
    for (int c = 0; c < kChannels; ++c)
        guide += "<channel id=\"ch" + QByteArray::number(c) + ".cn\"><display-name lang=\"zh\">" +
                 channelName(c).toUtf8() + "</display-name></channel>\n";
    // Holds 99 times for 98 programmes, because each stop is the next start. times[0] is 11:00 on
    // 1 May and times[98], 49 hours later, is 12:00 on 3 May.
    std::vector<QByteArray> times;
    for (int p = 0; p <= kProgrammes; ++p)
        times.push_back(xmltvTime(-3600 + p * 1800));
    for (int c = 0; c < kChannels; ++c) {
        const QByteArray id = "ch" + QByteArray::number(c) + ".cn";
        for (int p = 0; p < kProgrammes; ++p) {
            // Spreads the title pool over channels and slots without a random source: channel 200,
            // slot 10 gives (6200 + 70) % 5000 = 1270.
            const int title = (c * 31 + p * 7) % kTitles;
            guide += "<programme start=\"" + times[p] + "\" stop=\"" + times[p + 1] +
                     "\" channel=\"" + id + "\">\n  <title lang=\"zh\">节目 " +
                     QByteArray::number(title) + " &amp; 专题</title>\n  <desc lang=\"zh\">"
                     "本期节目介绍：精彩内容不容错过，更多详情请关注本频道的后续报道与专题节目安排。"
                     "</desc>\n</programme>\n";
        }
    }
    return guide + "</tv>\n";
}

// A short write ends the run, because every later figure would otherwise come from a truncated
// guide.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the bench guide");
}

// Registered although they do nothing, so that the yardstick also pays for Expat's calls into
// handlers.
void noStart(void*, const XML_Char*, const XML_Char**) {}
void noEnd(void*, const XML_Char*) {}
void noText(void*, const XML_Char*, int) {}

// Expat with empty handlers over the file's 256 KiB blocks, inflated first when gzip.
void yardstickParse(const QString& path, bool gzip) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetElementHandler(parser, noStart, noEnd);
    XML_SetCharacterDataHandler(parser, noText);
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // wrapper.
    if (gzip)
        inflateInit2(&stream, 16 + MAX_WBITS);
    QByteArray block(XmltvReader::kBlockBytes, Qt::Uninitialized);
    QByteArray out(XmltvReader::kBlockBytes, Qt::Uninitialized);
    while (true) {
        const qint64 read = file.read(block.data(), block.size());
        if (read <= 0)
            break;
        if (!gzip) {
            XML_Parse(parser, block.constData(), int(read), 0);
            continue;
        }
        stream.next_in = reinterpret_cast<Bytef*>(block.data());
        stream.avail_in = uInt(read);
        // One compressed block can inflate to many output blocks, so the output buffer is emptied
        // into Expat and offered again until the input block is used up.
        while (stream.avail_in > 0) {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            // What inflate left in avail_out is unused room, so the difference is the number of
            // bytes produced; a count of zero is fine for Expat.
            XML_Parse(parser, out.constData(), int(out.size() - stream.avail_out), 0);
            // Z_BUF_ERROR only means that no progress was possible with the present buffers, so it
            // doesn't end the block as the other errors do.
            if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR))
                break;
        }
    }
    // The empty final call tells Expat that the document is over, so it finishes whatever it still
    // holds from the last block.
    XML_Parse(parser, nullptr, 0, 1);
    if (gzip)
        inflateEnd(&stream);
    XML_ParserFree(parser);
}

// Compares with a fixed limit rather than a yardstick. A value equal to the goal is met, and a
// miss is only printed, so the later measurements still run.
void reportCeiling(const char* what, double value, const char* unit, double goal) {
    std::printf("%-44s %10.3f %-3s (goal ≤ %.2f %s) %s\n", what, value, unit, goal, unit,
                value <= goal ? "met" : "MISSED");
}

// Takes every sixth channel, from 0 to 299 × 6 = 1794, which stays below the 1,840 in the guide.
// Channel 0 must remain among them, since the memory check looks it up in the filtered index too.
XmltvScopeFilter filterOf300() {
    XmltvScopeFilter filter;
    for (int c = 0; c < 300; ++c)
        filter.nameKeys.insert(ChannelNameNormalizer::key(channelName(c * 6)));
    return filter;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Declared ahead of everything that uses its files, so the folder is removed only after those
    // objects are gone.
    QTemporaryDir dir;
    const QString plainPath = dir.filePath(u"guide.xml"_s);
    const QString gzipPath = dir.filePath(u"guide.xml.gz"_s);
    {
        // The inner scope frees the guide's bytes before anything is measured; both files are read
        // from disk from here on.
        const QByteArray guide = makeGuide();
        writeFile(plainPath, guide);
        writeFile(gzipPath, test::gzipped(guide, 6));
        std::printf("guide: %.1f MB plain, %.1f MB gzip, %d programmes\n", guide.size() / 1e6,
                    QFile(gzipPath).size() / 1e6, kChannels * kProgrammes);
    }
    const XmltvScopeFilter filter = filterOf300();
    // The scope is taken by value and moved into the request, so each call works on its own copy
    // and `filter` stays whole for the next.
    const auto build = [&](const QString& path, std::optional<XmltvScopeFilter> scope) {
        return buildXmltvGuideIndex({path, kNow, std::move(scope), {}, nullptr});
    };

    const double plainYard = bestSeconds(kRuns, [&] { yardstickParse(plainPath, false); });
    const double gzipYard = bestSeconds(kRuns, [&] { yardstickParse(gzipPath, true); });
    reportRatio("plain guide → index (s)",
                bestSeconds(kRuns, [&] { build(plainPath, std::nullopt); }), plainYard, "s", 1.6);
    reportRatio(".gz guide → index (s)", bestSeconds(kRuns, [&] { build(gzipPath, std::nullopt); }),
                gzipYard, "s", 1.6);
    // The filtered build is held against the same yardstick, which inflates and parses the whole
    // file.
    reportRatio(".gz guide → index of 300 channels (s)",
                bestSeconds(kRuns, [&] { build(gzipPath, filter); }), gzipYard, "s", 1.6);

    // Heap the index holds, and the peak the build reaches.
    for (const bool filtered : {false, true}) {
        // Hands free heap pages back to the system. Pages kept from earlier builds would already
        // count as resident, and the build could reuse them without showing a rise.
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        // Has to come before the build: VmHWM is a high-water mark and would otherwise still show
        // the peak from making the guide.
        resetPeakResident();
        const long rssBefore = statusKb("VmRSS:");
        // The index stays alive through the readings below, so the growth in allocated bytes is
        // what it holds once the build's temporary memory is released.
        auto index = build(gzipPath, filtered ? std::optional(filter) : std::nullopt);
        const double heldMiB = double(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        const double peakMiB = double(statusKb("VmHWM:") - rssBefore) / 1024.0;
        reportCeiling(filtered ? "index heap, 300 channels (MiB)" : "index heap (MiB)", heldMiB,
                      "MiB", filtered ? 1.5 : 6);
        reportCeiling(filtered ? "peak RSS rise, 300 channels (MiB)" : "peak RSS rise (MiB)",
                      peakMiB, "MiB", 32);
        // Guards the figures above, since an index that dropped programmes would look cheap. The
        // unfiltered and the filtered index must both hold all 98 for channel 0.
        if (index->programmesFor(channelName(0), std::nullopt).size() != std::size_t(kProgrammes))
            qFatal("the index lost programmes");
    }

    // The UI loop while a .gz guide arrives over loopback.
    {
        test::LoopbackHttpServer server;
        server.route("GET", "/guide.xml.gz", test::HttpReply::file(gzipPath));
        const QUrl url = server.url(u"/guide.xml.gz"_s);
        QNetworkAccessManager manager;
        const double bare = longestGapMs([&](std::function<void()> done) {
            // Both handlers share ownership of the file, because this function returns long before
            // the download ends.
            auto file = std::make_shared<QFile>(dir.filePath(u"bare.download"_s));
            file->open(QIODevice::WriteOnly | QIODevice::Truncate);
            QNetworkReply* reply = manager.get(QNetworkRequest(url));
            QObject::connect(reply, &QNetworkReply::readyRead, [reply, file] {
                file->write(reply->readAll());
            });
            QObject::connect(reply, &QNetworkReply::finished, [reply, file, done] {
                // Takes what arrived since the last readyRead before the file is closed.
                file->write(reply->readAll());
                file->close();
                // The reply is still emitting its own signal here, so its deletion waits for the
                // event loop.
                reply->deleteLater();
                done();
            });
        });
        XmltvSourceOptions options;
        const QString folder = dir.path();
        options.temporaryDirectory = [folder] { return folder; };
        XmltvEpgSource source(options);
        // Lives outside the coroutine so that the outcome can be checked once the loop has ended.
        std::shared_ptr<const XmltvGuideIndex> loadedIndex;
        const double ours = longestGapMs([&](std::function<void()> done) {
            spawn([&source, &loadedIndex, url, done]() -> QCoro::Task<> {
                QCoro::Task<XmltvLoadResult> loading = source.load(
                    url.toString(), CancelToken(), std::nullopt, std::nullopt, kNow, std::nullopt,
                    nullptr);
                const XmltvLoadResult result = co_await std::move(loading);
                if (const auto* loaded = std::get_if<XmltvLoaded>(&result))
                    loadedIndex = loaded->index;
                // Called for a failed load as well, so the wait ends either way; the index then
                // stays null and the check below stops the run.
                done();
            }, u"bench load"_s);
        });
        if (!loadedIndex)
            qFatal("the guide did not load");
        reportRatio("longest UI-loop gap, .gz over loopback (ms)", ours, bare, "ms", 2);
    }

    // One lookup of a channel with 98 programmes.
    {
        // Needs the unfiltered index: 1234 is no multiple of six, so the filter of 300 leaves that
        // channel out.
        const auto index = build(gzipPath, std::nullopt);
        const QString name = channelName(1234);
        constexpr int lookups = 20'000;
        QElapsedTimer timer;
        timer.start();
        // Counting the hits keeps the results in use and proves each lookup worked. The slot p = 2
        // starts exactly at kNow, so there is a programme to find every time.
        int found = 0;
        for (int i = 0; i < lookups; ++i)
            found += EpgNowNext::resolve(index->programmesFor(name, std::nullopt),
                                         Timestamp::fromMicros(kNow.microsSinceEpoch, true))
                         .isNotEmpty();
        // Nanoseconds to microseconds, then per lookup: 100 ms for 20,000 lookups is 5 µs each.
        const double micros = double(timer.nsecsElapsed()) / 1e3 / lookups;
        if (found != lookups)
            qFatal("the lookup found nothing");
        reportCeiling("programmesFor + resolve, 98 programmes (µs)", micros, "µs", 10);
    }

    // Keying a 20,000-channel playlist.
    {
        std::vector<GuideChannel> records;
        QStringList names;
        for (int i = 0; i < 20'000; ++i) {
            records.push_back({u"CCTV-%1 综合 [HD]"_s.arg(i), std::nullopt});
            names.append(records.back().name);
        }
        const double bare = bestSeconds(kRuns, [&] {
            QStringList keys;
            for (const QString& name : names)
                keys.append(ChannelNameNormalizer::key(name));
        });
        double ours = 1e9;
        // Timed by hand because each run needs a new scope, filled before the clock starts; a
        // reused one could profit from names keyed in an earlier run.
        for (int run = 0; run < kRuns; ++run) {
            auto scope = std::make_shared<XmltvChannelScope>();
            scope->addAll(records); // registering costs nothing until the names are keyed
            QElapsedTimer timer;
            timer.start();
            bench::await(scope->ready());
            ours = std::min(ours, double(timer.nsecsElapsed()) / 1e9);
        }
        reportRatio("scope ready, 20,000 names (ms)", ours * 1e3, bare * 1e3, "ms", 1.5);
    }
    return 0;
}
