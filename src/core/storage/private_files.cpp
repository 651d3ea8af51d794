#include "core/storage/private_files.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Changes the entry's mode when it is ours, a folder or a regular file, and looser than it
// should be; true when it changed. lstat, so a link is never followed. A file with more than one
// name is no file Kestro made (the engine folder's fonts are hard links to the installed ones):
// its mode belongs to its other names.
bool tighten(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::geteuid())
        return false;
    mode_t wanted;
    if (S_ISDIR(info.st_mode))
        wanted = kFolderMode;
    else if (S_ISREG(info.st_mode) && info.st_nlink == 1)
        wanted = kFileMode;
    else
        return false;
    // Only bits are taken away: a file that was read-only for its owner stays so.
    const mode_t mode = info.st_mode & 07777;
    const mode_t target = mode & wanted;
    if (mode == target)
        return false;
    return ::chmod(path.c_str(), target) == 0;
}

} // namespace

void usePrivateFileModes() {
    ::umask(077);
}

bool makePrivateFolder(const QString& path, QString* reason) {
    namespace fs = std::filesystem;
    const fs::path target(QFile::encodeName(QDir::cleanPath(path)).toStdString());
    // The missing parents, outermost first.
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = target; !p.empty() && !fs::exists(fs::symlink_status(p, ec));
         p = p.parent_path()) {
        missing.insert(missing.begin(), p);
        if (p == p.parent_path())
            break;
    }
    for (const fs::path& p : missing) {
        if (::mkdir(p.c_str(), kFolderMode) != 0 && errno != EEXIST) {
            *reason = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    if (!fs::is_directory(target, ec)) {
        *reason = QStringLiteral("%1: not a directory").arg(path);
        return false;
    }
    tighten(target);
    return true;
}

int tightenPrivateTree(const QString& root) {
    namespace fs = std::filesystem;
    const fs::path top(QFile::encodeName(root).toStdString());
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(top, ec)))
        return 0;
    int changed = tighten(top) ? 1 : 0;
    // The iterator does not follow links to folders; an entry that vanishes meanwhile is
    // skipped.
    for (fs::recursive_directory_iterator it(top, fs::directory_options::skip_permission_denied,
                                             ec),
         end;
         !ec && it != end; it.increment(ec)) {
        if (tighten(it->path()))
            ++changed;
    }
    return changed;
}

} // namespace kestro
