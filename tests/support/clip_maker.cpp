/*
 * Turns a ClipPlan into a media file by building one ffmpeg command from it and running that
 * command only when the result is not cached yet. The plan becomes an argument list plus the text
 * of subtitle and chapter side files; make() hashes both into a cache key, renders into the cache
 * on a miss, then copies the cached file to the target folder. On a miss ffmpegArguments() runs
 * twice, first with a placeholder output for the key and then with the real path, so its result
 * must depend on nothing but its parameters.
 */
#include "support/clip_maker.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace kestro::test {

namespace {
// Three decimals keep the full millisecond precision: 2000 ms gives "2.000".
QString seconds(std::chrono::milliseconds value) {
    return QString::number(double(value.count()) / 1000.0, 'f', 3);
}

// SRT wants two-digit hours and a comma before the milliseconds: 3723456 ms gives 01:02:03,456.
QString srtTime(std::chrono::milliseconds value) {
    const qint64 ms = value.count();
    return QStringLiteral("%1:%2:%3,%4")
        .arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60'000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// ASS counts in hundredths and leaves the hours unpadded. The division drops the last digit, so
// 3723456 ms becomes 372345 and prints as 1:02:03.45.
QString assTime(std::chrono::milliseconds value) {
    const qint64 cs = value.count() / 10;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(cs / 360'000)
        .arg(cs / 6000 % 60, 2, 10, QLatin1Char('0'))
        .arg(cs / 100 % 60, 2, 10, QLatin1Char('0'))
        .arg(cs % 100, 2, 10, QLatin1Char('0'));
}

// The subtitle tracks in stream order.
std::vector<ClipSubtitle> subtitlesOf(const ClipPlan& clip) {
    // A track's index in this list ties it to its placeholder, side file, stream map and metadata,
    // so the command and make() must both take the list from here.
    std::vector<ClipSubtitle> subtitles;
    if (clip.subtitle)
        subtitles.push_back(*clip.subtitle);
    subtitles.insert(subtitles.end(), clip.extraSubtitles.begin(), clip.extraSubtitles.end());
    return subtitles;
}

// Builds the text of one side file. The cues are copied because an empty list is filled with
// defaults spanning the clip. The subtitle's format alone picks the syntax; for mp4, ffmpeg
// converts the result to mov_text later.
QByteArray subtitleFile(const ClipPlan& clip, const ClipSubtitle& subtitle) {
    std::vector<ClipCue> cues = subtitle.cues;
    const bool ass = subtitle.format == ClipSubtitleFormat::Ass;
    if (cues.empty() && ass) {
        // Coordinates refer to the 384 by 288 script resolution set in the header below: x 192 is
        // the horizontal middle, and the move runs from x 20 to 360 at height 120.
        cues = {{std::chrono::milliseconds(0), clip.duration,
                 QStringLiteral("{\\pos(192,40)}Kestro positioned")},
                {std::chrono::milliseconds(0), clip.duration,
                 QStringLiteral("{\\move(20,120,360,120)}Kestro moving")},
                {std::chrono::milliseconds(0), clip.duration, QStringLiteral("Kestro plain")}};
    } else if (cues.empty()) {
        cues.push_back(
            {std::chrono::milliseconds(0), clip.duration, QStringLiteral("Kestro subtitle")});
    }
    QString text;
    if (ass) {
        text = QStringLiteral(
            "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
            "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
            "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
            "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, "
            "Encoding\nStyle: Default,Sans,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,"
            "0,100,100,0,0,1,1,0,2,10,10,10,1\n\n"
            "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
            "Effect, Text\n");
        for (const ClipCue& cue : cues) {
            // The values go in through one arg() call, which substitutes in a single pass, so a %1
            // inside a cue text stays as written. Their order must follow the Format line of
            // [Events]; Text comes last, so commas in it do not split the field.
            text += QStringLiteral("Dialogue: 0,%1,%2,Default,,0,0,0,,%3\n")
                        .arg(assTime(cue.start), assTime(cue.end), cue.text);
        }
        return text.toUtf8();
    }
    int index = 1;
    for (const ClipCue& cue : cues) {
        // The number fills %1 first, then a single call fills the other three together, which
        // leaves percent signs in the cue text alone.
        text += QStringLiteral("%1\n%2 --> %3\n%4\n\n")
                    .arg(index++)
                    .arg(srtTime(cue.start), srtTime(cue.end), cue.text);
    }
    return text.toUtf8();
}

QString escapeMetadata(QString value) {
    // The backslash must come first: escaping it after the others would double the backslashes
    // they had just added. A title a=b becomes a\=b.
    for (const QChar special : {QLatin1Char('\\'), QLatin1Char('='), QLatin1Char(';'),
                                QLatin1Char('#'), QLatin1Char('\n')}) {
        value.replace(special, QStringLiteral("\\") + special);
    }
    return value;
}

QByteArray chapterFile(const ClipPlan& clip) {
    QString text = QStringLiteral(";FFMETADATA1\n");
    for (std::size_t i = 0; i < clip.chapters.size(); ++i) {
        // In a 2000 ms clip with chapters at 0 and 1000, the first runs 0 to 1000 and the last
        // 1000 to 2000. Nothing is sorted here, so chapters have to be listed by ascending start
        // or an end would fall before its start.
        const auto end = i + 1 < clip.chapters.size() ? clip.chapters[i + 1].start : clip.duration;
        // With a timebase of 1/1000 the millisecond counts go in unconverted. The title is
        // substituted last, so percent signs in it are not taken for markers.
        text += QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\ntitle=%3\n")
                    .arg(clip.chapters[i].start.count())
                    .arg(end.count())
                    .arg(escapeMetadata(clip.chapters[i].title));
    }
    return text.toUtf8();
}

// Side files are named by placeholders in the command, so the cache key covers their
// content and not the folder they happen to be written to.
QString subtitlePlaceholder(std::size_t index) {
    // The closing @ keeps one placeholder from matching inside another: replacing @subtitles@
    // leaves @subtitles-1@ untouched.
    return index == 0 ? QStringLiteral("@subtitles@") : QStringLiteral("@subtitles-%1@").arg(index);
}
const QString kChapterPlaceholder = QStringLiteral("@chapters@");

// ffmpeg numbers inputs in the order they are added: main picture 0, then audio tracks, extra
// video tracks, subtitles and chapters. With two audio tracks, one extra video, two subtitles and
// chapters, audio is 1 and 2, video 3, subtitles 4 and 5, chapters 6. An input added in between
// has to advance nextInput as well, or the maps below point at the wrong files.
QStringList ffmpegArguments(const ClipPlan& clip, const QString& output) {
    const QString length = seconds(clip.duration);
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")};
    // The colour is filled in before the shared part is appended, since both use %1. It is padded
    // to six hex digits, so 0xFF becomes 0x0000ff.
    const QString picture =
        clip.colour ? QStringLiteral("color=c=0x%1:").arg(*clip.colour, 6, 16, QLatin1Char('0'))
                    : QStringLiteral("testsrc=");
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << (picture + QStringLiteral("size=%1x%2:rate=%3:duration=%4"))
                .arg(clip.size.width())
                .arg(clip.size.height())
                .arg(clip.frameRate)
                .arg(length);
    std::vector<ClipAudioTrack> tracks{clip.audio};
    tracks.insert(tracks.end(), clip.extraAudioTracks.begin(), clip.extraAudioTracks.end());
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // Each track sounds 220 Hz above the one before, which tells them apart: 440, 660, 880.
        QString sine = QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2")
                           .arg(440 + 220 * int(i))
                           .arg(length);
        if (!tracks[i].channelLayout.isEmpty())
            sine += QStringLiteral(",aformat=channel_layouts=") + tracks[i].channelLayout;
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << sine;
    }
    int nextInput = 1 + int(tracks.size());
    const int videoInput = nextInput;
    for (std::size_t i = 0; i < clip.extraVideoTracks.size(); ++i) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                    .arg(clip.size.width())
                    .arg(clip.size.height())
                    .arg(clip.frameRate)
                    .arg(length);
    }
    nextInput += int(clip.extraVideoTracks.size());
    const std::vector<ClipSubtitle> subtitles = subtitlesOf(clip);
    const int subtitleInput = nextInput;
    for (std::size_t i = 0; i < subtitles.size(); ++i)
        args << QStringLiteral("-i") << subtitlePlaceholder(i);
    nextInput += int(subtitles.size());
    // Stays -1 without chapters, which tells -map_chapters to take them from no input.
    int chapterInput = -1;
    if (!clip.chapters.empty()) {
        chapterInput = nextInput++;
        args << QStringLiteral("-f") << QStringLiteral("ffmetadata") << QStringLiteral("-i")
             << kChapterPlaceholder;
    }

    // Explicit maps turn off ffmpeg's own stream choice, which would not keep several tracks of
    // one kind. Their order also fixes the output stream numbers that the per-stream options below
    // rely on.
    args << QStringLiteral("-map") << QStringLiteral("0:v:0");
    for (std::size_t i = 0; i < clip.extraVideoTracks.size(); ++i)
        args << QStringLiteral("-map") << QStringLiteral("%1:v:0").arg(videoInput + int(i));
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        args << QStringLiteral("-map") << QStringLiteral("%1:a:0").arg(1 + int(i));
    }
    for (std::size_t i = 0; i < subtitles.size(); ++i)
        args << QStringLiteral("-map") << QStringLiteral("%1:s:0").arg(subtitleInput + int(i));
    args << QStringLiteral("-map_chapters") << QString::number(chapterInput);

