/*
 * Brings the engine folder in line in a fixed order: strays beside fonts/ go first, then entries
 * of fonts/ that no longer match a bundled file, and last the missing ones are linked or copied.
 * Matching entries stay untouched, so a repeated call with unchanged fonts mostly compares. The
 * listing and matching helpers swallow file system errors, while the throwing calls of the mirror
 * end in one catch that turns them into the returned text.
 */
#include "core/storage/bundled_subtitle_fonts.h"

#include <QFile>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "core/storage/bundled_files.h"
#include "core/storage/private_files.h"

namespace kestro {

namespace fs = std::filesystem;

namespace {

fs::path pathOf(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

// The regular files of `folder` whose names do not begin with "." (links are not followed),
// by name; none when the folder is missing.
std::set<std::string> fontFileNames(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    // An error ends the loop without throwing. For a missing folder the set is empty, and the
    // mirror then empties fonts/.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with('.') && it->symlink_status().type() == fs::file_type::regular)
            names.insert(name);
    }
    return names;
}

// Whether `entry` already stands for `source`: the same file, or a copy of its length and time.
bool mirrors(const fs::path& entry, const fs::path& source) {
    std::error_code error;
    if (fs::symlink_status(entry, error).type() != fs::file_type::regular)
        return false;
    // A hard link is the same file and matches at once, so the length and time test below is for
    // copies.
    if (fs::equivalent(entry, source, error))
        return true;
    // Two failed queries would return the same value and compare equal, hence the look at `error`
    // after each pair.
    return !error && fs::file_size(entry, error) == fs::file_size(source, error) && !error &&
           fs::last_write_time(entry, error) == fs::last_write_time(source, error) && !error;
}

// A copy goes under a dot name first, which no font listing takes, so a half copy never loads.
void copyInto(const fs::path& source, const fs::path& target) {
    const fs::path part = target.parent_path() / ("." + target.filename().string() + ".part");
    // copy_file refuses an existing target, so a leftover part file has to go first.
    fs::remove(part);
    fs::copy_file(source, part);
    fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write);
    // mirrors() compares this time: without it the copy would look outdated and be made again on
    // the next call.
    fs::last_write_time(part, fs::last_write_time(source));
    fs::rename(part, target);
}

} // namespace

QString bundledSubtitleFontsDirectory() {
    return bundledFilesDirectory() + QStringLiteral("/mpv/fonts");
}

std::optional<QString> mirrorBundledSubtitleFonts(const QString& engineFolder,
                                                  const QString& bundledFolder) {
    try {
        QString reason;
        if (!makePrivateFolder(engineFolder, &reason))
            return reason;
        const fs::path root = pathOf(engineFolder);
        const fs::path fonts = root / "fonts";
        for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
            // symlink_status does not follow links, so a link named fonts is removed too and a
            // real folder takes its place below.
            if (entry.path() != fonts || entry.symlink_status().type() != fs::file_type::directory)
                fs::remove_all(entry.path());
        }
        if (!makePrivateFolder(QFile::decodeName(fonts.c_str()), &reason))
            return reason;

        const fs::path bundled = pathOf(bundledFolder);
        const std::set<std::string> wanted = fontFileNames(bundled);
        for (const fs::directory_entry& entry : fs::directory_iterator(fonts)) {
            const std::string name = entry.path().filename().string();
            if (!wanted.contains(name) || !mirrors(entry.path(), bundled / name))
                fs::remove_all(entry.path());
        }
        for (const std::string& name : wanted) {
            const fs::path target = fonts / name;
            // What survived the pass above already mirrors its source.
            if (fs::exists(fs::symlink_status(target)))
                continue;
            std::error_code linkError;
            fs::create_hard_link(bundled / name, target, linkError);
            if (linkError)
                copyInto(bundled / name, target);
        }
        return std::nullopt;
    } catch (const fs::filesystem_error& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

} // namespace kestro
