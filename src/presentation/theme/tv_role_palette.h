#pragma once

#include <QRgb>

#include "presentation/theme/dialog_action_role.h"

namespace kestro {

// The four colours of one button role of the large form buttons.
struct TVRolePalette {
    QRgb rest;  // fill at rest
    QRgb hover; // fill while the pointer hovers
    QRgb focus; // fill while focused or highlighted
    QRgb label; // label colour; disabled at 45% alpha, white when focused or highlighted

    bool operator==(const TVRolePalette&) const = default;

    static const TVRolePalette neutral;
    static const TVRolePalette primary;
    static const TVRolePalette destructive;

    static const TVRolePalette& forRole(DialogActionRole role);

    // The primary palette moved into the accent's hue at the same luminance, cached per accent
    // for the life of the process.
    static TVRolePalette primaryIn(QRgb accent);
};

// The sRGB relative luminance of an opaque colour.
double relativeLuminance(QRgb color);

} // namespace kestro
