// The generator over a scheduler of scripted workers: the job it builds (headers, input, lavf
// options), how answers become outcomes, self-heal's refusal, dispose, and the redirect probe's
// wait on the gate.
#include <gtest/gtest.h>

#include <map>

#include "domain/thumbnail/mpv_thumbnail_generator.h"
#include "domain/thumbnail/thumbnail_run_gate.h"
#include "domain/thumbnail/thumbnail_self_heal.h"
#include "support/memory_self_heal_store.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/async/shared_future.h"

namespace kestro {
namespace {

using namespace std::chrono_literals;

// Answers every job with the result the test set.
class AnsweringWorker : public ThumbnailWorker {
public:
    explicit AnsweringWorker(std::function<ThumbnailMessage(const ThumbnailMessage&)> answer)
        : answer_(std::move(answer)) {}
    // Records the job before answering, then answers without suspending. No job is ever left
    // waiting here, so cancel() below has nothing to do.
    QCoro::Task<ThumbnailMessage> run(std::int64_t, ThumbnailMessage job) override {
        jobs.push_back(job);
        co_return answer_(job);
    }
    void cancel(std::int64_t) override {}
    QCoro::Task<> shutdown() override {
        closed_ = true;
        co_return;
    }
    void abandon() override { closed_ = true; }
    bool closed() const override { return closed_; }
    bool ended() const override { return false; }

    // Kept as the raw maps the scheduler delivered, so a test decodes them as a real worker would.
    std::vector<ThumbnailMessage> jobs;

private:
    std::function<ThumbnailMessage(const ThumbnailMessage&)> answer_;
    bool closed_ = false;
};

class MpvThumbnailGeneratorTest : public ::testing::Test {
protected:
    MpvThumbnailGeneratorTest() { makeGenerator(); }

    // Apart from the constructor so that a test can change the store and then build a fresh pair.
    // The self-heal comes first because the generator is built from it.
    void makeGenerator() {
        // Build and time are constants, so the outcome depends only on what the test puts in
        // store_.
        selfHeal_ = std::make_unique<ThumbnailSelfHeal>(
            store_, ThumbnailSelfHeal::Providers{[this] { return dir_.filePath("thumb_engine"); },
                                                 [] { return QStringLiteral("7"); },
                                                 [] { return std::int64_t{1000}; }});
        generator_ = std::make_unique<MpvThumbnailGenerator>(MpvThumbnailGenerator::Dependencies{
            [this] {
                // Counts how often the generator asks for the gate's wiring; the function handed
                // back does nothing.
                ++wirings_;
                return std::function<void()>([] {});
            },
            []() -> QCoro::Task<> { co_return; }, gate_, *selfHeal_,
            [this](const MpvSchedulerConfig& config) {
                // A copy is kept so that tests can see what the generator worked out for the
                // scheduler. It stays empty until a scheduler is built.
                config_ = config;
                // The scheduler is the real one; only its workers are replaced. Jobs therefore
                // pass through the real queue and gate.
                return std::make_unique<ThumbnailScheduler>(
                    [this]() -> QCoro::Task<std::shared_ptr<ThumbnailWorker>> {
                        // answer_ is looked up through the fixture at each job, so a test can
                        // replace it while the worker is already running.
                        auto made = std::make_shared<AnsweringWorker>(
                            [this](const ThumbnailMessage& job) { return answer_(job); });
                        // Set only when the scheduler asks for a worker. A null worker_ is how the
                        // tests show that no job got that far.
                        worker_ = made;
                        co_return made;
                    },
                    *config.gate, config.engineReady);
            },
            [] { return std::optional<QString>(QStringLiteral("/usr/lib/libmpv.so.2")); }});
    }
    // Runs the request to its end before returning, so calls made one after another never overlap
    // and may share the key and the output path.
    MpvThumbnailOutcome generate(const QString& url, TextMap headers = {}, bool still = false) {
        return test::runTask(generator_->generate(std::move(headers), QStringLiteral("key"),
                                                  dir_.filePath("out.jpg"),
                                                  PlaybackTlsPolicy::notApplicable, url,
                                                  std::nullopt, still));
    }
    // written is given apart from the status so that a test can build the contradictory reply of
    // ok without a file.
    static ThumbnailMessage resultOf(GrabStatus status, bool written,
                                     QStringList failedOptions = {}) {
        MpvThumbnailJobResult result = MpvThumbnailJobResult::statusOnly(status);
        result.written = written;
        result.grab.codec = QStringLiteral("h264");
        result.failedOptions = std::move(failedOptions);
        return result.toMap();
    }

