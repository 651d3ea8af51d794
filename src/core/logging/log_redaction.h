#pragma once

#include <QString>
#include <optional>

namespace kestro {

// Redaction of credentials, tokens and private paths from any text before it is stored or
// shown. Pure functions: no state, safe from any thread, never fail on any input. When a
// pattern cannot be evaluated on some input, the affected text is masked rather than kept.

// The whole text with URLs, panel paths, stream-proxy paths and named secrets replaced.
QString redactFreeText(const QString& text);

// One URL (possibly with a fragment holding another URL, or with appended request headers)
// made safe: user info and secret pairs removed, credential path segments masked.
QString redactUrlForDiagnostics(const QString& url);

// A URL without user info and without secret query and fragment pairs, its path untouched.
// The text comes back unchanged when it holds no "://" or has no scheme; nothing comes back
// when it holds "://" but cannot be parsed as a URI.
std::optional<QString> stripCredentialsFromUrl(const QString& url);

} // namespace kestro
