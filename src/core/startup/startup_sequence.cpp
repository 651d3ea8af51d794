#include "core/startup/startup_sequence.h"

#include "toolkit/async/spawn.h"

namespace kestro {

void StartupSequence::synchronous(QString name, std::function<void()> body) {
    steps_.push_back(Step{std::move(name), Mode::synchronous, std::move(body), {}});
}

void StartupSequence::awaited(QString name, std::function<QCoro::Task<>()> body) {
    steps_.push_back(Step{std::move(name), Mode::awaited, {}, std::move(body)});
}

void StartupSequence::started(QString name, std::function<QCoro::Task<>()> body) {
    steps_.push_back(Step{std::move(name), Mode::started, {}, std::move(body)});
}

QStringList StartupSequence::names() const {
    QStringList result;
    for (const auto& step : steps_) result.append(step.name);
    return result;
}

QCoro::Task<> StartupSequence::run(std::function<void(const QString&)> onStep) const {
    // Copied so the sequence may go away while started steps still run.
    const std::vector<Step> steps = steps_;
    for (const auto& step : steps) {
        if (onStep) onStep(step.name);
        switch (step.mode) {
        case Mode::synchronous:
            step.runSynchronously();
            break;
        case Mode::awaited:
            co_await step.runAsynchronously();
            break;
        case Mode::started:
            // spawn keeps its own copy of the callable, so the step's captures outlive this loop.
            spawn(step.runAsynchronously, QStringLiteral("startup: ") + step.name);
            break;
        }
    }
}

} // namespace kestro
