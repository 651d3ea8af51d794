// The live page's channel list over a large IPTV list, with its yardsticks in the same run:
// - a search keystroke over 30,000 channels in 300 groups (LiveChannelSearch::find and the
//   rows' update, through the list's key handler) against a bare
//   QString::contains(q, Qt::CaseInsensitive) loop over the same names (goal: at most 1.5x);
// - the list's first frame in the tests' app window over 30,000 channels against the same
//   overlay over 300 (goal: at most 1.5x).
// Each ratio is printed at the end, from paired runs in this process.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/localization/locale_settings.h"
#include "presentation/pages/live/channel_list_model.h"
#include "support/app_view_fixture.h"
#include "support/qml_window_fixture.h"
#include "ui_frames.h"

// Times the channel list in two ways, typing into its model without a window and opening its
// overlay in a real one, each beside a cheaper yardstick. The generated groups feed both, and the
// bare loop reads its names from those same groups. Each benchmark leaves its median in the shared
// `figures`, which main() turns into ratios once all of them have run. The import links the
// statically built QML module, which the host page's `import Kestro` needs.
Q_IMPORT_QML_PLUGIN(KestroPlugin)

namespace {

using namespace kestro;

constexpr int kGroups = 300;
constexpr int kPerGroup = 100;
// The query after the timed keystroke, and the text typed before it.
const QString kQuery = QStringLiteral("cctv1");
// kQuery must equal this text plus the "1" that the timed key adds, or the bare loop would look
// for something other than what the model searches.
const QString kTypedBefore = QStringLiteral("cctv");

// Names as provider lists write them: Latin and Chinese, numbered, some with quality suffixes
// or separators.
QString benchChannelName(int group, int channel) {
    // Numbers channels across the whole list, so group 2, channel 5 is 205, and 205 % 6 = 1 picks
    // the first Chinese form.
    const int n = group * kPerGroup + channel;
    switch (n % 6) {
    case 0:
        // The remainder makes these names repeat: 18 gives "CCTV-1 HD", and so does 120. The
        // hyphen keeps a plain contains("cctv1") from matching them.
        return QStringLiteral("CCTV-%1 HD").arg(n % 17);
    case 1:
        return QString::fromUtf16(u"卫视频道 %1").arg(n);
    case 2:
        return QStringLiteral("Sports Channel %1 [FHD]").arg(n);
    case 3:
        return QStringLiteral("Movie%1 1080p").arg(n);
    case 4:
        return QString::fromUtf16(u"地方台-%1").arg(n);
    default:
        return QStringLiteral("News 24 (%1)").arg(n);
    }
}

// Gives each channel one line with its own address. Names are numbered by kPerGroup rather than
// perGroup, so the numbers stay distinct between groups only while perGroup is at most kPerGroup.
LiveChannelGroupList benchGroups(int groups, int perGroup) {
    std::vector<LiveChannelGroup> made;
    made.reserve(size_t(groups));
    for (int g = 0; g < groups; ++g) {
        LiveChannelGroup group{QStringLiteral("Group %1").arg(g), {}};
        group.channels.reserve(size_t(perGroup));
        for (int c = 0; c < perGroup; ++c) {
            const QString name = benchChannelName(g, c);
            group.channels.push_back(
                {name,
                 group.name,
                 {{QStringLiteral("http://127.0.0.1:9/live/%1/%2.m3u8").arg(g).arg(c),
                   std::nullopt,
                   {}}},
                 std::nullopt});
        }
        made.push_back(std::move(group));
    }
    return makeLiveChannelGroupList(std::move(made));
}

// Built once and shared, so the search, the bare loop and the large first-frame run use the same
// channels.
const LiveChannelGroupList& bigGroups() {
    static const LiveChannelGroupList groups = benchGroups(kGroups, kPerGroup);
    return groups;
}

const QStringList& bigNames() {
    static const QStringList names = [] {
        QStringList all;
        for (const LiveChannelGroup& group : *bigGroups())
            for (const LiveChannel& channel : group.channels)
                all << channel.name;
        return all;
    }();
    return names;
}

// Returns 0 for no samples, which ratio() in main() then treats as no figure. For 200 samples it
// is the mean of values[99] and values[100].
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A figure stays 0 if its benchmark did not run, for instance when a filter left it out.
struct Figures {
    double keystrokeMs = 0;
    double bareContainsMs = 0;
    double firstFrameBigMs = 0;
    double firstFrameSmallMs = 0;
};
Figures figures;

void BM_ChannelSearchKeystroke(benchmark::State& state) {
    ChannelListModel model;
    model.setGroups(QVariant::fromValue(bigGroups()));
    // No QML engine creates this model, so the call an engine would make after setting the
    // properties is made by hand.
    model.componentComplete();
    // The first search makes the names' keys; every later keystroke reuses them.
    for (const QChar c : kTypedBefore)
        model.handleKey(Qt::Key_unknown, false, QString(c));
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // Extends the query from "cctv" to "cctv1"; only this call lies between the two clock
        // readings.
        model.handleKey(Qt::Key_1, false, QStringLiteral("1"));
        const double ms = clock.nsecsElapsed() / 1e6;
        times.push_back(ms);
        // Manual time is given in seconds: 0.25 ms becomes 0.00025.
        state.SetIterationTime(ms / 1e3);
        state.PauseTiming();
        // Takes the "1" back, so that each pass times the same step from "cctv" instead of an ever
        // longer query. The sample has already been read by then.
        model.handleKey(Qt::Key_Backspace, false, {});
        state.ResumeTiming();
    }
    if (model.query() != kTypedBefore)
        state.SkipWithError("the keys did not type the query");
    // Read after the last Backspace, so this counts the rows for "cctv", not those for the timed
    // query.
    state.counters["hits"] = double(model.rows()->rowCount());
    figures.keystrokeMs = median(times);
    state.counters["p50_ms"] = figures.keystrokeMs;
}
BENCHMARK(BM_ChannelSearchKeystroke)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareContainsLoop(benchmark::State& state) {
    const QStringList& names = bigNames();
    std::vector<double> times;
    int hits = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // Reset on each pass, so the counter reports the hits of one pass, not the sum of 200.
        hits = 0;
        for (const QString& name : names)
            hits += name.contains(kQuery, Qt::CaseInsensitive) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
        const double ms = clock.nsecsElapsed() / 1e6;
        times.push_back(ms);
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["hits"] = hits;
    figures.bareContainsMs = median(times);
    state.counters["p50_ms"] = figures.bareContainsMs;
}
BENCHMARK(BM_BareContainsLoop)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// A page that opens the list as the live page does, in a Loader, on channel 50 of group 150
// (of group 1 for the small list).
const QByteArray kBenchListHost = R"(
import QtQuick
import Kestro

