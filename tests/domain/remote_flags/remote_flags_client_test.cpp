/*
 * Runs the remote flags client and runtime against a loopback HTTP server, a real preferences file
 * in a temporary directory and freshly generated signing keys. A test routes a body and its
 * signature, refreshes the client, then looks at the outcome, the snapshot and the stored cache
 * entry together. The client takes over a document after its signature, target, schema and rev
 * pass, and a failed refresh leaves both the held document and the cache as they were. The last
 * two tests put the runtime on top and check what it reports with no key and with a document in
 * force.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/preferences/preferences_store.h"
#include "domain/remote_flags/remote_flags_client.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "support/app_log_tail.h"
#include "support/ed25519_signer.h"
#include "support/loopback_http_server.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;
using O = RemoteFlagsOutcome;
// Must agree with the two paths below and with the default target in documentOf, or the served
// document is refused as one for another target.
const RemoteFlagsTarget kFlagsTarget{RemoteFlagsChannel::v1, RemoteFlagsPlatformFile::linux};
const std::string kBody = "/Kestro/flags/v1/linux.json";
const std::string kSig = "/Kestro/flags/v1/linux.json.sig";

// The same arguments give the same bytes, because ordered_json keeps insertion order. The tests
// for unchanged and revConflict depend on that, since they tell documents of equal rev apart by
// their bytes.
std::string documentOf(int rev, const std::string& target = "v1/linux", int schema = 1) {
    return Json{{"schema", schema},
                {"target", target},
                {"rev", rev},
                {"flags",
                 Json{{"audio_focus_gate",
                       Json{{"rules", Json::array({Json{{"id", "r1"}, {"action", "block"},
                                                        {"severity", "hard"},
                                                        {"category", "crash_loop"}}})}}}}}}
        .dump();
}

class RemoteFlagsClientTest : public ::testing::Test {
protected:
    void SetUp() override { openStore(); }

    void openStore() {
        // Closes the old store before the file is opened again. Assigning alone would destroy it
        // after the new one had already read the file.
        store_.reset();
        store_ = runTask(PreferencesStore::open(dir_.filePath("prefs.json")));
    }

    // Each client starts with no document in memory but shares the fixture's store, so building a
    // second one imitates a restart. It holds a raw pointer to that store and must be gone before
    // openStore runs again.
    std::unique_ptr<RemoteFlagsClient> makeClient(QList<TrustedKey> keys) {
        HttpClientOptions options;
        // Short, so that the stall case, which holds its reply for 3000 ms, fails quickly.
        options.receiveTimeout = std::chrono::milliseconds(400);
        // A 302 then comes back as a reply of its own and is reported as httpError.
        options.followRedirects = false;
        RemoteFlagsConfig config{kFlagsTarget, server_.url(QString::fromStdString(kBody)),
                                 server_.url(QString::fromStdString(kSig)), std::move(keys)};
        return std::make_unique<RemoteFlagsClient>(
            config, SharedPrefsRemoteFlagsCache(SharedFuture<PreferencesStore*>::ready(store_.get())),
            std::make_unique<HttpClient>(options));
    }

    QList<TrustedKey> keys() const {
        return {*parseTrustedKey("primary", signer_.publicKeyBase64())};
    }

    // Takes the signature file as given, which lets a case pair a good body with a wrong
    // signature. Routing a path again replaces its earlier reply; the tests use this to change one
    // half of the pair.
    void serve(const std::string& body, std::string signatureFile, std::string etag = {}) {
        HttpReply reply = HttpReply::bytes(body, "application/json");
        if (!etag.empty())
            reply.withHeader("ETag", etag);
        server_.route("GET", kBody, reply);
        server_.route("GET", kSig, HttpReply::text(std::move(signatureFile)));
    }
    // Signs exactly the bytes it serves, so a failure after this call has a cause other than the
    // signature.
    void serveSigned(const std::string& body, std::string etag = {}) {
        serve(body, signer_.signatureFile(QByteArray::fromStdString(body)).toStdString(),
              std::move(etag));
    }

    // Forced by default, because tests refresh several times without moving the clock and would
    // otherwise be throttled.
    O refresh(RemoteFlagsClient& client, bool force = true) {
        return runTask(client.refresh(force).wait());
    }

    // The raw stored text, or nothing when the target has no entry.
    std::optional<QString> cacheEntry() const {
        return store_->getString(SharedPrefsRemoteFlagsCache::keyOf(kFlagsTarget));
    }

    ScriptedClock clock_;
    AppLogTail log_;
    TempDir dir_;
    LoopbackHttpServer server_;
    Ed25519Signer signer_;
    // Declared last and so destroyed first, while the directory holding its file still exists.
    std::unique_ptr<PreferencesStore> store_;
};

TEST_F(RemoteFlagsClientTest, AcceptsASignedDocumentThenAnswers304) {
    auto client = makeClient(keys());
    runTask(client->loadCached().wait());
    EXPECT_TRUE(client->cacheSettled());
    serveSigned(documentOf(2), "\"e1\"");
    EXPECT_EQ(refresh(*client), O::updated);
    ASSERT_TRUE(client->snapshot().document);
    EXPECT_EQ(client->snapshot().document->rev, 2);
    EXPECT_EQ(client->snapshot().source, RemoteFlagsSource::network);
    EXPECT_EQ(client->snapshot().keyName, "primary");
    ASSERT_TRUE(cacheEntry());

    // Answers 304 just when the client sends back the ETag of the accepted document, quotes
    // included. Any other request gets a 500, which would show up as a different outcome.
    server_.route("GET", kBody, [](const RecordedRequest& request) {
        return request.header("If-None-Match") == "\"e1\"" ? HttpReply::empty(304)
                                                            : HttpReply::empty(500);
    });
    const qsizetype linesBefore = log_.lines("[RemoteFlags]").size();
    EXPECT_EQ(refresh(*client), O::notModified);
    EXPECT_EQ(client->snapshot().lastOutcome, O::notModified);
    EXPECT_EQ(log_.lines("[RemoteFlags]").size(), linesBefore); // no line for notModified
}

TEST_F(RemoteFlagsClientTest, RefusesWhatDoesNotVerifyOrDoesNotFit) {
    const std::string good = documentOf(4);
    QByteArray offByOne = signer_.sign(QByteArray::fromStdString(good));
    // Flips one bit of the fourth byte. The length stays right, so the check itself has to refuse
    // it.
    offByOne[3] = char(offByOne[3] ^ 0x40);
    // Valid base64, but one byte short of the 64 that an Ed25519 signature has.
    const std::string cut63 = signer_.sign(QByteArray::fromStdString(good)).left(63).toBase64().toStdString();
    const struct {
        const char* name;
        std::function<void()> setUp;
        O outcome;
    } cases[] = {
        {"signature off by a byte", [&] { serve(good, offByOne.toBase64().toStdString()); }, O::badSignature},
        {"another key", [&] { serve(good, Ed25519Signer().signatureFile(QByteArray::fromStdString(good)).toStdString()); }, O::badSignature},
        {"signature of 63 bytes", [&] { serve(good, cut63); }, O::badSignature},
        {"body cut mid-way", [&] {
             serveSigned(good);
             // Replaces just the body route; the good signature stays, so the cut transfer alone
             // causes the failure.
             server_.route("GET", kBody, HttpReply::bytes(good).cutAfterBytes(good.size() / 2));
         }, O::networkError},
        {"content-length 70,000", [&] {
             serveSigned(good);
             // 70,000 bytes is over the 65,536 a document may have.
             server_.route("GET", kBody, HttpReply::bytes(std::string(70'000, ' ')));
         }, O::tooLarge},
        {"endless chunked", [&] {
             serveSigned(good);
             // Chunked replies announce no length, so the limit has to act while the body is being
             // read.
             server_.route("GET", kBody, HttpReply::bytes(std::string(64 * 1024, ' ')).chunked(16 * 1024, true));
         }, O::tooLarge},
        {"1,025-byte signature", [&] { serve(good, std::string(1025, 'A')); }, O::tooLarge},
        {"302", [&] {
             serveSigned(good);
             server_.route("GET", kBody, HttpReply::empty(302).withHeader("Location", "/elsewhere"));
         }, O::httpError},
        {"signature 404", [&] {
             serveSigned(good);
             server_.route("GET", kSig, HttpReply::empty(404));
         }, O::httpError},
        {"stall past the time-out", [&] {
             serveSigned(good);
             server_.route("GET", kBody, HttpReply::bytes(good).stalled(std::chrono::milliseconds(3000)));
         }, O::networkError},
        {"another target", [&] { serveSigned(documentOf(4, "v1/ios")); }, O::badDocument},
        {"schema 3", [&] { serveSigned(documentOf(4, "v1/linux", 3)); }, O::badDocument},
    };
    auto client = makeClient(keys());
    // The held document has rev 3 and the cases serve rev 4 or junk, so a wrongly accepted
    // document would show in the rev.
    serveSigned(documentOf(3));
    ASSERT_EQ(refresh(*client), O::updated);
    const std::optional<QString> held = cacheEntry();
    for (const auto& c : cases) {
        // Keeps a route of the previous case from answering for this one.
        server_.clearRoutes();
        c.setUp();
        EXPECT_EQ(refresh(*client), c.outcome) << c.name;
        ASSERT_TRUE(client->snapshot().document) << c.name;
        EXPECT_EQ(client->snapshot().document->rev, 3) << c.name; // the held document stays
        EXPECT_EQ(cacheEntry(), held) << c.name;
    }
    server_.releaseStalls();
}

TEST_F(RemoteFlagsClientTest, KeepsTheRevFromGoingBack) {
    auto client = makeClient(keys());
    serveSigned(documentOf(7), "\"a\"");
    ASSERT_EQ(refresh(*client), O::updated);
    // Properly signed, yet 5 is below the held 7: an old document served again must not undo a
    // newer one.
    serveSigned(documentOf(5));
    EXPECT_EQ(refresh(*client), O::staleRev);
    // The trailing space leaves the JSON content the same but changes the signed bytes, and two
    // different bodies may not share a rev.
    serveSigned(documentOf(7) + " ");
    EXPECT_EQ(refresh(*client), O::revConflict);
    // The bytes match the held document, so nothing is replaced, but the new ETag still has to be
    // stored for the next conditional request.
    serveSigned(documentOf(7), "\"b\"");
    EXPECT_EQ(refresh(*client), O::unchanged);
    // The entry is JSON text and the ETag has quotes of its own, so it appears there as \"b\" with
    // backslashes.
    EXPECT_TRUE(cacheEntry()->contains("\\\"b\\\""));
    EXPECT_EQ(client->snapshot().document->rev, 7);
}

TEST_F(RemoteFlagsClientTest, ThrottlesUnforcedChecksAndSharesOneInFlight) {
    auto client = makeClient(keys());
    serveSigned(documentOf(2));
    const SharedFuture<O> first = client->refresh(true);
    // Made before anything waits for the first call, so it joins the check in flight; not being
    // forced doesn't make it throttled.
    const SharedFuture<O> second = client->refresh(false);
    EXPECT_EQ(runTask(second.wait()), O::updated);
    EXPECT_EQ(server_.requestsTo(kBody).size(), 1u);
    EXPECT_EQ(runTask(first.wait()), O::updated);
    // 30 minutes after the check an unforced one is still held back; at 30 + 31 = 61 minutes it
    // goes out again.
    clock_.advance(std::chrono::minutes(30));
    EXPECT_EQ(refresh(*client, false), O::throttled);
    // A throttled call leaves the last real outcome in place.
    EXPECT_EQ(client->snapshot().lastOutcome, O::updated);
    EXPECT_EQ(server_.requestsTo(kBody).size(), 1u);
    clock_.advance(std::chrono::minutes(31));
    EXPECT_EQ(refresh(*client, false), O::unchanged);
    EXPECT_EQ(server_.requestsTo(kBody).size(), 2u);
}

TEST_F(RemoteFlagsClientTest, VerifiesTheCacheAgainAtEachStart) {
    {
        auto client = makeClient(keys());
        serveSigned(documentOf(6));
        ASSERT_EQ(refresh(*client), O::updated);
        // Waits for pending writes, since the store is about to be closed and read back from disk.
        runTask(store_->settle());
    }
    openStore();
    {
        auto client = makeClient(keys());
        runTask(client->loadCached().wait());
        ASSERT_TRUE(client->snapshot().document);
        EXPECT_EQ(client->snapshot().document->rev, 6);
        // The server would still hand out rev 6, so the source is what proves that the document
        // came from the store.
        EXPECT_EQ(client->snapshot().source, RemoteFlagsSource::cache);
    }
    // A build that no longer embeds that key drops the entry.
    auto client = makeClient({*parseTrustedKey("primary", Ed25519Signer().publicKeyBase64())});
    // The key carries the same name, "primary", but is a different key: the cached signature is
    // checked against the key itself, not its name.
    runTask(client->loadCached().wait());
    EXPECT_FALSE(client->snapshot().document);
    // Settled means the attempt is over, not that a document was found.
    EXPECT_TRUE(client->cacheSettled());
    EXPECT_FALSE(cacheEntry());
    EXPECT_EQ(log_.lines("cached v1/linux discarded (badSignature)").size(), 1);
}

TEST_F(RemoteFlagsClientTest, TreatsMalformedCacheEntriesAsAbsent) {
    for (const char* entry : {R"({"v":2,"body":"","sig":"","etag":null})",
                              R"({"v":1,"body":"","sig":"","etag":5})", "not json"}) {
        // One entry has another format version, one an etag that is neither text nor null, and one
        // isn't JSON. Each reads as no entry, without an error to the caller.
        runTask(store_->setString(SharedPrefsRemoteFlagsCache::keyOf(kFlagsTarget), entry));
        SharedPrefsRemoteFlagsCache cache(SharedFuture<PreferencesStore*>::ready(store_.get()));
        EXPECT_EQ(runTask(cache.read(kFlagsTarget)), std::nullopt) << entry;
    }
}

TEST_F(RemoteFlagsClientTest, WithoutKeysNothingIsReadOrFetched) {
    // A valid document is on offer, so the request count of zero below shows that the client never
    // asked.
    serveSigned(documentOf(2));
    ScopedInstance<RemoteFlagsRuntime> runtime{RemoteFlagsRuntime(
        makeClient({}), [] () -> QCoro::Task<std::optional<remote_flags::DeviceFacts>> {
            co_return remote_flags::deviceFactsFrom(12, "v0.35.1", "12");
        })};
    EXPECT_TRUE(runTask(runtime->ready()));
    EXPECT_EQ(runTask(runtime->check(true)), O::disabled);
    EXPECT_EQ(server_.requestCount(), 0u);
    EXPECT_FALSE(cacheEntry());
    EXPECT_EQ(runtime->status(), (RemoteFlagsStatus{RemoteFlagsState::disabled, 0, 0}));
    EXPECT_EQ(runtime->hudLine(), "off (no key)");
    const Json diagnostics = runtime->diagnostics();
    EXPECT_EQ(diagnostics["keys"], 0);
    EXPECT_EQ(diagnostics["target"], "v1/linux");
    EXPECT_EQ(diagnostics["lastOutcome"], "disabled");
    EXPECT_EQ(diagnostics["source"], "none");
    EXPECT_EQ(diagnostics["facts"]["platform"], "linux");
    // Matches the start of the facts alone, so facts listed after the build can change without
    // touching this test.
    EXPECT_EQ(log_.lines("rev - in force (no signing key embedded: disabled), facts: DeviceFacts(linux, build=12").size(), 1);
}

TEST_F(RemoteFlagsClientTest, TheRuntimeAnswersFromTheDocumentInForce) {
    const std::string doc = Json{{"schema", 1}, {"target", "v1/linux"}, {"rev", 9},
                                 {"flags", Json{{"audio_focus_gate", Json{{"rules", Json::array({Json{{"id", "r1"}, {"action", "block"}, {"severity", "hard"}, {"category", "crash_loop"}}})}}},
                                                {"engine_overrides", Json{{"rules", Json::array({Json{{"id", "r2"}, {"action", "set"}, {"set", Json{{"demuxer-max-bytes", "64MiB"}}}}})}}}}}}
                                .dump();
    serveSigned(doc);
    ScopedInstance<RemoteFlagsRuntime> runtime{RemoteFlagsRuntime(
        makeClient(keys()), [] () -> QCoro::Task<std::optional<remote_flags::DeviceFacts>> {
            co_return remote_flags::deviceFactsFrom(12, "v0.35.1", "12");
        })};
    std::vector<int> revisions;
    // The number passed on counts changes seen by listeners, here 1 and 2; it is unrelated to the
    // document's rev, which is 9.
    const auto listening = runtime->listenRevision([&](int r) { revisions.push_back(r); });
    EXPECT_EQ(runTask(runtime->check(true)), O::updated);
    EXPECT_EQ(revisions, (std::vector<int>{1, 2}));
    EXPECT_EQ(runtime->rev(), 9);
    EXPECT_EQ(runtime->verdictFor(RemoteFlag::audioFocusGate).kind, RemoteVerdictKind::hardBlock);
    const EngineOverrides overrides = runtime->engineOverridesFor(EngineVoKind::gpu);
    EXPECT_EQ(overrides.options, (TextMap{{"demuxer-max-bytes", "64MiB"}}));
    // The HUD line names decisions and overrides that were reported to the runtime, so both have
    // to be recorded before it is read. With no user choice the hard block turns the flag off and
    // names r1.
    runtime->record(RemoteFlag::audioFocusGate,
                    decideFlag(true, runtime->verdictFor(RemoteFlag::audioFocusGate), true));
    runtime->noteOverrides(overrides);
    EXPECT_EQ(runtime->hudLine(),
              "rev 9 (network) · audio_focus_gate off:remote_hard(r1) · overrides r2");
    EXPECT_EQ(runtime->status(), (RemoteFlagsStatus{RemoteFlagsState::active, 9, 1}));
}

} // namespace
} // namespace kestro::test
