#pragma once

#include <QStringView>

namespace kestro {

// The order of names in folder listings: runs of ASCII digits compare by value (file2 before
// file10), ASCII letters compare without case, and names equal under those rules fall back to
// plain UTF-16 code-unit order, so the order is total and stable across locales.
// Negative when a sorts first, zero when the texts are identical, positive otherwise.
int compareNatural(QStringView a, QStringView b);

} // namespace kestro
