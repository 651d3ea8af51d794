/*
 * Drives a package update from check to install. A check asks the signed-off channels document
 * first and the old manifest beside it or instead of it, and applyResult turns the answer into a
 * snapshot; downloadApk fetches and verifies the package, and installApk checks it again before
 * the installer gets it. The steps share state_, replaced through publish, and preference keys
 * that let restorePending bring a finished download back after a restart. They are coroutines, so
 * after an await they test that the notifier still exists and that a generation counter or the
 * offer has not changed.
 */
#include "domain/update/package_update_notifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <openssl/evp.h>

#include "core/logging/debug_console.h"
#include "core/logging/file_log_service.h"
#include "core/network/capped_get.h"
#include "core/preferences/preferences_store.h"
#include "core/startup/build_number.h"
#include "data/preferences/preference_keys.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/spawn.h"
#include "toolkit/async/thread_pools.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/clock.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

// The apk_ texts below are names in the preference store: renaming one orphans the value already
// saved under it.
const QString kApkTag = QStringLiteral("ApkUpdate");
const QString kLastCheck = QStringLiteral("apk_last_check_date");
const QString kSource = QStringLiteral("apk_update_source");
const QString kBeta = QStringLiteral("apk_beta_channel");
const QString kAutoCheck = QStringLiteral("apk_auto_check_update");
const QString kSkipped = QStringLiteral("apk_skipped_build_number");
const QString kRemindBuild = QStringLiteral("apk_remind_after_build");
const QString kRemindDate = QStringLiteral("apk_remind_after_date");
const QString kKnownMandatory = QStringLiteral("apk_known_mandatory_build");
const QString kPendingInfo = QStringLiteral("apk_pending_info");
const QString kPendingPath = QStringLiteral("apk_pending_path");
const QString kPendingChannel = QStringLiteral("apk_pending_channel");
const QString kPendingFunnel = QStringLiteral("apk_pending_funnel_channel");
const QString kInstallLaunched = QStringLiteral("apk_install_launched");
// Serves as the cancel reason for an oversized transfer, by which downloadApk tells it from a
// cancel by the user.
const QString kOversize = QStringLiteral("package larger than announced");

// The manifest may hold 262,144 characters; no UTF-8 text of more bytes than this holds fewer.
constexpr qint64 kManifestMaxBytes = 786'432;
// Three days: 3 × 86,400 seconds. It is both the length of a reminder and the furthest a stored
// one may lie ahead and still count.
constexpr qint64 kRemindSeconds = 259'200;
constexpr std::chrono::seconds kChannelsFresh{60};

QDateTime apkNowUtc() { return Clock::instance().now().toUtc().toDateTime().toUTC(); }
// Written with milliseconds and in UTC, the form in which autoSurfaceFor parses the reminder date
// again.
QString apkIsoUtc(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }
QString apkCurrentError() { return describeException(std::current_exception()); }

// The states in which a new check is turned away. A package that is ready or waits for permission
// does not block one.
bool isApkBusy(ApkUpdateStatus status) {
    return status == ApkUpdateStatus::checking || status == ApkUpdateStatus::downloading ||
           status == ApkUpdateStatus::verifying || status == ApkUpdateStatus::redownloading;
}

UpdateChannelWire apkWireOf(OfferedChannel channel) {
    switch (channel) {
    case OfferedChannel::stable:
        return UpdateChannelWire::stable;
    case OfferedChannel::beta:
        return UpdateChannelWire::beta;
    case OfferedChannel::stableFallback:
        return UpdateChannelWire::stableFallback;
    }
    // Reached only by a value outside the three cases above.
    return UpdateChannelWire::legacy;
}

std::optional<Json> apkJsonObjectOf(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    // Parsing without exceptions yields a discarded value for bad text, which is no object, so
    // broken stored data reads the same as absent data.
    Json json = Json::parse(text->toStdString(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    return json;
}

// SHA-256 of a package as its bytes are written, so a finished download is not read back to be
// hashed. libcrypto's, which is several times faster here than Qt's own.
class ArrivingDigest {
public:
    ArrivingDigest() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        // A failure is remembered, so later calls skip libcrypto and hex() gives none instead of
        // the hash of a part.
        failed_ = !context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1;
    }
    void add(const QByteArray& chunk) {
        if (!failed_ && EVP_DigestUpdate(context_.get(), chunk.constData(), std::size_t(chunk.size())) != 1)
            failed_ = true;
    }
    // Lowercase hex; none when libcrypto failed on the way.
    std::optional<QString> hex() {
        // Finishes the context, so call it once, after the last add().
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (failed_ || EVP_DigestFinal_ex(context_.get(), out, &length) != 1)
            return std::nullopt;
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), int(length)).toHex());
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
    bool failed_ = false;
};

} // namespace

ApkInstallChannel::~ApkInstallChannel() = default;

// With this installer installApk() ends at awaitingPermission, since permission is refused before
// a package is handed over.
QCoro::Task<bool> InertApkInstallChannel::canRequestPackageInstalls() { co_return false; }

QCoro::Task<ApkInstallResult> InertApkInstallChannel::installApk(QString /*path*/) {
    co_return ApkInstallResult::unsupported;
}

QString installLaunchedRecord(int build, UpdateChannelWire channel, const QString& scope) {
    // Three fields joined by bars: build, channel name, scope. parseInstallLaunched reads exactly
    // this order.
    return QString::number(build) + QLatin1Char('|') + toName(channel) + QLatin1Char('|') + scope;
}

std::optional<InstallLaunched> parseInstallLaunched(const QString& record) {
    const QStringList parts = record.split(QLatin1Char('|'));
    // The count must be exactly three, so a scope holding a bar would make the whole record
    // unreadable.
    if (parts.size() != 3)
        return std::nullopt;
    bool ok = false;
    const int build = parts[0].toInt(&ok, 10);
    const std::optional<UpdateChannelWire> channel = updateChannelWireNamed(parts[1]);
    if (!ok || !channel)
        return std::nullopt;
    return InstallLaunched{build, *channel, parts[2]};
}

HttpClientOptions PackageUpdateSetup::defaultHttpOptions() {
    HttpClientOptions options;
    options.connectTimeout = std::chrono::seconds(10);
    options.receiveTimeout = std::chrono::seconds(300);
    // The package address is tested against the download host before use; following a redirect
    // would lead to an address that had no such test.
    options.followRedirects = false;
    return options;
}

std::optional<int> PackageUpdateSetup::runningBuild() {
    const int build = appBuildNumber();
    // A build number below 1 counts as unknown, not as a very old build that any offer would beat.
    return build >= 1 ? std::optional<int>(build) : std::nullopt;
}

QString PackageUpdateSetup::defaultPackageDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/apk_updates");
}

// channels_ is built from *http_ and store_, so the class must declare those two, and setup_,
// before it: members are initialized in declaration order, whatever the order written here.
PackageUpdateNotifier::PackageUpdateNotifier(PackageUpdateSetup setup, QObject* parent)
    : ApkUpdateNotifier(parent), setup_(std::move(setup)), store_(*setup_.store),
      http_(std::make_unique<HttpClient>(setup_.http)),
      channels_(setup_.target, setup_.keys, *http_, store_) {
    if (setup_.target != UpdateChannelsTarget::production)
        fileLog().warning(kApkTag, QStringLiteral("update source: %1/ (UPDATE_CHANNELS_TARGET=%2) — a drill build")
                                    .arg(folderOf(setup_.target), toWire(setup_.target)));
    // Must precede restorePending(), which starts running at the call and builds its snapshots on
    // state_.
    state_ = initialState();
    pendingLoaded_ = SharedFuture<void>::fromTask(restorePending());
    spawn(reportInstalled(), kApkTag);
}

PackageUpdateNotifier::~PackageUpdateNotifier() {
    *alive_ = false;
    cancelDownload();
}

void PackageUpdateNotifier::publish(ApkUpdateState next) {
    // An unchanged snapshot sends no signal. Otherwise state_ is replaced before the signal, so a
    // listener that calls state() sees the new values.
    if (next == state_)
        return;
    state_ = std::move(next);
    emit stateChanged();
}

ApkUpdateState PackageUpdateNotifier::initialState() const {
    // The last check time is the one value that comes from the store; the rest starts at its
    // defaults, with no offer and status idle.
    ApkUpdateState initial;
    initial.lastCheckedDate = store_.getString(kLastCheck);
    return initial;
}

