#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/device/device_utils.h"
#include "domain/diagnostics/mpv_property_reader.h"
#include "domain/player/playback_diagnostics.h"
#include "domain/player/player_state.h"
#include "toolkit/async/cancellable_timer.h"
#include "toolkit/state/notifier.h"

namespace kestro {

class ProviderContainer;

// One row of the statistics overlay: its caption in the user's language, its value, and
// whether the value is a warning (drawn in amber).
struct HudRow {
    QString label;
    QString value;
    bool warn = false;

    bool operator==(const HudRow&) const = default;
    // "HudRow(label: value)", with ", warn" before the bracket when warn is set.
    QString toString() const;
};

// At most 84 UTF-16 units: cut after the last whole word that leaves room for "…", or, when
// the first word alone is too long, after 83 units (82 when that would split a surrogate pair).
QString capHudValue(const QString& text);
// A bitrate in bits per second as the engine's decimal text: "4.3 Mbps", "850 kbps"; empty
// when it does not parse or is not positive.
QString formatHudBitrate(const QString& bitsPerSecond);
// An input rate in bytes per second (the engine's "cache-speed"), as a bitrate; exactly 0 is
// "0 kbps", unparsable or negative is empty.
QString formatHudInputRate(const QString& bytesPerSecond);
// The engine text as a finite number; none for unparsable text, "inf" and "nan".
std::optional<double> parseHudNumber(const QString& text);

// Tells when the engine's input rate stopped moving while buffering: the same non-empty text
// on three polls in a row.
class HudInputRateTracker {
public:
    static constexpr int kFrozenRepeats = 2;

    // The raw "cache-speed" text of one poll; empty when the engine gave none.
    void observe(const QString& text);
    bool isFrozen(bool buffering) const;

private:
    std::optional<QString> last_;
    int repeats_ = 0;
};

// What the overlay shows of one poll. Published only when it differs from the last one.
struct StatsModel {
    std::vector<HudRow> extraRows;
    bool frameTiming = false;
    QString resolution;
    QString videoCodec;
    QString audioCodec;
    QString fps;
    QString vBitrate;
    QString aBitrate;
    QString inputRate;
    bool inputFrozen = false;
    QString buffer;
    QString hwdec;
    QString dropped;
    bool engineStale = false;
    bool timingStale = false;
    bool danmakuPainted = false;
    QString danmakuJitter;
    QString danmakuRate;
    int danmakuSamples = 0;
    bool danmakuEnoughSamples = false;
    bool danmakuUndersampled = false;
    int danmakuFiltered = 0;
    QString uiFrameRate;
    QString buildTimes;
    QString rasterTimes;
    QString rasterSplit;
    QString positionRates;
    QString surface;
    QString display;
    QString videoPlane;
    QString osdPlane;
    QString mpvVo;
    QString mpvSize;
    QString audioOut;
    QString device;
    QString abi;
    QString cjkFonts;
    QString lastExit;
    QString subtitles;
    QString remoteFlags;

    bool operator==(const StatsModel&) const = default;
};

enum class StatsValueStyle { plain, dim, warn };

// One displayed row.
struct StatsRow {
    QString label;
    QString value;
    StatsValueStyle style = StatsValueStyle::plain;

    bool operator==(const StatsRow&) const = default;
};

// The panel's rows in order, with labels in the current language.
std::vector<StatsRow> statsRowsOf(const StatsModel& model);

// How the rows fill the panel in a window of this logical size.
struct StatsLayout {
    int columns = 1;
    int rowsPerColumn = 1;
    double columnWidth = 0;

