#pragma once

// A scripted thumbnail worker for the services' tests: each job is answered by the test's
// function, or held until the test releases it or the owner cancels it; an "ok" answer writes
// a small file at the job's output, as a real worker's JPEG.
#include <QFile>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "domain/thumbnail/engine/thumbnail_messages.h"
#include "domain/thumbnail/thumbnail_worker.h"
#include "support/memory_self_heal_store.h"
#include "toolkit/async/shared_future.h"

namespace kestro::test {

class HeldThumbnailWorker : public ThumbnailWorker {
public:
    // None holds the job.
    using Answer = std::function<std::optional<GrabStatus>(const MpvThumbnailJob&)>;

    explicit HeldThumbnailWorker(Answer answer) : answer_(std::move(answer)) {}

    QCoro::Task<ThumbnailMessage> run(std::int64_t id, ThumbnailMessage map) override {
        const MpvThumbnailJob job = MpvThumbnailJob::fromMap(map);
        jobs.push_back(job);
        const std::optional<GrabStatus> status = answer_(job);
        if (status)
            co_return answer(job, *status);
        SharedFuture<ThumbnailMessage>::Promise held;
        held_[id] = {job, held};
        const SharedFuture<ThumbnailMessage> done = held.future();
        co_return co_await done;
    }
    void cancel(std::int64_t id) override {
        const auto found = held_.find(id);
        if (found == held_.end())
            return;
        cancelled.push_back(found->second.first.url);
        found->second.second.complete(answer(found->second.first, GrabStatus::cancelled));
        held_.erase(found);
    }
    QCoro::Task<> shutdown() override {
        closed_ = true;
        co_return;
    }
    void abandon() override { closed_ = true; }
    bool closed() const override { return closed_; }
    bool ended() const override { return false; }

    // Answers every held job with the status.
    void releaseAll(GrabStatus status) {
        auto held = std::move(held_);
        for (auto& [id, entry] : held)
            entry.second.complete(answer(entry.first, status));
    }
    std::size_t heldCount() const { return held_.size(); }

    std::vector<MpvThumbnailJob> jobs;
    std::vector<QString> cancelled;

private:
    static ThumbnailMessage answer(const MpvThumbnailJob& job, GrabStatus status) {
        MpvThumbnailJobResult result = MpvThumbnailJobResult::statusOnly(status);
        if (status == GrabStatus::ok) {
            QFile out(job.output);
            result.written = out.open(QIODevice::WriteOnly) && out.write("\xff\xd8jpeg\xff\xd9") > 0;
        }
        return result.toMap();
    }

    Answer answer_;
    std::map<std::int64_t, std::pair<MpvThumbnailJob, SharedFuture<ThumbnailMessage>::Promise>> held_;
    bool closed_ = false;
};

} // namespace kestro::test
