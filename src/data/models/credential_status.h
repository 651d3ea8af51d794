#pragma once

#include <QString>

namespace kestro {

// The state of a source's secret fields after unsealing; in memory only.
enum class CredentialStatus { ok, pending, unavailable, needsReentry, rejectedByServer };

// True for unavailable, needsReentry and rejectedByServer.
bool isProblem(CredentialStatus status);
QString toString(CredentialStatus status); // "CredentialStatus.needsReentry"
// The enumeration value's own name: "needsReentry".
QString nameOf(CredentialStatus status);

} // namespace kestro
