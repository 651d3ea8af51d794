#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace kestro {

// The ordered steps of start-up. A synchronous or awaited step completes before the next one
// begins; a started step is begun and left running, its failure logged, never stopping
// start-up. A failing synchronous or awaited step stops start-up with its error.
class StartupSequence {
public:
    enum class Mode { synchronous, awaited, started };

    struct Step {
        QString name;
        Mode mode;
        std::function<void()> runSynchronously;      // synchronous steps
        std::function<QCoro::Task<>()> runAsynchronously; // awaited and started steps
    };

    void synchronous(QString name, std::function<void()> body);
    void awaited(QString name, std::function<QCoro::Task<>()> body);
    void started(QString name, std::function<QCoro::Task<>()> body);

    const std::vector<Step>& steps() const { return steps_; }
    QStringList names() const;

    // Runs every step in order. `onStep` sees each step's name as it begins (tests, tracing).
    QCoro::Task<> run(std::function<void(const QString&)> onStep = {}) const;

private:
    std::vector<Step> steps_;
};

} // namespace kestro