    test::TempDir dir_;
    std::shared_ptr<test::MemorySelfHealStore> store_ = std::make_shared<test::MemorySelfHealStore>();
    ThumbnailRunGate gate_;
    std::unique_ptr<ThumbnailSelfHeal> selfHeal_;
    // Declared after gate_ and selfHeal_, from which it is built, so it is destroyed before them.
    std::unique_ptr<MpvThumbnailGenerator> generator_;
    std::function<ThumbnailMessage(const ThumbnailMessage&)> answer_ =
        [](const ThumbnailMessage&) { return resultOf(GrabStatus::ok, true); };
    std::shared_ptr<AnsweringWorker> worker_;
    std::optional<MpvSchedulerConfig> config_;
    int wirings_ = 0;
};

TEST(HttpHeaderFields, DropsEntriesThatCouldSplitAHeaderAndKeepsTheOrder) {
    // Four of the six entries are dropped: an empty name, a colon in a name, and line breaks in a
    // name or a value. A colon in a value is harmless, because the name ends at the first one.
    const TextMap headers{{"B", "2"},         {"", "empty name"},    {"Bad:Name", "x"},
                          {"Bad\nName", "x"}, {"Value", "a\r\nb"},  {"A", "1: with colon"}};
    // B stays ahead of A, so the caller's order is kept and not sorted.
    EXPECT_EQ(httpHeaderFields(headers), (QStringList{"B: 2", "A: 1: with colon"}));
}

TEST(MpvInputFor, DecodesFileUrlsAndLeavesTheRest) {
    struct Case {
        QString url;
        // For file URLs %20, %23 and %25 become a space, # and %. The https URL keeps its escapes,
        // since they belong to the address the server is asked for.
        QString input;
    } cases[] = {
        {"file:///media/a%20%231%2050%25.mkv", "/media/a #1 50%.mkv"},
        {"file:///tmp/plain.mkv", "/tmp/plain.mkv"},
        {"https://host/a%20b.mkv", "https://host/a%20b.mkv"},
        {"/already/a/path.mkv", "/already/a/path.mkv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mpvInputFor(c.url), c.input) << c.url.toStdString();
}

TEST(ThumbnailDevicePolicy, TwoWorkersAndThreadsByTheFlag) {
    EXPECT_EQ(ThumbnailDevicePolicy::current(), (ThumbnailDevicePolicy{2, 2}));
    // The flag lowers the threads from 2 to 1 and leaves the workers at 2.
    EXPECT_EQ(ThumbnailDevicePolicy::forDevice(true), (ThumbnailDevicePolicy{2, 1}));
    EXPECT_EQ(ThumbnailDevicePolicy::current().toString(),
              "ThumbnailDevicePolicy(workers=2, threads=2)");
}

TEST_F(MpvThumbnailGeneratorTest, BuildsTheJobAndKeepsRemoteInputsAwayFromLocalFiles) {
    const MpvThumbnailOutcome remote =
        generate(QStringLiteral("http://media.example/v.mkv"), TextMap{{"X-Token", "t"}}, true);
    EXPECT_EQ(remote.status, GrabStatus::ok);
    ASSERT_TRUE(worker_);
    const MpvThumbnailJob job = MpvThumbnailJob::fromMap(worker_->jobs.at(0));
    EXPECT_EQ(job.headers, QStringList{"X-Token: t"});
    EXPECT_TRUE(job.still);
    ASSERT_TRUE(job.demuxerLavf);
    EXPECT_TRUE(job.demuxerLavf->contains("protocol_whitelist"));
    // The whole option string is searched, so "file" may not appear in any part of it for a remote
    // input. The local job below must contain it, or its own path could not be opened.
    EXPECT_FALSE(job.demuxerLavf->contains("file")) << job.demuxerLavf->toStdString();
    EXPECT_TRUE(job.streamLavf->contains("reconnect=1"));

    generate(QStringLiteral("file:///media/a%20%231%2050%25.mkv"));
    // The second job reaches the same worker, so it is at index 1; a new worker would have an
    // empty list and at() would throw.
    const MpvThumbnailJob local = MpvThumbnailJob::fromMap(worker_->jobs.at(1));
    EXPECT_EQ(local.url, "/media/a #1 50%.mkv");
    EXPECT_TRUE(local.demuxerLavf->contains("file"));
    EXPECT_EQ(wirings_, 1) << "the gate is wired once";
    ASSERT_TRUE(config_);
    EXPECT_EQ(config_->build, "7");
    EXPECT_EQ(config_->libraryPath, "/usr/lib/libmpv.so.2");
}

TEST_F(MpvThumbnailGeneratorTest, OkWithoutAFileIsEncodeFailedAndNoSuccess) {
    // The worker claims success but reports no file. The generator has to turn that into
    // encodeFailed, or its caller would look for a thumbnail that does not exist.
    answer_ = [](const ThumbnailMessage&) { return resultOf(GrabStatus::ok, false); };
    const MpvThumbnailOutcome outcome = generate(QStringLiteral("/media/a.mkv"));
    EXPECT_EQ(outcome.status, GrabStatus::encodeFailed);
    EXPECT_TRUE(outcome.allowsFallback());
    ASSERT_TRUE(outcome.detail);
    EXPECT_TRUE(outcome.detail->startsWith("encodeFailed | codec=h264 | load=0ms"));
    EXPECT_FALSE(store_->stored.lastRunMadeThumbnails);

    answer_ = [](const ThumbnailMessage&) { return resultOf(GrabStatus::ok, true); };
    EXPECT_EQ(generate(QStringLiteral("/media/a.mkv")).status, GrabStatus::ok);
    // The success is recorded in the store after the outcome has been delivered, so the event loop
    // gets a few milliseconds before the check.
    test::processEventsFor(5ms);
    EXPECT_TRUE(store_->stored.lastRunMadeThumbnails);
}

TEST_F(MpvThumbnailGeneratorTest, ARefusingSelfHealAndADisposedGeneratorAnswerEngineUnavailable) {
    // The saved state is for the running build "7", with a strike and fallback runs left, which
    // makes the self-heal refuse the engine. The null worker_ below shows that the refusal comes
    // before any worker is made.
    store_->stored = ThumbnailSelfHealState{.build = QStringLiteral("7"), .strikes = 1, .fallbackLeft = 2};
    EXPECT_EQ(generate(QStringLiteral("/media/a.mkv")).status, GrabStatus::engineUnavailable);
    EXPECT_FALSE(generator_->available());
    EXPECT_FALSE(worker_);

    // The store is emptied before the rebuild, so the new self-heal starts without the strike.
    store_->stored = {};
    makeGenerator();
    EXPECT_TRUE(generator_->available());
    EXPECT_TRUE(test::runTask(generator_->ready()));
    test::runTask(generator_->dispose());
    EXPECT_FALSE(generator_->available());
    EXPECT_EQ(generate(QStringLiteral("/media/a.mkv")).status, GrabStatus::engineUnavailable);
}

TEST_F(MpvThumbnailGeneratorTest, ACredentialedProbeWaitsForTheGateAndACancelEndsIt) {
    // The Authorization header makes the generator probe for redirects before it submits a job,
    // and active playback holds the gate shut. If the probe went out, the refused connection would
    // end the task instead of leaving it pending.
    gate_.setPlaybackActive(true);
    auto pending = test::startTask(generator_->generate(
        TextMap{{"Authorization", "Basic eA=="}}, QStringLiteral("k"), dir_.filePath("o.jpg"),
        PlaybackTlsPolicy::notApplicable, QStringLiteral("http://127.0.0.1:9/v.mkv")));
    test::processEventsFor(20ms);
    EXPECT_FALSE(pending.isFinished());
    EXPECT_TRUE(generator_->cancel(QStringLiteral("k")));
    EXPECT_EQ(test::outcomeOf(pending).status, GrabStatus::cancelled);
    EXPECT_FALSE(worker_) << "no job was submitted";

    // A Cookie header counts as a credential too. The gate is still shut, so this request is
    // waiting when dispose() ends it, and it must finish as cancelled and not hang.
    auto atDispose = test::startTask(generator_->generate(
        TextMap{{"Cookie", "c=1"}}, QStringLiteral("k2"), dir_.filePath("o.jpg"),
        PlaybackTlsPolicy::notApplicable, QStringLiteral("http://127.0.0.1:9/v.mkv")));
    test::processEventsFor(20ms);
    test::runTask(generator_->dispose());
    EXPECT_EQ(test::outcomeOf(atDispose).status, GrabStatus::cancelled);
}

TEST_F(MpvThumbnailGeneratorTest, AFailedProbeIsALoadFailureWithARedactedDetail) {
    // Nothing listens on port 9 of loopback: the probe's connection is refused.
    const MpvThumbnailOutcome outcome = test::runTask(generator_->generate(
        TextMap{{"Authorization", "Basic eA=="}}, QStringLiteral("k"), dir_.filePath("o.jpg"),
        PlaybackTlsPolicy::notApplicable, QStringLiteral("http://127.0.0.1:9/secret?token=abc")));
    // The gate is open here, so the probe really runs. Its failure ends the request before a
    // worker is made.
    EXPECT_EQ(outcome.status, GrabStatus::loadFailed);
    ASSERT_TRUE(outcome.detail);
    EXPECT_TRUE(outcome.detail->startsWith("loadFailed | redirect check failed: "));
    // The detail may describe the failure, but the token's value from the query must not show up
    // in it.
    EXPECT_FALSE(outcome.detail->contains("abc"));
    EXPECT_FALSE(worker_);
}

} // namespace
} // namespace kestro
