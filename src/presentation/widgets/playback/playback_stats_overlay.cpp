/*
 * Builds the rows of the playback statistics overlay and keeps them fresh while playback runs.
 * After start(), a repeating timer runs poll(), which reads the engine's property texts, folds
 * them into display strings, asks for display and layer facts, and composes a new StatsModel.
 * Setting that model rebuilds the rows, which columns() splits to fit the window. The facts come
 * through replaceable functions in sources_, given by setSources() before start() or filled from
 * the registry. A figure that could not be refreshed mostly keeps its last value and is dimmed
 * through the stale flags.
 */
#include "presentation/widgets/playback/playback_stats_overlay.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/localization/texts.h"
#include "domain/diagnostics/engine_environment.h"
#include "domain/diagnostics/exit_history_store.h"
#include "domain/player/engine_writes.h"
#include "domain/player/player_notifier.h"
#include "domain/player/player_providers.h"
#include "domain/player/video_plane_switch.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "domain/subtitle/osd_plane.h"
#include "domain/subtitle/subtitle_notifier.h"
#include "domain/subtitle/subtitle_providers.h"
#include "player/native/native_player.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/clock.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

// Counted in UTF-16 code units, with the closing ellipsis included, so the kept text is at most 83
// units long.
constexpr qsizetype kHudValueMax = 84;
const QString kEllipsis = QStringLiteral("\u2026");

} // namespace

QString HudRow::toString() const {
    return QStringLiteral("HudRow(") + label + QStringLiteral(": ") + value +
           (warn ? QStringLiteral(", warn)") : QStringLiteral(")"));
}

// Shortens at a space where it can. Words are added while the result plus the ellipsis still fits
// in 84 units. A first word that is already too long leaves nothing kept, and the text is then cut
// inside that word.
QString capHudValue(const QString& text) {
    if (text.size() <= kHudValueMax)
        return text;
    QString kept;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString candidate = kept.isEmpty() ? word : kept + QLatin1Char(' ') + word;
        // The extra 1 is the ellipsis: a candidate of 83 units is kept, one of 84 ends the loop.
        if (candidate.size() + 1 > kHudValueMax)
            break;
        kept = candidate;
    }
    if (!kept.isEmpty())
        return kept + kEllipsis;
    // The text is at least 85 units long here, so both indexes below are in range. If the cut
    // would fall between the two halves of a surrogate pair, it moves one unit back so that no
    // lone half is left before the ellipsis.
    qsizetype cut = kHudValueMax - 1;
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut) + kEllipsis;
}

