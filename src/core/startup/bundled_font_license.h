#pragma once

namespace kestro {

// Registers the licences of the built-in fonts (the CJK text font, the icon font) with the
// licence registry.
void registerBundledFontLicenses();

} // namespace kestro