void PackageUpdateNotifier::reset() {
    // The channel and beta marks describe the offer in state_, so they go with it. Stored keys and
    // files stay. A download under way finds its offer gone and stops at its next test.
    offerChannel_ = UpdateChannelWire::legacy;
    fromBeta_ = false;
    publish(initialState());
}

void PackageUpdateNotifier::dispose() { cancelDownload(); }

// ---- check ----

QCoro::Task<> PackageUpdateNotifier::checkForUpdate() {
    // Runs one check: the channels document when it can be read, otherwise the old manifest alone.
    // The weak pointer lives in the coroutine's frame, so a failed lock() after an await tells
    // that the notifier is gone and that no member may be touched.
    const std::weak_ptr<bool> alive = alive_;
    // A local copy of the shared future, so the awaited object does not depend on the notifier's
    // lifetime. Waiting for it lets a package restored from disk count as ready below.
    const SharedFuture<void> loading = pendingLoaded_;
    co_await loading;
    if (!alive.lock() || isApkBusy(state_.status))
        co_return;
    // Read before the status changes: readyBuild() requires readyToInstall and would give none
    // once checking is published.
    const std::optional<int> ready = readyBuild();
    hadReadyAtCheck_ = ready.has_value();
    // setBetaChannelEnabled() raises the counter, so an answer fetched under the former channel
    // choice is recognized and dropped.
    const int generation = checkGeneration_;
    ApkUpdateState checking = state_;
    checking.status = ApkUpdateStatus::checking;
    checking.errorType = ApkUpdateError::none;
    publish(checking);

    // Without an address there is nothing to ask, so the check ends before any request.
    if (legacyManifestUrl(setup_.target).isEmpty()) {
        debugConsole(QStringLiteral("[ApkUpdate] dev channel has no valid base URL configured"));
        applyCheckError(ApkUpdateError::invalidManifest, generation, ready);
        co_return;
    }
    std::optional<UpdateChannelsFetch> fetched;
    try {
        QCoro::Task<UpdateChannelsFetch> fetching = channels_.fetch();
        fetched = co_await std::move(fetching);
    } catch (...) {
        // fetched stays empty here, which leads to the old manifest further down instead of ending
        // the check.
        fileLog().warning(kApkTag, QStringLiteral("channels: fetch failed; reading the old manifest"),
                          apkCurrentError());
    }
    if (!alive.lock() || generation != checkGeneration_)
        co_return;
    // Noted even without a document: that replaces an earlier one, so a later install check does
    // not rely on an answer this check could not confirm.
    noteChannels(fetched ? fetched->document : std::nullopt);

    // Starts as the build that was ready before the check and is cleared if that package is
    // deleted below; otherwise applyResult() could announce a file that no longer exists.
    std::optional<int> readyNow = ready;
    if (fetched && fetched->document) {
        try {
            // The veto is kept before anything else, so it is there for a later check that cannot
            // use the channels file. Then withdrawn packages are removed, and only then is an
            // offer chosen.
            QCoro::Task<> saving = saveVeto(*fetched->document);
            co_await std::move(saving);
            QCoro::Task<bool> taking = takeback(*fetched->document);
            const bool took = co_await std::move(taking);
            if (!alive.lock())
                co_return;
            // A takeback may concern a stored package other than the one on show; the missing path
            // tells that the shown one was deleted.
            if (took && generation == checkGeneration_ && !state_.downloadedApkPath)
                readyNow.reset();
            QCoro::Task<> answering = answerFromBoth(*fetched->document, fetched->keyName.value_or(QString()),
                                                     readyNow, generation);
            co_await std::move(answering);
        } catch (...) {
            if (!alive.lock())
                co_return;
            debugConsole(QStringLiteral("[ApkUpdate] check error: ") + apkCurrentError());
            // A failure after a usable document ends the check as an error, or as ready when a
            // package is still there. It does not go on to the path for the old manifest alone.
            applyCheckError(ApkUpdateError::serverUnavailable, generation, readyNow);
        }
        co_return;
    }

    // The reason recorded with the check for using the old manifest; this value stands when the
    // fetch threw and there is no outcome to derive one from.
    UpdateSourceFallback fallback = UpdateSourceFallback::unusable;
    std::optional<SavedVeto> veto;
    if (fetched) {
        QString name = toName(fetched->outcome);
        if (fetched->detail)
            name += QStringLiteral(": ") + *fetched->detail;
        fileLog().info(kApkTag, QStringLiteral("channels file not used (%1); reading the old manifest").arg(name));
        fallback = updateSourceFallbackOf(fetched->outcome);
        // A kept veto counts only for the outcomes savedVetoAppliesOn() admits and only while it
        // is fresh, so an old one does not hold offers back for good.
        if (savedVetoAppliesOn(fetched->outcome)) {
            veto = savedVeto();
            if (veto && !veto->freshAt(apkNowUtc()))
                veto.reset();
        }
    }
    std::optional<ApkUpdateError> failed;
    try {
        QCoro::Task<AndroidUpdateInfo> reading = readLegacyManifest();
        std::optional<AndroidUpdateInfo> legacy = co_await std::move(reading);
        if (!alive.lock())
            co_return;
        // A vetoed record is dropped, not treated as an error: applyResult() then sees no offer
        // and ends as up to date, or as ready when a newer package is on disk.
        if (veto && veto->vetoes(legacy->buildNumber)) {
            fileLog().info(kApkTag, QStringLiteral("channels: rev %1 (kept) vetoes the old manifest's build %2")
                                     .arg(veto->rev)
                                     .arg(legacy->buildNumber));
            legacy.reset();
        }
        const std::optional<int> installed = setup_.installedBuild();
        // Tested before the recording too, so an outdated check does not store its time or source.
        if (generation != checkGeneration_)
            co_return;
        const QString checkTime = apkIsoUtc(apkNowUtc());
        QCoro::Task<> recording = recordCheck(checkTime, UpdateSource::legacy(fallback));
        co_await std::move(recording);
        if (!alive.lock())
            co_return;
        QCoro::Task<> applying = applyResult(std::move(legacy), installed, generation, checkTime,
                                             readyNow, UpdateChannelWire::legacy, false);
        co_await std::move(applying);
    } catch (const ManifestFormatException& error) {
        // Both a broken rule and text that is not JSON count as an invalid manifest; the parse
        // error arrives unchanged from fromManifest().
        debugConsole(QStringLiteral("[ApkUpdate] invalid manifest: ") + QString::fromUtf8(error.what()));
        failed = ApkUpdateError::invalidManifest;
    } catch (const Json::parse_error& error) {
        debugConsole(QStringLiteral("[ApkUpdate] manifest parse error: ") + QString::fromUtf8(error.what()));
        failed = ApkUpdateError::invalidManifest;
    } catch (const HttpException& error) {
        debugConsole(QStringLiteral("[ApkUpdate] check network error: ") + error.message());
        // Only a failed connection reads as offline. A timeout or a bad status means the server
        // could not serve the request.
        failed = error.kind == HttpErrorKind::connectionError ? ApkUpdateError::offline
                                                              : ApkUpdateError::serverUnavailable;
    } catch (...) {
        debugConsole(QStringLiteral("[ApkUpdate] check error: ") + apkCurrentError());
        failed = ApkUpdateError::serverUnavailable;
    }
    // The exception may come out of an await that outlived the notifier, so its existence is
    // tested once more before state_ is touched.
    if (failed && alive.lock())
        applyCheckError(*failed, generation, readyNow);
}

QCoro::Task<AndroidUpdateInfo> PackageUpdateNotifier::readLegacyManifest() {
    const QUrl url = legacyManifestUrl(setup_.target);
    CappedGetOptions options;
    options.timeout = setup_.manifestTimeout;
    // The byte limit stops an oversized answer in transit; fromManifest() then applies the exact
    // limit in characters.
    QCoro::Task<CappedResponse> getting = getCapped(*http_, url, kManifestMaxBytes, options);
    const CappedResponse response = co_await std::move(getting);
    if (response.tooLarge)
        throw ManifestFormatException(QStringLiteral("manifest too large"));
    if (response.status != 200) {
        // Thrown as an HttpException so the check's handlers sort it with the other network
        // errors; as a badResponse it shows as serverUnavailable. An unfollowed redirect ends here
        // too.
        HttpRequest request;
        request.url = url;
        throw HttpException(HttpErrorKind::badResponse,
                            QStringLiteral("GET %1 answered %2").arg(url.toString()).arg(response.status),
                            request);
    }
    co_return AndroidUpdateInfo::fromManifest(response.body);
}

