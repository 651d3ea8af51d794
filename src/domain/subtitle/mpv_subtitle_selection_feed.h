#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit/kestro_error.h"

namespace kestro {

namespace velune {
class Player;
}

// The engine did not answer a read, or refused an observation.
class MpvStateError : public KestroError {
public:
    using KestroError::KestroError;
};

// Reports the subtitle libmpv has selected for a loaded file: "sid" is observed, and a value
// counts only once "chapters" can be read (libmpv answers it only while a file is loaded), so the
// "auto" before a load and the "no" of an idle engine never reach listeners. One per native
// player; it observes from its creation until the player goes. Lives on the UI thread.
class MpvSubtitleSelectionFeed : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kLogTag = "Subtitle";

    // Property name to its text; throws MpvStateError when the engine does not answer.
    using Read = std::function<QCoro::Task<QString>(QString name)>;

    // The player's feed, made on first use; none when the player is not the libmpv one.
    static std::shared_ptr<MpvSubtitleSelectionFeed> of(velune::Player& player);

    explicit MpvSubtitleSelectionFeed(Read read, QObject* parent = nullptr);

    // The engine's current selection for a loaded file; none on any failure.
    QCoro::Task<std::optional<QString>> read();
    // The error observing failed with; the feed stays failed.
    const std::optional<QString>& startError() const { return startError_; }

    // One value of "sid": false asks the observer to try again later.
    QCoro::Task<bool> onSid(QString raw);
    // Observing failed: logged, kept and announced.
    void fail(const QString& error);

signals:
    void selected(const QString& id);
    void failed(const QString& error);

private:
    // None for "auto", an empty value and an engine with no file loaded; throws when
    // "chapters" cannot be read.
    QCoro::Task<std::optional<QString>> selection(QString raw);

    Read read_;
    std::optional<QString> startError_;
};

} // namespace kestro
