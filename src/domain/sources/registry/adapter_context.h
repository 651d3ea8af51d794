#pragma once

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>

#include "data/models/credential_status.h"
#include "data/models/media_source.h"
#include "domain/sources/media_server/media_server_login.h"

namespace kestro {

// What an adapter factory receives besides the source.
struct AdapterContext {
    // The source manager's updateSource (source, editedFrom).
    std::function<QCoro::Task<>(MediaSource, std::optional<CredentialStatus>)> updateSource;
    // Absent unless the manager asked for one.
    std::optional<SavedLoginObserver> loginObserver;
};

} // namespace kestro