// Answers from the channels document with the old manifest as a second voice. The arguments are
// taken by value so that the coroutine owns them across its awaits.
QCoro::Task<> PackageUpdateNotifier::answerFromBoth(UpdateChannelsDocument document, QString keyName,
                                                    std::optional<int> readyNow, int generation) {
    const std::weak_ptr<bool> alive = alive_;
    const std::optional<int> installed = setup_.installedBuild();
    if (generation != checkGeneration_)
        co_return;
    std::optional<AndroidUpdateInfo> legacy;
    std::optional<CombinedOffer> combined;
    // With no known installed build there is nothing to compare, so the old manifest is not
    // fetched and applyResult() ends as up to date.
    if (installed) {
        try {
            QCoro::Task<AndroidUpdateInfo> reading = readLegacyManifest();
            legacy = co_await std::move(reading);
        } catch (...) {
            // The old manifest is optional here: on failure legacy stays empty and the selection
            // runs on the document alone.
            fileLog().info(kApkTag, QStringLiteral("channels: old manifest not read (%1); the channels file answers alone")
                                     .arg(apkCurrentError()));
        }
        if (!alive.lock() || generation != checkGeneration_)
            co_return;
        std::optional<LegacyManifestFacts> facts;
        if (legacy)
            facts = LegacyManifestFacts{legacy->buildNumber, legacy->minBuildNumber, legacy->forceUpdate};
        combined = selectWithLegacy(document, *installed, betaChannelEnabled(), facts);
        // Logs a veto only when it explains the result: the old manifest's build is newer than the
        // installed one, was not selected, and is vetoed by this document.
        if (legacy && legacy->buildNumber > *installed &&
            (!combined || combined->buildNumber != legacy->buildNumber) &&
            vetoesLegacyBuild(document, legacy->buildNumber))
            fileLog().info(kApkTag, QStringLiteral("channels: rev %1 vetoes the old manifest's build %2")
                                     .arg(document.rev)
                                     .arg(legacy->buildNumber));
    }
    std::optional<AndroidUpdateInfo> record;
    // An answer with an offer comes from a channel release; an answer without one stands for the
    // old manifest's own record.
    if (combined && combined->offer) {
        const ReleaseDescriptor& release = combined->offer->release;
        try {
            // The release is put through the same rules as a fetched manifest, so its address,
            // size, hash and build range are checked before it can be offered.
            record = AndroidUpdateInfo::fromJson(
                release.toLegacyManifest(document.forceUpdate, document.minBuildNumber));
        } catch (const ManifestFormatException& refused) {
            // release refers into combined, so it has to be logged before combined is assigned
            // again below and must not be used afterwards.
            fileLog().warning(kApkTag, QStringLiteral("channels: rev %1 build %2 refused: %3")
                                        .arg(document.rev)
                                        .arg(release.buildNumber)
                                        .arg(refused.detail));
            std::optional<LegacyManifestFacts> facts;
            if (legacy)
                facts = LegacyManifestFacts{legacy->buildNumber, legacy->minBuildNumber, legacy->forceUpdate};
            // Selects again with the last argument false after the channel release was refused. If
            // that gives an answer, the record is the old manifest's; otherwise nothing is
            // offered.
            combined = selectWithLegacy(document, *installed, betaChannelEnabled(), facts, false);
            if (combined)
                record = legacy;
        }
    } else if (combined) {
        record = legacy;
    }
    // applyResult() derives mandatory from the record's own fields, so these are adjusted to the
    // selection's verdict. With build 100 installed and a minimum of 120, an optional offer needs
    // unforced() to clear the minimum; with a minimum of 90 and no force flag, a mandatory one
    // needs forced().
    if (record && combined && installed) {
        if (!combined->mandatory)
            record = record->unforced();
        else if (!record->forceUpdate && *installed >= record->minBuildNumber)
            record = record->forced();
    }
    // Taken after the possible second selection, so it names the channel of the final answer, or
    // none for the old manifest.
    const std::optional<OfferedChannel> offered =
        combined && combined->offer ? std::optional<OfferedChannel>(combined->offer->channel) : std::nullopt;
    if (installed) {
        const QString answer =
            record ? QStringLiteral("build %1 (%2)")
                         .arg(record->buildNumber)
                         .arg(offered ? toName(*offered) : QStringLiteral("old manifest"))
                   : QStringLiteral("nothing newer than %1").arg(*installed);
        fileLog().info(kApkTag, QStringLiteral("channels: rev %1 (%2), %3 device → %4")
                                 .arg(document.rev)
                                 .arg(keyName, betaChannelEnabled() ? QStringLiteral("beta")
                                                                    : QStringLiteral("stable"),
                                      answer));
    }
    const QString checkTime = apkIsoUtc(apkNowUtc());
    // The time is stored before the result is applied, so a check that finds nothing newer still
    // counts as completed.
    QCoro::Task<> recording = recordCheck(checkTime, UpdateSource::channels(document.rev));
    co_await std::move(recording);
    if (!alive.lock())
        co_return;
    // Only a true beta offer is marked as such. A stableFallback offer keeps its own channel name
    // but is not withdrawn when the user leaves beta.
    QCoro::Task<> applying =
        applyResult(std::move(record), installed, generation, checkTime, readyNow,
                    offered ? apkWireOf(*offered) : UpdateChannelWire::legacy, offered == OfferedChannel::beta);
    co_await std::move(applying);
}

QCoro::Task<> PackageUpdateNotifier::recordCheck(QString checkTime, UpdateSource source) {
    // Outside the try: a failure to store the time reaches the caller and turns the check into an
    // error, while a failure to store the source is only logged.
    co_await store_.setString(kLastCheck, checkTime);
    try {
        const QString encoded = source.encode();
        co_await store_.setString(kSource, encoded);
    } catch (...) {
        fileLog().info(kApkTag, QStringLiteral("update source not recorded (%1)").arg(apkCurrentError()));
    }
}

// Turns a check's answer into stored marks and one snapshot. `ready` is the build whose package
// was ready when the check began and was not taken back since.
QCoro::Task<> PackageUpdateNotifier::applyResult(std::optional<AndroidUpdateInfo> record,
                                                 std::optional<int> installed, int generation,
                                                 QString checkTime, std::optional<int> ready,
                                                 UpdateChannelWire channel, bool fromBeta) {
    const std::weak_ptr<bool> alive = alive_;
    if (generation != checkGeneration_)
        co_return;
    ApkUpdateState next = state_;
    next.lastCheckedDate = checkTime;
    // An unreadable installed build ends as up to date, because an offer could not be shown to be
    // newer.
    if (!installed) {
        debugConsole(QStringLiteral("[ApkUpdate] cannot parse installed build; skipping"));
        next.status = ApkUpdateStatus::upToDate;
        publish(next);
        co_return;
    }
    // Nothing newer was offered. With build 100 installed, a downloaded build 120 still goes back
    // to readyToInstall, while no package, or one of build 100, ends as up to date.
    if (!record || record->buildNumber <= *installed) {
        if (!ready || *ready <= *installed) {
            co_await store_.remove(kKnownMandatory);
            if (!alive.lock() || generation != checkGeneration_)
                co_return;
            // Read again after the await, since state_ may have been replaced while the store was
            // working.
            next = state_;
            next.lastCheckedDate = checkTime;
            next.status = ApkUpdateStatus::upToDate;
        } else {
            next.status = ApkUpdateStatus::readyToInstall;
        }
        publish(next);
        co_return;
    }
    // Mandatory by flag or by minimum: with build 100 installed, a minimum of 120 makes the offer
    // mandatory and a minimum of 100 does not.
    const bool mandatory = record->forceUpdate || *installed < record->minBuildNumber;
    if (mandatory)
        co_await store_.setInt(kKnownMandatory, record->buildNumber);
    else
        co_await store_.remove(kKnownMandatory);
    // An empty `ready` equals no build, so this holds only when the package on disk is the very
    // build on offer.
    const bool onDisk = ready == record->buildNumber;
    if (onDisk) {
        // The same build may now come through another channel. The stored marks follow it, so a
        // package downloaded as beta and since released as stable is not deleted when the user
        // leaves beta.
        if (fromBeta)
            co_await store_.setString(kPendingChannel, QStringLiteral("beta"));
        else
            co_await store_.remove(kPendingChannel);
        const QString name = toName(channel);
        co_await store_.setString(kPendingFunnel, name);
    }
    if (!alive.lock() || generation != checkGeneration_)
        co_return;
    // Set before report(), which uses offerChannel_ when it is given no channel.
    offerChannel_ = channel;
    fromBeta_ = fromBeta;
    report(UpdateFunnelStage::offer, record->buildNumber);
    next = state_;
    next.lastCheckedDate = checkTime;
    next.status = onDisk ? ApkUpdateStatus::readyToInstall : ApkUpdateStatus::available;
    // A package of another build no longer matches the offer, so its path is dropped here; the
    // file itself goes when downloadApk() prunes.
    if (!onDisk) {
        next.downloadedApkPath.reset();
        next.downloadProgress = 0;
    }
    next.errorType = ApkUpdateError::none;
    next.isMandatory = mandatory;
    // A mandatory offer surfaces even if this build was skipped or postponed.
    next.autoSurface = mandatory || autoSurfaceFor(record->buildNumber);
    next.updateInfo = std::move(record);
    publish(next);
}

