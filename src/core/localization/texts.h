#pragma once

#include <QString>
#include <QStringList>

namespace kestro {

// Reading the text tables from C++. A text is looked up by its id (the section path and key,
// "download.pauseAll") in the current table at the moment of the call; the answer is a plain
// string, so a text kept after a switch stays in the language it was read in.

// Puts `values` into the placeholders %1, %2, ... of `pattern` in one pass: a value that itself
// holds "%2" is never rewritten, as chained QString::arg() calls would. Placeholders without a
// value stay as they are.
QString fillText(const QString& pattern, const QStringList& values);

// A text with its values, in the order of the text's parameters.
QString trId(const char* id, const QStringList& values = {});

// A plural text for `count`: English picks its form by the count, Chinese has one form.
QString trIdPlural(const char* id, int count);

// The licence page's offer of the complete source code, with this build's support address.
QString licenceSourceOffer();

} // namespace kestro
