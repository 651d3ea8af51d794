#include "domain/update/update_channels_client.h"

#include "core/logging/file_log_service.h"
#include "core/network/capped_get.h"
#include "core/preferences/preferences_store.h"
#include "data/preferences/preference_keys.h"

namespace kestro {

namespace {

const QString kChannelsTag = QStringLiteral("UpdateChannels");

UpdateChannelsFetch channelsOutcome(UpdateChannelsOutcome kind) { return {kind, {}, {}, {}}; }

// What ends a fetch at one of its two reads: a body over the cap, or a status other than 200.
std::optional<UpdateChannelsOutcome> refusalOf(const CappedResponse& response) {
    if (response.tooLarge)
        return UpdateChannelsOutcome::tooLarge;
    if (response.status != 200)
        return UpdateChannelsOutcome::httpError;
    return std::nullopt;
}

} // namespace

QString toName(UpdateChannelsOutcome outcome) {
    switch (outcome) {
    case UpdateChannelsOutcome::accepted:
        return QStringLiteral("accepted");
    case UpdateChannelsOutcome::noKeys:
        return QStringLiteral("noKeys");
    case UpdateChannelsOutcome::tooLarge:
        return QStringLiteral("tooLarge");
    case UpdateChannelsOutcome::httpError:
        return QStringLiteral("httpError");
    case UpdateChannelsOutcome::badSignature:
        return QStringLiteral("badSignature");
    case UpdateChannelsOutcome::verifyUnavailable:
        return QStringLiteral("verifyUnavailable");
    case UpdateChannelsOutcome::newerSchema:
        return QStringLiteral("newerSchema");
    case UpdateChannelsOutcome::wrongTarget:
        return QStringLiteral("wrongTarget");
    case UpdateChannelsOutcome::badDocument:
        return QStringLiteral("badDocument");
    case UpdateChannelsOutcome::staleRev:
        return QStringLiteral("staleRev");
    case UpdateChannelsOutcome::networkError:
        return QStringLiteral("networkError");
    }
    return {};
}

bool savedVetoAppliesOn(UpdateChannelsOutcome outcome) {
    switch (outcome) {
    case UpdateChannelsOutcome::staleRev:
    case UpdateChannelsOutcome::badSignature:
    case UpdateChannelsOutcome::wrongTarget:
    case UpdateChannelsOutcome::badDocument:
    case UpdateChannelsOutcome::httpError:
    case UpdateChannelsOutcome::networkError:
    case UpdateChannelsOutcome::tooLarge:
        return true;
    case UpdateChannelsOutcome::accepted:
    case UpdateChannelsOutcome::noKeys:
    case UpdateChannelsOutcome::newerSchema:
    case UpdateChannelsOutcome::verifyUnavailable:
        return false;
    }
    return false;
}

UpdateChannelsClient::UpdateChannelsClient(UpdateChannelsTarget target, QList<TrustedKey> keys,
                                           HttpClient& http, PreferencesStore& store)
    : target_(target), keys_(std::move(keys)), http_(&http), store_(&store) {}

UpdateChannelsClient UpdateChannelsClient::forThisBuild(HttpClient& http, PreferencesStore& store) {
    return UpdateChannelsClient(updateChannelsTargetOfThisBuild(), embeddedTrustedKeys(), http, store);
}

std::optional<int> UpdateChannelsClient::revFloor() const {
    const std::optional<qint64> floor =
        store_->getInt(PreferenceKeys::apkUpdateChannelsRev(toWire(target_)));
    return floor ? std::optional<int>(int(*floor)) : std::nullopt;
}

QCoro::Task<UpdateChannelsFetch> UpdateChannelsClient::fetch(std::chrono::milliseconds timeout) {
    if (keys_.isEmpty())
        co_return channelsOutcome(UpdateChannelsOutcome::noKeys);
    try {
        QCoro::Task<UpdateChannelsFetch> fetching = fetchChecked(timeout);
        co_return co_await std::move(fetching);
    } catch (...) {
        fileLog().info(kChannelsTag, toWire(target_) + QStringLiteral(": fetch failed: ") +
                                 describeException(std::current_exception()));
        co_return channelsOutcome(UpdateChannelsOutcome::networkError);
    }
}

QCoro::Task<UpdateChannelsFetch> UpdateChannelsClient::fetchChecked(std::chrono::milliseconds timeout) {
    const QString wire = toWire(target_);
    CappedGetOptions options;
    options.timeout = timeout;
    QCoro::Task<CappedResponse> gettingBody =
        getCapped(*http_, channelsUrl(target_), kUpdateChannelsMaxBytes, options);
    const CappedResponse body = co_await std::move(gettingBody);
    if (const std::optional<UpdateChannelsOutcome> refused = refusalOf(body))
        co_return channelsOutcome(*refused);
    QCoro::Task<CappedResponse> gettingSignature =
        getCapped(*http_, signatureUrl(target_), kSignatureMaxBytes, options);
    const CappedResponse signature = co_await std::move(gettingSignature);
    if (const std::optional<UpdateChannelsOutcome> refused = refusalOf(signature))
        co_return channelsOutcome(*refused);
    std::optional<TrustedKey> key;
    try {
        QCoro::Task<std::optional<TrustedKey>> verifying = verifyDetached(body.body, signature.body, keys_);
        key = co_await std::move(verifying);
    } catch (const SignatureCheckUnavailable& unavailable) {
        fileLog().warning(kChannelsTag, wire + QStringLiteral(": signature not checked"),
                          describeException(unavailable.cause));
        co_return channelsOutcome(UpdateChannelsOutcome::verifyUnavailable);
    }
    if (!key)
        co_return channelsOutcome(UpdateChannelsOutcome::badSignature);
    // The verified bytes are the parsed bytes: nothing is re-serialised in between.
    UpdateChannelsParseResult parsed = parseUpdateChannels(body.body, target_);
    if (!parsed.document) {
        const UpdateChannelsOutcome kind = *parsed.fatal == UpdateChannelsFatal::newerSchema
                                               ? UpdateChannelsOutcome::newerSchema
                                           : *parsed.fatal == UpdateChannelsFatal::wrongTarget
                                               ? UpdateChannelsOutcome::wrongTarget
                                               : UpdateChannelsOutcome::badDocument;
        co_return UpdateChannelsFetch{kind, std::nullopt, std::nullopt, parsed.detail};
    }
    const int rev = parsed.document->rev;
    if (!parsed.warnings.isEmpty())
        fileLog().info(kChannelsTag, QStringLiteral("%1 rev %2: %3 part(s) not understood by this build (skipped): %4")
                                 .arg(wire)
                                 .arg(rev)
                                 .arg(parsed.warnings.size())
                                 .arg(parsed.warnings.first()));
    // Read and written with no wait in between, so an overlapping fetch cannot lower it.
    const std::optional<int> floor = revFloor();
    if (floor && rev < *floor)
        co_return channelsOutcome(UpdateChannelsOutcome::staleRev);
    if (!floor || rev > *floor) {
        const QString key = PreferenceKeys::apkUpdateChannelsRev(wire);
        co_await store_->setInt(key, rev);
    }
    co_return UpdateChannelsFetch{UpdateChannelsOutcome::accepted, std::move(parsed.document),
                                  key->name, std::nullopt};
}

} // namespace kestro
