/*
 * Sorts file names into media types by extension alone, without opening the file. Video and audio
 * look up the text after a dot in a set, while the other tests compare the last segment with a
 * short list, which also accepts a name without a dot. mediaTypeOfFileName runs these tests in a
 * fixed order.
 */
#include "core/formatting/file_extensions.h"

#include <QSet>
#include <algorithm>
#include <initializer_list>

namespace kestro {

namespace {

QSet<QString> setOf(std::initializer_list<QStringView> extensions) {
    QSet<QString> set;
    for (QStringView e : extensions)
        set.insert(e.toString());
    return set;
}

// The set is built on the first call and then reused. Entries must be lower case, because only the
// name's extension is lowered before the lookup.
const QSet<QString>& videoExtensions() {
    static const QSet<QString> set = setOf({
        u"mp4",  u"mkv",  u"avi",  u"mov",  u"wmv", u"flv",  u"ts",  u"m2ts", u"webm",
        u"rmvb", u"rm",   u"rmhd", u"m4v",  u"mpg", u"mpeg", u"mpe", u"m1v",  u"m2v",
        u"vob",  u"mts",  u"m2t",  u"tod",  u"3gp", u"3g2",  u"ogv", u"ogm",  u"f4v",
        u"asf",  u"divx", u"qt",   u"mk3d", u"mxf", u"dv",
    });
    return set;
}

const QSet<QString>& audioExtensions() {
    static const QSet<QString> set = setOf({
        u"mp3", u"flac", u"aac",  u"m4a", u"wav", u"ogg", u"wma",  u"ape", u"opus",
        u"oga", u"weba", u"aiff", u"aif", u"mka", u"wv",  u"tta",  u"mpc", u"mp2",
        u"ra",  u"amr",  u"m4b",  u"dsf", u"dff", u"ac3", u"eac3", u"dts",
    });
    return set;
}

// The last "."-separated segment in lower case: the whole name when it holds no ".".
QString lastSegment(const QString& name) {
    // Without a dot lastIndexOf gives -1, so the text is taken from position 0 and the whole name
    // remains.
    return name.mid(name.lastIndexOf(u'.') + 1).toLower();
}

bool lastSegmentIn(const QString& name, std::initializer_list<QStringView> list) {
    const QString segment = lastSegment(name);
    return std::any_of(list.begin(), list.end(), [&](QStringView e) { return segment == e; });
}

} // namespace

namespace FileExtensions {

std::optional<QString> extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    return name.mid(dot + 1).toLower();
}

bool isVideo(const QString& name) {
    const auto ext = extensionOf(name);
    // A name ending in a dot has an empty extension, which is not in the set, so it is no video.
    return ext && videoExtensions().contains(*ext);
}

bool isAudio(const QString& name) {
    const auto ext = extensionOf(name);
    return ext && audioExtensions().contains(*ext);
}

bool isImage(const QString& name) {
    return lastSegmentIn(
        name, {u"jpg", u"jpeg", u"png", u"gif", u"webp", u"bmp", u"heic", u"heif", u"svg"});
}

bool isSubtitle(const QString& name) {
    return lastSegmentIn(name, {u"srt", u"ass", u"ssa", u"vtt", u"sub", u"idx"});
}

bool isDocument(const QString& name) {
    return lastSegmentIn(name, {u"pdf"});
}

bool isAnimatedImage(const QString& name) {
    return lastSegmentIn(name, {u"gif", u"webp"});
}

bool isVectorImage(const QString& name) {
    return lastSegmentIn(name, {u"svg"});
}

QString stripVideoExtension(const QString& name) {
    if (!isVideo(name))
        return name;
    // isVideo has already proved there is a dot, so the position is never -1. Only the last
    // extension goes: "a.b.mkv" becomes "a.b", and ".mkv" becomes empty.
    return name.left(name.lastIndexOf(u'.'));
}

} // namespace FileExtensions

// A bare "mp3" is unknown because audio needs a dot, while a bare "pdf" is a document. Animated
// and vector images need no test of their own: gif, webp and svg are all in the isImage list.
MediaType mediaTypeOfFileName(const QString& title) {
    using namespace FileExtensions;
    if (isVideo(title))
        return MediaType::video;
    if (isAudio(title))
        return MediaType::audio;
    if (isSubtitle(title))
        return MediaType::subtitle;
    if (isImage(title))
        return MediaType::image;
    if (isDocument(title))
        return MediaType::document;
    return MediaType::unknown;
}

} // namespace kestro
