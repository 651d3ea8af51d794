#pragma once

#include <QString>
#include <optional>

namespace kestro {

// The font files that ship with the app for libass: <exe dir>/../share/kestro/mpv/fonts.
QString bundledSubtitleFontsDirectory();

// Makes `engineFolder` what libmpv may read as its configuration folder: private (0700) and
// holding nothing but fonts/, whose entries are hard links to the files of `bundledFolder`
// (copies where no link can be made, across file systems say). mpv would read any mpv.conf or
// script found there, and libass loads whatever fonts/ lists, so strays are removed. Blocks on
// the file system; answers what went wrong, or nothing.
std::optional<QString> mirrorBundledSubtitleFonts(const QString& engineFolder,
                                                  const QString& bundledFolder);

} // namespace kestro
