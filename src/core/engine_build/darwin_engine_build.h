#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kestro {

// One component of the shipped playback engine, with where its complete source can be had.
struct NativeComponent {
    QString id;
    QString displayName;
    QString version;
    QString license;
    std::optional<QStringList> licenseChoices;
    QString sourceUrl;

    bool operator==(const NativeComponent&) const = default;
};

// The record of the engine build the app ships, shown by the licences page.
struct DarwinEngineBuild {
    QString buildRepository;
    QString releaseTag;
    QString name;
    QString recipesLicense;
    QString upstreamMpvVersion;
    QString mpvDescribe;
    NativeComponent mpv;
    NativeComponent ffmpeg;
    std::vector<NativeComponent> libraries;
    std::vector<NativeComponent> embeddedComponents;
    // The code-hosting site's base address, a build setting like the repository.
    QString codeHostUrl;

    QString releaseFiles() const;
    QString sourcesManifestUrl() const;
    QString buildScriptsSourceUrl() const;
    QString ffmpegPatchesUrl() const;
    QString buildRepoTitle() const;

    bool operator==(const DarwinEngineBuild&) const = default;
};

// The single constant record, formed from the build settings.
const DarwinEngineBuild& kestroDarwinBuild();

// Forms the record for a given repository and host, so the URL rules can be checked.
DarwinEngineBuild makeDarwinEngineBuild(const QString& codeHostUrl, const QString& buildRepository);

} // namespace kestro
