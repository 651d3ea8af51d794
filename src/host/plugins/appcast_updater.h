#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kestro {

// One release offered by an appcast feed.
struct AppcastItem {
    QString title;
    QString version;            // sparkle:version, the build version that is compared
    QString shortVersionString; // sparkle:shortVersionString, the version users see
    QString link;
    QString enclosureUrl;

    bool operator==(const AppcastItem&) const = default;
};

struct AppcastParseResult {
    std::optional<QList<AppcastItem>> items; // absent when the document is not an appcast
    QString error;
};

namespace Appcast {
inline constexpr char kSparkleNamespace[] = "http://www.andymatuschak.org/xml-namespaces/sparkle";

// Reads an RSS appcast: the items of its channel that carry a version, in document order.
// An item on a named update channel is kept only when that channel is allowed.
AppcastParseResult parse(const QByteArray& xml, const QSet<QString>& allowedChannels);

// Orders versions as the update framework does: runs of digits compare as numbers, runs of
// letters as text, and a version that goes on with letters ("1.0b1") is older than the one
// it extends ("1.0"), while one that goes on with numbers ("1.0.1") is newer.
int compareVersions(const QString& a, const QString& b);
} // namespace Appcast

enum class UpdateCheckResult { updateAvailable, upToDate, failed };

struct UpdateCheckOutcome {
    UpdateCheckResult result = UpdateCheckResult::failed;
    std::optional<AppcastItem> item; // the newest item of the feed, when there was one
    QString error;

    bool operator==(const UpdateCheckOutcome&) const = default;
};

struct UpdaterSettings {
    QUrl feedUrl;           // empty: the updater cannot check
    QString currentVersion; // the running build's version
    QString settingsPath;   // the updater's own settings file

    // The build's feed and version, settings in the config folder.
    static UpdaterSettings fromBuild();
    static QString defaultSettingsPath();
};

// The Linux stand-in for the software-update framework: checks an appcast feed for a newer
// version, on request and, while automatic checks are on, once a day. It keeps its two
// settings (automatic checks, time of the last check) in a small file of its own:
//   automatic_checks=true|false
//   last_check=<ISO-8601 UTC, whole seconds>
// It never downloads or installs anything; a check's outcome is reported by checkFinished.
class AppcastUpdater : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::hours kCheckInterval{24};
    static constexpr qint64 kMaxFeedBytes = 4 * 1024 * 1024;
    static constexpr std::chrono::seconds kCheckTimeLimit{60};

    explicit AppcastUpdater(UpdaterSettings settings, QObject* parent = nullptr);
    ~AppcastUpdater() override;

    // Reads the settings file and arms the automatic checks.
    void start();

    // True while a feed is configured and no check is running.
    bool canCheckForUpdates() const;
    // Starts a check when one can start; false otherwise.
    bool checkForUpdates();
    std::optional<QDateTime> lastUpdateCheckDate() const;
    bool automaticallyChecksForUpdates() const { return automaticChecks_; }
    // Persists the flag first; false (and the flag unchanged) when it cannot be written.
    bool setAutomaticallyChecksForUpdates(bool enabled);

    // Asked for the update channels this build may take besides the default one.
    std::function<QSet<QString>()> allowedChannels;

signals:
    void checkFinished(const kestro::UpdateCheckOutcome& outcome);

private:
    void loadSettings();
    bool saveSettings(bool automaticChecks, std::optional<qint64> lastCheckSecs) const;
    void scheduleAutomaticCheck();
    void finishCheck(UpdateCheckOutcome outcome);
    UpdateCheckOutcome evaluate(const QByteArray& body) const;

    UpdaterSettings settings_;
    bool automaticChecks_ = false;
    std::optional<qint64> lastCheckSecs_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    QString abortReason_;
    QTimer deadline_;
    QTimer schedule_;
};

} // namespace kestro

Q_DECLARE_METATYPE(kestro::UpdateCheckOutcome)
