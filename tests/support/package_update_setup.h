#pragma once

#include <QString>
#include <optional>

#include "domain/update/package_update_notifier.h"

namespace kestro::test {

// A notifier's setup over a preferences file and a package folder of the caller's: the
// production channels file, no trusted key (the old manifest answers), the running build
// `installed`, and a funnel that sends nothing.
inline PackageUpdateSetup keylessPackageUpdateSetup(PreferencesStore& store, const QString& packageDirectory,
                                                    int installed) {
    PackageUpdateSetup setup;
    setup.store = &store;
    setup.packageDirectory = packageDirectory;
    setup.target = UpdateChannelsTarget::production;
    setup.keys = {};
    setup.installedBuild = [installed] { return std::optional<int>(installed); };
    setup.funnel = [](UpdateChannelWire, UpdateFunnelStage, int) -> QCoro::Task<bool> { co_return false; };
    return setup;
}

} // namespace kestro::test