Item {
    id: page
    objectName: "benchListHost"
    property bool open: false
    property var groups
    property int currentGroup
    property int playing
    Loader {
        anchors.fill: parent
        active: page.open
        sourceComponent: ChannelListOverlay {
            objectName: "benchChannelList"
            groups: page.groups
            currentGroupIndex: page.currentGroup
            playingIndex: page.playing
        }
    }
}
)";

void BM_ChannelListFirstFrame(benchmark::State& state) {
    const int groups = int(state.range(0));
    // The small list has 3 groups of 100, so 300 channels against 30,000. It is made before the
    // clock starts.
    const LiveChannelGroupList list =
        groups == kGroups ? bigGroups() : benchGroups(groups, kPerGroup);
    LocaleSettings::instance().setLocale(AppLocale::en);
    test::AppViewFixture app;
    QQuickItem* page = app.showPage(kBenchListHost, QStringLiteral("benchListHost"));
    if (!page) {
        state.SkipWithError("the host page did not come");
        return;
    }
    page->setProperty("groups", QVariant::fromValue(list));
    page->setProperty("currentGroup", groups / 2);
    // The playing index counts across all groups. Integer division comes first: 300 / 2 * 100 + 50
    // = 15050, and 3 / 2 * 100 + 50 = 150. Either way it is row 50 of the current group, the row
    // waited for below.
    page->setProperty("playing", groups / 2 * kPerGroup + 50);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // Activates the Loader, which creates the overlay within this call, so its creation is
        // part of the measured time.
        page->setProperty("open", true);
        QPointer<QQuickItem> overlay;
        // Finding the overlay alone is not enough: the wait ends once the playing channel's row
        // exists, and the frame after it is timed too.
        const bool shown = bench::turnUntil([&] {
            overlay = test::findVisualItem(page, QStringLiteral("benchChannelList"));
            return overlay && test::findVisualItem(overlay, QStringLiteral("channel-row-50"));
        });
        bench::waitForFrame(app.window());
        const double ms = clock.nsecsElapsed() / 1e6;
        times.push_back(ms);
        state.SetIterationTime(ms / 1e3);
        if (!shown) {
            state.SkipWithError("the list never showed the playing channel's row");
            break;
        }
        state.PauseTiming();
        page->setProperty("open", false);
        // The Loader deletes its item later, so the deferred deletes are sent explicitly until the
        // pointer clears. An overlay still alive could be found by the next pass's search and end
        // its wait too early.
        bench::turnUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return overlay.isNull();
        }, std::chrono::seconds(5));
        // Lets the window draw without the list, so that this frame does not fall into the next
        // sample.
        bench::waitForFrame(app.window());
        state.ResumeTiming();
    }
    const double p50 = median(times);
    (groups == kGroups ? figures.firstFrameBigMs : figures.firstFrameSmallMs) = p50;
    state.counters["channels"] = double(groups) * kPerGroup;
    state.counters["p50_ms"] = p50;
}
BENCHMARK(BM_ChannelListFirstFrame)
    ->Arg(3)
    ->Arg(kGroups)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A yardstick of 0 means its benchmark left no figure; the ratio is then printed as 0.00x
    // instead of dividing by zero.
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
    std::printf("search keystroke / bare contains loop: %.2fx (goal <= 1.5x; %.3f vs %.3f ms)\n",
                ratio(figures.keystrokeMs, figures.bareContainsMs), figures.keystrokeMs,
                figures.bareContainsMs);
    std::printf("first frame, 30,000 / 300 channels: %.2fx (goal <= 1.5x; %.2f vs %.2f ms)\n",
                ratio(figures.firstFrameBigMs, figures.firstFrameSmallMs),
                figures.firstFrameBigMs, figures.firstFrameSmallMs);
    return 0;
}
