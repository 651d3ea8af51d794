#include "domain/diagnostics/release_analytics.h"

namespace kestro {

QCoro::Task<> ReleaseAnalytics::reportFeatureArm(RemoteFlag /*flag*/, FlagDecision /*decision*/,
                                                 int /*flagsRev*/, QString /*engine*/) {
    co_return;
}

QCoro::Task<> ReleaseAnalytics::reportEngineProfile(QString /*engine*/, QString /*ffmpegVersion*/,
                                                    QString /*mpvVersion*/) {
    co_return;
}

} // namespace kestro
