#include "tamb_status/error_tracker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <atomic>
#include <new>
#include <typeinfo>
#include <variant>

#include "core/network/http_client.h"
#include "tamb_status/pii_scrubber.h"
#include "tamb_status/tamb_http_client.h"

namespace kestro {

namespace {
using Json = nlohmann::ordered_json;

const QString kErrorTrackerTag = QStringLiteral("ErrorTracker");

// The tracker whose hooks are in place; the Qt handler is a plain function.
std::atomic<ErrorTracker*> hookedTracker{nullptr};
// Set while this thread builds a report: what the reporting itself raises is not reported.
thread_local bool reportingOnThisThread = false;

struct ReportingScope {
    ReportingScope() { reportingOnThisThread = true; }
    ~ReportingScope() { reportingOnThisThread = false; }
};

bool mentionsNetwork(const QString& text) {
    return text.contains(QLatin1String("network")) || text.contains(QLatin1String("connection"));
}

// The thrown value's text, for a thrown text that is no exception.
std::optional<QString> thrownText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const char* text) {
        return QString::fromUtf8(text);
    } catch (const std::string& text) {
        return QString::fromStdString(text);
    } catch (const QString& text) {
        return text;
    } catch (...) {
        // Anything else has no text to read.
        return std::nullopt;
    }
}

QString viewNameOf(const QString& context) {
    static const QRegularExpression name(QStringLiteral("([A-Z][a-zA-Z]+Widget?)"));
    const QRegularExpressionMatch match = name.match(context);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("unknown");
}

ErrorCategory categoryOfLibrary(const QString& library) {
    for (const char* ui : {"qml", "quick", "scenegraph"})
        if (library.contains(QLatin1String(ui)))
            return ErrorCategory::ui;
    if (library.contains(QLatin1String("assertion")))
        return ErrorCategory::assertion;
    return ErrorCategory::exception;
}

// The QML engine's warnings come through the message handler naming their document as the
// file; console output from QML comes under the categories "qml" and "js".
bool isQmlWarning(const ToolkitMessage& message) {
    return message.type == QtWarningMsg &&
           (message.category == QLatin1String("qml") || message.category == QLatin1String("js") ||
            message.file.endsWith(QLatin1String(".qml")) ||
            message.file.endsWith(QLatin1String(".js")));
}
} // namespace

QString toName(ErrorSeverity severity) {
    switch (severity) {
    case ErrorSeverity::low:
        return QStringLiteral("low");
    case ErrorSeverity::medium:
        return QStringLiteral("medium");
    case ErrorSeverity::high:
        return QStringLiteral("high");
    case ErrorSeverity::critical:
        return QStringLiteral("critical");
    }
    return {};
}

