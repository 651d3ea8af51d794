#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "data/models/media_source.h"

namespace kestro {

class SourceManager;

// The save of the forms that test first (WebDAV, SMB): the connection test with the unsaved
// source, then add or update. Answers the text the form shows under its card when nothing was
// stored, or none once the source is stored.
QCoro::Task<std::optional<QString>> testAndStoreSource(SourceManager& manager,
                                                       std::optional<MediaSource> existing,
                                                       MediaSource source);

// Adds a new source or updates the edited one; `editedFrom` is what the update is told the
// edited source's credential status was.
QCoro::Task<> storeFormSource(SourceManager& manager, bool isEdit, MediaSource source,
                              std::optional<CredentialStatus> editedFrom = std::nullopt);

// "Source "<name>" added successfully", for a new and an edited source alike.
QString sourceAddedText(const QString& name);

} // namespace kestro
