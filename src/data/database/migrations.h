#pragma once

#include <functional>

namespace kestro {

class DbConnection;

// Brings the connection's file to the schema version 10: the create step for user_version 0,
// the stepwise upgrade for 1..9, nothing for 10; then stamps 10. Each step runs as one
// transaction and every added column is added only when missing, so an interrupted upgrade
// runs again from the old version at the next opening. Runs on the connection thread.
void migrateDatabase(DbConnection& connection);

// The step numbers the hook below sees: the create step, then the upgrade steps by the version
// each one brings (2 to 10).
inline constexpr int kCreateStep = 0;

// Called after each step has committed, with its number; a throw fails the migration there
// (tests inject interruptions with it). An empty hook removes it.
void setMigrationStepHookForTesting(std::function<void(int step)> hook);

} // namespace kestro
