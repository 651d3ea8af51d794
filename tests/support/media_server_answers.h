#pragma once

// Large media-server answers as bytes, for the tests and benches of the answer reader.

#include <cstddef>
#include <string>

namespace kestro::test {

// An items answer of about `bytes` bytes: movies as a server lists them, each about 1.1 kB
// with the keys a list carries.
inline std::string ordinaryItemsAnswer(std::size_t bytes) {
    std::string body = R"~({"Items": [)~";
    body.reserve(bytes + 2048);
    for (std::size_t n = 0; body.size() < bytes; ++n) {
        const std::string id = std::to_string(100'000 + n);
        if (n > 0)
            body += ',';
        body += R"~({"Name": "Movie )~" + id + R"~( (Director's Cut)", "ServerId": "4b7c2f1e9a0d4e5f8c3b6a1d2e9f0c7b", "Id": ")~" + id +
                R"~(", "Etag": "5f1c0a)~" + id + R"~(", "DateCreated": "2024-01-02T03:04:05.1234567Z", "CanDelete": false, "CanDownload": true, "Container": "mkv", "SortName": "movie )~" + id +
                R"~(", "PremiereDate": "2019-05-01T00:00:00.0000000Z", "ExternalUrls": [{"Name": "IMDb", "Url": "https://www.imdb.com/title/tt)~" + id +
                R"~("}], "Path": "/media/movies/Movie )~" + id + R"~(/Movie )~" + id +
                R"~(.mkv", "OfficialRating": "PG-13", "Overview": "A story told over two hours, with a beginning, a middle and an end.", "Taglines": [], "Genres": ["Drama", "Thriller"], "CommunityRating": 7.4, "RunTimeTicks": 72000000000, "ProductionYear": 2019, "IsFolder": false, "Type": "Movie", "PrimaryImageAspectRatio": 0.6666666666666666, "ProviderIds": {"Tmdb": ")~" + id +
                R"~(", "Imdb": "tt)~" + id + R"~("}, "UserData": {"PlaybackPositionTicks": 0, "PlayCount": 0, "IsFavorite": false, "Played": false, "Key": ")~" + id +
                R"~("}, "VideoType": "VideoFile", "ImageTags": {"Primary": "c7f3e1b2a9d84f6e)~" + id + R"~(", "Thumb": "a1b2c3d4e5f6)~" + id +
                R"~("}, "BackdropImageTags": ["e3d2c1b0a9f8)~" + id + R"~("], "LocationType": "FileSystem", "MediaType": "Video"})~";
    }
    return body + R"~(], "TotalRecordCount": 1})~";
}

// One object of about `bytes` bytes: a "ProviderIds" of as many keys as fit.
inline std::string wideObjectAnswer(std::size_t bytes) {
    std::string body = R"({"ProviderIds": {)";
    body.reserve(bytes + 64);
    for (std::size_t n = 0; body.size() < bytes; ++n) {
        const std::string id = std::to_string(1'000'000 + n);
        if (n > 0)
            body += ", ";
        body += "\"Provider" + id + "\": \"tt" + id + '"';
    }
    return body + "}}";
}

} // namespace kestro::test
