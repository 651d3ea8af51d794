/*
 * Encodes the armed switches as a compact key and keeps a short rolling list of such keys, one per
 * process start time, in the preferences. save reads the list, lets recordProcessArms rewrite it
 * and stores the result, all under one lock. load returns the raw entries and takes no lock, so it
 * can see the list as it was before a save still in progress.
 */
#include "domain/diagnostics/process_arms_log.h"

#include <QRegularExpression>
#include <array>

#include "core/preferences/preferences_store.h"
#include "toolkit/async/failure_report.h"

namespace kestro {

namespace {

constexpr qsizetype kKeptEntries = 8;

// By catalogue place; engine_overrides has none.
constexpr std::array<const char*, kRemoteFlagCatalogue.size()> kShortCodes{
    "vp", "va", "osd", "tosd", "tl", "tg", "ao", "afg", "ht", nullptr};

SharedFuture<PreferencesStore*> storeOf(const ProcessArmsLog& log) {
    return log.store ? log.store() : PreferencesStore::shared();
}

} // namespace

// Walks the catalogue rather than the map, so equal arms give the same text. Switches missing from
// the map are left out, not written as 0.
QString armsKey(const FlagArms& arms) {
    QStringList parts;
    for (const RemoteFlag& flag : kRemoteFlagCatalogue) {
        const auto found = arms.find(flag);
        // The flag's index picks the code, so kShortCodes has to follow the catalogue's order.
        const char* code = kShortCodes[std::size_t(flag.index())];
        if (found != arms.end() && code)
            parts << QString::fromLatin1(code) + (found->second ? u'1' : u'0');
    }
    return parts.join(QLatin1Char(','));
}

QStringList recordProcessArms(const QStringList& entries, const QString& key, qint64 startMs) {
    static const QRegularExpression entryPattern(QStringLiteral("^(\\d+)\\|(.*)$"));
    QStringList kept;
    for (const QString& entry : entries) {
        const QRegularExpressionMatch match = entryPattern.match(entry);
        if (!match.hasMatch())
            continue;
        // Digits too long for a qint64 leave ok false; such an entry cannot be this process's and
        // is kept.
        bool ok = false;
        const qint64 start = match.captured(1).toLongLong(&ok);
        if (ok && start == startMs)
            continue;
        kept << entry;
    }
    kept << QString::number(startMs) + QLatin1Char('|') + key;
    // The new entry was appended last, so cutting from the front drops the oldest places: with
    // nine entries, mid(1) keeps the last eight.
    if (kept.size() > kKeptEntries)
        kept = kept.mid(kept.size() - kKeptEntries);
    return kept;
}

ProcessArmsLog& ProcessArmsLog::instance() {
    static ProcessArmsLog log;
    return log;
}

QCoro::Task<> ProcessArmsLog::save(QString key, qint64 startMs) {
    const std::shared_ptr<AsyncMutex> saves = instance().saves;
    const SharedFuture<PreferencesStore*> opening = storeOf(instance());
    try {
        QCoro::Task<AsyncMutex::Lease> locking = saves->lock();
        // The lease is held across read and write. Without it, two saves could start from the same
        // list and the later write would erase the other's entry.
        const AsyncMutex::Lease lease = co_await std::move(locking);
        PreferencesStore* store = co_await opening;
        const QStringList entries = store->getStringList(kPreferenceKey).value_or(QStringList{});
        QCoro::Task<> writing =
            store->setStringList(kPreferenceKey, recordProcessArms(entries, key, startMs));
        co_await std::move(writing);
    } catch (...) {
        // The record is a diagnostic aid; a lost save only leaves an older entry in place.
        bestEffort(FailureLevel::debug, QStringLiteral("ProcessArmsLog"),
                   QStringLiteral("Saving the process arms record"));
    }
}

QCoro::Task<QStringList> ProcessArmsLog::load() {
    try {
        const SharedFuture<PreferencesStore*> opening = storeOf(instance());
        PreferencesStore* store = co_await opening;
        co_return store->getStringList(kPreferenceKey).value_or(QStringList{});
    } catch (...) {
        co_return QStringList{};
    }
}

} // namespace kestro