void PackageUpdateNotifier::applyCheckError(ApkUpdateError error, int generation,
                                            std::optional<int> ready) {
    // A check overtaken by a channel change reports no error either.
    if (generation != checkGeneration_)
        return;
    ApkUpdateState next = state_;
    // A failed check does not hide a package that can be installed: the status returns to
    // readyToInstall with no error set. lastCheckedDate stays as it was, because it marks
    // completed checks.
    if (ready && state_.downloadedApkPath) {
        next.status = ApkUpdateStatus::readyToInstall;
    } else {
        next.status = ApkUpdateStatus::error;
        next.errorType = error;
    }
    publish(next);
}

bool PackageUpdateNotifier::autoSurfaceFor(int build) const {
    // Skipping concerns one build: with 120 skipped, 121 surfaces again.
    if (skippedBuild() == build)
        return false;
    // A reminder set for another build does not hold this one back.
    if (store_.getInt(kRemindBuild) != build)
        return true;
    const std::optional<QString> text = store_.getString(kRemindDate);
    if (!text)
        return true;
    const QDateTime until = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!until.isValid())
        return true;
    const qint64 ahead = apkNowUtc().secsTo(until);
    // Quiet only while the reminder lies ahead by at most three days. If the clock was set back a
    // day after the choice, the date lies up to 345,600 seconds ahead, beyond 259,200, and the
    // offer surfaces instead of staying hidden for longer than was chosen.
    return !(until > apkNowUtc() && ahead <= kRemindSeconds);
}

void PackageUpdateNotifier::report(UpdateFunnelStage stage, int build,
                                   std::optional<UpdateChannelWire> channel) {
    // Fire and forget: a report never holds the flow up, and its failure is only logged.
    spawn(setup_.funnel(channel.value_or(offerChannel_), stage, build), kApkTag);
}

// ---- vetoes and takebacks ----

std::optional<SavedVeto> PackageUpdateNotifier::savedVeto() const {
    // The key includes the update target, so a veto kept for one target is not applied to another.
    const std::optional<Json> json =
        apkJsonObjectOf(store_.getString(PreferenceKeys::apkUpdateChannelsVeto(toWire(setup_.target))));
    return json ? SavedVeto::fromJson(*json) : std::nullopt;
}

QCoro::Task<> PackageUpdateNotifier::saveVeto(UpdateChannelsDocument document) {
    try {
        const std::optional<SavedVeto> saved = savedVeto();
        // An older revision does not replace a newer one: with 12 saved, 11 is ignored. The same
        // revision is written again, which renews its time.
        if (saved && document.rev < saved->rev)
            co_return;
        const QString key = PreferenceKeys::apkUpdateChannelsVeto(toWire(setup_.target));
        const QString value = QString::fromStdString(SavedVeto::of(document, apkNowUtc()).toJson().dump());
        co_await store_.setString(key, value);
    } catch (...) {
        // Only logged, so a store failure does not stop the check or the install that brought the
        // document.
        fileLog().info(kApkTag, QStringLiteral("channels: veto not kept (%1)").arg(apkCurrentError()));
    }
}

void PackageUpdateNotifier::noteChannels(std::optional<UpdateChannelsDocument> document) {
    // Keeps two times for the same moment, because freshChannels() measures the age on both
    // clocks.
    noted_ = NotedChannels{std::move(document), Clock::instance().monotonic(), apkNowUtc()};
}

std::optional<UpdateChannelsDocument> PackageUpdateNotifier::freshChannels() const {
    if (!noted_ || !noted_->document)
        return std::nullopt;
    const auto monotonicAge = Clock::instance().monotonic() - noted_->monotonic;
    const qint64 utcAgeMs = noted_->utc.msecsTo(apkNowUtc());
    // Either clock can make the document stale. A monotonic clock may stand still during system
    // sleep, which the UTC age reveals; a negative UTC age means the wall clock was set back, so
    // that age tells nothing.
    if (monotonicAge >= kChannelsFresh || utcAgeMs < 0 ||
        utcAgeMs > std::chrono::milliseconds(kChannelsFresh).count())
        return std::nullopt;
    return noted_->document;
}

std::optional<int> PackageUpdateNotifier::pendingBuild() const {
    // Reads just the build number from the stored record without checking the rest, so a build can
    // still be taken back when fromJson() would refuse its record.
    const std::optional<Json> json = apkJsonObjectOf(store_.getString(kPendingInfo));
    if (!json)
        return std::nullopt;
    const auto build = json->find("buildNumber");
    if (build == json->end() || !build->is_number_integer())
        return std::nullopt;
    return build->get<int>();
}

std::optional<int> PackageUpdateNotifier::readyBuild() const {
    // All three are needed: the status alone does not prove that a path and a record are present.
    if (state_.status == ApkUpdateStatus::readyToInstall && state_.downloadedApkPath && state_.updateInfo)
        return state_.updateInfo->buildNumber;
    return std::nullopt;
}

// Deletes a downloaded build that the document revokes or halts, and tells whether it did. The
// status is left to the caller.
QCoro::Task<bool> PackageUpdateNotifier::takeback(UpdateChannelsDocument document) {
    const std::weak_ptr<bool> alive = alive_;
    // The stored package comes first, since it may exist when the snapshot shows something else.
    const std::optional<int> build = pendingBuild() ? pendingBuild() : readyBuild();
    if (!build || !shouldDiscardPending(document, *build))
        co_return false;
    fileLog().info(kApkTag, QStringLiteral("channels: rev %1 takes back build %2 (%3); deleting the downloaded copy")
                             .arg(document.rev)
                             .arg(*build)
                             .arg(document.revokedBuilds.contains(*build) ? QStringLiteral("revoked")
                                                                          : QStringLiteral("halted")));
    // Read before cleanupDownloads() removes the key. The report needs the channel the package was
    // downloaded from, which may differ from the current offer's.
    const std::optional<UpdateChannelWire> stored =
        updateChannelWireNamed(store_.getString(kPendingFunnel).value_or(QString()));
    report(UpdateFunnelStage::revokedCleared, *build, stored.value_or(UpdateChannelWire::legacy));
    QCoro::Task<> cleaning = cleanupDownloads();
    co_await std::move(cleaning);
    // The mark stays if it names another build, which this takeback does not concern.
    if (store_.getInt(kKnownMandatory) == *build)
        co_await store_.remove(kKnownMandatory);
    if (!alive.lock())
        co_return true;
    // The snapshot is cleared only if it shows the build taken back; another offer on display
    // stays untouched.
    if (state_.updateInfo && state_.updateInfo->buildNumber == *build) {
        fromBeta_ = false;
        ApkUpdateState next = state_;
        next.updateInfo.reset();
        next.downloadedApkPath.reset();
        next.downloadProgress = 0;
        next.isMandatory = false;
        publish(next);
    }
    co_return true;
}