QString toName(ErrorCategory category) {
    switch (category) {
    case ErrorCategory::crash:
        return QStringLiteral("crash");
    case ErrorCategory::exception:
        return QStringLiteral("exception");
    case ErrorCategory::network:
        return QStringLiteral("network");
    case ErrorCategory::ui:
        return QStringLiteral("ui");
    case ErrorCategory::assertion:
        return QStringLiteral("assertion");
    case ErrorCategory::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

QString errorTypeOf(ErrorCategory category) {
    switch (category) {
    case ErrorCategory::crash:
    case ErrorCategory::exception:
    case ErrorCategory::network:
        return toName(category);
    case ErrorCategory::ui:
    case ErrorCategory::assertion:
    case ErrorCategory::unknown:
        break;
    }
    return QStringLiteral("custom");
}

ErrorTracker::ErrorTracker(TambStatusConfig config, TambHttpClient& http, DeviceId deviceId,
                           SessionId sessionId)
    : config_(std::move(config)), http_(http), deviceId_(std::move(deviceId)),
      sessionId_(std::move(sessionId)) {}

ErrorTracker::~ErrorTracker() {
    if (!started_)
        return;
    ErrorTracker* self = this;
    if (hookedTracker.compare_exchange_strong(self, nullptr)) {
        qInstallMessageHandler(previousMessageHandler_);
        setSpawnErrorHook(previousSpawnHook_);
    }
}

void ErrorTracker::start() {
    if (started_)
        return;
    deviceFacts_ = Json{{"free_memory_mb", 0}};
    hookedTracker = this;
    previousMessageHandler_ = qInstallMessageHandler(&ErrorTracker::messageHandler);
    // The hook it replaces, when there was one, still runs after the report.
    previousSpawnHook_ = setSpawnErrorHook([](const QString& tag, std::exception_ptr error) {
        ErrorTracker* tracker = hookedTracker.load();
        if (!tracker)
            return;
        tracker->handlePlatformError(error);
        if (tracker->previousSpawnHook_)
            tracker->previousSpawnHook_(tag, error);
    });
    started_ = true;
}

bool ErrorTracker::isHooked() {
    return hookedTracker.load() != nullptr;
}

void ErrorTracker::messageHandler(QtMsgType type, const QMessageLogContext& context,
                                  const QString& text) {
    ErrorTracker* tracker = hookedTracker.load();
    const QtMessageHandler previous = tracker ? tracker->previousMessageHandler_ : nullptr;
    // A fatal message ends the process: nothing could be sent, so nothing is tried.
    if (tracker && type != QtFatalMsg && !reportingOnThisThread) {
        ToolkitMessage message{type, QString::fromUtf8(context.category ? context.category : ""),
                               text, QString::fromUtf8(context.function ? context.function : ""),
                               QString::fromUtf8(context.file ? context.file : "")};
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() != app->thread()) {
            QMetaObject::invokeMethod(
                app,
                [message] {
                    if (ErrorTracker* onUi = hookedTracker.load())
                        onUi->handleToolkitMessage(message);
                },
                Qt::QueuedConnection);
        } else {
            tracker->handleToolkitMessage(message);
        }
    }
    // Qt answers its default handler when none was installed, so there always is one.
    if (previous)
        previous(type, context, text);
}

void ErrorTracker::handleToolkitMessage(const ToolkitMessage& message) {
    const bool silent = isQmlWarning(message);
    if (message.type != QtCriticalMsg && !silent)
        return;
    if (reportingOnThisThread)
        return;
    ReportingScope reporting;
    // A QML warning is the QML engine's, whatever category it came under.
    const QString library = silent ? QStringLiteral("qml") : message.category;
    const ErrorCategory category = categoryOfLibrary(library);
    const ErrorSeverity severity = silent ? ErrorSeverity::high : ErrorSeverity::critical;
    Json context = Json::object();
    context["library"] = library.toStdString();
    if (!message.function.isEmpty())
        context["error_context"] = message.function.toStdString();
    context["is_silent"] = silent;
    QMap<QString, QString> tags{{QStringLiteral("widget"), viewNameOf(message.function)}};
    enrich(context, tags, severity, category);
    spawn(sendReport(errorTypeOf(category), message.text, std::nullopt, context, tags),
          kErrorTrackerTag);
}

void ErrorTracker::handlePlatformError(std::exception_ptr error) {
    if (reportingOnThisThread)
        return;
    ReportingScope reporting;
    const ErrorCategory category = classifyError(error);
    Json context{{"is_platform_crash", true}};
    QMap<QString, QString> tags;
    enrich(context, tags, ErrorSeverity::critical, category);
    QString text = thrownText(error).value_or(describeException(error));
    spawn(sendReport(errorTypeOf(category), text, std::nullopt, context, tags), kErrorTrackerTag);
}

void ErrorTracker::enrich(Json& context, QMap<QString, QString>& tags, ErrorSeverity severity,
                          ErrorCategory category) const {
    context["severity"] = toName(severity).toStdString();
    context["category"] = toName(category).toStdString();
    context["timestamp_ms"] = tambNowMs();
    context["is_debug"] = false;
    for (const auto& [key, value] : deviceFacts_.items())
        context[key] = value;
    tags.insert(QStringLiteral("severity"), toName(severity));
    tags.insert(QStringLiteral("category"), toName(category));
    tags.insert(QStringLiteral("build_mode"), QStringLiteral("release"));
}

ErrorCategory ErrorTracker::classifyError(std::exception_ptr error) {
    if (!error)
        return ErrorCategory::unknown;
    try {
        std::rethrow_exception(error);
    } catch (const HttpException& e) {
        if (e.kind == HttpErrorKind::connectionError || e.kind == HttpErrorKind::connectionTimeout ||
            e.kind == HttpErrorKind::receiveTimeout)
            return ErrorCategory::network;
        return mentionsNetwork(QString::fromUtf8(e.what())) ? ErrorCategory::network
                                                            : ErrorCategory::exception;
    } catch (const std::exception& e) {
        if (mentionsNetwork(QString::fromUtf8(e.what())))
            return ErrorCategory::network;
        // Program faults: a broken precondition or a failed cast, access or allocation.
        if (dynamic_cast<const std::logic_error*>(&e) || dynamic_cast<const std::bad_alloc*>(&e) ||
            dynamic_cast<const std::bad_cast*>(&e) || dynamic_cast<const std::bad_typeid*>(&e) ||
            dynamic_cast<const std::bad_function_call*>(&e) ||
            dynamic_cast<const std::bad_optional_access*>(&e) ||
            dynamic_cast<const std::bad_variant_access*>(&e) ||
            dynamic_cast<const std::bad_weak_ptr*>(&e) ||
            dynamic_cast<const std::bad_exception*>(&e))
            return ErrorCategory::crash;
        return ErrorCategory::exception;
    } catch (...) {
        const std::optional<QString> text = thrownText(std::current_exception());
        return text && mentionsNetwork(*text) ? ErrorCategory::network : ErrorCategory::unknown;
    }
}

QString ErrorTracker::errorNameOf(const QString& message, const QString& errorType) {
    static const QRegularExpression errorName(QStringLiteral("^[A-Z][a-zA-Z]*Error$"));
    static const QRegularExpression exceptionName(QStringLiteral("^[A-Z][a-zA-Z]*Exception$"));
    const qsizetype colon = message.indexOf(QLatin1Char(':'));
    if (colon >= 1 && colon <= 49) {
        const QString candidate = message.left(colon).trimmed();
        if (errorName.match(candidate).hasMatch() || exceptionName.match(candidate).hasMatch())
            return candidate;
    }
    if (errorType == QLatin1String("crash"))
        return QStringLiteral("AppCrash");
    if (errorType == QLatin1String("exception"))
        return QStringLiteral("Exception");
    if (errorType == QLatin1String("network"))
        return QStringLiteral("NetworkError");
    return QStringLiteral("CustomError");
}

QCoro::Task<bool> ErrorTracker::sendReport(QString errorType, QString message,
                                           std::optional<QString> stack, Json context,
                                           QMap<QString, QString> tags) {
    try {
        ErrorRequest request;
        request.deviceId = co_await deviceId_();
        request.appKey = config_.appKey;
        request.message = PiiScrubber::scrub(message);
        request.stackTrace = PiiScrubber::scrubNullable(stack);
        request.extraData = PiiScrubber::scrubMap(context);
        request.tags = PiiScrubber::scrubStringMap(tags);
        request.errorType = errorType;
        request.errorName = errorNameOf(request.message, errorType);
        const QString os = QSysInfo::prettyProductName();
        request.osVersion = os.isEmpty() ? QStringLiteral("unknown") : os;
        request.platform = QStringLiteral("linux");
        request.sessionId = sessionId_();
        request.timestamp = tambNowMs();
        const ErrorResponse response = co_await http_.reportError(std::move(request));
        co_return response.success;
    } catch (...) {
        // A report that cannot be sent is dropped unlogged: logging it could raise another.
        co_return false;
    }
}

} // namespace kestro