    // A keyframe every second keeps seeks in tests cheap and predictable.
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
         << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-g") << QString::number(clip.frameRate);
    args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a")
         << QStringLiteral("64k");
    const auto codecOf = [&](const ClipSubtitle& subtitle) {
        if (clip.container == ClipContainer::Mp4)
            return QStringLiteral("mov_text");
        return subtitle.format == ClipSubtitleFormat::Ass ? QStringLiteral("ass")
                                                          : QStringLiteral("subrip");
    };
    if (!subtitles.empty()) {
        const bool oneCodec = std::all_of(subtitles.begin(), subtitles.end(), [&](const auto& s) {
            return codecOf(s) == codecOf(subtitles.front());
        });
        // One option is enough when the tracks agree, as they do in mp4. Mixed tracks need one
        // each: subtitleTracksClip() gets subrip for -c:s:0 to -c:s:3 and ass for -c:s:4.
        if (oneCodec) {
            args << QStringLiteral("-c:s") << codecOf(subtitles.front());
        } else {
            for (std::size_t i = 0; i < subtitles.size(); ++i)
                args << QStringLiteral("-c:s:%1").arg(i) << codecOf(subtitles[i]);
        }
    }
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const QString stream = QStringLiteral("-metadata:s:a:%1").arg(i);
        args << stream << QStringLiteral("language=") + tracks[i].language;
        if (!tracks[i].title.isEmpty())
            args << stream << QStringLiteral("title=") + tracks[i].title;
    }
    for (std::size_t i = 0; i < clip.extraVideoTracks.size(); ++i) {
        // Output video stream 0 is the main picture, so extra track i is stream i + 1.
        const QString stream = QStringLiteral("-metadata:s:v:%1").arg(i + 1);
        if (!clip.extraVideoTracks[i].language.isEmpty())
            args << stream << QStringLiteral("language=") + clip.extraVideoTracks[i].language;
        if (!clip.extraVideoTracks[i].title.isEmpty())
            args << stream << QStringLiteral("title=") + clip.extraVideoTracks[i].title;
    }
    for (std::size_t i = 0; i < subtitles.size(); ++i) {
        const QString stream = QStringLiteral("-metadata:s:s:%1").arg(i);
        args << stream << QStringLiteral("language=") + subtitles[i].language;
        if (!subtitles[i].title.isEmpty())
            args << stream << QStringLiteral("title=") + subtitles[i].title;
        if (subtitles[i].forced)
            args << QStringLiteral("-disposition:s:%1").arg(i) << QStringLiteral("forced");
    }
    if (!clip.title.isEmpty())
        args << QStringLiteral("-metadata") << QStringLiteral("title=") + clip.title;
    // Placed after the inputs, -t limits the output, so a stream that would run longer, such as a
    // cue ending late, does not stretch the clip.
    args << QStringLiteral("-t") << length;
    if (clip.container == ClipContainer::Mp4) {
        args << QStringLiteral("-movflags") << QStringLiteral("+faststart");
    }
    // The path goes last because ffmpeg applies the options before it to this output. No format is
    // named, so ffmpeg picks the container from the extension.
    args << output;
    return args;
}

