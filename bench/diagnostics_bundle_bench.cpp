// The diagnostics bundle over a full folder: 30 MiB of engine log sessions, 10 MiB of app logs
// and 8 exit records, their lines full of token URLs, headers and user names.
// Yardstick, measured in the same run: the same files read, redacted with redactFreeText and
// deflated with zlib one after another on one thread.
// Goals: the bundle ≤ 1.5× the yardstick; the UI loop's longest gap while it builds ≤ 1/20 of
// the build; the peak RSS rise while it builds ≤ 3× the files' bytes.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <zlib.h>

#include "await_task.h"
#include "core/logging/log_redaction.h"
#include "domain/diagnostics/diagnostics_bundle.h"
#include "domain/diagnostics/diagnostics_paths.h"
#include "domain/diagnostics/exit_history_store.h"
#include "resident_memory.h"
#include "timing_report.h"
#include "toolkit/async/spawn.h"

namespace {

using namespace kestro;
using namespace Qt::StringLiterals;

constexpr int kRuns = 3;
constexpr qint64 kEngineSessionBytes = 10 << 20; // three sessions: 30 MiB
constexpr qint64 kAppLogBytes = 2 << 20;         // five files: 10 MiB
constexpr int kExitRecords = 8;

// Lines as the engine writes them with the switch on, a token URL among every few.
QByteArray engineLines(qint64 bytes, int seed) {
    // The loop stops at the first line that reaches bytes, so the result overshoots by less than
    // one line; the 256 spare bytes hold that without a second allocation.
    QByteArray out;
    out.reserve(bytes + 256);
    for (int i = 0; out.size() < bytes; ++i) {
        // A number that changes with each line keeps whole lines from repeating, which would
        // deflate far too well. Seeds lie 1,000,003 apart: seed 2 with i = 5 gives 2,000,011.
        const QByteArray n = QByteArray::number(seed * 1'000'003 + i);
        // Cases 0, 2 and 4 carry a key, a header token and a home folder; the other three have
        // nothing of the kind, so redaction also has to pass over plain lines.
        switch (i % 6) {
        case 0:
            out += "[ffmpeg] v: Opening 'http://192.168.1.20:8096/Videos/" + n +
                   "/stream.mkv?api_key=9f8e7d6c5b4a" + n + "&Static=true' for reading\n";
            break;
        case 1:
            out += "[vd] v: Decoder format: 1920x1080 yuv420p bt.709/bt.709/bt.1886/limited\n";
            break;
        case 2:
            out += "[cplayer] v: Set property: http-header-fields=\"Authorization: Bearer eyJ" + n +
                   "abc.def\" -> 1\n";
            break;
        case 3:
            out += "[demux] v: demuxer read " + n + " bytes of packets, cache 12.4 MiB\n";
            break;
        case 4:
            out += "[file] v: Opening /home/alice/Videos/Holiday " + n + ".mkv\n";
            break;
        default:
            out += "[ao/pulse] v: frame " + n + " pts 123.456 diff -0.002 speed 1.000000\n";
            break;
        }
    }
    return out;
}

QByteArray appLogLines(qint64 bytes, int seed) {
    QByteArray out;
    out.reserve(bytes + 256);
    for (int i = 0; out.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(seed * 1'000'003 + i);
        // The + binds tighter than ?:, so each branch builds its whole line before += appends it.
        // Two lines in three carry a credential in their URL.
        out += i % 3 == 0 ? "2026-06-10T14:03:07.123 [INFO] [Player] open http://kestro:pass" + n +
                                "@nas.local/dav/Movies/" + n + ".mkv\n"
               : i % 3 == 1
                   ? "2026-06-10T14:03:07.124 [WARN] [MediaServer] GET https://jf.example/Items?"
                     "X-Emby-Token=" +
                         n + "deadbeef failed: timeout\n"
                   : "2026-06-10T14:03:07.125 [DEBUG] [Library] scanned " + n + " folders\n";
    }
    return out;
}

// Ends the program on a failed open or a short write, since the byte count in BenchFolder assumes
// that each file is whole.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the bench files");
}

// engine, app and records are what the bundle's sources hand out; all and bytes cover the same
// files for the yardstick and the memory ratio. The two views must agree, or the ratios compare
// different work.
struct BenchFolder {
    QStringList engine;
    QStringList app;
    std::vector<StoredExitRecord> records;
    QStringList all;
    qint64 bytes = 0;
};

BenchFolder makeFolder(const QString& root) {
    BenchFolder folder;
    // Every file enters the folder through here, so all and bytes cannot miss one. It returns the
    // path so that the call can stand where the path is needed.
    const auto add = [&](const QString& path, const QByteArray& bytes) {
        writeFile(path, bytes);
        folder.all << path;
        folder.bytes += bytes.size();
        return path;
    };
    // Three files for each record, 24 in all; with the three sessions and five app logs that makes
    // 32.
    for (int r = 0; r < kExitRecords; ++r) {
        const QString base = root + u"/diagnostics/exit/%1_ANR"_s.arg(1000 + r);
        StoredExitRecord record;
        record.recordPath =
            add(base + u".json"_s, R"({"timestampMs":)" + QByteArray::number(1000 + r) +
                                       R"(,"reasonName":"ANR","description":"input dispatch"})");
        record.tracePbOrTextPath = add(base + u".anr.txt"_s, engineLines(64 << 10, r));
        record.decodedTextPath = add(base + u".txt"_s, engineLines(4 << 10, r));
        folder.records.push_back(record);
    }
    for (int s = 3; s >= 1; --s)
        folder.engine << add(root + u"/diagnostics/mpv/mpv-2026061%1-140000.log"_s.arg(s),
                             engineLines(kEngineSessionBytes, s));
    for (int n = 0; n < 5; ++n)
        folder.app << add(root + u"/logs/kestro_log.%1.txt"_s.arg(n), appLogLines(kAppLogBytes, n));
    return folder;
}

