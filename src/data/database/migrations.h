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

// Called after each step has committed, with its number; a throw fails the migration there.
// Tests inject interruptions with ScopedInstance<MigrationStepHook>. The migration reads it on
// the connection thread, so moving a hook in or out takes the lock it is read under.
class MigrationStepHook {
public:
    MigrationStepHook() = default;
    explicit MigrationStepHook(std::function<void(int step)> call) : call_(std::move(call)) {}
    MigrationStepHook(MigrationStepHook&& other) noexcept;
    MigrationStepHook& operator=(MigrationStepHook&& other) noexcept;

    // Calls a copy taken under the lock, so the call itself holds none.
    void operator()(int step) const;

    static MigrationStepHook& instance();

private:
    std::function<void(int step)> call_;
};

} // namespace kestro