void writeAll(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves no partial file at the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}
} // namespace

ClipPlan subtitleTracksClip(std::chrono::milliseconds duration) {
    const auto srt = [](QString language, QString title, bool forced = false) {
        return ClipSubtitle{.language = std::move(language),
                            .title = std::move(title),
                            .cues = {},
                            .forced = forced};
    };
    // The container stays at its Mkv default, which matters: in mp4 the styled track would be
    // stored as mov_text like the rest. The empty cue lists get their defaults in subtitleFile().
    return ClipPlan{
        .duration = duration,
        .subtitle = srt(QStringLiteral("eng"), QStringLiteral("English")),
        .extraSubtitles = {srt(QStringLiteral("chi"), QStringLiteral("简体")),
                           srt(QStringLiteral("chi"), QStringLiteral("繁體")),
                           srt(QStringLiteral("eng"), QStringLiteral("Forced"), true),
                           ClipSubtitle{.language = QStringLiteral("eng"),
                                        .title = QStringLiteral("Styled"),
                                        .cues = {},
                                        .forced = false,
                                        .format = ClipSubtitleFormat::Ass}},
    };
}

// The channels stay separate here, unlike in make(), so the returned bytes are not mixed with
// ffmpeg's messages.
QByteArray runFfmpeg(const QStringList& arguments) {
    QProcess process;
    process.start(
        QStringLiteral("ffmpeg"),
        QStringList{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error")} +
            arguments);
    const bool finished = process.waitForFinished(120'000);
    // The wait fails after two minutes, and also when ffmpeg cannot be started; errorString() then
    // carries the reason.
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error("ffmpeg failed (" +
                                 arguments.join(QLatin1Char(' ')).toStdString() +
                                 "): " + process.readAllStandardError().toStdString() +
                                 process.errorString().toStdString());
    }
    return process.readAllStandardOutput();
}

ClipMaker::ClipMaker(QString targetDir) : targetDir_(std::move(targetDir)) {}

QString ClipMaker::cacheDir() {
    const QString configured = qEnvironmentVariable("KESTRO_TEST_CLIP_CACHE");
    if (!configured.isEmpty())
        return configured;
    // Needs a living QCoreApplication. cleanPath folds the "..", so /build/bin gives
    // /build/test-clips.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../test-clips"));
}

QString ClipMaker::make(const ClipPlan& clip, const QString& fileName) const {
    // The extension also keeps cache entries apart: an mkv and a ts plan that are otherwise equal
    // produce the same arguments and so the same key.
    const QString extension = clip.container == ClipContainer::Mp4  ? QStringLiteral("mp4")
                              : clip.container == ClipContainer::Ts ? QStringLiteral("ts")
                                                                    : QStringLiteral("mkv");
    const std::vector<ClipSubtitle> subtitleTracks = subtitlesOf(clip);
    std::vector<QByteArray> subtitles;
    for (const ClipSubtitle& subtitle : subtitleTracks)
        subtitles.push_back(subtitleFile(clip, subtitle));
    const QByteArray chapters = clip.chapters.empty() ? QByteArray() : chapterFile(clip);

    const QString outputPlaceholder = QStringLiteral("@output@");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The NUL separator keeps argument boundaries in the key, so "ab", "c" and "a", "bc" hash
    // differently.
    hash.addData(ffmpegArguments(clip, outputPlaceholder).join(QChar(0)).toUtf8());
    for (const QByteArray& subtitle : subtitles)
        hash.addData(subtitle);
    hash.addData(chapters);
    // 24 of the 64 hex digits are kept, which is 96 bits of the hash and gives a shorter file
    // name.
    const QString key = QString::fromLatin1(hash.result().toHex().left(24));

    const QDir cache(cacheDir());
    if (!QDir().mkpath(cache.path()))
        throw std::runtime_error("cannot create the clip cache");
    const QString cached = cache.filePath(key + QLatin1Char('.') + extension);

    if (!QFileInfo::exists(cached)) {
        // Made under a name of its own, then renamed into place: a parallel process making
        // the same clip never sees half a file.
        const QString stem = cache.filePath(
            QStringLiteral("%1.tmp-%2").arg(key).arg(QCoreApplication::applicationPid()));
        QStringList args = ffmpegArguments(clip, stem + QLatin1Char('.') + extension);
        QStringList sideFiles;
        for (std::size_t i = 0; i < subtitles.size(); ++i) {
            const QString suffix =
                subtitleTracks[i].format == ClipSubtitleFormat::Ass ? QStringLiteral("ass") : QStringLiteral("srt");
            // The index keeps the side files of several tracks apart: the first is stem.srt, the
            // second stem.1.srt.
            const QString path = i == 0 ? stem + QLatin1Char('.') + suffix
                                        : QStringLiteral("%1.%2.%3").arg(stem).arg(i).arg(suffix);
            writeAll(path, subtitles[i]);
            args.replaceInStrings(subtitlePlaceholder(i), path);
            sideFiles << path;
        }
        if (!clip.chapters.empty()) {
            writeAll(stem + QStringLiteral(".chapters.txt"), chapters);
            args.replaceInStrings(kChapterPlaceholder, stem + QStringLiteral(".chapters.txt"));
        }
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start(QStringLiteral("ffmpeg"), args);
        const bool finished = ffmpeg.waitForFinished(120'000);
        const QByteArray output = ffmpeg.readAll();
        // Cleaning up before the result is checked removes the side files after a failed run too.
        for (const QString& path : sideFiles)
            QFile::remove(path);
        QFile::remove(stem + QStringLiteral(".chapters.txt"));
        if (!finished || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
            QFile::remove(stem + QLatin1Char('.') + extension);
            throw std::runtime_error("ffmpeg failed (" + args.join(QLatin1Char(' ')).toStdString() +
                                     "): " + output.toStdString() +
                                     ffmpeg.errorString().toStdString());
        }
        // std::rename replaces an existing file on POSIX, where QFile::rename would refuse. A
        // process that finishes second therefore just puts its equal clip over the first.
        if (std::rename(QFile::encodeName(stem + QLatin1Char('.') + extension).constData(),
                        QFile::encodeName(cached).constData()) != 0) {
            throw std::runtime_error("cannot move the clip into the cache");
        }
    }

    const QString name =
        fileName.isEmpty() ? QStringLiteral("clip-%1.%2").arg(key.left(8), extension) : fileName;
    // filePath returns an absolute name unchanged, and a name may contain subfolders, which the
    // next line creates.
    const QString target = QDir(targetDir_).filePath(name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, so an earlier clip of this name has to go first.
    QFile::remove(target);
    if (!QFile::copy(cached, target)) {
        throw std::runtime_error("cannot copy the clip to " + target.toStdString());
    }
    return target;
}

} // namespace kestro::test