// ---- the user's choices ----

QCoro::Task<> PackageUpdateNotifier::remindLater() {
    // Stores the build beside the date, because autoSurfaceFor() honours a reminder only for its
    // own build. The offer itself stays; it just no longer appears unasked.
    if (state_.updateInfo)
        co_await store_.setInt(kRemindBuild, state_.updateInfo->buildNumber);
    const QString until = apkIsoUtc(apkNowUtc().addSecs(kRemindSeconds));
    co_await store_.setString(kRemindDate, until);
    ApkUpdateState next = state_;
    next.autoSurface = false;
    publish(next);
}

QCoro::Task<> PackageUpdateNotifier::skipCurrentVersion() {
    if (state_.updateInfo)
        co_await store_.setInt(kSkipped, state_.updateInfo->buildNumber);
    ApkUpdateState next = state_;
    // The status and the offer stay as they are, so a skipped build can still be downloaded on
    // request.
    next.autoSurface = false;
    publish(next);
}

QCoro::Task<> PackageUpdateNotifier::clearSkippedVersion() {
    co_await store_.remove(kSkipped);
    // The reminder goes as well; otherwise a postponed build would stay quiet although its skip
    // was lifted.
    co_await store_.remove(kRemindDate);
    co_await store_.remove(kRemindBuild);
    if (state_.status == ApkUpdateStatus::available) {
        ApkUpdateState next = state_;
        next.autoSurface = true;
        publish(next);
    }
}

bool PackageUpdateNotifier::hasSkippedVersion() const { return store_.getInt(kSkipped).has_value(); }

std::optional<int> PackageUpdateNotifier::skippedBuild() const {
    const std::optional<qint64> build = store_.getInt(kSkipped);
    return build ? std::optional<int>(int(*build)) : std::nullopt;
}

// Unset means off, so beta builds need an explicit choice, whereas the automatic check below is on
// until switched off.
bool PackageUpdateNotifier::betaChannelEnabled() const { return store_.getBool(kBeta).value_or(false); }

bool PackageUpdateNotifier::autoCheckEnabled() const { return store_.getBool(kAutoCheck).value_or(true); }

QCoro::Task<> PackageUpdateNotifier::setAutoCheckEnabled(bool enabled) {
    co_await store_.setBool(kAutoCheck, enabled);
}

QCoro::Task<> PackageUpdateNotifier::setBetaChannelEnabled(bool enabled) {
    // Stores the choice, makes running checks void, withdraws beta offers and packages on leaving,
    // and finally settles the status.
    const std::weak_ptr<bool> alive = alive_;
    co_await store_.setBool(kBeta, enabled);
    if (!alive.lock())
        co_return;
    fileLog().info(kApkTag, QStringLiteral("beta channel ") + (enabled ? QStringLiteral("joined") : QStringLiteral("left")));
    // Raised after the preference is stored, so a check that starts with the new number also reads
    // the new choice. One still running drops its result.
    ++checkGeneration_;
    // The mark is read from the store because a beta package may lie on disk while the snapshot
    // shows another offer.
    const bool betaPending = store_.getString(kPendingChannel) == u"beta";
    if (!enabled && (fromBeta_ || betaPending)) {
        QString line = QStringLiteral("beta: withdrawing ");
        // Copied now, since reset() below clears the offer from state_.
        const std::optional<int> offered = state_.updateInfo ? std::optional<int>(state_.updateInfo->buildNumber)
                                                             : std::nullopt;
        const std::optional<int> pending = betaPending ? pendingBuild() : std::nullopt;
        if (fromBeta_ && offered)
            line += QStringLiteral("offered build %1 ").arg(*offered);
        if (pending)
            line += QStringLiteral("downloaded build %1").arg(*pending);
        fileLog().info(kApkTag, line);
        // The shown offer is dropped if it is a beta one or if its downloaded package is. The
        // token is cancelled first, so a running transfer stops.
        if (fromBeta_ || (betaPending && state_.downloadedApkPath)) {
            cancelDownload();
            reset();
        }
        const std::optional<qint64> known = store_.getInt(kKnownMandatory);
        if (known && ((fromBeta_ && offered == known) || pending == known))
            co_await store_.remove(kKnownMandatory);
        // Files and stored keys are deleted only when the stored package came from beta; a stable
        // package survives leaving beta.
        if (betaPending) {
            QCoro::Task<> cleaning = cleanupDownloads();
            co_await std::move(cleaning);
        }
        if (!alive.lock())
            co_return;
    }
    // The first three states are answers given under the old choice, so they fall back to idle
    // until the next check. States not listed, such as a download in progress or a ready package,
    // stay.
    switch (state_.status) {
    case ApkUpdateStatus::available:
    case ApkUpdateStatus::error:
    case ApkUpdateStatus::upToDate:
        reset();
        break;
    case ApkUpdateStatus::checking:
        // The running check will drop its result and so will not end the checking status; it has
        // to be ended here. A package that was ready before the check, and is still stored,
        // becomes ready again.
        if (hadReadyAtCheck_ && state_.downloadedApkPath && store_.getString(kPendingInfo)) {
            ApkUpdateState next = state_;
            next.status = ApkUpdateStatus::readyToInstall;
            publish(next);
        } else {
            reset();
        }
        break;
    default:
        break;
    }
}

// ---- download and verification ----

QString PackageUpdateNotifier::packagePath(int build) const {
    // The build number in the name is what lets prune() tell the wanted package from older ones.
    return setup_.packageDirectory + QStringLiteral("/kestro_update_%1.apk").arg(build);
}

// Removes downloaded packages except that of `keep`; with none given, all of them go. Keeping 120
// spares kestro_update_120.apk and removes kestro_update_119.apk.
void PackageUpdateNotifier::prune(std::optional<int> keep) {
    const QDir dir(setup_.packageDirectory);
    if (!dir.exists())
        return;
    const QString kept = keep ? QStringLiteral("kestro_update_%1.apk").arg(*keep) : QString();
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString path = file.absoluteFilePath();
        if (path.contains(QStringLiteral("kestro_update_")) && (!keep || !path.endsWith(kept)))
            QFile::remove(path);
    }
}

QCoro::Task<> PackageUpdateNotifier::cleanupDownloads() {
    // Removes the files and the four keys that describe them. state_ is not touched, so a caller
    // that shows the package must also replace the snapshot.
    prune(std::nullopt);
    for (const QString& key : {kPendingInfo, kPendingPath, kPendingChannel, kPendingFunnel})
        co_await store_.remove(key);
}

void PackageUpdateNotifier::cancelDownload() {
    // Only signals the token of the latest attempt. downloadApk() notices it, in the transfer, in
    // the pause between attempts or after the verification, and publishes the offer again.
    if (cancel_)
        cancel_->cancel(QStringLiteral("cancelled"));
}

void PackageUpdateNotifier::onProgress(qint64 received, qint64 total) {
    // Without an announced length the offer's own size serves as the total; if that is 0 too, no
    // percentage is given.
    if (total < 1)
        total = state_.updateInfo ? state_.updateInfo->apkSize : 0;
    const auto now = Clock::instance().monotonic();
    std::optional<double> speed;
    const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - sampleAt_).count();
    // The rate is taken over at least half a second, so it does not jump with single chunks:
    // 1,000,000 bytes in 500 ms give 2,000,000 per second.
    if (elapsedMs >= 500) {
        speed = double(received - sampleBytes_) * 1000.0 / double(elapsedMs);
        sampleAt_ = now;
        sampleBytes_ = received;
    }
    ApkUpdateState next = state_;
    if (total > 0) {
        const int percent = int(std::clamp<qint64>(received * 100 / total, 0, 100));
        // Publishes on a new whole percent or a new rate, which spares the listeners a snapshot
        // for each chunk.
        if (percent == lastPercent_ && !speed)
            return;
        lastPercent_ = percent;
        next.downloadProgress = double(received) / double(total);
        next.totalBytes = total;
    } else if (!speed) {
        return;
    }
    next.receivedBytes = received;
    if (speed)
        next.bytesPerSecond = *speed;
    publish(next);
}

