#pragma once

#include <QString>
#include <QStringList>
#include <mutex>

namespace kestro::test {

// The SQL texts of the statements the connection ran while the log was recording.
class StatementLog {
public:
    QStringList statements() {
        std::lock_guard lock(mutex_);
        return statements_;
    }
    // Statements whose text starts with `prefix` ("DELETE", "SELECT").
    QStringList startingWith(const QString& prefix) {
        QStringList out;
        for (const QString& s : statements())
            if (s.startsWith(prefix))
                out.append(s);
        return out;
    }
    static int onStatement(unsigned, void* log, void*, void* sql) {
        auto* self = static_cast<StatementLog*>(log);
        std::lock_guard lock(self->mutex_);
        self->statements_.append(QString::fromUtf8(static_cast<const char*>(sql)));
        return 0;
    }

private:
    std::mutex mutex_;
    QStringList statements_;
};

} // namespace kestro::test
