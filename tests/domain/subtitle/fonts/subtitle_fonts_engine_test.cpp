// libass on a real core draws from the engine folder's fonts only: the bundled collection is
// loaded from config-dir/fonts, Chinese text finds its glyphs there, and a code point outside
// it is reported as a glyph failure.
#include <gtest/gtest.h>

#include <QByteArray>
#include <vector>

#include "core/storage/bundled_subtitle_fonts.h"
#include "domain/engine/bare_core.h"
#include "domain/engine/core_test_clients.h"
#include "domain/engine/mpv_channel.h"
#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// Plays one generated clip through a real core and compares what libass says with what the bundled
// font can draw. Two clients watch the same core: an MpvChannel turns glyph failures and the end
// of the file into signals, while a plain log client gathers the lines about font files. A single
// polling loop renders frames and drains the log client until the file ends. The expectations on
// both collections run only after the core has shut down.
class SubtitleFontsEngineTest : public test::TempDirTest {};

TEST_F(SubtitleFontsEngineTest, LibassLoadsTheBundledFontAndReportsOnlyWhatItLacks) {
    const QString engineFolder = temp.filePath(QStringLiteral("engine_config"));
    // The folder has to be filled before the core is created with it as config-dir. An ASSERT
    // stops the test here, because without the font every later expectation would fail for a
    // misleading reason.
    ASSERT_EQ(mirrorBundledSubtitleFonts(engineFolder, bundledSubtitleFontsDirectory()),
              std::nullopt);
    // The first cue must draw without a report. The second ends in U+10FFFD, a private-use code
    // point the collection lacks, so it is the one glyph expected to fail.
    const QString path = test::ClipMaker(temp.path())
                             .make({.duration = 3000ms,
                                    .subtitle = test::ClipSubtitle{
                                        .language = QStringLiteral("chi"),
                                        .cues = {{0ms, 1400ms, QStringLiteral("这是我们的中文字幕")},
                                                 {1500ms, 3000ms,
                                                  QStringLiteral("Kestro ") +
                                                      QString::fromUcs4(U"\U0010FFFD")}}}});
    // No font provider: libass sees only the folder's fonts, never the system's.
    test::BareCore core({{"vo", "libmpv"},
                         {"ao", "null"},
                         {"config", "yes"},
                         {"config-dir", engineFolder},
                         {"sub-font-provider", "none"},
                         {"sub-font", "Noto Sans CJK SC"}});
    MpvChannel channel;
    const qint64 address = core.address();
    runTask(channel.open([address]() -> QCoro::Task<qint64> { co_return address; }, {}));
    std::vector<StampedGlyphFailure> reports;
    QObject::connect(&channel, &MpvChannel::subtitleGlyphFailure,
                     [&](const StampedGlyphFailure& failure) { reports.push_back(failure); });
    // The flag latches: once the end has been seen, later file events cannot clear it.
    bool ended = false;
    QObject::connect(&channel, &MpvChannel::fileEvent, [&](const MpvFileEvent& event) {
        ended = ended || std::holds_alternative<MpvFileEnded>(event);
    });
    // Log messages are requested before loadfile, so the font lines printed while the clip opens
    // are already queued for this client.
    test::TestClient logs(core, "test_logs");
    core.mpv().mpv_request_log_messages(logs.get(), "v");
    QStringList fontLines;
    {
        // The inner scope ends the render before the core shuts down; libmpv requires a render
        // context to be freed before its core.
        test::SoftwareRender render(core);
        ASSERT_TRUE(render.created());
        EXPECT_EQ(runTask(channel.set("sid", "1")), 0);
        EXPECT_EQ(runTask(channel.command({"loadfile", path, "append-play"})), 0);
        // The predicate does the work as well as the waiting. With vo=libmpv a frame is drawn only
        // when the client renders it, so without renderIfDue no subtitle glyph would be looked up.
        test::processEventsUntil(
            [&] {
                render.renderIfDue();
                // A timeout of 0 returns at once, with MPV_EVENT_NONE when the queue is empty. An
                // event's data lasts only until the next wait on the same handle, so the text is
                // copied into a QString first.
                for (mpv_event* e = core.mpv().mpv_wait_event(logs.get(), 0);
                     e->event_id != MPV_EVENT_NONE; e = core.mpv().mpv_wait_event(logs.get(), 0)) {
                    const auto* line = static_cast<mpv_event_log_message*>(e->data);
                    if (e->event_id == MPV_EVENT_LOG_MESSAGE &&
                        QByteArray(line->text).contains("font file"))
                        fontLines << QString::fromUtf8(line->text).trimmed();
                }
                return ended;
            },
            20s);
    }
    logs.destroy();
    core.shutdown();

    EXPECT_TRUE(fontLines.contains(QStringLiteral("Loading font file '") + engineFolder +
                                   QStringLiteral("/fonts/NotoSansCJK-Regular.ttc'")))
        << fontLines.join(QLatin1Char('\n')).toStdString();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(reports.empty());
    for (const StampedGlyphFailure& report : reports)
        EXPECT_EQ(report.failure.codepoint, 0x10FFFD) << report.failure.toString().toStdString();
}

} // namespace
} // namespace kestro