QCoro::Task<> PackageUpdateNotifier::downloadApk() {
    // Downloads the current offer in up to three attempts, verifies it and remembers it as
    // pending. After an await it tests whether the notifier is gone or the offer was withdrawn
    // before it touches the state.
    const std::weak_ptr<bool> alive = alive_;
    if (!state_.updateInfo) {
        ApkUpdateState next = state_;
        next.status = ApkUpdateStatus::idle;
        publish(next);
        co_return;
    }
    // A copy, because state_ can change during the awaits; comparing against it is how a replaced
    // offer is noticed.
    const AndroidUpdateInfo record = *state_.updateInfo;
    QDir().mkpath(setup_.packageDirectory);
    // Packages of other builds go before the transfer, so at most this build's file remains beside
    // it.
    prune(record.buildNumber);
    const QString path = packagePath(record.buildNumber);
    // No percentage equals -1, so the first progress, even at 0 percent, is published.
    lastPercent_ = -1;
    // The offer this download began with was replaced or dropped meanwhile.
    const auto withdrawn = [this, &record] { return state_.updateInfo != record; };
    if (withdrawn())
        co_return;
    // Nothing past the announced size is written: a longer answer ends as a size mismatch.
    const qint64 limit = record.apkSize > 0 ? record.apkSize : AndroidUpdateInfo::kMaxApkSize;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // A new token for each attempt. cancel_ holds the same token, so cancelDownload() reaches
        // this attempt.
        const CancelToken token;
        cancel_ = token;
        sampleAt_ = Clock::instance().monotonic();
        sampleBytes_ = 0;
        ApkUpdateState downloading = state_;
        downloading.status = ApkUpdateStatus::downloading;
        downloading.downloadProgress = 0;
        downloading.receivedBytes = 0;
        downloading.totalBytes = record.apkSize;
        downloading.bytesPerSecond = 0;
        downloading.downloadAttempt = attempt;
        downloading.errorType = ApkUpdateError::none;
        publish(downloading);
        // Clears a file of this build left from before, such as one that installApk() found
        // invalid.
        QFile::remove(path);
        std::optional<HttpException> httpFailure;
        std::exception_ptr otherFailure;
        // New for each attempt, so bytes of a broken transfer do not enter the next hash. The
        // chunk callback shares ownership and does not depend on this frame.
        const auto digest = std::make_shared<ArrivingDigest>();
        try {
            HttpRequest request;
            request.url = QUrl(record.apkUrl, QUrl::StrictMode);
            request.cancelToken = token;
            // Set on the request too, so the bytes come from the address that passed the host
            // test.
            request.followRedirects = false;
            request.onChunk = [digest](const QByteArray& chunk) { digest->add(chunk); };
            QCoro::Task<HttpResponse> fetching = http_->download(
                request, path, [this, alive, token, limit](qint64 received, qint64 total) {
                    if (!alive.lock())
                        return;
                    // Stops the transfer as soon as it exceeds the announced size, or the general
                    // maximum when none was announced. The reason passed here is read again below.
                    if (received > limit) {
                        token.cancel(kOversize);
                        return;
                    }
                    onProgress(received, total);
                });
            co_await std::move(fetching);
        } catch (const HttpException& error) {
            httpFailure = error;
        } catch (...) {
            otherFailure = std::current_exception();
        }
        if (!alive.lock())
            co_return;
        // A failure that is no HttpException, such as one from elsewhere in the transfer, is not
        // retried.
        if (otherFailure) {
            debugConsole(QStringLiteral("[ApkUpdate] download error: ") + describeException(otherFailure));
            // For a withdrawn offer nothing is published or reported: state_ now describes
            // something else.
            if (!withdrawn()) {
                failDownload(UpdateFunnelStage::downloadFailed, record.buildNumber, path);
            } else {
                QFile::remove(path);
            }
            co_return;
        }
        if (httpFailure) {
            if (withdrawn()) {
                QFile::remove(path);
                co_return;
            }
            // Tested before the plain cancel, since both arrive as the same kind. Too many bytes
            // are a failed verification, not a choice of the user.
            if (httpFailure->kind == HttpErrorKind::cancel && token.reason() == kOversize) {
                debugConsole(QStringLiteral("[ApkUpdate] size mismatch: more than %1 bytes != %2")
                                 .arg(limit)
                                 .arg(record.apkSize));
                failDownload(UpdateFunnelStage::verifyFailed, record.buildNumber, path);
                co_return;
            }
            if (httpFailure->kind == HttpErrorKind::cancel) {
                backToOffer();
                co_return;
            }
            // Only timeouts and lost connections are worth another try; a bad status, for example,
            // fails at once.
            const bool transient = httpFailure->kind == HttpErrorKind::connectionTimeout ||
                                   httpFailure->kind == HttpErrorKind::receiveTimeout ||
                                   httpFailure->kind == HttpErrorKind::connectionError;
            debugConsole(QStringLiteral("[ApkUpdate] download attempt %1 failed (%2); transient=%3")
                             .arg(attempt)
                             .arg(toWire(httpFailure->kind), transient ? QStringLiteral("true")
                                                                       : QStringLiteral("false")));
            if (!transient || attempt == 3) {
                failDownload(UpdateFunnelStage::downloadFailed, record.buildNumber, path);
                co_return;
            }
            // Waits 1000 ms after the first failure and 2000 ms after the second, each with 0 to
            // 399 ms added at random so that many devices do not retry in step. A third failure
            // has already returned.
            const auto backOff = std::chrono::milliseconds(1000 << (attempt - 1)) +
                                 std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 399)(random_));
            QCoro::Task<> waiting = delay(backOff, setup_.timers);
            co_await std::move(waiting);
            if (!alive.lock() || withdrawn())
                co_return;
            // During the pause no transfer is running that could throw, so a cancel shows only in
            // the token.
            if (token.isCancelled()) {
                backToOffer();
                co_return;
            }
            continue;
        }
        if (withdrawn()) {
            QFile::remove(path);
            co_return;
        }
        // Counts the finished transfer, before it is known whether the content is right; a later
        // verifyFailed report belongs to the same download.
        report(UpdateFunnelStage::downloadOk, record.buildNumber);
        // Hands over the hash gathered during the transfer. If libcrypto failed, hex() gives none
        // and verifyFile() reads the file back instead.
        QCoro::Task<bool> verifying = verifyFile(path, record, true, digest->hex());
        const bool verified = co_await std::move(verifying);
        if (!alive.lock())
            co_return;
        if (withdrawn()) {
            QFile::remove(path);
            co_return;
        }
        // A cancel that came during the verification had no transfer to stop. It is honoured here,
        // even for a package that passed, and the file is removed.
        if (token.isCancelled()) {
            QFile::remove(path);
            backToOffer();
            co_return;
        }
        if (!verified) {
            failDownload(UpdateFunnelStage::verifyFailed, record.buildNumber, path);
            co_return;
        }
        // Stored before readyToInstall is published, so a package shown as ready is also found
        // again after a restart.
        QCoro::Task<> saving = savePending(record, path);
        co_await std::move(saving);
        if (!alive.lock())
            co_return;
        ApkUpdateState next = state_;
        next.status = ApkUpdateStatus::readyToInstall;
        next.downloadedApkPath = path;
        next.downloadProgress = 1.0;
        publish(next);
        co_return;
    }
}

// The stage serves twice: it is what gets reported, and it decides between integrityFailed and
// downloadFailed.
void PackageUpdateNotifier::failDownload(UpdateFunnelStage stage, int build, const QString& path) {
    report(stage, build);
    // A package that failed leaves no file behind (a failed transfer never wrote one).
    QFile::remove(path);
    ApkUpdateState next = state_;
    next.status = ApkUpdateStatus::error;
    next.errorType = stage == UpdateFunnelStage::verifyFailed ? ApkUpdateError::integrityFailed
                                                              : ApkUpdateError::downloadFailed;
    publish(next);
}

void PackageUpdateNotifier::backToOffer() {
    ApkUpdateState next = state_;
    // Keeps the offer, so the user can start again; the next attempt resets the progress values.
    next.status = ApkUpdateStatus::available;
    publish(next);
}

