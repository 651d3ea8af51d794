#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/network/http_client.h"

namespace kestro {

class ProviderContainer;

// The poster and subtitle files that follow a finished media-server download into its folder,
// best effort: a failure writes a console line and leaves the download completed. Every file
// goes through HttpClient::download, so a failed refresh keeps the file that was there.
class SupplementaryDownloadService {
public:
    explicit SupplementaryDownloadService(ProviderContainer& registry);

    // "poster.jpg" beside the video; none on any failure.
    QCoro::Task<std::optional<QString>> downloadEmbyThumbnail(QString imageUrl, QString localPath);
    // Every subtitle stream the server delivers as a file, named after the video
    // (subtitleSidecarFileName); the token goes only to the server's own origin.
    QCoro::Task<QStringList> downloadEmbySubtitles(QString sourcePath, QString sourceId,
                                                   QString localPath);
    // SMB shares have no stream URL on this platform: nothing is written.
    QCoro::Task<QStringList> downloadSmbSubtitles(QString sourceId, QString localPath,
                                                  QString sourcePath);
    void dispose();

    // The first matching rule of codec, then delivery URL, else "srt".
    static QString subtitleExtension(const std::optional<QString>& codec, const QString& deliveryUrl);
    // Characters no file name takes and whitespace become "-", runs of "-" one.
    static QString sanitizeLanguage(const QString& language);

private:
    QCoro::Task<std::optional<QString>> downloadSubtitle(std::optional<QString> token,
                                                         std::optional<QString> codec,
                                                         QString language, QString serverUrl,
                                                         int index, QString deliveryUrl,
                                                         QString localPath);

    // Saves the answer as `fileName` in the video's folder; none (and a console line naming
    // `what`) on any failure.
    QCoro::Task<std::optional<QString>> saveBeside(HttpRequest request, QString localPath,
                                                   QString fileName, QString what);

    ProviderContainer& registry_;
    HttpClient http_;
};

} // namespace kestro
