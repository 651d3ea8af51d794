/*
 * Checks how file names are sorted into media types by their extension, and how an extension is
 * read or removed. A table runs each name through the seven yes-or-no tests and the single media
 * type, so the two ways of asking are held to the same answer. Separate tests cover the extension
 * itself and the removal of a video extension. Letter case never matters in these cases, and only
 * the text after the last dot counts.
 */
#include <QString>
#include <gtest/gtest.h>
#include <optional>

#include "core/formatting/file_extensions.h"

namespace kestro {
namespace {

using namespace FileExtensions;

// A row names only what is true of it. The remaining flags stay false and are checked as well, so
// a row for a video also asserts that the name is not audio, an image or anything else.
struct TypeCase {
    QString name;
    bool video = false;
    bool audio = false;
    bool image = false;
    bool subtitle = false;
    bool document = false;
    bool animated = false;
    bool vector = false;
    MediaType type = MediaType::unknown;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os) {
    *os << c.name.toStdString();
}

class FileTypeTable : public ::testing::TestWithParam<TypeCase> {};

TEST_P(FileTypeTable, ClassifiesTheName) {
    const TypeCase& c = GetParam();
    EXPECT_EQ(isVideo(c.name), c.video);
    EXPECT_EQ(isAudio(c.name), c.audio);
    EXPECT_EQ(isImage(c.name), c.image);
    EXPECT_EQ(isSubtitle(c.name), c.subtitle);
    EXPECT_EQ(isDocument(c.name), c.document);
    EXPECT_EQ(isAnimatedImage(c.name), c.animated);
    EXPECT_EQ(isVectorImage(c.name), c.vector);
    EXPECT_EQ(mediaTypeOfFileName(c.name), c.type);
}

// Designated initializers must follow the order of the fields in TypeCase, so a new flag has to be
// placed accordingly. Animated and vector images are also plain images, and their type stays
// image.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileTypeTable,
    ::testing::Values(
        TypeCase{.name = "movie.MKV", .video = true, .type = MediaType::video},
        TypeCase{.name = "show.s01e01.ts", .video = true, .type = MediaType::video},
        TypeCase{.name = "clip.Mk3D", .video = true, .type = MediaType::video},
        TypeCase{.name = "song.FLAC", .audio = true, .type = MediaType::audio},
        TypeCase{.name = "track.mka", .audio = true, .type = MediaType::audio},
        TypeCase{.name = "movie.srt", .subtitle = true, .type = MediaType::subtitle},
        TypeCase{.name = "movie.IDX", .subtitle = true, .type = MediaType::subtitle},
        TypeCase{.name = "poster.JPEG", .image = true, .type = MediaType::image},
        TypeCase{.name = "anim.GIF", .image = true, .animated = true, .type = MediaType::image},
        TypeCase{.name = "anim.webp", .image = true, .animated = true, .type = MediaType::image},
        TypeCase{.name = "logo.svg", .image = true, .vector = true, .type = MediaType::image},
        TypeCase{.name = "manual.Pdf", .document = true, .type = MediaType::document},
        // Video and audio need a "."; the other tests take a bare name whole.
        TypeCase{.name = "mkv"}, TypeCase{.name = "mp3"},
        TypeCase{.name = "png", .image = true, .type = MediaType::image},
        TypeCase{.name = "pdf", .document = true, .type = MediaType::document},
        TypeCase{.name = "srt", .subtitle = true, .type = MediaType::subtitle},
        // Only the last extension counts.
        TypeCase{.name = "movie.mkv.part"},
        TypeCase{.name = "subs.srt.mp4", .video = true, .type = MediaType::video},
        TypeCase{.name = "notes.txt"}, TypeCase{.name = "trailing."}, TypeCase{.name = ""}));

// The result is lower case and without the dot. A name ending in a dot has an empty extension,
// while a name with no dot has none at all, and callers can tell the two apart. A leading dot
// counts like any other, so ".hidden" gives "hidden".
TEST(FileExtensionsTest, ExtensionOf) {
    EXPECT_EQ(extensionOf("Movie.MKV"), QString("mkv"));
    EXPECT_EQ(extensionOf("archive.tar.GZ"), QString("gz"));
    EXPECT_EQ(extensionOf("trailing."), QString(""));
    EXPECT_EQ(extensionOf(".hidden"), QString("hidden"));
    EXPECT_EQ(extensionOf("README"), std::nullopt);
    EXPECT_EQ(extensionOf(""), std::nullopt);
}

// Only the last extension goes, so "clip.final.mp4" keeps ".final". A bare "mkv" has no dot, so it
// does not count as a video name and is not emptied.
TEST(FileExtensionsTest, StripVideoExtensionRemovesOnlyAVideoExtension) {
    EXPECT_EQ(stripVideoExtension("clip.final.mp4"), "clip.final");
    EXPECT_EQ(stripVideoExtension("Movie.MKV"), "Movie");
    EXPECT_EQ(stripVideoExtension("notes.txt"), "notes.txt");
    EXPECT_EQ(stripVideoExtension("song.mp3"), "song.mp3");
    EXPECT_EQ(stripVideoExtension("mkv"), "mkv");
}

} // namespace
} // namespace kestro
