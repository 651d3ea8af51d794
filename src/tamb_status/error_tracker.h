#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/startup/stats_config.h"
#include "toolkit/async/spawn.h"

namespace kestro {

class TambHttpClient;

enum class ErrorSeverity { low, medium, high, critical };
enum class ErrorCategory { crash, exception, network, ui, assertion, unknown };
QString toName(ErrorSeverity severity);
QString toName(ErrorCategory category);
// "crash", "exception", "network"; "custom" for the rest.
QString errorTypeOf(ErrorCategory category);

// What a Qt message handler is given, copied so it can cross to the UI thread.
struct ToolkitMessage {
    QtMsgType type = QtCriticalMsg;
    QString category; // the message category, the report's library
    QString text;
    QString function; // the report's context, empty when unknown
    QString file;     // where it was raised; a QML warning names its document
};

// Reports uncaught errors to the telemetry service: Qt's critical messages and the QML engine's
// warnings (silent, severity high), and what escapes a spawned task. Each report goes first,
// then the handler the tracker wrapped, which still runs in every case. A message from another
// thread is reported from the UI thread; a fatal message and a message raised while reporting
// send nothing. Every text passes the scrubber.
class ErrorTracker {
public:
    using DeviceId = std::function<QCoro::Task<QString>()>;
    using SessionId = std::function<std::optional<QString>()>;

    ErrorTracker(TambStatusConfig config, TambHttpClient& http, DeviceId deviceId,
                 SessionId sessionId);
    // Puts back the handlers it wrapped.
    ~ErrorTracker();
    ErrorTracker(const ErrorTracker&) = delete;
    ErrorTracker& operator=(const ErrorTracker&) = delete;

    // Installs the hooks once.
    void start();
    // Whether a started tracker holds Qt's message handler and spawn's error hook.
    static bool isHooked();

    static ErrorCategory classifyError(std::exception_ptr error);
    // The name before the first ":" when it reads like an error type, else the type's default.
    static QString errorNameOf(const QString& message, const QString& errorType);

    void handleToolkitMessage(const ToolkitMessage& message);
    void handlePlatformError(std::exception_ptr error);

    // Answers whether the service took the report; never throws.
    QCoro::Task<bool> sendReport(QString errorType, QString message,
                                 std::optional<QString> stack, nlohmann::ordered_json context,
                                 QMap<QString, QString> tags);

private:
    void enrich(nlohmann::ordered_json& context, QMap<QString, QString>& tags,
                ErrorSeverity severity, ErrorCategory category) const;
    static void messageHandler(QtMsgType type, const QMessageLogContext& context,
                               const QString& text);

    TambStatusConfig config_;
    TambHttpClient& http_;
    DeviceId deviceId_;
    SessionId sessionId_;
    bool started_ = false;
    nlohmann::ordered_json deviceFacts_ = nlohmann::ordered_json::object();
    QtMessageHandler previousMessageHandler_ = nullptr;
    SpawnErrorHook previousSpawnHook_;
};

} // namespace kestro
