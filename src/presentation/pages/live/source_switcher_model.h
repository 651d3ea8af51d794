#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "domain/epg/live_open.h"
#include "domain/sources/m3u8/playlist_status.h"
#include "toolkit/state/notifier.h"

namespace kestro {

class PreferencesStore;

// The live page's auto-switch setting: a fixed key of its own, read by the page for its
// failover controller and written by the source switcher.
namespace SourceSwitcherSettings {
inline const QString autoSwitchTimeoutKey = QStringLiteral("iptv_auto_switch_timeout");
inline constexpr int kDefaultAutoSwitchTimeout = 5;
// The choices in seconds, in the order the panel shows them; 0 is off.
inline constexpr std::array<int, 6> kTimeoutOptions = {0, 5, 10, 15, 20, 30};
} // namespace SourceSwitcherSettings

// The stored auto-switch seconds, 5 when none is stored. A stored value that is not one of the
// options is kept as it is.
int storedAutoSwitchTimeout(const PreferencesStore& store);

// Which of the switcher's controls the arrow and select keys act on.
enum class SwitcherFocusZone { sources, settings, timeoutOptions, refresh, stats };
// "sources", "settings", "timeoutOptions", "refresh", "stats".
QString toWire(SwitcherFocusZone zone);

enum class SwitcherKey { select, left, right, up, down };
// The switcher's key for a Qt key; none for every other key, back keys included (the page
// handles those).
std::optional<SwitcherKey> switcherKeyOf(int qtKey);

// What the switcher knows when a key arrives.
struct SwitcherKeyContext {
    SwitcherFocusZone zone = SwitcherFocusZone::sources;
    int currentSource = 0;
    int sourceCount = 0;
    bool panelOpen = false;
    bool refreshRowShown = false;
    int optionIndex = 0;
};

// What a key does. `ignored` leaves the key to the page; `handled` takes it and does nothing.
struct SwitcherKeyEffect {
    enum class Kind {
        ignored,
        handled,
        selectSource, // value: the line index
        toZone,       // zone
        togglePanel,
        saveOption,
        moveOption, // value: the new option index
        startRefresh,
        toggleStats,
        focusOptions,
    };
    Kind kind = Kind::ignored;
    int value = 0;
    SwitcherFocusZone zone = SwitcherFocusZone::sources;

    bool operator==(const SwitcherKeyEffect&) const = default;
};
SwitcherKeyEffect switcherKeyEffect(const SwitcherKeyContext& context, SwitcherKey key);

// The position of `seconds` among the options; 0 when it is none of them.
int timeoutOptionIndexOf(int seconds);

// The smallest width of a line button and its font size, by the window's width.
int switcherButtonMinWidth(qreal windowWidth);
int switcherButtonFontSize(qreal windowWidth);

// The reload that the switcher's refresh row runs; the page hands one only while a playlist
// adapter is attached to it.
class LivePlaylistRefresh : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The live page makes its playlist refresh.")
public:
    explicit LivePlaylistRefresh(std::function<QCoro::Task<>()> run, QObject* parent = nullptr)
        : QObject(parent), run_(std::move(run)) {}
    QCoro::Task<> run() const { return run_(); }

private:
    std::function<QCoro::Task<>()> run_;
};

// The state of BottomSourceSwitcher.qml: the line buttons, the settings panel with the
// auto-switch timeout, the playlist's refresh row and the statistics switch, worked by a
// pointer and by the arrow and select keys through focus zones.
//
// Inputs, set by the page: `channel` (a LiveChannel or its map; null without a channel),
// `currentSourceIndex`, `playlistStatus` (a Notifier<PlaylistStatus>, such as an adapter's
// status; null without an adapter), `refresh` (null without an adapter), `lineStatuses` (a line
// URL to its status name, "unreachable", "stalling" or "dropped"; lines without a status are
// absent) and `showStats`. Its answers are the signals.
class SourceSwitcherModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariant channel READ channel WRITE setChannel NOTIFY linesChanged)
    Q_PROPERTY(int currentSourceIndex READ currentSourceIndex WRITE setCurrentSourceIndex NOTIFY
                   linesChanged)
    Q_PROPERTY(QObject* playlistStatus READ playlistStatus WRITE setPlaylistStatus NOTIFY
                   refreshRowChanged)
    Q_PROPERTY(kestro::LivePlaylistRefresh* refresh READ refresh WRITE setRefresh NOTIFY
                   refreshRowChanged)
    Q_PROPERTY(QVariantMap lineStatuses READ lineStatuses WRITE setLineStatuses NOTIFY
                   linesChanged)
    Q_PROPERTY(bool showStats READ showStats WRITE setShowStats NOTIFY showStatsShownChanged)

    // Each line as {label, selected, status (a status name or ""), statusLabel}.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY linesChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY linesChanged)
    Q_PROPERTY(int timeout READ timeout NOTIFY timeoutChanged)
    // Each option as {seconds, text, checked}.
    Q_PROPERTY(QVariantList options READ options NOTIFY timeoutChanged)
    Q_PROPERTY(bool panelOpen READ panelOpen NOTIFY panelOpenChanged)
    Q_PROPERTY(QString zone READ zoneName NOTIFY zoneChanged)
    Q_PROPERTY(int optionIndex READ optionIndex NOTIFY zoneChanged)
    Q_PROPERTY(bool refreshRowShown READ refreshRowShown NOTIFY refreshRowChanged)
    // A refresh started here runs.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // That, or the playlist's status reports one: the button shows "Refreshing…".
    Q_PROPERTY(bool refreshBusy READ refreshBusy NOTIFY refreshingChanged)
    Q_PROPERTY(QString freshnessText READ freshnessText NOTIFY refreshRowChanged)
    // "Refresh failed: …" when the status carries an error; else the content-changed caption,
    // or "".
    Q_PROPERTY(QString statusDetail READ statusDetail NOTIFY refreshRowChanged)
    Q_PROPERTY(bool statusDetailIsError READ statusDetailIsError NOTIFY refreshRowChanged)

