/*
 * Finds out which libmpv and FFmpeg versions are really loaded and takes version texts apart.
 * loadedEngineVersions starts one background thread that opens the library and calls
 * readEngineVersions, and later callers share the same future. The two parsers at the end work on
 * plain text and need no library.
 */
#include "core/engine_build/engine_versions.h"

#include <QRegularExpression>
#include <exception>
#include <map>
#include <memory>
#include <system_error>
#include <thread>

#include "mpv/mpv.h"
#include "mpv/native_library.h"

namespace kestro {

namespace {

// libmpv allocates the string, so it is copied and then released with mpv_free. An unavailable
// property becomes an empty text, which the caller treats as a failed read.
QString readText(const velune::MPV& mpv, mpv_handle* handle, const char* name) {
    char* value = mpv.mpv_get_property_string(handle, name);
    if (!value)
        return {};
    QString text = QString::fromUtf8(value).trimmed();
    mpv.mpv_free(value);
    return text;
}

} // namespace

std::optional<EngineVersions> readEngineVersions(const velune::MPV& mpv) {
    mpv_handle* handle = mpv.mpv_create();
    if (!handle)
        return std::nullopt;
    std::optional<EngineVersions> versions;
    try {
        // Nothing of the user's configuration, no scripts, no outputs: the handle only answers.
        for (const auto& [name, value] :
             {std::pair{"config", "no"}, std::pair{"load-scripts", "no"}, std::pair{"ytdl", "no"},
              std::pair{"vo", "null"}, std::pair{"ao", "null"}}) {
            // These are set between mpv_create and mpv_initialize because initialising is what
            // loads the configuration and scripts.
            mpv.mpv_set_option_string(handle, name, value);
        }
        if (mpv.mpv_initialize(handle) >= 0) {
            EngineVersions read{readText(mpv, handle, "mpv-version"),
                                readText(mpv, handle, "ffmpeg-version")};
            if (!read.mpvVersion.isEmpty() && !read.ffmpegVersion.isEmpty())
                versions = std::move(read);
        }
    } catch (...) {
        // The handle is a raw pointer, so it is destroyed on this path too before the exception
        // travels on.
        mpv.mpv_terminate_destroy(handle);
        throw;
    }
    mpv.mpv_terminate_destroy(handle);
    return versions;
}

SharedFuture<std::optional<EngineVersions>> loadedEngineVersions() {
    // Touched on the UI thread only; the read itself runs on a thread of its own.
    static std::optional<SharedFuture<std::optional<EngineVersions>>> loaded;
    if (loaded)
        return *loaded;
    const std::optional<QString> path = velune::NativeLibrary::pathIfFound();
    // This answer is not stored in loaded, so a later call looks for the library again.
    if (!path)
        return SharedFuture<std::optional<EngineVersions>>::ready(std::nullopt);
    SharedFuture<std::optional<EngineVersions>>::Promise promise;
    // Stored before the thread starts, so a call made during the read gets this future and starts
    // no second one.
    loaded = promise.future();
    try {
        std::thread([promise, library = *path]() mutable {
            try {
                const std::unique_ptr<velune::MPV> mpv = velune::MPV::open(library);
                promise.complete(readEngineVersions(*mpv));
            } catch (...) {
                // An exception leaving a thread's function would end the process, so a failed open
                // or read completes the promise with nothing.
                promise.complete(std::nullopt);
            }
        }).detach();
    } catch (const std::system_error&) {
        // The thread could not be started, so the promise is completed here; otherwise waiters
        // would never get an answer.
        promise.complete(std::nullopt);
    }
    return *loaded;
}

QString engineTagOf(const QString& mpvVersion) {
    // Needs at least two numbers joined by a dot and ignores what follows: "mpv v0.38.0-dirty"
    // gives "v0.38.0".
    static const QRegularExpression release(QStringLiteral("\\bv?(\\d+\\.\\d+(?:\\.\\d+)*)"));
    const QRegularExpressionMatch match = release.match(mpvVersion);
    return match.hasMatch() ? QLatin1Char('v') + match.captured(1) : QString();
}

std::optional<int> parseMpvMinor(const QString& version) {
    // Requires a leading 0 and a third number, so "0.35.1" gives 35 but "0.35" alone gives
    // nothing. At most three digits are captured, so toInt cannot overflow.
    static const QRegularExpression release(QStringLiteral(R"(\b(?:v)?0\.(\d{1,3})\.\d)"));
    static const QRegularExpression commit(QStringLiteral(R"(^mpv ([0-9a-f]{10})\b)"));
    // Builds between releases name only their commit.
    static const std::map<QString, int> knownCommits{{QStringLiteral("ed162a9101"), 36}};
    if (const QRegularExpressionMatch match = release.match(version); match.hasMatch())
        return match.captured(1).toInt();
    // The commit pattern is anchored at the start, hence the trimming. A commit not in the table
    // gives nothing.
    if (const QRegularExpressionMatch match = commit.match(version.trimmed()); match.hasMatch()) {
        const auto known = knownCommits.find(match.captured(1));
        if (known != knownCommits.end())
            return known->second;
    }
    return std::nullopt;
}

} // namespace kestro