std::optional<double> parseHudNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Zero, negative and unreadable rates give an empty text, which hides the row. "2500000" gives
// "2.5 Mbps", and "128000" is below one megabit and gives "128 kbps".
QString formatHudBitrate(const QString& bitsPerSecond) {
    const std::optional<double> value = parseHudNumber(bitsPerSecond);
    if (!value || *value <= 0)
        return {};
    const double mbps = *value / 1'000'000;
    if (mbps >= 1)
        return QString::number(mbps, 'f', 1) + QStringLiteral(" Mbps");
    return QString::number(std::llround(*value / 1'000)) + QStringLiteral(" kbps");
}

// Takes bytes per second, unlike formatHudBitrate(), and multiplies by 8 before handing over:
// "250000" becomes 2000000 bits and reads "2.0 Mbps". Zero is answered here as "0 kbps", since a
// stalled input is worth showing while formatHudBitrate() would return an empty text for it.
QString formatHudInputRate(const QString& bytesPerSecond) {
    const std::optional<double> value = parseHudNumber(bytesPerSecond);
    if (!value || *value < 0)
        return {};
    if (*value == 0)
        return QStringLiteral("0 kbps");
    // The shortest form that reads back to the same double, so the trip through text loses
    // nothing.
    return formatHudBitrate(QString::number(*value * 8, 'g', QLocale::FloatingPointShortest));
}

// Counts how often the same text came again in a row. The first sighting counts as zero repeats,
// so three equal readings give two. It compares texts, not numbers, and has to run once per
// reading for the count to mean anything.
void HudInputRateTracker::observe(const QString& text) {
    if (last_ == text) {
        ++repeats_;
        return;
    }
    last_ = text;
    repeats_ = 0;
}

// An unchanged rate is taken as frozen only while buffering; during normal playback equal readings
// prove nothing. A missing reading, held as an empty text, does not count as frozen however often
// it repeats.
bool HudInputRateTracker::isFrozen(bool buffering) const {
    return buffering && last_ && !last_->isEmpty() && repeats_ >= kFrozenRepeats;
}

namespace {

QString oneDecimal(double value) { return QString::number(value, 'f', 1); }
QString noDecimals(double value) { return QString::number(value, 'f', 0); }

// Whole numbers only: "12" is read, while "12.5" or an empty text gives no value rather than zero,
// so the caller picks the fallback.
std::optional<qint64> parseHudInteger(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Drops the empty parts first, so a missing fact leaves no doubled or dangling separator. With no
// part left the result is empty, which hides the row.
QString joinedNonEmpty(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept.append(part);
    return kept.join(QStringLiteral(" \u00b7 "));
}

// Turns two running totals into drops per second. Going from 10 to 14 over 2 seconds gives
// "2.0/s". Dashes stand in when there is no earlier reading (a negative previousVo), when a total
// went down and the difference would be negative, or when no time passed, which would divide by
// zero.
QString dropRates(qint64 vo, qint64 decoder, qint64 previousVo, qint64 previousDecoder,
                  double elapsed) {
    if (previousVo < 0 || vo < previousVo || decoder < previousDecoder || elapsed <= 0)
        return QStringLiteral("vo \u2014  \u00b7 dec \u2014");
    return QStringLiteral("vo ") + oneDecimal(double(vo - previousVo) / elapsed) +
           QStringLiteral("/s \u00b7 dec ") + oneDecimal(double(decoder - previousDecoder) / elapsed) +
           QStringLiteral("/s");
}

// The enum's name without its type ("GpuFallbackState.active" gives "active").
QString nameOf(const QString& text) { return text.mid(text.lastIndexOf(QLatin1Char('.')) + 1); }

// The names are handed to the view as the "style" value of a row in columns(), so they must match
// what the view compares against.
QString styleName(StatsValueStyle style) {
    switch (style) {
    case StatsValueStyle::dim:
        return QStringLiteral("dim");
    case StatsValueStyle::warn:
        return QStringLiteral("warn");
    case StatsValueStyle::plain:
        break;
    }
    return QStringLiteral("plain");
}

} // namespace

// The names sent to the engine on each read. fold() looks its values up by these same names, and a
// name missing here reads there as an empty text, so a new figure needs an entry in both places.
const QStringList& statsEngineProperties() {
    static const QStringList names = {
        QStringLiteral("estimated-vf-fps"),     QStringLiteral("video-bitrate"),
        QStringLiteral("audio-bitrate"),        QStringLiteral("cache-speed"),
        QStringLiteral("demuxer-cache-duration"), QStringLiteral("frame-drop-count"),
        QStringLiteral("decoder-frame-drop-count"), QStringLiteral("hwdec-current"),
        QStringLiteral("current-vo"),           QStringLiteral("dwidth"),
        QStringLiteral("dheight"),              QStringLiteral("android-surface-size"),
        QStringLiteral("current-ao"),           QStringLiteral("audio-params/hr-channels"),
        QStringLiteral("audio-out-params/hr-channels")};
    return names;
}

// Turns one reading into display texts under fixed keys. It also carries state from one reading to
// the next (the latched output, the drop totals, the repeat count), so it must be called once for
// each successful reading. Each key is written even when its text is empty, which lets compose()
// clear a figure that has gone.
QVariantMap StatsEngineFolder::fold(const MpvPropertyTexts& values,
                                    std::optional<double> elapsedSeconds) {
    const auto text = [&](const char* name) { return values.value(QLatin1String(name)); };

    const QString vo = text("current-vo");
    // Keeps the last real output name, so a moment with none, or with "null", neither blanks the
    // row nor counts as a change. The first name counts too: "gpu", "null", "gpu" stays at ×1, and
    // another name after that gives ×2.
    if (!vo.isEmpty() && vo != u"null" && vo != latchedVo_) {
        latchedVo_ = vo;
        ++voSwitches_;
    }
    inputRate_.observe(text("cache-speed"));

    QVariantMap map;
    const std::optional<double> fps = parseHudNumber(text("estimated-vf-fps"));
    map[QStringLiteral("fps")] = fps && *fps > 0 ? oneDecimal(*fps) : QString();
    map[QStringLiteral("vBitrate")] = formatHudBitrate(text("video-bitrate"));
    map[QStringLiteral("aBitrate")] = formatHudBitrate(text("audio-bitrate"));
    map[QStringLiteral("inputRate")] = formatHudInputRate(text("cache-speed"));
    const std::optional<double> buffer = parseHudNumber(text("demuxer-cache-duration"));
    map[QStringLiteral("buffer")] =
        buffer && *buffer >= 0 ? oneDecimal(*buffer) + QLatin1Char('s') : QString();

    const qint64 voDrops = parseHudInteger(text("frame-drop-count")).value_or(0);
    const qint64 decoderDrops = parseHudInteger(text("decoder-frame-drop-count")).value_or(0);
    // Without an elapsed time, as on the first reading, 0 is passed and the row shows dashes. The
    // stored totals may be replaced only after this call, or the differences would come out as
    // zero.
    map[QStringLiteral("dropped")] = dropRates(voDrops, decoderDrops, previousVoDrops_,
                                               previousDecoderDrops_, elapsedSeconds.value_or(0));
    previousVoDrops_ = voDrops;
    previousDecoderDrops_ = decoderDrops;

    const QString hwdecText = text("hwdec-current");
    // The engine's "no" means no hardware decoding. It is turned into an empty text, which hides
    // the decoder row and leaves the hwdec part out of the output row.
    const QString hwdec = hwdecText == u"no" ? QString() : hwdecText;
    map[QStringLiteral("hwdec")] = hwdec;
    map[QStringLiteral("mpvVo")] =
        latchedVo_.isEmpty()
            ? QString()
            : latchedVo_ + QStringLiteral(" \u00d7") + QString::number(voSwitches_) +
                  (hwdec.isEmpty() ? QString() : QStringLiteral(" \u00b7 hwdec ") + hwdec);

    const std::optional<qint64> width = parseHudInteger(text("dwidth"));
    const std::optional<qint64> height = parseHudInteger(text("dheight"));
    const QString surfaceSize = text("android-surface-size");
    // Needs both sides above zero. For 1920 by 1080 without a surface size it reads "dw 1920x1080
    // · ass —".
    map[QStringLiteral("mpvSize")] =
        width && height && *width > 0 && *height > 0
            ? QStringLiteral("dw ") + QString::number(*width) + QLatin1Char('x') +
                  QString::number(*height) + QStringLiteral(" \u00b7 ass ") +
                  (surfaceSize.isEmpty() ? QStringLiteral("\u2014") : surfaceSize)
            : QString();

    const QString ao = text("current-ao");
    const QString inLayout = text("audio-params/hr-channels");
    const QString outLayout = text("audio-out-params/hr-channels");
    QString audioOut;
    // The row appears as soon as one of the three facts is known. If just one layout is known the
    // other shows as a dash, so "stereo" in and nothing out reads "stereo → —". With neither
    // layout the arrow is left out.
    if (!ao.isEmpty() || !inLayout.isEmpty() || !outLayout.isEmpty()) {
        const QString dash = QStringLiteral("\u2014");
        audioOut = joinedNonEmpty(
            {ao.isEmpty() ? QString() : QStringLiteral("ao ") + ao,
             inLayout.isEmpty() && outLayout.isEmpty()
                 ? QString()
                 : (inLayout.isEmpty() ? dash : inLayout) + QStringLiteral(" \u2192 ") +
                       (outLayout.isEmpty() ? dash : outLayout)});
    }
    map[QStringLiteral("audioOut")] = audioOut;
    return map;
}

// Fixes the order of the rows and decides which are shown and in what style. It works from the
// model alone, so the same model gives the same rows apart from the translated texts.
std::vector<StatsRow> statsRowsOf(const StatsModel& m) {
    std::vector<StatsRow> rows;
    // Engine figures and frame-timing figures age separately, so each group is dimmed by its own
    // flag.
    const StatsValueStyle engine = m.engineStale ? StatsValueStyle::dim : StatsValueStyle::plain;
    const StatsValueStyle timing = m.timingStale ? StatsValueStyle::dim : StatsValueStyle::plain;
    const QString dash = QStringLiteral("\u2014");
    const auto add = [&](const char* id, const QString& value, StatsValueStyle style) {
        rows.push_back({trId(id), value, style});
    };
    // For facts that may be missing: an empty value leaves the row out. Rows that go through add()
    // directly keep their place and show a dash or "0" instead.
    const auto addShown = [&](const char* id, const QString& value, StatsValueStyle style) {
        if (!value.isEmpty())
            add(id, value, style);
    };

    for (const HudRow& row : m.extraRows)
        rows.push_back({row.label, row.value, row.warn ? StatsValueStyle::warn : StatsValueStyle::plain});
    add("player.stats.resolution", m.resolution.isEmpty() ? dash : m.resolution,
        StatsValueStyle::plain);
    addShown("player.stats.video", m.videoCodec, StatsValueStyle::plain);
    addShown("player.stats.audio", m.audioCodec, StatsValueStyle::plain);
    addShown("player.stats.fps", m.fps, engine);
    addShown("player.stats.videoBitrate", m.vBitrate, engine);
    // A frozen input rate is dimmed even when the engine reading itself is fresh.
    addShown("player.stats.netIn", m.inputRate, m.inputFrozen ? StatsValueStyle::dim : engine);
    addShown("player.stats.audioBitrate", m.aBitrate, engine);
    addShown("player.stats.buffer", m.buffer, engine);
    addShown("player.stats.decoder", m.hwdec, engine);
    add("player.stats.dropped", m.dropped.isEmpty() ? QStringLiteral("0") : m.dropped, engine);
    if (m.frameTiming) {
        if (m.danmakuPainted) {
            // With 5 samples the jitter is a dash and the number of pairs is added, which tells
            // the reader why no figure is shown. Once there are enough samples that part
            // disappears.
            const QString summary = joinedNonEmpty(
                {m.danmakuJitter.isEmpty() ? dash : m.danmakuJitter, m.danmakuRate,
                 m.danmakuEnoughSamples
                     ? QString()
                     : trId("player.stats.pairs", {QString::number(m.danmakuSamples)}),
                 m.danmakuFiltered > 0
                     ? trId("player.stats.filtered", {QString::number(m.danmakuFiltered)})
                     : QString()});
            const bool warn =
                !m.danmakuEnoughSamples || m.danmakuUndersampled || m.danmakuFiltered > 0;
            // Staleness wins over the warning: an old figure is dimmed rather than highlighted.
            add("player.stats.danmakuJitter", summary,
                m.timingStale ? StatsValueStyle::dim
                              : (warn ? StatsValueStyle::warn : StatsValueStyle::plain));
        }
        add("player.stats.uiFrames", m.uiFrameRate.isEmpty() ? dash : m.uiFrameRate, timing);
        add("player.stats.build", m.buildTimes.isEmpty() ? dash : m.buildTimes, timing);
        add("player.stats.raster", m.rasterTimes.isEmpty() ? dash : m.rasterTimes, timing);
        addShown("player.stats.rasterSplit", m.rasterSplit, timing);
        add("player.stats.positionEvents", m.positionRates.isEmpty() ? dash : m.positionRates,
            timing);
    }
    addShown("player.stats.surface", m.surface, StatsValueStyle::plain);
    addShown("player.stats.display", m.display, StatsValueStyle::plain);
    addShown("player.stats.mpvVo", m.mpvVo, StatsValueStyle::plain);
    addShown("player.stats.mpvSize", m.mpvSize, StatsValueStyle::plain);
    addShown("player.stats.audioOut", m.audioOut, StatsValueStyle::plain);
    addShown("player.stats.subtitles", m.subtitles, StatsValueStyle::plain);
    addShown("player.stats.remoteFlags", m.remoteFlags, StatsValueStyle::plain);
    addShown("player.stats.videoPlane", m.videoPlane, StatsValueStyle::plain);
    addShown("player.stats.osdPlane", m.osdPlane, StatsValueStyle::plain);
    addShown("player.stats.device", m.device, StatsValueStyle::plain);
    // The label is a fixed text, not a translation id, so this row cannot go through addShown().
    if (!m.abi.isEmpty())
        rows.push_back({QStringLiteral("ABI"), m.abi, StatsValueStyle::plain});
    addShown("player.stats.cjkFonts", m.cjkFonts, StatsValueStyle::plain);
    addShown("player.stats.lastExit", m.lastExit, StatsValueStyle::warn);
    return rows;
}

// Picks one column if the rows fit the height, otherwise as many as are needed and the width
// allows, up to three. For 30 rows in 800 by 480, (480 - 152) / 16 gives 20 rows that fit, so 2
// columns are needed. The width allows 3, so 2 are used, with 15 rows each and a width of (800 -
// 48 - 16) / 2 = 368.
StatsLayout statsLayoutFor(int rowCount, QSizeF window) {
    const int n = std::max(rowCount, 0);
    const double fitting = std::floor((window.height() - 100 - 12 - 20 - 20) / 16);
    int count = 1;
    if (fitting < n) {
        // In a window too low for even one row, fitting is zero or negative and must not be used
        // as a divisor, so three columns are asked for and the width decides.
        const int needed = fitting >= 1 ? int(std::ceil(n / fitting)) : 3;
        const int allowed = std::clamp(int(std::floor((window.width() - 12 - 12 + 16) / 226)), 1, 3);
        count = std::max(1, std::min(needed, allowed));
    }
    StatsLayout layout;
    layout.columns = count;
    // Rounded up so that no row is left over: 31 rows in 2 columns gives 16 and 15. It is at least
    // 1 even without rows.
    layout.rowsPerColumn = std::max(1, int(std::ceil(double(n) / count)));
    // The lower bound of 144 also covers an empty window, where the difference would be negative.
    // In a very narrow window the columns can therefore be wider than the space.
    layout.columnWidth = std::max(144.0, (window.width() - 24 - 24 - (count - 1) * 16) / count);
    return layout;
}

PlaybackStatsOverlayModel::PlaybackStatsOverlayModel(QObject* parent)
    : PlaybackStatsOverlayModel(static_cast<ProviderContainer*>(nullptr), parent) {}

PlaybackStatsOverlayModel::PlaybackStatsOverlayModel(ProviderContainer* registry, QObject* parent)
    : QObject(parent), registry_(registry) {
    // The rows are derived here and nowhere else after construction, so setting model_ is enough
    // to refresh the view.
    connect(&model_, &NotifierBase::changed, this, [this] {
        rows_ = statsRowsOf(model_.state());
        emit layoutChanged();
    });
    // No change signal has fired yet, so the first rows are built by hand; the view then has its
    // placeholder rows before start().
    rows_ = statsRowsOf(model_.state());
}

PlaybackStatsOverlayModel::~PlaybackStatsOverlayModel() {
    // The timer goes first so that no further poll is started. A timing token still held is given
    // back, since the diagnostics it came from are shared and outlive this overlay.
    pollTimer_.reset();
    if (timingToken_ && sources_.stopTiming)
        sources_.stopTiming(*timingToken_);
    if (reader_) {
        spawn(reader_->dispose(), QStringLiteral("PlaybackStatsOverlay"));
        reader_.reset();
    }
}

// Call this before start(). Start is the one place that fits the timers and launches the reader
// and the timing, and the flag set here keeps it from replacing these sources with those of the
// registry.
void PlaybackStatsOverlayModel::setSources(PlaybackStatsSources sources) {
    sources_ = std::move(sources);
    sourcesGiven_ = true;
}

void PlaybackStatsOverlayModel::setController(QObject* controller) {
    if (controller_ == controller)
        return;
    controller_ = controller;
    emit controllerChanged();
}

// Before start() the choice is only stored, and start() acts on it. Afterwards the timing is
// started or stopped at once, but the rows follow with the next poll, which finds a snapshot or
// none.
void PlaybackStatsOverlayModel::setFrameTiming(bool on) {
    if (frameTiming_ == on)
        return;
    frameTiming_ = on;
    if (started_) {
        // The token check prevents a second start, whose token would overwrite the first and leave
        // that one without a matching stop.
        if (on && !timingToken_ && sources_.startTiming)
            timingToken_ = sources_.startTiming();
        if (!on && timingToken_) {
            if (sources_.stopTiming)
                sources_.stopTiming(*timingToken_);
            timingToken_.reset();
        }
    }
    emit frameTimingChanged();
}

void PlaybackStatsOverlayModel::setDevicePixelRatio(double ratio) {
    if (devicePixelRatio_ == ratio)
        return;
    devicePixelRatio_ = ratio;
    emit devicePixelRatioChanged();
}

// Both the number of columns and their width depend on the window, so a new size needs a new
// layout though the rows stay the same.
void PlaybackStatsOverlayModel::setWindow(QSizeF window) {
    if (window_ == window)
        return;
    window_ = window;
    emit layoutChanged();
}

QString PlaybackStatsOverlayModel::title() const { return trId("player.stats.title"); }

// Fills the columns from top to bottom, then left to right. The layout is worked out from the
// current rows and window on each call, as in columnWidth(), so the two agree.
QVariantList PlaybackStatsOverlayModel::columns() const {
    const StatsLayout layout = statsLayoutFor(int(rows_.size()), window_);
    QVariantList columns;
    QVariantList column;
    for (const StatsRow& row : rows_) {
        column.append(QVariantMap{{QStringLiteral("label"), row.label},
                                  {QStringLiteral("value"), row.value},
                                  {QStringLiteral("style"), styleName(row.style)}});
        if (column.size() == layout.rowsPerColumn) {
            columns.append(QVariant(column));
            column.clear();
        }
    }
    // The last column is often shorter and never reaches the full count in the loop, so it is
    // added here.
    if (!column.isEmpty())
        columns.append(QVariant(column));
    return columns;
}

double PlaybackStatsOverlayModel::columnWidth() const {
    return statsLayoutFor(int(rows_.size()), window_).columnWidth;
}

// Runs once; later calls do nothing. The order matters: the sources must be filled before the
// timers are fitted, because filling replaces the whole set, and the timers must be ready before
// poll() and scheduleNext() use them.
void PlaybackStatsOverlayModel::start() {
    if (started_)
        return;
    started_ = true;
    if (!sourcesGiven_)
        fillFromRegistry();
    sources_.timers = orQtTimers(sources_.timers);
    // The first model carries the constructor's frame-timing choice.
    StatsModel first;
    first.frameTiming = frameTiming_;
    model_.set(std::move(first));
    if (frameTiming_ && sources_.startTiming)
        timingToken_ = sources_.startTiming();
    // This first poll runs before the reader has been started, so it brings the facts that need no
    // engine reading and leaves the engine rows stale. They fill in on a later tick, once
    // startReader() has finished.
    spawn(poll(), QStringLiteral("PlaybackStatsOverlay"));
    scheduleNext();
    spawn(startReader(), QStringLiteral("PlaybackStatsOverlay"));
}

// Arms one tick, which arms the next. The tick does not wait for its poll to finish, so polls can
// overlap; poll() handles that with busy_. The guarded pointer stops the chain if the overlay has
// gone.
void PlaybackStatsOverlayModel::scheduleNext() {
    const QPointer<PlaybackStatsOverlayModel> self(this);
    pollTimer_ = sources_.timers(kPollInterval, [self] {
        if (!self)
            return;
        spawn(self->poll(), QStringLiteral("PlaybackStatsOverlay"));
        self->scheduleNext();
    });
}

// A reader that cannot be started is not an error for the overlay: reader_ stays empty,
// readEngine() answers nothing and the engine rows stay dimmed.
QCoro::Task<> PlaybackStatsOverlayModel::startReader() {
    if (!sources_.startReader)
        co_return;
    const QPointer<PlaybackStatsOverlayModel> self(this);
    std::unique_ptr<MpvPropertyReader> reader;
    try {
        QCoro::Task<std::unique_ptr<MpvPropertyReader>> starting = sources_.startReader();
        reader = co_await std::move(starting);
    } catch (...) {
        co_return;
    }
    if (!reader)
        co_return;
    // The overlay went away during the wait, so no member can take the reader over and its
    // destructor has already run. The reader is disposed here instead, without touching a member.
    if (!self) {
        QCoro::Task<> disposing = reader->dispose();
        co_await std::move(disposing);
        co_return;
    }
    reader_ = std::move(reader);
}

// Answers no value when there is no reader, when the limit passes, or after an earlier timeout.
// After the wait, members are touched only if the overlay still exists.
QCoro::Task<std::optional<MpvPropertyTexts>> PlaybackStatsOverlayModel::readEngine() {
    if (!reader_ || readerTimedOut_)
        co_return std::nullopt;
    const QPointer<PlaybackStatsOverlayModel> self(this);
    QCoro::Task<std::optional<MpvPropertyTexts>> reading =
        reader_->read(statsEngineProperties(), kReadLimit);
    QCoro::Task<std::optional<MpvPropertyTexts>> bounded =
        withTimeout(std::move(reading), kReadLimit, sources_.timers);
    std::optional<MpvPropertyTexts> values;
    try {
        values = co_await std::move(bounded);
    } catch (const TimeoutError&) {
        // A stalled engine stays silent for the rest of this overlay's life.
        if (self)
            readerTimedOut_ = true;
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    // A poisoned reader is not asked again, but the values it has just returned are still used.
    if (reader_ && reader_->isPoisoned())
        readerTimedOut_ = true;
    co_return values;
}

// Keeps the figures of the last model and only marks them old, so a slow poll dims the rows
// instead of emptying them.
void PlaybackStatsOverlayModel::publishStale() {
    StatsModel stale = model_.state();
    stale.engineStale = true;
    stale.timingStale = true;
    model_.set(std::move(stale));
}

// One round of the overlay. Each wait is followed by a check that the overlay still exists,
// because it can be destroyed in between and the rest of the round uses its members.
QCoro::Task<> PlaybackStatsOverlayModel::poll() {
    // An earlier round is still waiting. A second one beside it would feed engine_ out of turn, so
    // this tick just dims the figures and leaves.
    if (busy_) {
        publishStale();
        co_return;
    }
    busy_ = true;
    const QPointer<PlaybackStatsOverlayModel> self(this);
    QCoro::Task<std::optional<MpvPropertyTexts>> reading = readEngine();
    const std::optional<MpvPropertyTexts> values = co_await std::move(reading);
    if (!self)
        co_return;
    std::optional<QVariantMap> engine;
    if (values) {
        // The time is taken after the reading arrived, and moves on only with a successful one. If
        // one tick fails and the next reading comes 2 seconds after the last good one, the drops
        // are divided by 2, matching the totals they are compared with.
        const qint64 nowUs = Clock::instance().monotonic().count();
        const std::optional<double> elapsed =
            lastReadAtUs_ ? std::optional(double(nowUs - *lastReadAtUs_) / 1e6) : std::nullopt;
        lastReadAtUs_ = nowUs;
        engine = engine_.fold(*values, elapsed);
    }

    if (sources_.displayInfo) {
        try {
            QCoro::Task<QVariantMap> asking = sources_.displayInfo();
            QCoro::Task<QVariantMap> bounded =
                withTimeout(std::move(asking), kReadLimit, sources_.timers);
            QVariantMap info = co_await std::move(bounded);
            if (self)
                displayInfo_ = std::move(info);
        } catch (const TimeoutError&) {
            // A slow engine leaves the last figures on the overlay until the next read.
        }
        if (!self)
            co_return;
    }
    if (sources_.refreshLayerState) {
        try {
            QCoro::Task<> refreshing = sources_.refreshLayerState();
            QCoro::Task<> bounded = withTimeout(std::move(refreshing), kReadLimit, sources_.timers);
            co_await std::move(bounded);
        } catch (const TimeoutError&) {
            // A slow engine leaves the last figures on the overlay until the next read.
        }
        if (!self)
            co_return;
    }
    std::optional<DiagnosticsSnapshot> snapshot;
    // Asked for after the waits, so a change of setFrameTiming() made during them already counts
    // in this round.
    if (timingToken_ && sources_.snapshot)
        snapshot = sources_.snapshot();
    model_.set(compose(snapshot, engine));
    busy_ = false;
}

// Starts from a copy of the last model, so a field not written here keeps its value. That is how
// engine figures survive a round without a reading. It also updates lastAudioOut_, so it is more
// than a pure conversion.
StatsModel PlaybackStatsOverlayModel::compose(const std::optional<DiagnosticsSnapshot>& snapshot,
                                              const std::optional<QVariantMap>& engine) {
    const StatsModel& previous = model_.state();
    StatsModel m = previous;

    if (sources_.extraRows) {
        // The rows come from outside and may throw halfway through the refill. The last full set
        // is then put back, rather than a partial one or an aborted poll.
        try {
            m.extraRows.clear();
            for (const HudRow& row : sources_.extraRows())
                m.extraRows.push_back({row.label, capHudValue(row.value), row.warn});
        } catch (...) {
            m.extraRows = previous.extraRows;
        }
    }
    const std::optional<QSize> size = sources_.videoSize ? sources_.videoSize() : std::nullopt;
    m.resolution = size && size->width() >= 1 && size->height() >= 1
                       ? QString::number(size->width()) + QStringLiteral("\u00d7") +
                             QString::number(size->height())
                       : QString();
    const auto codecs = sources_.codecs ? sources_.codecs() : std::pair<QString, QString>();
    m.videoCodec = codecs.first.toUpper();
    m.audioCodec = codecs.second.toUpper();

    if (engine) {
        const auto take = [&](const char* key, QString& into) {
            const auto it = engine->constFind(QLatin1String(key));
            if (it != engine->constEnd())
                into = it->toString();
        };
        take("fps", m.fps);
        take("vBitrate", m.vBitrate);
        take("aBitrate", m.aBitrate);
        take("inputRate", m.inputRate);
        take("buffer", m.buffer);
        take("hwdec", m.hwdec);
        take("dropped", m.dropped);
        take("mpvVo", m.mpvVo);
        take("mpvSize", m.mpvSize);
        // Kept apart from m.audioOut, which also carries the switch note. The next round then
        // combines the note with the engine's plain text, not with a line that already went
        // through hudAudioOutWithSwitch().
        take("audioOut", lastAudioOut_);
    }
    m.audioOut = hudAudioOutWithSwitch(lastAudioOut_,
                                       sources_.audioSwitchNote ? sources_.audioSwitchNote() : QString());
    // Joins the repeat count gathered by fold() with the buffering state of this moment, so the
    // mark goes as soon as buffering ends.
    m.inputFrozen = engine_.inputRate().isFrozen(sources_.buffering && sources_.buffering());
    m.engineStale = !engine.has_value();

    // Three cases follow. Without a snapshot the timing figures are reset and their rows go. With
    // less than half a second measured the last figures stay and are dimmed. From half a second on
    // they are worked out anew.
    m.frameTiming = snapshot.has_value();
    m.timingStale = snapshot && snapshot->windowSeconds < 0.5;
    if (!snapshot) {
        const StatsModel none;
        m.danmakuPainted = none.danmakuPainted;
        m.danmakuJitter = none.danmakuJitter;
        m.danmakuRate = none.danmakuRate;
        m.danmakuSamples = none.danmakuSamples;
        m.danmakuEnoughSamples = none.danmakuEnoughSamples;
        m.danmakuUndersampled = none.danmakuUndersampled;
        m.danmakuFiltered = none.danmakuFiltered;
        m.uiFrameRate = m.buildTimes = m.rasterTimes = m.rasterSplit = m.positionRates = QString();
    } else if (snapshot->windowSeconds >= 0.5) {
        const DiagnosticsSnapshot& s = *snapshot;
        const int samples = std::min(s.danmakuSamples, PlaybackDiagnostics::kRingSize);
        const double mean = s.danmakuIntervalMeanMs;
        m.danmakuPainted = s.danmakuPaints > 0;
        // Below 8 samples no deviation is shown. With a mean of 20 ms and a deviation of 1 ms this
        // reads "1.00ms (5%)", and the rate below reads "50 fps". A mean of zero is caught in both
        // places, as it would be a divisor.
        m.danmakuJitter =
            samples < 8 ? QString()
                        : QString::number(s.danmakuIntervalStdDevMs, 'f', 2) + QStringLiteral("ms (") +
                              noDecimals(mean == 0 ? 0 : s.danmakuIntervalStdDevMs / mean * 100) +
                              QStringLiteral("%)");
        m.danmakuRate = samples == 0 ? QString()
                                     : noDecimals(mean == 0 ? 0 : 1000 / mean) + QStringLiteral(" fps");
        m.danmakuSamples = samples;
        m.danmakuEnoughSamples = samples >= 8;
        m.danmakuUndersampled = s.isDanmakuUndersampled();
        m.danmakuFiltered = s.danmakuRejects;
        m.uiFrameRate = oneDecimal(s.frameRateHz) + QStringLiteral(" Hz");
        // A frame rate of zero means there were no frames to time, so the text is left empty and
        // the row shows a dash instead of zeros.
        m.buildTimes = s.frameRateHz == 0
                           ? QString()
                           : oneDecimal(s.buildP50Ms) + QLatin1Char('/') + oneDecimal(s.buildP95Ms) +
                                 QStringLiteral("/\u03c3") + oneDecimal(s.buildStdDevMs) +
                                 QStringLiteral("ms");
        m.rasterTimes = s.frameRateHz == 0 ? QString()
                                           : oneDecimal(s.rasterP50Ms) + QLatin1Char('/') +
                                                 oneDecimal(s.rasterP95Ms) + QStringLiteral("ms");
        // Compares the two medians only when both groups have at least 5 frames. Medians of 2.0
        // and 3.5 give "tex 2.0 / all 3.5ms (+1.5)".
        m.rasterSplit =
            s.textureFrames >= 5 && s.buildFrames >= 5
                ? QStringLiteral("tex ") + oneDecimal(s.textureRasterP50Ms) + QStringLiteral(" / all ") +
                      oneDecimal(s.buildRasterP50Ms) + QStringLiteral("ms (+") +
                      oneDecimal(s.buildRasterP50Ms - s.textureRasterP50Ms) + QLatin1Char(')')
                : QString();
        m.positionRates = noDecimals(s.positionReportRateHz) + QStringLiteral(" \u2192 ") +
                          noDecimals(s.positionPublishRateHz) + QStringLiteral(" Hz");
    }

    // Without an answer the last size stays. A surface of 1000 by 2000 at a ratio of 2.5 reads
    // "1000×2000 @2.5".
    if (sources_.surface) {
        if (const auto surface = sources_.surface()) {
            m.surface = QString::number(std::lround(surface->first.width())) +
                        QStringLiteral("\u00d7") + QString::number(std::lround(surface->first.height())) +
                        QStringLiteral(" @") + oneDecimal(surface->second);
        }
    }
    // The map comes from the platform with loose types. A value that is not a string reads as
    // empty here, and displayInteger() gives 0 for one that is missing or not a number, so a
    // missing fact drops out of the line.
    const auto displayText = [&](const char* key) {
        const QVariant value = displayInfo_.value(QLatin1String(key));
        return value.typeId() == QMetaType::QString ? value.toString() : QString();
    };
    const auto displayInteger = [&](const char* key) -> qint64 {
        const QVariant value = displayInfo_.value(QLatin1String(key));
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        return ok ? number : 0;
    };
    const double refresh = displayInfo_.value(QStringLiteral("refreshRate")).toDouble();
    const qint64 modeW = displayInteger("modeWidth");
    const qint64 modeH = displayInteger("modeHeight");
    const QString display = joinedNonEmpty(
        {modeW > 0 && modeH > 0 ? QStringLiteral("mode ") + QString::number(modeW) +
                                      QStringLiteral("\u00d7") + QString::number(modeH)
                                : QString(),
         displayText("vendorDisplaySize").isEmpty()
             ? QString()
             : QStringLiteral("vendor ") + displayText("vendorDisplaySize"),
         std::isfinite(refresh) && refresh > 0 ? noDecimals(refresh) + QStringLiteral("Hz") : QString(),
         displayText("supportedSizes").isEmpty()
             ? QString()
             : QStringLiteral("can ") + displayText("supportedSizes")});
    // An empty answer does not wipe the line; the last known display facts stay.
    if (!display.isEmpty())
        m.display = display;
    if (sources_.videoPlaneLine)
        m.videoPlane = joinedNonEmpty({sources_.videoPlaneLine(), displayText("displayProps")});
    m.osdPlane = sources_.osdPlaneLine ? sources_.osdPlaneLine() : QString();
    if (sources_.device) {
        if (const auto facts = sources_.device()) {
            m.device = QStringLiteral("SDK ") + QString::number(facts->sdkLevel) +
                       QStringLiteral(" \u00b7 ") + QString::number(facts->ramMb) +
                       QStringLiteral("MB \u00b7 MPC ") + QString::number(facts->mediaPerformanceClass);
            if (!displayText("board").isEmpty())
                m.device += QStringLiteral(" \u00b7 ") + displayText("board");
        }
    }
    // Accepts a source that was not set and gives an empty text for it, which hides the row. Long
    // lines are shortened here, once, before they enter the model.
    const auto cappedLine = [](const std::function<QString()>& line) {
        return capHudValue(line ? line() : QString());
    };
    m.abi = cappedLine(sources_.abiLine);
    m.cjkFonts = cappedLine(sources_.cjkFontsLine);
    m.lastExit = cappedLine(sources_.lastExitLine);
    m.subtitles = cappedLine(sources_.subtitleLine);
    m.remoteFlags = cappedLine(sources_.remoteFlagsLine);
    return m;
}

namespace {

// The video plane's facts: whether it is applied, why it was reverted, its last stage, the
// layer state and the last picture verdicts.
QString videoPlaneHudLine(const VideoPlaneSwitch& plane) {
    QStringList parts;
    parts << (plane.enabled() ? QStringLiteral("plane on") : QStringLiteral("plane off"));
    if (!plane.revertReason().isEmpty())
        parts << QStringLiteral("reverted:") + plane.revertReason();
    if (!plane.lastStage().isEmpty())
        parts << QStringLiteral("lastStage:") + plane.lastStage();
    parts << plane.layerState();
    if (plane.lastHwdecState() == HwdecState::softwareFallback)
        parts << QStringLiteral("hwdec sw-fallback");
    if (plane.lastGpuFallbackState() != GpuFallbackState::none)
        parts << QStringLiteral("vo-gpu:") + nameOf(toString(plane.lastGpuFallbackState()));
    if (plane.gpuFallbackBlockedByCrash())
        parts << QStringLiteral("vo-gpu:blocked");
    // The layer state may be empty; it is dropped here rather than checked above.
    return joinedNonEmpty(parts);
}

} // namespace

// Sets up the sources for the running app. The functions that use the overlay or the player hold
// guarded pointers, since either may be gone when they are called. The container is held as a
// plain pointer and has to outlive them.
void PlaybackStatsOverlayModel::fillFromRegistry() {
    ProviderContainer* container = registry_ ? registry_ : &registryOf(this);
    PlaybackStatsSources s;
    const QPointer<PlaybackStatsOverlayModel> self(this);
    s.extraRows = [self]() -> std::vector<HudRow> {
        // The controller is set as a plain QObject and may be none or of another type; the cast
        // then gives null and no extra rows are shown.
        auto* page = self ? dynamic_cast<PlayerPageReadout*>(self->controller_.data()) : nullptr;
        return page ? page->hudRows() : std::vector<HudRow>{};
    };
    s.displayInfo = [] { return DeviceUtils::getDisplayInfo(); };
    s.surface = [self]() -> std::optional<std::pair<QSizeF, double>> {
        if (!self || self->window_.isEmpty())
            return std::nullopt;
        // The window is in logical units, so it is multiplied by the ratio: 400 by 800 at 2.5
        // gives 1000 by 2000 physical pixels.
        return std::pair(self->window_ * self->devicePixelRatio_, self->devicePixelRatio_);
    };
    s.videoPlaneLine = [] { return videoPlaneHudLine(VideoPlaneSwitch::instance()); };
    s.osdPlaneLine = [] { return OsdPlane::instance().note(); };
    s.audioSwitchNote = [] {
        return aoSwitchHudNote(RemoteFlagsRuntime::instance().decisionOf(RemoteFlag::aoAudiotrack));
    };
    s.device = [] { return DeviceUtils::performanceInfo(); };
    s.abiLine = [] { return EngineEnvironment::instance().abiHudLine; };
    s.cjkFontsLine = [] { return EngineEnvironment::instance().cjkFontsHudLine; };
    s.lastExitLine = [] { return ExitHistoryStore::lastExitHudLine().value_or(QString()); };
    s.remoteFlagsLine = [] { return RemoteFlagsRuntime::instance().hudLine(); };
    s.startTiming = [] { return PlaybackDiagnostics::instance().start(); };
    s.stopTiming = [](PlaybackDiagnostics::Token token) { PlaybackDiagnostics::instance().stop(token); };
    s.snapshot = [] { return PlaybackDiagnostics::instance().snapshot(); };
    s.refreshLayerState = [container] {
        return VideoPlaneSwitch::instance().refreshLayerState(*container);
    };
    // Decided once, at start. Without a player at that time the functions below stay unset, and
    // the overlay runs without a reader, size, codecs, buffering state or subtitle line.
    if (container->exists(playerProvider)) {
        const QPointer<PlayerNotifier> player = &container->read(playerProvider);
        // Only the native player has a handle to read from; another platform gives no reader.
        // After the wait just the local handle is used, not the captured player, which may be gone
        // by then.
        s.startReader = [player]() -> QCoro::Task<std::unique_ptr<MpvPropertyReader>> {
            if (!player ||
                !dynamic_cast<velune::NativePlayer*>(&player->player().platform()))
                co_return std::unique_ptr<MpvPropertyReader>{};
            QCoro::Task<qint64> asking = player->player().handle();
            const qint64 handle = co_await std::move(asking);
            co_return MpvPropertyReader::start(handle);
        };
        s.videoSize = [player]() -> std::optional<QSize> {
            if (!player)
                return std::nullopt;
            const auto& state = player->player().state();
            // The size is unknown until the player reports both sides; the resolution row shows a
            // dash until then.
            if (!state.width || !state.height)
                return std::nullopt;
            return QSize(*state.width, *state.height);
        };
        s.codecs = [player]() -> std::pair<QString, QString> {
            if (!player || !player->tracks())
                return {};
            const velune::Track& track = player->tracks()->track();
            return {track.video.codec.value_or(QString()), track.audio.codec.value_or(QString())};
        };
        s.buffering = [player] { return player && player->isBufferingNow(); };
        s.subtitleLine = [player, container]() -> QString {
            // The subtitle provider is looked for on each call, unlike the player, so one created
            // after the overlay started is still picked up.
            if (!player || !container->exists(subtitleProvider))
                return {};
            const SubtitleState& state = container->read(subtitleProvider).state();
            const auto& track = state.selectedTrack;
            const std::optional<QString> id = track ? std::optional(track->id) : std::nullopt;
            const std::optional<QString> codec = track ? track->codec : std::nullopt;
            return player->subtitleRendererHudLine(
                codec, subtitleUsesNativeRendering(track, state.mpvOwnsAllSubtitles), id);
        };
    }
    // Replaces the whole set, timers included, which is why start() fits the timers after this
    // call.
    sources_ = std::move(s);
}

} // namespace kestro