// Tests from cheap to costly: existence, size, then hash. `hash` false stops after the size;
// `written` is a hash already known. It publishes verifying and leaves that status in place, so
// the caller has to publish what follows, whatever the result.
QCoro::Task<bool> PackageUpdateNotifier::verifyFile(QString path, AndroidUpdateInfo record, bool hash,
                                                    std::optional<QString> written) {
    ApkUpdateState verifying = state_;
    verifying.status = ApkUpdateStatus::verifying;
    publish(verifying);
    try {
        const QFileInfo file(path);
        if (!file.exists())
            co_return false;
        // A size of 0 means none was announced, so the test is left out.
        if (record.apkSize > 0 && file.size() != record.apkSize) {
            debugConsole(QStringLiteral("[ApkUpdate] size mismatch: %1 != %2").arg(file.size()).arg(record.apkSize));
            co_return false;
        }
        if (!hash)
            co_return true;
        // Without an announced hash the package is accepted on the tests above.
        if (!record.sha256) {
            debugConsole(QStringLiteral("[ApkUpdate] WARNING: manifest has no sha256; size-only verification"));
            co_return true;
        }
        if (!written) {
            // A kept file is read back on a worker: never held in memory, nor hashed on the UI thread.
            QCoro::Task<std::optional<QString>> hashing =
                runOn(threadPool(QStringLiteral("PackageDigest"), 1), [path] {
                    // Runs on the worker thread: it works on its own copy of the path and touches
                    // no member of the notifier.
                    QFile package(path);
                    if (!package.open(QIODevice::ReadOnly))
                        throw KestroError(QStringLiteral("cannot open the package: ") + package.errorString());
                    ArrivingDigest digest;
                    while (!package.atEnd()) {
                        const QByteArray chunk = package.read(1 << 20);
                        // An empty read before the end is an error. Without the throw the loop
                        // would go round forever, since atEnd() would stay false.
                        if (chunk.isEmpty())
                            throw KestroError(QStringLiteral("cannot read the package: ") + package.errorString());
                        digest.add(chunk);
                    }
                    return digest.hex();
                });
            written = co_await std::move(hashing);
        }
        // Both sides are lowercase hex. If no hash could be computed, the empty value differs from
        // the announced one and the package is refused.
        if (written != record.sha256) {
            debugConsole(QStringLiteral("[ApkUpdate] sha256 mismatch"));
            co_return false;
        }
        co_return true;
    } catch (...) {
        // Any failure to read or hash counts as not verified, so callers need no handler of their
        // own.
        debugConsole(QStringLiteral("[ApkUpdate] verify error: ") + apkCurrentError());
        co_return false;
    }
}

QCoro::Task<> PackageUpdateNotifier::savePending(AndroidUpdateInfo record, QString path) {
    // Written through toJson() so that restorePending() can read it back with fromJson(). Both
    // this record and the path must be present for a restore.
    const QString info = QString::fromStdString(record.toJson().dump());
    co_await store_.setString(kPendingInfo, info);
    co_await store_.setString(kPendingPath, path);
    // Removed, not just left alone, because a mark from an earlier beta download would make
    // leaving beta delete this package.
    if (fromBeta_)
        co_await store_.setString(kPendingChannel, QStringLiteral("beta"));
    else
        co_await store_.remove(kPendingChannel);
    try {
        const QString name = toName(offerChannel_);
        co_await store_.setString(kPendingFunnel, name);
    } catch (...) {
        // The funnel channel serves reports only, so failing to store it does not spoil the
        // download.
        fileLog().info(kApkTag, QStringLiteral("update funnel: channel not recorded (%1)").arg(apkCurrentError()));
    }
}

// ---- install ----

QCoro::Task<bool> PackageUpdateNotifier::installApk() {
    // Takes a ready package through a withdrawal check, a full verification, the permission and
    // the installer. True means that the system installer was launched, not that the update is
    // installed.
    const std::weak_ptr<bool> alive = alive_;
    if (!state_.downloadedApkPath || !state_.updateInfo)
        co_return false;
    // A newer call or cancelInstallCheck() raises the counter, which makes this run stop at its
    // next abandoned() test.
    const int generation = ++installGeneration_;
    const AndroidUpdateInfo record = *state_.updateInfo;
    const QString path = *state_.downloadedApkPath;
    const auto abandoned = [this, alive, generation, &record] {
        return !alive.lock() || generation != installGeneration_ || state_.updateInfo != record;
    };
    ApkUpdateState checking = state_;
    // Verifying counts as busy, so no update check starts meanwhile; the flag beside it is what
    // allows cancelInstallCheck().
    checking.status = ApkUpdateStatus::verifying;
    checking.checkingBeforeInstall = true;
    publish(checking);
    // Comes before the hashing, so a withdrawn package is not read in full first. When it was
    // taken back, runVetting() has already published the error.
    QCoro::Task<bool> vetting = vetPendingInstall();
    const bool takenBack = co_await std::move(vetting);
    if (takenBack || abandoned())
        co_return false;
    // The full hash is due here, because a package restored at start-up was tested by size only
    // and the file may have changed since.
    QCoro::Task<bool> verifying = verifyFile(path, record, true);
    const bool verified = co_await std::move(verifying);
    if (abandoned())
        co_return false;
    ApkUpdateState next = state_;
    next.checkingBeforeInstall = false;
    if (verified) {
        next.status = ApkUpdateStatus::readyToInstall;
        publish(next);
    } else {
        debugConsole(QStringLiteral("[ApkUpdate] cached APK missing/invalid; re-downloading"));
        next.status = ApkUpdateStatus::redownloading;
        publish(next);
        QCoro::Task<> downloading = downloadApk();
        // downloadApk() publishes its own outcome. Only readyToInstall lets the install go on; an
        // error, a cancel or a withdrawn offer ends it here.
        co_await std::move(downloading);
        if (!alive.lock() || state_.status != ApkUpdateStatus::readyToInstall)
            co_return false;
    }
    // A copy of the shared pointer keeps the installer alive across the awaits even if the
    // notifier is destroyed.
    const std::shared_ptr<ApkInstallChannel> installer = setup_.installer;
    QCoro::Task<bool> asking = installer->canRequestPackageInstalls();
    const bool permitted = co_await std::move(asking);
    if (abandoned())
        co_return false;
    if (!permitted) {
        report(UpdateFunnelStage::permissionBlocked, record.buildNumber);
        // The package stays in the snapshot, so retryInstallAfterPermission() can go on without a
        // new download.
        ApkUpdateState waiting = state_;
        waiting.status = ApkUpdateStatus::awaitingPermission;
        publish(waiting);
        QCoro::Task<bool> askingAgain = installer->canRequestPackageInstalls();
        co_await std::move(askingAgain);
        co_return false;
    }
    // Read again from the state, which a repeated download above may have updated.
    const QString package = state_.downloadedApkPath.value_or(path);
    QCoro::Task<ApkInstallResult> installing = installer->installApk(package);
    const ApkInstallResult result = co_await std::move(installing);
    if (!alive.lock())
        co_return false;
    if (result == ApkInstallResult::fileNotFound) {
        // The file vanished between the verification and the installer. It is fetched again, but
        // the user has to start the install anew.
        ApkUpdateState again = state_;
        again.status = ApkUpdateStatus::redownloading;
        publish(again);
        QCoro::Task<> downloading = downloadApk();
        co_await std::move(downloading);
        co_return false;
    }
    if (result == ApkInstallResult::launched) {
        try {
            // Left for reportInstalled(): whether the update took effect can be judged only when a
            // later start sees the installed build.
            const QString launched =
                installLaunchedRecord(record.buildNumber, offerChannel_, ReleaseAnalytics::installScope());
            co_await store_.setString(kInstallLaunched, launched);
        } catch (...) {
            fileLog().info(kApkTag, QStringLiteral("update funnel: install not recorded (%1)").arg(apkCurrentError()));
        }
        report(UpdateFunnelStage::installLaunched, record.buildNumber);
        co_return true;
    }
    // Reached by every other result, unsupported included. The package stays on disk and in the
    // snapshot.
    ApkUpdateState failed = state_;
    failed.status = ApkUpdateStatus::error;
    failed.errorType = ApkUpdateError::installFailed;
    publish(failed);
    co_return false;
}

void PackageUpdateNotifier::cancelInstallCheck() {
    // Only the check before the install can be called off; once the flag is cleared this does
    // nothing.
    if (!state_.checkingBeforeInstall)
        return;
    // Makes the waiting installApk() see itself as abandoned, so it returns without publishing
    // over the status set below.
    ++installGeneration_;
    ApkUpdateState next = state_;
    next.status = ApkUpdateStatus::readyToInstall;
    next.checkingBeforeInstall = false;
    publish(next);
}

