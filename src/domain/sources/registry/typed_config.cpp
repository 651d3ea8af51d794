/*
 * Turns a source's stored configuration into a typed record, asking the source registry first and,
 * when that throws anything at all, the source's own reader. The template's body is here and not
 * in the header, so other files can link only against the record types instantiated at the end; a
 * new record type needs its own line there.
 */
#include "domain/sources/registry/typed_config.h"

#include "core/logging/debug_console.h"
#include "data/models/emby_config.h"
#include "data/models/jellyfin_config.h"
#include "data/models/local_config.h"
#include "data/models/m3u8_config.h"
#include "data/models/smb_config.h"
#include "data/models/webdav_config.h"
#include "domain/sources/registry/source_registry.h"
#include "toolkit/kestro_error.h"

namespace kestro {

template <typename T> T typedConfigOf(const MediaSource& source) {
    try {
        return SourceRegistry::instance().decodeConfig<T>(source.type, source.config);
    } catch (...) {
        debugConsole(QStringLiteral("[MediaSource] registry decodeConfig failed for ") +
                     toWire(source.type) + QStringLiteral(": ") +
                     describeException(std::current_exception()) +
                     QStringLiteral("; falling back to legacy switch"));
    }
    // Outside the try, so an error of this second reader reaches the caller, while the registry's
    // error ends in the log line.
    return source.configByKind<T>();
}

template EmbyConfig typedConfigOf<EmbyConfig>(const MediaSource&);
template JellyfinConfig typedConfigOf<JellyfinConfig>(const MediaSource&);
template SmbConfig typedConfigOf<SmbConfig>(const MediaSource&);
template WebdavConfig typedConfigOf<WebdavConfig>(const MediaSource&);
template M3u8Config typedConfigOf<M3u8Config>(const MediaSource&);
template LocalConfig typedConfigOf<LocalConfig>(const MediaSource&);

} // namespace kestro