// The same files read, redacted and deflated (raw deflate, as a ZIP member) on one thread.
qint64 yardstick(const QStringList& files) {
    qint64 packed = 0;
    for (const QString& path : files) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Decoded to UTF-16, redacted and encoded again, so the yardstick pays for the text
        // conversions too.
        const QByteArray text = redactFreeText(QString::fromUtf8(file.readAll())).toUtf8();
        z_stream stream{};
        deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        // deflateBound comes after deflateInit2 because the bound depends on the stream's
        // settings. Room for the worst case lets a single deflate call with Z_FINISH complete the
        // stream.
        QByteArray out(qsizetype(deflateBound(&stream, uLong(text.size()))), Qt::Uninitialized);
        // zlib's next_in is not const by default, though deflate only reads from it.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
        stream.avail_in = uInt(text.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FINISH);
        packed += qint64(stream.total_out);
        deflateEnd(&stream);
    }
    return packed;
}

// Blocks until the archive is whole. main must have filled in DiagnosticsPaths and
// DiagnosticsBundleSources first; the callback given here adds only a tiny JSON object.
QByteArray buildBundle() {
    return bench::await(buildDiagnosticsZip([]() -> QCoro::Task<nlohmann::ordered_json> {
        co_return nlohmann::ordered_json{{"keys", nlohmann::ordered_json::array()}};
    }));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const BenchFolder folder = makeFolder(dir.path());
    DiagnosticsPaths::instance().baseDirectory = dir.path();
    DiagnosticsBundleSources& sources = DiagnosticsBundleSources::instance();
    // This source and the next two capture folder by reference; it lives until main returns, after
    // the last build.
    sources.appLogFiles = [&]() -> QCoro::Task<QStringList> { co_return folder.app; };
    sources.mpvSessions = [&]() -> QCoro::Task<QStringList> { co_return folder.engine; };
    sources.exitRecords = [&]() -> QCoro::Task<std::vector<StoredExitRecord>> {
        co_return folder.records;
    };
    sources.engineInterfaceReport = []() -> QCoro::Task<std::optional<QString>> {
        co_return std::nullopt;
    };
    std::printf("files: %lld bytes in %lld files\n", static_cast<long long>(folder.bytes),
                static_cast<long long>(folder.all.size()));

    // The peak first, before the timed runs have grown the heap.
    malloc_trim(0);
    // Making the files took buffers of up to 10 MiB; without the reset VmHWM would still include
    // that earlier peak.
    resetPeakResident();
    const long rssBefore = statusKb("VmRSS:");
    const qsizetype archiveBytes = buildBundle().size();
    // Both figures are in kB, so dividing by 1024 gives MiB. A rise of 61,440 kB is 60 MiB, about
    // 1.5 times the roughly 40.5 MiB of files; the limit of 3.0 lies near 122 MiB.
    const double riseMiB = double(statusKb("VmHWM:") - rssBefore) / 1024.0;
    const double contentMiB = double(folder.bytes) / (1024.0 * 1024.0);
    std::printf("archive: %lld bytes\n", static_cast<long long>(archiveBytes));
    reportRatio("peak RSS rise / files' bytes (MiB)", riseMiB, contentMiB, "MiB", 3.0);

    qint64 packed = 0;
    const double yard = bestSeconds(kRuns, [&] { packed = yardstick(folder.all); });
    std::printf("yardstick deflated: %lld bytes\n", static_cast<long long>(packed));
    // The same kRuns as the yardstick, so neither side gets more tries at a good time.
    const double bundle = bestSeconds(kRuns, [] { buildBundle(); });
    reportRatio("bundle build (s)", bundle, yard, "s", 1.5);

    // The UI loop's longest gap while one build runs on it.
    QElapsedTimer whole;
    whole.start();
    const double gapMs = longestGapMs([](std::function<void()> done) {
        // Started as a task and not awaited, so the loop can turn while the build runs. done is
        // called only after the zip is complete, and the task holds its own copy because this
        // lambda's parameter is gone once it returns.
        spawn(
            [done]() -> QCoro::Task<> {
                co_await buildDiagnosticsZip([]() -> QCoro::Task<nlohmann::ordered_json> {
                    co_return nlohmann::ordered_json::object();
                });
                done();
            },
            u"bench bundle"_s);
    });
    // whole is read after longestGapMs has returned, so it spans the full build. A build of 2,000
    // ms allows a gap of 100 ms.
    reportRatio("longest UI-loop gap / build (ms)", gapMs, double(whole.nsecsElapsed()) / 1e6, "ms",
                1.0 / 20);
    return 0;
}
