#pragma once

#include <QString>
#include <gtest/gtest.h>
#include <memory>

#include "data/database/app_database.h"
#include "data/database/migrations.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro::test {

// A private folder with its XDG folders and a database path in it.
class DatabaseTest : public TempDirTest {
protected:
    QString dbPath() const { return temp.filePath(QStringLiteral("kestro.db")); }

    // Runs one statement body and answers its result.
    template <typename F> static auto run(AppDatabase& db, F body) {
        return runTask(db.run(std::move(body)));
    }

    // Opens the file, runs a trivial statement so that it opens and migrates, and closes it.
    static void openAndClose(const QString& path) {
        auto db = AppDatabase::openFile(path);
        run(*db, [](DbConnection& c) { return c.userVersion(); });
        runTask(db->close());
    }

    // Rethrows the failure of a statement as E and answers it; fails the test otherwise.
    template <typename E, typename F> static std::optional<E> failureOf(AppDatabase& db, F body) {
        std::exception_ptr error = runTaskFailure(db.run(std::move(body)));
        if (!error) {
            ADD_FAILURE() << "the statement did not fail";
            return std::nullopt;
        }
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected failure: " << e.what();
        }
        return std::nullopt;
    }
};

} // namespace kestro::test
