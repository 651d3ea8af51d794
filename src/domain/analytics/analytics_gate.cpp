/*
 * Gates analytics on the client's start, sends events, and limits how often a report goes out. The
 * process-wide AnalyticsGate holds the start result, the replaceable dependencies and the reports
 * in flight. sendOnce reads the stored marks, claims the report in memory, sends it, and writes
 * the mark only after success. It does not wait for the gate itself; that is what ready() is for.
 */
#include "domain/analytics/analytics_gate.h"

#include <QRegularExpression>

#include "core/preferences/preferences_store.h"
#include "core/startup/build_number.h"
#include "domain/diagnostics/release_analytics.h"
#include "tamb_status/tamb_status.h"
#include "toolkit/async/failure_report.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {
constexpr int kMaxReportMarks = 64;
const QString kAnalyticsTag = QStringLiteral("Analytics");
} // namespace

AnalyticsGate& AnalyticsGate::instance() {
    static AnalyticsGate gate;
    return gate;
}

QCoro::Task<bool> AnalyticsGate::ready() {
    const SharedFuture<bool> gate = promise_.future();
    try {
        // A time-out ends this wait but does not settle the gate, so a later call can still answer
        // true.
        QCoro::Task<bool> waiting = gate.wait();
        co_return co_await withTimeout(std::move(waiting), kReadyBound, timers);
    } catch (const TimeoutError&) {
        // A client not started within the bound sends nothing.
        co_return false;
    }
}

QCoro::Task<PreferencesStore*> analyticsPreferences() {
    if (PreferencesStore* given = AnalyticsGate::instance().preferences)
        co_return given;
    co_return co_await PreferencesStore::shared();
}

int analyticsBuildNumber() {
    const auto& given = AnalyticsGate::instance().buildNumber;
    return given ? given() : appBuildNumber();
}

QCoro::Task<> trackAnalytics(QString category, QString eventName,
                             nlohmann::ordered_json properties) {
    co_await TambStatus::instance().track(category, eventName, std::move(properties));
}

QCoro::Task<> trackAnalyticsQuietly(QString category, QString eventName,
                                    nlohmann::ordered_json properties) {
    try {
        // eventName is copied, not moved, because the handler below still needs it.
        co_await trackAnalytics(category, eventName, std::move(properties));
    } catch (...) {
        bestEffort(FailureLevel::debug, kAnalyticsTag, QStringLiteral("Sending ") + eventName);
    }
}

// Works on the stored list without writing it. A different scope discards the old keys: {"a|41",
// "x"} read under "a|42" makes "x" due again and gives {"a|42", "x"}.
ReportMarks nextReportMarks(const QStringList& stored, const QString& scope,
                            const QString& reportKey) {
    QStringList keys;
    if (!stored.isEmpty() && stored.first() == scope)
        keys = stored.mid(1);
    ReportMarks next;
    next.due = !keys.contains(reportKey);
    if (next.due) {
        keys.append(reportKey);
        // The 65th key pushes out the oldest, which would then count as due again.
        if (keys.size() > kMaxReportMarks)
            keys = keys.mid(keys.size() - kMaxReportMarks);
    }
    next.marks = QStringList{scope} + keys;
    return next;
}

QCoro::Task<bool> sendOnce(QString category, QString eventName, nlohmann::ordered_json properties,
                           QString reportKey, QString preferenceKey, bool perRunningBuild) {
    QString scope = ReleaseAnalytics::installScope();
    if (perRunningBuild)
        scope += QLatin1Char('|') + QString::number(analyticsBuildNumber());
    PreferencesStore* store = co_await analyticsPreferences();
    const ReportMarks first =
        nextReportMarks(store->getStringList(preferenceKey).value_or(QStringList()), scope,
                        reportKey);
    if (!first.due)
        co_return true;
    // Includes the preference key, so equal report keys kept under different preferences don't
    // block each other.
    const QString flight = preferenceKey + QLatin1Char(' ') + scope + QLatin1Char(' ') + reportKey;
    QSet<QString>& inFlight = AnalyticsGate::instance().inFlight;
    if (inFlight.contains(flight))
        co_return false;
    // No suspension lies between the check and this insert, so a second coroutine on the same
    // thread can't slip in and send the report twice.
    inFlight.insert(flight);
    try {
        co_await trackAnalytics(category, eventName, std::move(properties));
    } catch (...) {
        // Without this, a failed report would be answered with false for the rest of the process.
        // No mark was written, so a later call tries again.
        AnalyticsGate::instance().inFlight.remove(flight);
        throw;
    }
    AnalyticsGate::instance().inFlight.remove(flight);
    // Read again: marks other reports wrote meanwhile stay.
    const ReportMarks after =
        nextReportMarks(store->getStringList(preferenceKey).value_or(QStringList()), scope,
                        reportKey);
    co_await store->setStringList(preferenceKey, after.marks);
    co_return true;
}

DailyCap DailyCap::decode(const std::optional<QString>& text) {
    static const QRegularExpression dayPattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression countPattern(QStringLiteral("^\\d+$"));
    if (!text)
        return {};
    const QStringList parts = text->split(QLatin1Char('|'));
    if (parts.size() != 2 || !dayPattern.match(parts[0]).hasMatch() ||
        !countPattern.match(parts[1]).hasMatch())
        return {};
    bool ok = false;
    const int count = parts[1].toInt(&ok);
    // The pattern admits digits of any length; a count too large for int fails here and decodes as
    // empty.
    if (!ok)
        return {};
    return {parts[0], count};
}

QString DailyCap::encode() const {
    return day + QLatin1Char('|') + QString::number(count);
}

// With limit 3, a count of 2 from today gives 3, and the next call gives none. A count from any
// other day restarts at 1. Nothing is stored here; the caller has to keep the returned cap.
std::optional<DailyCap> DailyCap::take(const QDate& today, int limit) const {
    const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));
    const int taken = day == todayText ? count : 0;
    if (taken >= limit)
        return std::nullopt;
    return DailyCap{todayText, taken + 1};
}

QDate analyticsToday() {
    // Converted to local time first, so the day changes at local midnight.
    return Clock::instance().now().toLocal().toDateTime().date();
}

} // namespace kestro
