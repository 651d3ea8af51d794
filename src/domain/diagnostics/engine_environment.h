#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "domain/diagnostics/cjk_font_info.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

// What the platform tells of the engine's surroundings: ABIs, word size, SDK level and the CJK
// fonts subtitles can use. Linux's channel reports none, so the process keeps the unsupported
// one and both overlay lines stay empty.
struct EngineEnvironment {
    bool supported = false;
    QStringList supportedAbis;
    QString activeAbi;
    bool is64Bit = false;
    int sdkInt = 0;
    QString fontSource = QStringLiteral("unavailable");
    std::vector<CjkFontInfo> cjkFonts;

    // Computed once from the fields above (withLines), so the overlay reads them as they are.
    // Supported ABIs joined with "," + " · proc " + the active ABI + " (64-bit)" or " (32-bit)".
    QString abiHudLine;
    // The number of CJK font files + ": " + up to four of their names.
    QString cjkFontsHudLine;

    bool operator==(const EngineEnvironment&) const = default;

    static EngineEnvironment unsupported();
    // From the platform's map; KestroError when a value has the wrong kind.
    static EngineEnvironment fromPlatformMap(const QVariantMap& map);
    // "supported", "supportedAbis", "activeAbi", "is64Bit", "sdkInt", "fontSource", "cjkFonts".
    nlohmann::ordered_json toJson() const;

    // Fills the two lines from the fields.
    EngineEnvironment& withLines();

    // The process's environment: the unsupported one until the loader has run.
    static EngineEnvironment& instance();
};

struct EngineEnvironmentLoader {
    static constexpr std::chrono::seconds kTimeout{2};
    // Asks the channel (at most 2 s), sets the current environment and answers it. No answer,
    // a time-out or a failure gives the unsupported one; never fails.
    static QCoro::Task<EngineEnvironment> load(CancellableTimerStarter timers = {});
};

// "pid:<pid> started:<UTC ISO-8601>", made at first use and fixed for the process.
QString engineCheckProcessToken();
// Whether the report's "process" is this process's token; false for text that is no object.
bool engineReportIsFromThisProcess(const QString& reportText);

struct EngineInterfaceReportStore {
    // The engine interface report's text, none when the file does not exist; a read failure
    // reaches the caller.
    static QCoro::Task<std::optional<QString>> loadJson();
};

} // namespace kestro