public:
    explicit SourceSwitcherModel(QObject* parent = nullptr);
    ~SourceSwitcherModel() override;

    void classBegin() override;
    void componentComplete() override {}

    QVariant channel() const { return channelValue_; }
    void setChannel(const QVariant& value);
    int currentSourceIndex() const { return currentSourceIndex_; }
    void setCurrentSourceIndex(int index);
    QObject* playlistStatus() const { return statusObject_; }
    void setPlaylistStatus(QObject* status);
    LivePlaylistRefresh* refresh() const { return refresh_; }
    void setRefresh(LivePlaylistRefresh* refresh);
    QVariantMap lineStatuses() const { return lineStatuses_; }
    void setLineStatuses(const QVariantMap& statuses);
    bool showStats() const { return showStats_; }
    void setShowStats(bool shown);

    QVariantList lines() const;
    int lineCount() const;
    int timeout() const { return timeout_; }
    QVariantList options() const;
    bool panelOpen() const { return panelOpen_; }
    SwitcherFocusZone zone() const { return zone_; }
    QString zoneName() const { return toWire(zone_); }
    int optionIndex() const { return optionIndex_; }
    bool refreshRowShown() const;
    bool refreshing() const { return refreshing_; }
    bool refreshBusy() const;
    QString freshnessText() const;
    QString statusDetail() const;
    bool statusDetailIsError() const;

    // A key-down of the panel's focus node; true when the switcher takes it. Repeats and
    // releases are left to the page.
    Q_INVOKABLE bool handleKey(int key, bool autoRepeat);
    // Pointer actions.
    Q_INVOKABLE void tapSource(int index);
    Q_INVOKABLE void tapSettings();
    Q_INVOKABLE void tapOption(int seconds);
    Q_INVOKABLE void tapRefresh();
    Q_INVOKABLE void tapStats();
    // For QML: switcherButtonMinWidth and switcherButtonFontSize.
    Q_INVOKABLE int buttonMinWidth(qreal windowWidth) const;
    Q_INVOKABLE int buttonFontSize(qreal windowWidth) const;

signals:
    // The viewer chose a line; the panel stays open.
    void sourceSelected(int index);
    // A new auto-switch time was saved.
    void autoSwitchTimeoutChanged(int seconds);
    // The viewer turned the statistics on or off.
    void showStatsToggled(bool shown);

    void linesChanged();
    void timeoutChanged();
    void panelOpenChanged();
    void zoneChanged();
    void refreshRowChanged();
    void refreshingChanged();
    void showStatsShownChanged();

private:
    const PlaylistStatus* status() const;
    std::optional<LiveChannel> readChannel() const;
    void setZone(SwitcherFocusZone zone);
    void setPanelOpen(bool open);
    void focusOptions();
    void saveTimeout(int seconds);
    void startRefresh();
    QCoro::Task<> runRefresh(QPointer<LivePlaylistRefresh> refresh);
    void leavePanelZones();
    void leaveRefreshZoneWithoutRow();

    QVariant channelValue_;
    std::optional<LiveChannel> channel_;
    int currentSourceIndex_ = 0;
    QPointer<QObject> statusObject_;
    QMetaObject::Connection statusConnection_;
    QPointer<LivePlaylistRefresh> refresh_;
    QVariantMap lineStatuses_;
    bool showStats_ = false;

    PreferencesStore* store_ = nullptr;
    int timeout_ = SourceSwitcherSettings::kDefaultAutoSwitchTimeout;
    bool panelOpen_ = false;
    SwitcherFocusZone zone_ = SwitcherFocusZone::sources;
    int optionIndex_ = 0;
    bool refreshing_ = false;
};

} // namespace kestro
