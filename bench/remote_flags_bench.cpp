// Signed flag documents: reading a 64 KiB document of about 500 rules (goal: at most 3× the
// yardstick, `ordered_json::parse` of the same bytes) and checking its detached signature through
// `verifyDetached` (goal: at most 1.2× the yardstick, a bare `EVP_DigestVerify` of the same bytes
// under the same key plus an empty `runOn` on the same pool). Each pair runs in the same process,
// so the ratio is of one run.

#include <QByteArray>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <string>

#include "await_task.h"
#include "domain/remote_flags/remote_flags_document.h"
#include "domain/remote_flags/signed_payload.h"
#include "support/ed25519_signer.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/thread_pools.h"

namespace {

using Json = nlohmann::ordered_json;
const kestro::RemoteFlagsTarget kBenchTarget{kestro::RemoteFlagsChannel::v1,
                                             kestro::RemoteFlagsPlatformFile::linux};

// Rules spread over the toggles and the engine overrides, each with a match, until the document
// is as large as one may be.
QByteArray largeDocument() {
    const char* toggles[] = {"audio_focus_gate", "texture_libass", "headless_thumbs", "video_plane"};
    Json flags = Json::object();
    for (const char* name : toggles)
        flags[name] = Json{{"rules", Json::array()}};
    flags["engine_overrides"] = Json{{"rules", Json::array()}};
    Json document{{"schema", 1}, {"target", "v1/linux"}, {"rev", 42}, {"flags", flags}};
    for (int i = 0;; ++i) {
        Json rule;
        if (i % 5 == 4) {
            rule = Json{{"id", "set-" + std::to_string(i)},
                        {"action", "set"},
                        {"match", Json{{"build", Json{{"min", 100 + i}, {"max", 900 + i}}}}},
                        {"set", Json{{"demuxer-max-bytes", std::to_string(16 + i % 48) + "MiB"},
                                     {"vd-lavc-threads", std::to_string(1 + i % 8)}}}};
        } else {
            rule = Json{{"id", "rule-" + std::to_string(i)},
                        {"action", "block"},
                        {"severity", i % 2 ? "hard" : "soft"},
                        {"category", "crash_loop"},
                        {"match", Json{{"os", Json{{"min", std::to_string(10 + i % 5)}}}}}};
        }
        const char* flag = i % 5 == 4 ? "engine_overrides" : toggles[i % 4];
        document["flags"][flag]["rules"].push_back(rule);
        if (document.dump().size() > std::size_t(kestro::kRemoteFlagsMaxBytes)) {
            document["flags"][flag]["rules"].erase(document["flags"][flag]["rules"].size() - 1);
            break;
        }
    }
    return QByteArray::fromStdString(document.dump());
}

const QByteArray& benchDocument() {
    static const QByteArray bytes = largeDocument();
    return bytes;
}

int ruleCount() {
    const auto parsed = kestro::parseRemoteFlags(benchDocument(), kBenchTarget);
    int rules = 0;
    if (parsed.document) {
        for (const auto& list : parsed.document->flags)
            rules += int(list.size());
    }
    return rules;
}

void BM_ParseRemoteFlags(benchmark::State& state) {
    const QByteArray& bytes = benchDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(kestro::parseRemoteFlags(bytes, kBenchTarget));
    state.counters["bytes"] = double(bytes.size());
    state.counters["rules"] = ruleCount();
}
BENCHMARK(BM_ParseRemoteFlags)->Unit(benchmark::kMicrosecond);

// Yardstick: the JSON reader alone over the same bytes.
void BM_OrderedJsonParse(benchmark::State& state) {
    const std::string text = benchDocument().toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(text));
}
BENCHMARK(BM_OrderedJsonParse)->Unit(benchmark::kMicrosecond);

struct SignedDocument {
    kestro::test::Ed25519Signer signer;
    QByteArray signatureFile = signer.signatureFile(benchDocument());
    QList<kestro::TrustedKey> keys{*kestro::parseTrustedKey("primary", signer.publicKeyBase64())};
};

const SignedDocument& signedDocument() {
    static const SignedDocument document;
    return document;
}

QThreadPool& signaturePool() { return kestro::threadPool(QStringLiteral("SignatureCheck"), 2); }

void BM_VerifyDetached(benchmark::State& state) {
    const SignedDocument& signedDoc = signedDocument();
    for (auto _ : state) {
        const auto key = kestro::bench::await(
            kestro::verifyDetached(benchDocument(), signedDoc.signatureFile, signedDoc.keys, &signaturePool()));
        if (!key) {
            state.SkipWithError("the signature did not verify");
            return;
        }
    }
}
BENCHMARK(BM_VerifyDetached)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Yardstick: libcrypto's check of the same bytes under a key made once, and a worker hop that
// does nothing.
void BM_BareDigestVerifyAndEmptyRunOn(benchmark::State& state) {
    const SignedDocument& signedDoc = signedDocument();
    const QByteArray raw = signedDoc.signer.publicKey();
    const QByteArray signature = signedDoc.signer.sign(benchDocument());
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(raw.constData()), std::size_t(raw.size())),
        EVP_PKEY_free);
    const QByteArray& payload = benchDocument();
    for (auto _ : state) {
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get());
        const int verified = EVP_DigestVerify(
            context.get(), reinterpret_cast<const unsigned char*>(signature.constData()), std::size_t(signature.size()),
            reinterpret_cast<const unsigned char*>(payload.constData()), std::size_t(payload.size()));
        if (verified != 1) {
            state.SkipWithError("the signature did not verify");
            return;
        }
        kestro::bench::await(kestro::runOn(signaturePool(), [] {}));
    }
}
BENCHMARK(BM_BareDigestVerifyAndEmptyRunOn)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
