/*
 * Builds the fixed record of the shipped engine: versions, licences and the download address of
 * each component's source. makeDarwinEngineBuild sets the host, repository and release tag first,
 * since releaseFiles joins them into the base of every address. Components are then formed on that
 * base, and embedded ones borrow the address of the library that contains them. kestroDarwinBuild
 * keeps one such record, made from the build settings.
 */
#include "core/engine_build/darwin_engine_build.h"

namespace kestro {

namespace {
// Takes the part after the last slash: "group/tools" gives "tools", and a name without a slash is
// returned whole. A trailing slash would give an empty name.
QString repositoryName(const QString& path) {
    return path.section(QLatin1Char('/'), -1);
}

// An empty choices list leaves licenseChoices unset, and a null archive leaves sourceUrl empty for
// the caller to fill. The archive name is passed whole because the names follow no single pattern:
// some lack the "src-" prefix and one ends in ".tar.bz2".
NativeComponent component(const QString& releaseFiles, const char* id, const char* name,
                          const char* version, const char* license, QStringList choices,
                          const char* archive) {
    NativeComponent c{QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(version),
                      QString::fromUtf8(license), std::nullopt, QString()};
    if (!choices.isEmpty()) c.licenseChoices = std::move(choices);
    if (archive) c.sourceUrl = releaseFiles + QLatin1Char('/') + QString::fromUtf8(archive);
    return c;
}
} // namespace

// With host "H" and repository "group/tools" this gives "H/group/tools/releases/download/" and the
// tag. The slashes are added here, so neither setting should end with one.
QString DarwinEngineBuild::releaseFiles() const {
    return codeHostUrl + QLatin1Char('/') + buildRepository + QStringLiteral("/releases/download/") +
           releaseTag;
}

QString DarwinEngineBuild::sourcesManifestUrl() const {
    return releaseFiles() + QStringLiteral("/SOURCES.json");
}

// The file is named after the repository without its owner: for "group/tools" it is "tools-", the
// tag and ".tar.xz".
QString DarwinEngineBuild::buildScriptsSourceUrl() const {
    return releaseFiles() + QLatin1Char('/') + repositoryName(buildRepository) + QLatin1Char('-') +
           releaseTag + QStringLiteral(".tar.xz");
}

QString DarwinEngineBuild::ffmpegPatchesUrl() const {
    return releaseFiles() + QStringLiteral("/patches-") + releaseTag + QStringLiteral(".tar.xz");
}

QString DarwinEngineBuild::buildRepoTitle() const {
    return repositoryName(buildRepository) + QLatin1Char(' ') + releaseTag;
}

DarwinEngineBuild makeDarwinEngineBuild(const QString& codeHostUrl, const QString& buildRepository) {
    DarwinEngineBuild build;
    build.codeHostUrl = codeHostUrl;
    build.buildRepository = buildRepository;
    build.releaseTag = QStringLiteral("v0.41.0-kestro.rc8");
    build.name = QStringLiteral("kestro");
    build.recipesLicense = QStringLiteral("MIT");
    build.upstreamMpvVersion = QStringLiteral("v0.41.0");
    build.mpvDescribe = QStringLiteral("v0.41.0-kestro-gc04b0880f");
    // Must come after the host, repository and tag are set, since releaseFiles reads all three.
    const QString files = build.releaseFiles();
    // The version is the full commit, while the archive name and mpvDescribe carry its first nine
    // digits, c04b0880f. The three have to change together.
    build.mpv = component(files, "mpv", "mpv (kestro-mpv)", "c04b0880f00164b5f5985ecd915d4a94b330061a",
                          "LGPL-2.1-or-later", {}, "src-mpv-c04b0880f.tar.xz");
    build.ffmpeg = component(files, "ffmpeg", "FFmpeg", "8.1.3", "LGPL-3.0-or-later", {},
                             "src-ffmpeg-8.1.3.tar.xz");
    // libplacebo has to stay first: the embedded components below take their source address from
    // the front of this list.
    build.libraries = {
        component(files, "libplacebo", "libplacebo", "7.360.1", "LGPL-2.1-or-later", {},
                  "src-libplacebo-7.360.1.tar.xz"),
        component(files, "libass", "libass", "0.17.5", "ISC", {}, "src-libass-0.17.5.tar.xz"),
        component(files, "freetype", "FreeType", "2.13.3", "FTL",
                  {QStringLiteral("FTL"), QStringLiteral("GPL-2.0-or-later")},
                  "src-freetype-2.13.3.tar.xz"),
        component(files, "harfbuzz", "HarfBuzz", "11.5.1", "MIT-Modern-Variant", {},
                  "src-harfbuzz-11.5.1.tar.xz"),
        component(files, "fribidi", "GNU FriBidi", "1.0.17", "LGPL-2.1-or-later", {},
                  "src-fribidi-1.0.17.tar.xz"),
        component(files, "libxml2", "libxml2", "2.14.6", "MIT", {}, "src-libxml2-2.14.6.tar.xz"),
        component(files, "dav1d", "dav1d", "1.5.4", "BSD-2-Clause", {}, "src-dav1d-1.5.4.tar.xz"),
        component(files, "mbedtls", "Mbed TLS", "3.6.7", "Apache-2.0",
                  {QStringLiteral("Apache-2.0"), QStringLiteral("GPL-2.0-or-later")},
                  "mbedtls-3.6.7.tar.bz2"),
        component(files, "uchardet", "uchardet", "0.0.8", "LGPL-2.1-or-later",
                  {QStringLiteral("MPL-1.1"), QStringLiteral("GPL-2.0-or-later"),
                   QStringLiteral("LGPL-2.1-or-later")},
                  "uchardet-0.0.8.tar.xz"),
        component(files, "libpng", "libpng", "1.6.58", "libpng-2.0", {}, "libpng-1.6.58.tar.xz"),
    };
    // They live inside libplacebo, so their source is libplacebo's archive.
    const QString placeboArchive = build.libraries.front().sourceUrl;
    // These pass no archive, so their addresses stay empty until the loop below fills them.
    build.embeddedComponents = {
        component(files, "glad", "glad (generated OpenGL loader, in libplacebo)",
                  "73db193f853e2ee079bf3ca8a64aa2eaf6459043", "(WTFPL OR CC0-1.0) AND Apache-2.0", {},
                  nullptr),
        component(files, "fast_float", "fast_float (in libplacebo)",
                  "97b54ca9e75f5303507699d27c6b4f4efe4641a1", "Apache-2.0",
                  {QStringLiteral("Apache-2.0"), QStringLiteral("MIT"), QStringLiteral("BSL-1.0")},
                  nullptr),
    };
    for (auto& embedded : build.embeddedComponents) embedded.sourceUrl = placeboArchive;
    return build;
}

// The record is formed on the first call and shared by reference afterwards. Both macros must
// expand to string literals, as QStringLiteral requires.
const DarwinEngineBuild& kestroDarwinBuild() {
    static const DarwinEngineBuild build = makeDarwinEngineBuild(
        QStringLiteral(KESTRO_CODE_HOST_URL), QStringLiteral(KESTRO_ENGINE_BUILD_REPO));
    return build;
}

} // namespace kestro
