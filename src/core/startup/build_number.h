#pragma once

#include <QString>
#include <optional>

namespace kestro {

// The app's build number: the build setting KESTRO_BUILD_NUMBER, by default the commit count
// of HEAD at build time, read once from <exe dir>/../share/kestro/build-number; -1 for a build
// outside a git checkout, a setting that is no int, or no such file.
// Self-heal records carry it, so a newer build can retry what an older one switched off.
int appBuildNumber();

// A build number text as an int: optionally signed decimal digits within the int range; none
// for anything else (blanks included).
std::optional<int> parseBuildNumber(const QString& text);

} // namespace kestro
