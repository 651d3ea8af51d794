/*
 * Keeps one signed flags document in force and answers verdicts and engine overrides from it. The
 * document comes from the preferences cache or from the network, and both ways pass through
 * accept(), which checks the signature before parsing. A refresh waits for the cache first, so
 * that the fetched document can be compared with the one already held. The work runs in coroutines
 * that may outlive the client, hence the tests of alive_ after waiting. Results reach listeners as
 * a snapshot rebuilt by publish().
 */
#include "domain/remote_flags/remote_flags_client.h"

#include <nlohmann/json.hpp>

#include "core/logging/file_log_service.h"
#include "core/network/capped_get.h"
#include "core/preferences/preferences_store.h"
#include "toolkit/clock.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kRemoteFlagsClientTag = QStringLiteral("RemoteFlags");

// Describes the exception being handled, so it is meaningful only inside a catch block.
QString currentError() { return describeException(std::current_exception()); }

} // namespace

QString toName(RemoteFlagsSource source) {
    switch (source) {
    case RemoteFlagsSource::none:
        return QStringLiteral("none");
    case RemoteFlagsSource::cache:
        return QStringLiteral("cache");
    case RemoteFlagsSource::network:
        return QStringLiteral("network");
    }
    return {};
}

QString toName(RemoteFlagsOutcome outcome) {
    switch (outcome) {
    case RemoteFlagsOutcome::disabled:
        return QStringLiteral("disabled");
    case RemoteFlagsOutcome::throttled:
        return QStringLiteral("throttled");
    case RemoteFlagsOutcome::updated:
        return QStringLiteral("updated");
    case RemoteFlagsOutcome::notModified:
        return QStringLiteral("notModified");
    case RemoteFlagsOutcome::unchanged:
        return QStringLiteral("unchanged");
    case RemoteFlagsOutcome::staleRev:
        return QStringLiteral("staleRev");
    case RemoteFlagsOutcome::revConflict:
        return QStringLiteral("revConflict");
    case RemoteFlagsOutcome::badSignature:
        return QStringLiteral("badSignature");
    case RemoteFlagsOutcome::verifyUnavailable:
        return QStringLiteral("verifyUnavailable");
    case RemoteFlagsOutcome::badDocument:
        return QStringLiteral("badDocument");
    case RemoteFlagsOutcome::tooLarge:
        return QStringLiteral("tooLarge");
    case RemoteFlagsOutcome::httpError:
        return QStringLiteral("httpError");
    case RemoteFlagsOutcome::networkError:
        return QStringLiteral("networkError");
    }
    return {};
}

RemoteFlagsConfig RemoteFlagsConfig::forTarget(const RemoteFlagsTarget& target) {
    // The signature sits beside the document under the same name with ".sig" added. When no
    // download host is set, both addresses come out empty.
    const QString path = QStringLiteral("/Kestro/flags/") + target.path();
    const DownloadHost& host = DownloadHost::instance();
    return {target, host.url(path + QStringLiteral(".json")),
            host.url(path + QStringLiteral(".json.sig")), embeddedTrustedKeys()};
}

RemoteFlagsConfig RemoteFlagsConfig::forThisBuild() {
    return forTarget({RemoteFlagsChannel::v1, RemoteFlagsPlatformFile::linux});
}

// Wraps the one given future, so read, write and clear all wait for the same opening; the other
// constructor's function is called anew for each operation.
SharedPrefsRemoteFlagsCache::SharedPrefsRemoteFlagsCache(SharedFuture<PreferencesStore*> store)
    : store_([store] { return store; }) {}

SharedPrefsRemoteFlagsCache::SharedPrefsRemoteFlagsCache(
    std::function<SharedFuture<PreferencesStore*>()> store)
    : store_(std::move(store)) {}

SharedPrefsRemoteFlagsCache SharedPrefsRemoteFlagsCache::shared() {
    return SharedPrefsRemoteFlagsCache(std::function<SharedFuture<PreferencesStore*>()>(
        [] { return PreferencesStore::shared(); }));
}

QString SharedPrefsRemoteFlagsCache::keyOf(const RemoteFlagsTarget& target) {
    // The target's path is part of the key, so targets with different paths keep separate entries.
    return QStringLiteral("remote_flags_cache_v1:") + target.path();
}

