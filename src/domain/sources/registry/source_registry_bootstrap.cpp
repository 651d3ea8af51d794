/*
 * Fills the registry with the built-in source kinds, once per registry object.
 */
#include "domain/sources/registry/source_registry.h"

#include "domain/sources/descriptors/emby_descriptor.h"
#include "domain/sources/descriptors/jellyfin_descriptor.h"
#include "domain/sources/descriptors/local_descriptor.h"
#include "domain/sources/descriptors/m3u8_descriptor.h"
#include "domain/sources/descriptors/smb_descriptor.h"
#include "domain/sources/descriptors/webdav_descriptor.h"

namespace kestro {

void SourceRegistry::bootstrap() {
    if (bootstrapped_)
        return;
    // This order is the one listDescriptors() returns. A type id registered beforehand makes the
    // matching call throw.
    registerDescriptor(embyDescriptor());
    registerDescriptor(jellyfinDescriptor());
    registerDescriptor(smbDescriptor());
    registerDescriptor(webdavDescriptor());
    registerDescriptor(m3u8Descriptor());
    registerDescriptor(localDescriptor());
    // Set last, so bootstrapped() reports true only after all six registrations succeeded.
    bootstrapped_ = true;
}

} // namespace kestro
