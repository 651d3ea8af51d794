#pragma once

#include <QString>
#include <optional>

namespace kestro {

// What one answer says about the saved login a client holds.
enum class SavedLoginVerdict { rejected, accepted, none };

QString toString(SavedLoginVerdict verdict); // "SavedLoginVerdict.rejected"

// `path` is the request's path as the operation names it, before the base URL is joined.
// Nothing without a saved login or a status, or on a path that answers the same with or without
// a valid login (public info, sign-in, logout, branding, item images); else rejected for 401 and
// 403, accepted for 2xx and nothing for any other status.
SavedLoginVerdict savedLoginVerdict(const QString& path, bool holdsSavedLogin,
                                    std::optional<int> status);

} // namespace kestro
