// A source's typed configuration through the source registry, and its fall-back to the kind's
// own reader. A folder of its own: these run where no descriptor has been registered yet.
#include <gtest/gtest.h>

#include <QStringList>

#include "data/models/m3u8_config.h"
#include "data/models/media_source.h"
#include "data/models/smb_config.h"
#include "data/models/source_config_error.h"
#include "data/models/webdav_config.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/registry/typed_config.h"
#include "support/console_capture.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;

TEST(TypedConfig, FallsBackToTheKindsReaderWhenTheRegistryHasNone) {
    ConsoleCapture console;
    MediaSource files;
    files.type = SourceType::webdav;
    files.config = Json::parse(R"({"serverUrl": "https://dav.example", "authType": "bearer",
                                  "bearerToken": "tok-secret", "customHeaders": {"A": "1", "B": "2"}})");
    const WebdavConfig config = typedConfigOf<WebdavConfig>(files);
    EXPECT_EQ(config.authType, WebDavAuthType::bearer);
    EXPECT_EQ(config.bearerToken, QStringLiteral("tok-secret"));
    EXPECT_EQ(config.customHeaders, (TextMap{{"B", "2"}, {"A", "1"}}));
    EXPECT_EQ(console.lines,
              QStringList({"[MediaSource] registry decodeConfig failed for webdav: No descriptor "
                           "registered for typeId: webdav; falling back to legacy switch"}));
}

TEST(TypedConfig, ErrorsReachTheCaller) {
    ConsoleCapture console;
    MediaSource tv;
    tv.type = SourceType::m3u8;
    tv.config = Json::parse(R"({"isLocal": false})");
    EXPECT_THROW(typedConfigOf<M3u8Config>(tv), ConfigTypeError);

    // A configuration of another kind than the one asked for is a type error.
    tv.config = Json::parse(R"({"playlistUrl": "p"})");
    try {
        typedConfigOf<SmbConfig>(tv);
        ADD_FAILURE() << "decoded an IPTV configuration as SMB";
    } catch (const ConfigTypeError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("The configuration of a m3u8 source is not a SmbConfig"));
    }
    EXPECT_EQ(console.lines.size(), 2);
}

TEST(TypedConfig, AnUnknownKindIsARegistryStateError) {
    EXPECT_EQ(SourceRegistry::instance().lookup(QStringLiteral("smb")), nullptr);
    try {
        SourceRegistry::instance().decodeConfig<SmbConfig>(SourceType::smb, Json::object());
        ADD_FAILURE() << "decoded without a descriptor";
    } catch (const SourceRegistryStateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No descriptor registered for typeId: smb"));
    }
}

} // namespace
} // namespace kestro::test