// Gives none both for a missing entry and for one whose shape or encoding is wrong. A failure of
// the store itself is thrown to the caller instead, which treats it differently from an empty
// cache.
QCoro::Task<std::optional<CachedRemoteFlags>>
SharedPrefsRemoteFlagsCache::read(RemoteFlagsTarget target) {
    const SharedFuture<PreferencesStore*> opening = store_();
    PreferencesStore* store = co_await opening;
    const std::optional<QString> text = store->getString(keyOf(target));
    if (!text)
        co_return std::nullopt;
    // With exceptions turned off, broken JSON yields a discarded value, which fails the object
    // test below.
    const auto json = nlohmann::json::parse(text->toStdString(), nullptr, false);
    if (!json.is_object())
        co_return std::nullopt;
    const auto v = json.find("v");
    const auto body = json.find("body");
    const auto sig = json.find("sig");
    const auto etag = json.find("etag");
    // The order matters: each iterator is compared with end() before it is dereferenced. The etag
    // must be present even when there is none, so {"v":1,"body":"","sig":"","etag":null} passes
    // this test, while the same object without "etag" does not.
    if (v == json.end() || !v->is_number_integer() || v->get<int>() != 1 || body == json.end() ||
        !body->is_string() || sig == json.end() || !sig->is_string() || etag == json.end() ||
        !(etag->is_string() || etag->is_null()))
        co_return std::nullopt;
    const auto decode = [](const nlohmann::json& text) {
        // The abort option makes a stray character fail the decoding. The default would skip it
        // and return altered bytes, which the signature would no longer cover.
        return QByteArray::fromBase64Encoding(QByteArray::fromStdString(text.get<std::string>()),
                                              QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto bodyBytes = decode(*body);
    const auto sigBytes = decode(*sig);
    if (!bodyBytes || !sigBytes)
        co_return std::nullopt;
    std::optional<QString> etagText;
    if (etag->is_string())
        etagText = QString::fromStdString(etag->get<std::string>());
    co_return CachedRemoteFlags{*bodyBytes, *sigBytes, etagText};
}

QCoro::Task<> SharedPrefsRemoteFlagsCache::write(RemoteFlagsTarget target, CachedRemoteFlags cached) {
    const SharedFuture<PreferencesStore*> opening = store_();
    PreferencesStore* store = co_await opening;
    nlohmann::ordered_json json;
    json["v"] = 1;
    // Body and signature are arbitrary bytes, while a JSON string must be valid UTF-8 for dump()
    // to accept it. Base64 also brings the body back byte for byte, as the signature check needs.
    json["body"] = cached.body.toBase64().toStdString();
    json["sig"] = cached.sig.toBase64().toStdString();
    // An absent etag is written as an explicit null, because read() refuses an entry that lacks
    // the member.
    json["etag"] = cached.etag ? nlohmann::ordered_json(cached.etag->toStdString())
                               : nlohmann::ordered_json(nullptr);
    const QString key = keyOf(target);
    const QString value = QString::fromStdString(json.dump());
    co_await store->setString(key, value);
}

QCoro::Task<> SharedPrefsRemoteFlagsCache::clear(RemoteFlagsTarget target) {
    const SharedFuture<PreferencesStore*> opening = store_();
    PreferencesStore* store = co_await opening;
    const QString key = keyOf(target);
    co_await store->remove(key);
}

RemoteFlagsClient::RemoteFlagsClient(RemoteFlagsConfig config, SharedPrefsRemoteFlagsCache cache,
                                     std::unique_ptr<HttpClient> http, Verify verify)
    : config_(std::move(config)), cache_(std::move(cache)), http_(std::move(http)),
      verify_(std::move(verify)) {
    // An empty function selects the normal check, verifyDetached; a caller may pass another one.
    if (!verify_)
        verify_ = [](QByteArray payload, QByteArray signature, QList<TrustedKey> keys) {
            return verifyDetached(std::move(payload), std::move(signature), std::move(keys));
        };
}

RemoteFlagsClient::~RemoteFlagsClient() { *alive_ = false; }

std::unique_ptr<RemoteFlagsClient> RemoteFlagsClient::forThisBuild() {
    HttpClientOptions options;
    options.connectTimeout = std::chrono::seconds(10);
    options.receiveTimeout = std::chrono::seconds(15);
    // A redirect is not followed, so its status counts as httpError in fetchAndApply, like others
    // that are neither 200 nor 304.
    options.followRedirects = false;
    return std::make_unique<RemoteFlagsClient>(
        RemoteFlagsConfig::forThisBuild(), SharedPrefsRemoteFlagsCache::shared(),
        std::make_unique<HttpClient>(options));
}

SharedFuture<void> RemoteFlagsClient::loadCached() {
    // Calls made while a load is under way share its future, so the cache is not read twice at
    // once.
    if (!loading_)
        loading_ = SharedFuture<void>::fromTask(loadCachedOnce());
    return *loading_;
}

QCoro::Task<> RemoteFlagsClient::loadCachedOnce() {
    // Taken before the first wait. Once the client is destroyed lock() fails, and from then on no
    // member may be touched; this is why target and path are copied into locals.
    const std::weak_ptr<bool> alive = alive_;
    if (!enabled()) {
        cacheSettled_ = true;
        co_return;
    }
    const RemoteFlagsTarget target = config_.target;
    const QString path = target.path();
    std::optional<CachedRemoteFlags> cached;
    try {
        QCoro::Task<std::optional<CachedRemoteFlags>> reading = cache_.read(target);
        cached = co_await std::move(reading);
    } catch (...) {
        if (!alive.lock())
            co_return;
        // cacheSettled_ stays as it was: a failed read says nothing about what the cache holds,
        // unlike a read that finds no entry.
        fileLog().warning(kRemoteFlagsClientTag, QStringLiteral("cache unreadable, starting empty"), currentError());
        loading_.reset();
        co_return;
    }
    if (!alive.lock())
        co_return;
    if (!cached) {
        if (!verifyUnavailable_)
            cacheSettled_ = true;
        co_return;
    }
    try {
        // Cached bytes get the same check as downloaded ones, so an entry altered in the store, or
        // signed by a key this build no longer embeds, does not come into force.
        QCoro::Task<Accepted> accepting = accept(cached->body, cached->sig, cached->etag);
        Accepted accepted = co_await std::move(accepting);
        if (!alive.lock())
            co_return;
        if (accepted.outcome == RemoteFlagsOutcome::verifyUnavailable) {
            // The entry was neither accepted nor refused, so it is not cleared. The flag makes
            // runRefresh stop before it fetches anything.
            verifyUnavailable_ = true;
            loading_.reset();
            co_return;
        }
        verifyUnavailable_ = false;
        if (!accepted.held) {
            fileLog().warning(kRemoteFlagsClientTag, QStringLiteral("cached ") + path + QStringLiteral(" discarded (") +
                                        toName(accepted.outcome) +
                                        QStringLiteral("): not signed by a key this build embeds, "
                                                       "or no longer valid"));
            // Has its own handler so that a failed removal still counts as a settled cache and
            // does not end in the outer handler, which leaves cacheSettled_ alone.
            try {
                QCoro::Task<> clearing = cache_.clear(target);
                co_await std::move(clearing);
            } catch (...) {
                // The entry is tried again at the next start, and refused again.
                fileLog().debug(kRemoteFlagsClientTag, QStringLiteral("removing the cache entry failed"), currentError());
            }
            if (!alive.lock())
                co_return;
            cacheSettled_ = true;
            co_return;
        }
        held_ = std::move(accepted.held);
        // lastUpdatedAt_ is left alone here; it is set only when a document from the network takes
        // over.
        source_ = RemoteFlagsSource::cache;
        publish();
        fileLog().info(kRemoteFlagsClientTag, QStringLiteral("cached ") + path + QStringLiteral(" rev ") +
                                 QString::number(held_->document.rev) +
                                 QStringLiteral(" in force (key ") + held_->keyName +
                                 QLatin1Char(')'));
        cacheSettled_ = true;
    } catch (...) {
        if (!alive.lock())
            co_return;
        fileLog().warning(kRemoteFlagsClientTag, QStringLiteral("loading the cache failed"), currentError());
        loading_.reset();
    }
}

SharedFuture<RemoteFlagsOutcome> RemoteFlagsClient::refresh(bool force) {
    // One refresh runs at a time. A caller who arrives meanwhile gets the running one's result,
    // and its own force argument has no effect.
    if (refreshing_)
        return *refreshing_;
    // Tells whether the coroutine finished before fromTask() returned. In that case its reset of
    // refreshing_ has already happened, and storing the future afterwards would give every later
    // call the same old result, such as throttled.
    auto ended = std::make_shared<bool>(false);
    // The lambda captures nothing on purpose: captures live in the lambda object, which is gone
    // when refresh() returns, whereas parameters are kept in the coroutine's own frame until it
    // ends.
    auto run = [](RemoteFlagsClient* self, bool force, std::shared_ptr<bool> ended,
                  std::weak_ptr<bool> alive) -> QCoro::Task<RemoteFlagsOutcome> {
        QCoro::Task<RemoteFlagsOutcome> refreshing = self->runRefresh(force);
        const RemoteFlagsOutcome outcome = co_await std::move(refreshing);
        *ended = true;
        // self may be dangling after the wait, so it is used only while alive can be locked.
        if (alive.lock())
            self->refreshing_.reset();
        co_return outcome;
    };
    SharedFuture<RemoteFlagsOutcome> future =
        SharedFuture<RemoteFlagsOutcome>::fromTask(run(this, force, ended, alive_));
    // A refresh that ended at once (disabled, throttled) is not in flight any more.
    if (!*ended)
        refreshing_ = future;
    return future;
}

RemoteFlagsOutcome RemoteFlagsClient::recorded(RemoteFlagsOutcome outcome) {
    // The outcome is stored before publishing so that listeners see it in the snapshot.
    lastOutcome_ = outcome;
    publish();
    return outcome;
}

QString RemoteFlagsClient::heldRevText() const {
    return held_ ? QString::number(held_->document.rev) : QStringLiteral("-");
}

QCoro::Task<RemoteFlagsOutcome> RemoteFlagsClient::runRefresh(bool force) {
    const std::weak_ptr<bool> alive = alive_;
    if (!enabled())
        co_return recorded(RemoteFlagsOutcome::disabled);
    const QString path = config_.target.path();
    try {
        // Must come before the fetch: the held document supplies the etag to send and the rev to
        // compare with. If rev 7 is cached and the server offers rev 6, the answer is staleRev
        // only because rev 7 was loaded first.
        const SharedFuture<void> loading = loadCached();
        co_await loading;
        if (!alive.lock())
            co_return RemoteFlagsOutcome::networkError;
        // Returns before the attempt is stamped, so a check that could not be made does not start
        // the throttle period.
        if (verifyUnavailable_)
            co_return recorded(RemoteFlagsOutcome::verifyUnavailable);
        // Monotonic time keeps the throttle correct when the wall clock is changed; the wall time
        // taken below is for the snapshot.
        const std::chrono::microseconds now = Clock::instance().monotonic();
        // An attempt exactly kThrottle after the last one goes ahead. This result bypasses
        // recorded(), so lastOutcome_ keeps telling how the last real check ended.
        if (!force && lastAttemptMonotonic_ && now - *lastAttemptMonotonic_ < kThrottle)
            co_return RemoteFlagsOutcome::throttled;
        // Stamped before the fetch, so failed attempts are throttled as well as successful ones.
        lastAttemptMonotonic_ = now;
        lastAttemptAt_ = Clock::instance().now().toLocal();
        // The same time is passed on and becomes lastUpdatedAt_ if the document is replaced, so
        // both stamps are then equal.
        QCoro::Task<RemoteFlagsOutcome> fetching = fetchAndApply(*lastAttemptAt_);
        const RemoteFlagsOutcome outcome = co_await std::move(fetching);
        if (!alive.lock())
            co_return outcome;
        if (outcome != RemoteFlagsOutcome::notModified)
            fileLog().info(kRemoteFlagsClientTag, path + QStringLiteral(": ") + toName(outcome) +
                                     QStringLiteral(", rev in force ") + heldRevText());
        co_return recorded(outcome);
    } catch (...) {
        if (!alive.lock())
            co_return RemoteFlagsOutcome::networkError;
        fileLog().warning(kRemoteFlagsClientTag, path + QStringLiteral(": check failed"), currentError());
        co_return recorded(RemoteFlagsOutcome::networkError);
    }
}

// Downloads body and signature and decides whether they replace the held document. Until accept()
// and the rev comparison have passed, held_ is not changed, so a failure on the way leaves the
// current flags in force.
QCoro::Task<RemoteFlagsOutcome> RemoteFlagsClient::fetchAndApply(Timestamp now) {
    const std::weak_ptr<bool> alive = alive_;
    CappedGetOptions bodyOptions;
    // The etag is sent only with a document in hand, since a 304 answer brings no body and means
    // "keep what you have".
    if (held_)
        bodyOptions.ifNoneMatch = held_->etag;
    QCoro::Task<CappedResponse> gettingBody =
        getCapped(*http_, config_.bodyUrl, kRemoteFlagsMaxBytes, bodyOptions);
    const CappedResponse body = co_await std::move(gettingBody);
    if (!alive.lock())
        co_return RemoteFlagsOutcome::networkError;
    if (body.tooLarge)
        co_return RemoteFlagsOutcome::tooLarge;
    // Without a held document there is nothing a 304 could refer to, so it counts as an error.
    if (body.status == 304)
        co_return held_ ? RemoteFlagsOutcome::notModified : RemoteFlagsOutcome::httpError;
    if (body.status != 200)
        co_return RemoteFlagsOutcome::httpError;
    // Fetched only once a new body has arrived, which spares a request on 304. The two requests
    // are separate: if the files change between them, the signature does not fit the body and the
    // held document stays.
    QCoro::Task<CappedResponse> gettingSignature =
        getCapped(*http_, config_.signatureUrl, kSignatureMaxBytes);
    const CappedResponse signature = co_await std::move(gettingSignature);
    if (!alive.lock())
        co_return RemoteFlagsOutcome::networkError;
    if (signature.tooLarge)
        co_return RemoteFlagsOutcome::tooLarge;
    if (signature.status != 200)
        co_return RemoteFlagsOutcome::httpError;
    QCoro::Task<Accepted> accepting = accept(body.body, signature.body, body.etag);
    Accepted accepted = co_await std::move(accepting);
    if (!alive.lock())
        co_return RemoteFlagsOutcome::networkError;
    if (!accepted.held)
        co_return accepted.outcome;
    // A valid signature does not show which document is newer, so rev decides. With rev 7 held,
    // rev 6 is staleRev, rev 7 with the same bytes is unchanged, rev 7 with other bytes is
    // revConflict, and rev 8 goes on to replace it.
    if (held_) {
        if (accepted.held->document.rev < held_->document.rev)
            co_return RemoteFlagsOutcome::staleRev;
        if (accepted.held->document.rev == held_->document.rev) {
            if (accepted.held->body != held_->body)
                co_return RemoteFlagsOutcome::revConflict;
            // Same document under a new etag: the new one is kept and stored, so that the next
            // request can be answered with 304.
            if (accepted.held->etag != held_->etag) {
                held_->etag = accepted.held->etag;
                QCoro::Task<> persisting = persist(*held_);
                co_await std::move(persisting);
            }
            co_return RemoteFlagsOutcome::unchanged;
        }
    }
    // Takes effect in memory before it is written to the cache. verdictFor() therefore answers
    // from the new document at once, while listeners hear of it only when runRefresh records the
    // outcome after the write.
    held_ = std::move(accepted.held);
    source_ = RemoteFlagsSource::network;
    lastUpdatedAt_ = now;
    cacheSettled_ = true;
    // persist() receives a copy, so the write does not depend on held_ staying the same. No member
    // is used after this wait, which is why alive is not tested again here.
    QCoro::Task<> persisting = persist(*held_);
    co_await std::move(persisting);
    co_return RemoteFlagsOutcome::updated;
}

// Checks the signature, then parses. Callers test held for success, and outcome explains a
// refusal; the arguments are taken by value so that they last across the wait.
QCoro::Task<RemoteFlagsClient::Accepted>
RemoteFlagsClient::accept(QByteArray body, QByteArray signature, std::optional<QString> etag) {
    const QString path = config_.target.path();
    std::optional<TrustedKey> key;
    try {
        QCoro::Task<std::optional<TrustedKey>> verifying = verify_(body, signature, config_.keys);
        key = co_await std::move(verifying);
    } catch (const SignatureCheckUnavailable& unavailable) {
        // Not checked is not accepted; the caller tries again later.
        fileLog().warning(kRemoteFlagsClientTag, path + QStringLiteral(": signature not checked"),
                          describeException(unavailable.cause));
        co_return Accepted{std::nullopt, RemoteFlagsOutcome::verifyUnavailable};
    }
    if (!key)
        co_return Accepted{std::nullopt, RemoteFlagsOutcome::badSignature};
    // The bytes that were verified are the bytes parsed: nothing is re-serialised between.
    RemoteFlagsParseResult parsed = parseRemoteFlags(body, config_.target);
    // A good signature is not enough: the parser can still refuse the document for this target,
    // and its fatal text goes to the log.
    if (!parsed.document) {
        fileLog().warning(kRemoteFlagsClientTag, path + QStringLiteral(": signed but refused: ") +
                                    parsed.fatal.value_or(QString()));
        co_return Accepted{std::nullopt, RemoteFlagsOutcome::badDocument};
    }
    // Warnings do not reject the document. The log line gives their number and quotes only the
    // first.
    if (!parsed.warnings.isEmpty())
        fileLog().info(kRemoteFlagsClientTag, path + QStringLiteral(" rev ") + QString::number(parsed.document->rev) +
                                 QStringLiteral(": ") + QString::number(parsed.warnings.size()) +
                                 QStringLiteral(" part(s) not understood by this build (skipped): ") +
                                 parsed.warnings.first());
    // Body and signature are kept as received, because the cache stores them for the same check at
    // the next load and an equal rev is compared byte by byte.
    co_return Accepted{Held{std::move(*parsed.document), body, signature, etag, key->name},
                       RemoteFlagsOutcome::updated};
}

QCoro::Task<> RemoteFlagsClient::persist(Held held) {
    // Write errors end here, so fetchAndApply still reports updated or unchanged when the cache
    // could not be written.
    try {
        QCoro::Task<> writing =
            cache_.write(config_.target, CachedRemoteFlags{held.body, held.signature, held.etag});
        co_await std::move(writing);
    } catch (...) {
        // The document stays in force for this run; the next start fetches it again.
        fileLog().warning(kRemoteFlagsClientTag, QStringLiteral("could not persist ") + config_.target.path(),
                          currentError());
    }
}

void RemoteFlagsClient::publish() {
    // Rebuilt as a whole from the current members, so a change to any of them becomes visible to
    // listeners only after a call to this method.
    snapshot_ = RemoteFlagsSnapshot{
        held_ ? std::optional<RemoteFlagsDocument>(held_->document) : std::nullopt,
        held_ ? std::optional<QString>(held_->keyName) : std::nullopt,
        source_,
        lastOutcome_,
        lastAttemptAt_,
        lastUpdatedAt_};
    // The ids are copied first because a listener may subscribe or unsubscribe while it runs,
    // which would disturb a loop over listeners_ itself. One added during the round is first
    // called at the next publish.
    std::vector<quint64> ids;
    for (const auto& entry : listeners_)
        ids.push_back(entry.first);
    for (const quint64 id : ids) {
        // Looked up again for each id: if listener 1 removes listener 2, id 2 is no longer found
        // and is skipped.
        const auto found = listeners_.find(id);
        if (found == listeners_.end())
            continue;
        // A copy is called, so a listener that removes its own entry does not destroy the function
        // that is still running.
        const auto listener = found->second;
        listener(snapshot_);
    }
}

std::unique_ptr<Subscription>
RemoteFlagsClient::listenSnapshot(std::function<void(const RemoteFlagsSnapshot&)> listener) {
    // Ids count upwards and are not handed out again, so an old subscription cannot remove a later
    // listener. The new listener is not called with the current snapshot; it waits for the next
    // publish.
    const quint64 id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    // The weak pointer lets the subscription outlive the client: with the client gone, the
    // callback does nothing.
    return std::make_unique<Subscription>([this, alive = std::weak_ptr<bool>(alive_), id] {
        if (alive.lock())
            listeners_.erase(id);
    });
}

RemoteVerdict RemoteFlagsClient::verdictFor(const RemoteFlag& flag,
                                            const remote_flags::DeviceFacts& facts) const {
    // Reads held_ and not the snapshot, so the answer can be ahead of what listeners were last
    // told. A null pointer stands for "no document in force".
    return remote_flags::remoteVerdictFor(held_ ? &held_->document : nullptr, flag, facts);
}

EngineOverrides RemoteFlagsClient::engineOverridesFor(const remote_flags::DeviceFacts& facts,
                                                      std::optional<EngineVoKind> vo) const {
    return remote_flags::engineOverridesFor(held_ ? &held_->document : nullptr, facts, vo);
}

} // namespace kestro
