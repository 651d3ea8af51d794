#pragma once

#include <QString>
#include <optional>

namespace kestro {

// The classes of vault secrets; the vault keeps one current data key per class. Portable
// secrets may travel with a copied library, device secrets are bound to this device.
enum class SecretClass { portable, device };

// The wire name stored in vault_keys.key_class: "portable" or "device".
QString toWire(SecretClass secretClass);
std::optional<SecretClass> secretClassFromWire(const QString& name);
// "SecretClass.portable"
QString toString(SecretClass secretClass);

} // namespace kestro
