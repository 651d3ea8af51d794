#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kestro {

// NetBIOS first-level encoding (RFC 1001/1002): each byte becomes two letters, 'A' plus its
// high nibble and 'A' plus its low nibble.
QByteArray netbiosFirstLevelEncode(const QByteArray& name);

// The 50-byte node status (NBSTAT) query for the wildcard name "*".
QByteArray netbiosNodeStatusQuery();

// The machine's name from a node status answer: the first entry whose suffix is 0x00
// (workstation) or 0x20 (file server), trimmed and reduced to printable ASCII. Nothing for an
// answer of 58 bytes or fewer, or when no entry with a usable name lies wholly inside it.
std::optional<QString> parseNetbiosResponse(const QByteArray& answer);

} // namespace kestro
