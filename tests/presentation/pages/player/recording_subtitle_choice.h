/*
 * Fakes the subtitle choice: calls append a short text to one list, and the coroutines finish
 * without suspending. Predicates handed in are stored or dropped rather than run, so a test can
 * call a stored one at a moment of its choosing.
 */
#pragma once

#include <QStringList>
#include <functional>
#include <optional>

#include "domain/playback/run/player_session.h"

namespace kestro::test {

// The subtitle holder's side of the automatic choice, recorded in call order.
class RecordingSubtitleChoice : public PlayerSubtitleChoice {
public:
    QStringList calls;
    // Set by the server default and language calls, the latest winning; a late reselect does not
    // store its test here.
    std::optional<UsableTest> usable;

    void setVideoStem(const QString& stem) override { calls << QStringLiteral("stem ") + stem; }
    QCoro::Task<> selectTrackByServerDefault(MediaSubtitleTrack server, UsableTest test) override {
        calls << QStringLiteral("server default ") + server.id;
        usable = std::move(test);
        co_return;
    }
    QCoro::Task<> applySmartSubtitle(QString language, UsableTest test, bool more) override {
        calls << QStringLiteral("language %1%2").arg(language, more ? " more" : "");
        usable = std::move(test);
        co_return;
    }
    QCoro::Task<> loadExternalSubtitle(QString uri, std::optional<QString> language,
                                       std::optional<QString> title) override {
        // A missing language or title becomes a dash, so an entry keeps its fields: "load a.srt -
        // -".
        calls << QStringLiteral("load %1 %2 %3")
                     .arg(uri, language.value_or("-"), title.value_or("-"));
        co_return;
    }
    void reset() override { calls << QStringLiteral("reset"); }
    void attachPlayer() override { calls << QStringLiteral("attach"); }
    void markStreamReopened() override { calls << QStringLiteral("reopened"); }
    QCoro::Task<bool> whenExternalTracksListed(QStringList names) override {
        calls << QStringLiteral("listed ") + names.join(',');
        co_return true;
    }
    // The one override that leaves no entry, so a comparison of the list does not show it.
    void setSidecarPartials(QHash<QString, bool>) override {}
    QCoro::Task<> reselectForLateTracks(QString language, std::function<bool()> mayStillSwitch,
                                        UsableTest, bool more) override {
        calls << QStringLiteral("late %1%2").arg(language, more ? " more" : "");
        lateSwitch = std::move(mayStillSwitch);
        co_return;
    }
    void endLateTracks() override { calls << QStringLiteral("end late"); }
    std::function<bool()> lateSwitch;
};

} // namespace kestro::test
