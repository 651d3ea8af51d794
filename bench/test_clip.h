#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kestro::bench {

// A 3 s 320x240 H.264 and AAC clip made by ffmpeg as <folder>/clip.mkv; its path, or empty when
// ffmpeg failed.
inline QString makeClip(const QString& folder) {
    const QString path = folder + QStringLiteral("/clip.mkv");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=320x240:rate=25:duration=3"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-c:a"), QStringLiteral("aac"), path});
    ffmpeg.waitForFinished(300'000);
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 ? path : QString();
}

} // namespace kestro::bench
