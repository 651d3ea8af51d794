#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "mpv/mpv_node.h"

struct mpv_handle;

namespace kestro {

namespace velune {
class MPV;
}

// One event taken from libmpv, copied out before the next wait.
struct HeadlessMpvEvent {
    int id = 0; // 0: no event came
    int error = 0;
    std::optional<int> endFileReason;
    std::optional<int> endFileError;
    std::optional<QString> logPrefix;
    std::optional<QString> logLevel;
    std::optional<QString> logText;

    // "[prefix] level: text" with the text's trailing white space cut; log events only.
    std::optional<QString> logLine() const;
    QString toString() const;
    bool operator==(const HeadlessMpvEvent&) const = default;
};

struct MpvCommandResult {
    int code = 0;
    std::optional<velune::MpvValue> data;
};

using MpvArgs = std::vector<std::pair<QString, QString>>;

// A bare synchronous wrapper round one libmpv handle without output: no event thread, no
// observers; every call blocks until libmpv returns. Once destroyed every call answers -12 (or
// nothing) without reaching libmpv. Used by one thread only.
class HeadlessMpv {
public:
    static constexpr int kGone = -12;

    // None when the library cannot be opened, lacks mpv_create, or mpv_create fails.
    static std::unique_ptr<HeadlessMpv> create(const QString& libraryPath);
    ~HeadlessMpv();
    HeadlessMpv(const HeadlessMpv&) = delete;
    HeadlessMpv& operator=(const HeadlessMpv&) = delete;

    bool alive() const { return handle_ != nullptr; }

    int setOption(const QString& name, const QString& value);
    int initialize();
    int requestLogMessages(const QString& level);
    int setProperty(const QString& name, const QString& value);
    int setPropertyStringList(const QString& name, const QStringList& values);
    std::optional<QString> getProperty(const QString& name);
    std::optional<velune::MpvValue> getPropertyNode(const QString& name);
    // The node map sent holds "name" first, then `args` in order.
    int command(const QString& name, const MpvArgs& args = {});
    MpvCommandResult commandWithResult(const QString& name, const MpvArgs& args = {});
    HeadlessMpvEvent waitEvent(double timeoutSeconds);
    void terminateDestroy();

private:
    HeadlessMpv(std::unique_ptr<velune::MPV> mpv, mpv_handle* handle);

    std::unique_ptr<velune::MPV> mpv_;
    mpv_handle* handle_ = nullptr;
};

// Text from libmpv: UTF-8 up to the first zero byte, malformed sequences replaced; null is none.
std::optional<QString> mpvText(const char* text);

} // namespace kestro
