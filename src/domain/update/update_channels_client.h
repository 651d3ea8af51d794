#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "domain/remote_flags/signed_payload.h"
#include "domain/update/update_channels_document.h"

namespace kestro {

class HttpClient;
class PreferencesStore;

enum class UpdateChannelsOutcome {
    accepted,
    noKeys,
    tooLarge,
    httpError,
    badSignature,
    verifyUnavailable,
    newerSchema,
    wrongTarget,
    badDocument,
    staleRev,
    networkError,
};
QString toName(UpdateChannelsOutcome outcome); // "badSignature"

struct UpdateChannelsFetch {
    UpdateChannelsOutcome outcome = UpdateChannelsOutcome::networkError;
    std::optional<UpdateChannelsDocument> document; // accepted only
    std::optional<QString> keyName;                 // accepted only
    std::optional<QString> detail;                  // newerSchema, wrongTarget, badDocument
};

// A veto saved from an earlier document still guards the old manifest after this outcome.
bool savedVetoAppliesOn(UpdateChannelsOutcome outcome);

// Fetches this target's signed channels document from the download host and accepts it only
// when a trusted key signed the exact bytes, it parses for the target and its rev is not below
// the highest one accepted before. Without keys nothing is fetched. UI thread.
class UpdateChannelsClient {
public:
    static constexpr qint64 kSignatureMaxBytes = 1024;

    UpdateChannelsClient(UpdateChannelsTarget target, QList<TrustedKey> keys, HttpClient& http,
                         PreferencesStore& store);
    // This build's target and embedded keys.
    static UpdateChannelsClient forThisBuild(HttpClient& http, PreferencesStore& store);

    UpdateChannelsTarget target() const { return target_; }
    const QList<TrustedKey>& keys() const { return keys_; }
    // Never throws.
    QCoro::Task<UpdateChannelsFetch> fetch(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    std::optional<int> revFloor() const;

private:
    QCoro::Task<UpdateChannelsFetch> fetchChecked(std::chrono::milliseconds timeout);

    UpdateChannelsTarget target_;
    QList<TrustedKey> keys_;
    HttpClient* http_;
    PreferencesStore* store_;
};

} // namespace kestro
