#pragma once

#include <QCoroTask>
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "toolkit/async/cancellable_timer.h"
#include "toolkit/async/shared_future.h"

namespace kestro {

class PreferencesStore;

// How the app's analytics reach the telemetry client: the gate start-up settles once the client
// started or failed, and what the reports run on. Process-wide; a test replaces it through
// ScopedInstance.
class AnalyticsGate {
public:
    static constexpr std::chrono::seconds kReadyBound{15};

    static AnalyticsGate& instance();

    // Completes the gate, unless it already was.
    void settle(bool started) { promise_.complete(started); }
    // The gate's value, waited for at most 15 s; false on time-out.
    QCoro::Task<bool> ready();

    // What the reports run on; each left empty takes the app's.
    PreferencesStore* preferences = nullptr; // the shared store
    CancellableTimerStarter timers;
    std::function<int()> buildNumber; // appBuildNumber
    // The texts of once-reports being sent in this process.
    QSet<QString> inFlight;
    // The keys of per-process reports already taken (sent or not).
    QSet<QString> processKeys;

private:
    SharedFuture<bool>::Promise promise_;
};

QCoro::Task<PreferencesStore*> analyticsPreferences();
int analyticsBuildNumber();

// Sends one analytics event through the telemetry client (queued when it fails); throws what
// the client throws.
QCoro::Task<> trackAnalytics(QString category, QString eventName,
                             nlohmann::ordered_json properties);
// The same, every failure swallowed.
QCoro::Task<> trackAnalyticsQuietly(QString category, QString eventName,
                                    nlohmann::ordered_json properties);

// The marks after a report: the scope, then the keys already sent for it, the last 64.
struct ReportMarks {
    QStringList marks;
    bool due = false; // the key was not among them
};
ReportMarks nextReportMarks(const QStringList& stored, const QString& scope,
                            const QString& reportKey);

// Sends the event once per scope and report key, marked under the preference; the scope is the
// install scope, and with the running build too when perRunningBuild. Answers true when the
// report was sent, now or before; false while the same report is already in flight.
QCoro::Task<bool> sendOnce(QString category, QString eventName, nlohmann::ordered_json properties,
                           QString reportKey, QString preferenceKey, bool perRunningBuild = true);

// A count per local day, stored as "<YYYY-MM-DD>|<count>".
struct DailyCap {
    QString day;
    int count = 0;

    // An unreadable text decodes as no day and count 0.
    static DailyCap decode(const std::optional<QString>& text);
    QString encode() const;
    // The cap after one more today, none when `limit` were already taken today.
    std::optional<DailyCap> take(const QDate& today, int limit) const;

    bool operator==(const DailyCap&) const = default;
};

// Today's local date, from the process clock.
QDate analyticsToday();

} // namespace kestro
