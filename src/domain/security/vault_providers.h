#pragma once

#include "domain/security/credential_vault.h"
#include "kestro_keystore/device_key_store.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

// The app's one vault over the database's VaultDao, with a listener that retries it when the
// app comes back to the foreground. Reading it creates the vault without opening it.
extern const Provider<CredentialVault> credentialVaultProvider;

// A key store put in front of the vault in place of the platform's (tests, fault injection).
// Empty unless provided; reading it unprovided fails.
extern const Provider<DeviceKeyStore> keystoreFaultInjectorProvider;

} // namespace kestro