    bool operator==(const StatsLayout&) const = default;
};
StatsLayout statsLayoutFor(int rowCount, QSizeF window);

// The fifteen engine properties one poll reads, in order.
const QStringList& statsEngineProperties();

// Turns the engine's answers of one poll into the overlay's texts, keeping what the texts
// depend on across polls: the latched video output and its switches, the drop counters and
// the input-rate tracker.
class StatsEngineFolder {
public:
    // `elapsedSeconds` is the time since the previous read; none for the first.
    QVariantMap fold(const MpvPropertyTexts& values, std::optional<double> elapsedSeconds);
    const HudInputRateTracker& inputRate() const { return inputRate_; }

private:
    QString latchedVo_;
    int voSwitches_ = 0;
    qint64 previousVoDrops_ = -1;
    qint64 previousDecoderDrops_ = -1;
    HudInputRateTracker inputRate_;
};

// What the statistics overlay and the undecodable-picture notice read of a player page: the
// video page's and the live page's models, QObjects with a changed() signal.
class PlayerPageReadout {
public:
    virtual ~PlayerPageReadout() = default;
    // The page's own rows, shown after the engine's.
    virtual std::vector<HudRow> hudRows() const = 0;
    // The session's undecodable-picture verdict while the page holds the lease.
    virtual std::optional<VideoUndecodable> leasedVideoUndecodable() const = 0;
};

// Everything one poll reads besides the engine; empty members read nothing.
struct PlaybackStatsSources {
    // The property reader on the session's native player; null when there is none.
    std::function<QCoro::Task<std::unique_ptr<MpvPropertyReader>>()> startReader;
    std::function<std::vector<HudRow>()> extraRows;
    // The native player's picture size.
    std::function<std::optional<QSize>()> videoSize;
    // The current video and audio track's codecs.
    std::function<std::pair<QString, QString>()> codecs;
    std::function<bool()> buffering;
    std::function<QCoro::Task<QVariantMap>()> displayInfo;
    std::function<QCoro::Task<>()> refreshLayerState;
    std::function<QString()> videoPlaneLine;
    std::function<QString()> osdPlaneLine;
    std::function<QString()> audioSwitchNote;
    std::function<QString()> subtitleLine;
    // The engine environment's ABI and CJK-font lines, the last abnormal exit and the remote
    // flags' summary; an empty line shows no row.
    std::function<QString()> abiLine;
    std::function<QString()> cjkFontsLine;
    std::function<QString()> lastExitLine;
    std::function<QString()> remoteFlagsLine;
    std::function<std::optional<DevicePerformanceInfo>()> device;
    // Frame-timing sampling; absent ones sample nothing.
    std::function<PlaybackDiagnostics::Token()> startTiming;
    std::function<void(PlaybackDiagnostics::Token)> stopTiming;
    std::function<DiagnosticsSnapshot()> snapshot;
    // The view's physical size and device pixel ratio; none while unknown.
    std::function<std::optional<std::pair<QSizeF, double>>()> surface;
    CancellableTimerStarter timers;
};

// The view model of the statistics overlay: polls once a second while it lives, and hands
// QML the rows and their layout. The QML only lays them out.
class PlaybackStatsOverlayModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool frameTiming READ frameTiming WRITE setFrameTiming NOTIFY frameTimingChanged)
    Q_PROPERTY(QSizeF window READ window WRITE setWindow NOTIFY layoutChanged)
    Q_PROPERTY(double devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY
                   devicePixelRatioChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QVariantList columns READ columns NOTIFY layoutChanged)
    Q_PROPERTY(double columnWidth READ columnWidth NOTIFY layoutChanged)
public:
    static constexpr std::chrono::milliseconds kPollInterval{1000};
    static constexpr std::chrono::milliseconds kReadLimit{400};

    // QML's: the sources come from the registry of its engine.
    explicit PlaybackStatsOverlayModel(QObject* parent = nullptr);
    // A model made in C++ over `registry`'s sources.
    explicit PlaybackStatsOverlayModel(ProviderContainer* registry, QObject* parent = nullptr);
    ~PlaybackStatsOverlayModel() override;

    // Replaces the registry's sources; before start().
    void setSources(PlaybackStatsSources sources);
    // Runs one poll at once and then every second; starts the reader without waiting.
    Q_INVOKABLE void start();

    const StatsModel& model() const { return model_.state(); }
    NotifierBase& modelChanges() { return model_; }
    bool hasReader() const { return reader_ != nullptr; }
    // A poll is running (its reads are out).
    bool isPolling() const { return busy_; }

    QObject* controller() const { return controller_; }
    void setController(QObject* controller);
    bool frameTiming() const { return frameTiming_; }
    void setFrameTiming(bool on);
    double devicePixelRatio() const { return devicePixelRatio_; }
    void setDevicePixelRatio(double ratio);
    QSizeF window() const { return window_; }
    void setWindow(QSizeF window);
    QString title() const;
    // Per column, a list of {label, value, style} maps.
    QVariantList columns() const;
    double columnWidth() const;

    // One poll; public for tests that step it themselves.
    QCoro::Task<> poll();

signals:
    void controllerChanged();
    void frameTimingChanged();
    void devicePixelRatioChanged();
    void layoutChanged();

private:
    QCoro::Task<> startReader();
    QCoro::Task<std::optional<MpvPropertyTexts>> readEngine();
    StatsModel compose(const std::optional<DiagnosticsSnapshot>& snapshot,
                       const std::optional<QVariantMap>& engine);
    void scheduleNext();
    void publishStale();
    void fillFromRegistry();

    PlaybackStatsSources sources_;
    bool sourcesGiven_ = false;
    ProviderContainer* registry_ = nullptr;
    bool started_ = false;
    QPointer<QObject> controller_;
    bool frameTiming_ = false;
    std::optional<PlaybackDiagnostics::Token> timingToken_;
    QSizeF window_;
    double devicePixelRatio_ = 1;
    std::unique_ptr<MpvPropertyReader> reader_;
    bool readerTimedOut_ = false;
    std::shared_ptr<void> pollTimer_;
    bool busy_ = false;
    QVariantMap displayInfo_;
    QString lastAudioOut_;
    StatsEngineFolder engine_;
    std::optional<qint64> lastReadAtUs_;
    ValueNotifier<StatsModel> model_;
    std::vector<StatsRow> rows_;
};

} // namespace kestro
