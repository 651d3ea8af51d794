#pragma once

namespace kestro {

// Registers the licence of the built-in CJK font with the licence registry.
void registerBundledFontLicense();

} // namespace kestro