QCoro::Task<bool> PackageUpdateNotifier::retryInstallAfterPermission() {
    const std::weak_ptr<bool> alive = alive_;
    const std::shared_ptr<ApkInstallChannel> installer = setup_.installer;
    QCoro::Task<bool> asking = installer->canRequestPackageInstalls();
    const bool permitted = co_await std::move(asking);
    if (!alive.lock())
        co_return false;
    // The status leaves awaitingPermission even if permission was refused again, so the user can
    // try once more.
    ApkUpdateState next = state_;
    next.status = ApkUpdateStatus::readyToInstall;
    publish(next);
    if (!permitted)
        co_return false;
    // Starts from the beginning, with the withdrawal check and the verification, since time has
    // passed while the permission was granted.
    QCoro::Task<bool> installing = installApk();
    co_return co_await std::move(installing);
}

// Tells whether the downloaded build was taken back. Without channel keys nothing is asked and the
// install goes on.
QCoro::Task<bool> PackageUpdateNotifier::vetPendingInstall() {
    if (channels_.keys().isEmpty())
        co_return false;
    if (!vetting_) {
        // The notifier and its life mark are parameters, not captures: a coroutine copies its
        // parameters into its frame, while captures would die with the lambda object at the end of
        // this block.
        auto run = [](PackageUpdateNotifier* self, std::weak_ptr<bool> alive) -> QCoro::Task<bool> {
            QCoro::Task<bool> running = self->runVetting();
            const bool taken = co_await std::move(running);
            if (alive.lock())
                self->vetting_.reset();
            co_return taken;
        };
        vetting_ = SharedFuture<bool>::fromTask(run(this, alive_));
    }
    // A call that comes while a vetting runs waits for the same one. The copy keeps the future
    // valid when vetting_ is reset before this coroutine resumes.
    const SharedFuture<bool> shared = *vetting_;
    co_return co_await shared;
}

// True means that the build was deleted and the error already published; false lets the install
// continue.
QCoro::Task<bool> PackageUpdateNotifier::runVetting() {
    const std::weak_ptr<bool> alive = alive_;
    const std::optional<int> build = pendingBuild() ? pendingBuild() : readyBuild();
    if (!build)
        co_return false;
    // A document noted by a check less than a minute ago is used again, which saves a request when
    // the install follows closely.
    std::optional<UpdateChannelsDocument> document = freshChannels();
    if (!document) {
        try {
            QCoro::Task<UpdateChannelsFetch> fetching =
                withTimeout(channels_.fetch(setup_.vettingTimeout), setup_.vettingTimeout, setup_.timers);
            const UpdateChannelsFetch fetched = co_await std::move(fetching);
            if (!alive.lock())
                co_return false;
            noteChannels(fetched.document);
            document = fetched.document;
            if (document) {
                QCoro::Task<> saving = saveVeto(*document);
                co_await std::move(saving);
            }
        } catch (...) {
            // A failed or late answer leaves document empty and does not stop the install, so a
            // downloaded package can be installed offline.
            fileLog().info(kApkTag, QStringLiteral("channels: not asked before install (%1)").arg(apkCurrentError()));
        }
    }
    if (!document || !alive.lock())
        co_return false;
    QCoro::Task<bool> taking = takeback(*document);
    const bool took = co_await std::move(taking);
    if (!took || !alive.lock())
        co_return false;
    offerChannel_ = UpdateChannelWire::legacy;
    fromBeta_ = false;
    // Starts from an empty snapshot, so the offer, the path and the flag of the install check all
    // go; the last check time is carried over.
    ApkUpdateState withdrawn;
    withdrawn.status = ApkUpdateStatus::error;
    withdrawn.errorType = ApkUpdateError::withdrawn;
    withdrawn.lastCheckedDate = state_.lastCheckedDate;
    publish(withdrawn);
    co_return true;
}

// ---- start-up ----

QCoro::Task<> PackageUpdateNotifier::restorePending() {
    // Brings a finished download from an earlier run back as ready. checkForUpdate() waits for
    // this to end, so it sees the result.
    const std::weak_ptr<bool> alive = alive_;
    const std::optional<QString> info = store_.getString(kPendingInfo);
    const std::optional<QString> path = store_.getString(kPendingPath);
    if (!info || !path)
        co_return;
    const std::optional<Json> json = apkJsonObjectOf(info);
    if (!json)
        co_return;
    bool failed = false;
    try {
        // The stored record passes the full manifest rules again. If it no longer fits, for
        // example because the download host setting changed, the exception leads to the cleanup at
        // the end.
        const AndroidUpdateInfo record = AndroidUpdateInfo::fromJson(*json);
        const std::optional<int> installed = setup_.installedBuild();
        const bool beta = store_.getString(kPendingChannel) == u"beta";
        // Nothing to restore if the update is already installed, as with build 120 stored and 120
        // running, if the installed build is unknown, or if it is a beta package and beta is off.
        if (!installed || record.buildNumber <= *installed || (beta && !betaChannelEnabled())) {
            QCoro::Task<> cleaning = cleanupDownloads();
            co_await std::move(cleaning);
            co_return;
        }
        // Size only: hashing a whole package at every start costs too much; the install hashes it.
        QCoro::Task<bool> verifying = verifyFile(*path, record, false);
        const bool verified = co_await std::move(verifying);
        if (!alive.lock())
            co_return;
        if (!verified) {
            QCoro::Task<> cleaning = cleanupDownloads();
            co_await std::move(cleaning);
            if (alive.lock())
                publish(initialState());
            co_return;
        }
        fromBeta_ = beta;
        const std::optional<UpdateChannelWire> named =
            updateChannelWireNamed(store_.getString(kPendingFunnel).value_or(QString()));
        // With the key present, its name decides, and an unknown name counts as legacy. With no
        // key at all, the beta mark decides.
        offerChannel_ = store_.getString(kPendingFunnel)
                            ? named.value_or(UpdateChannelWire::legacy)
                            : (beta ? UpdateChannelWire::beta : UpdateChannelWire::legacy);
        ApkUpdateState ready = state_;
        ready.status = ApkUpdateStatus::readyToInstall;
        ready.updateInfo = record;
        ready.downloadedApkPath = *path;
        ready.downloadProgress = 1.0;
        // Worked out anew, because the installed build may have risen past the record's minimum
        // since the download.
        ready.isMandatory = record.forceUpdate || *installed < record.minBuildNumber;
        ready.autoSurface = ready.isMandatory || autoSurfaceFor(record.buildNumber);
        publish(ready);
    } catch (...) {
        debugConsole(QStringLiteral("[ApkUpdate] rehydrate error: ") + apkCurrentError());
        failed = true;
    }
    // Done after the handler because C++ allows no co_await inside a catch block.
    if (failed && alive.lock()) {
        QCoro::Task<> cleaning = cleanupDownloads();
        co_await std::move(cleaning);
    }
}

QCoro::Task<> PackageUpdateNotifier::reportInstalled() {
    try {
        // Completes the record left by installApk(): reports an update as installed once the
        // running build proves it.
        const std::optional<QString> record = store_.getString(kInstallLaunched);
        if (!record)
            co_return;
        const std::optional<InstallLaunched> launched = parseInstallLaunched(*record);
        const std::optional<int> installed = setup_.installedBuild();
        if (!installed)
            co_return;
        // With 120 installed, a record for 130 waits for a later start, one for 120 is reported,
        // and one for 110 is removed unreported. A record that cannot be read or belongs to
        // another scope is removed as well.
        if (launched && launched->scope == ReleaseAnalytics::installScope() &&
            launched->build >= *installed) {
            if (launched->build > *installed)
                co_return; // not installed yet: judged again at a later start
            QCoro::Task<bool> reporting =
                setup_.funnel(launched->channel, UpdateFunnelStage::installed, launched->build);
            const bool sent = co_await std::move(reporting);
            // An unsent report keeps its record, so the next start tries again.
            if (sent)
                co_await store_.remove(kInstallLaunched);
            co_return;
        }
        co_await store_.remove(kInstallLaunched);
    } catch (...) {
        fileLog().info(kApkTag, QStringLiteral("update funnel: no installed report (%1)").arg(apkCurrentError()));
    }
}

} // namespace kestro
