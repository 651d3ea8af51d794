/*
 * Turns the platform's loosely typed answer about the engine into one typed value for the process,
 * and checks and reads the engine interface report. The loader asks the channel under a time
 * limit, fromPlatformMap() validates the map, and withLines() derives the overlay texts before the
 * result replaces the shared instance. The report functions stand apart from that path: one reads
 * the report file, the other compares its process token with the token of this run.
 */
#include "domain/diagnostics/engine_environment.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "domain/diagnostics/diagnostics_channel.h"
#include "domain/diagnostics/diagnostics_paths.h"
#include "domain/diagnostics/diagnostics_values.h"
#include "toolkit/async/with_timeout.h"
#include "toolkit/kestro_error.h"

namespace kestro {
namespace {

// Never returns normally. The callers rely on that: the conversion after each call runs just for
// values of the right kind.
void wrongKind(const QString& key) {
    throw KestroError(QStringLiteral("engine environment: wrong kind of value under ") + key);
}

// Absent gives the fallback and a non-number throws. A fraction is cut towards zero, so 33.9 gives
// 33.
qint64 environmentInteger(const QVariantMap& map, const QString& key, qint64 fallback) {
    const QVariant value = map.value(key);
    if (diagnostics::isAbsent(value))
        return fallback;
    if (!diagnostics::isNumber(value))
        wrongKind(key);
    return diagnostics::truncatedInteger(value);
}

QString environmentText(const QVariantMap& map, const QString& key, const QString& fallback) {
    const QVariant value = map.value(key);
    if (diagnostics::isAbsent(value))
        return fallback;
    if (value.typeId() != QMetaType::QString)
        wrongKind(key);
    return value.toString();
}

// More lenient than the two helpers above: a value that is no list gives an empty list instead of
// throwing, and items are converted with toString() whatever their kind.
QStringList environmentTexts(const QVariant& value) {
    QStringList texts;
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return texts;
    for (const QVariant& item : value.toList())
        texts << item.toString();
    return texts;
}

// Without a slash lastIndexOf() gives -1, so the cut starts at 0 and the whole text is kept.
QString fileBaseName(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

EngineEnvironment EngineEnvironment::unsupported() {
    return EngineEnvironment{};
}

EngineEnvironment EngineEnvironment::fromPlatformMap(const QVariantMap& map) {
    EngineEnvironment environment;
    // Must be set before withLines() runs, which leaves both lines empty for an unsupported
    // environment.
    environment.supported = true;
    environment.supportedAbis = environmentTexts(map.value(QStringLiteral("supportedAbis")));
    environment.activeAbi = environmentText(map, QStringLiteral("activeAbi"), QString());
    const QVariant is64 = map.value(QStringLiteral("is64Bit"));
    if (!diagnostics::isAbsent(is64)) {
        if (is64.typeId() != QMetaType::Bool)
            wrongKind(QStringLiteral("is64Bit"));
        environment.is64Bit = is64.toBool();
    }
    environment.sdkInt = static_cast<int>(environmentInteger(map, QStringLiteral("sdkInt"), 0));
    environment.fontSource =
        environmentText(map, QStringLiteral("fontSource"), QStringLiteral("unavailable"));
    const QVariant fonts = map.value(QStringLiteral("cjkFonts"));
    // Anything but a list counts as no fonts, and items that are no map are passed over. A wrong
    // kind inside a font's map still throws, and load() then falls back to the unsupported
    // environment.
    if (fonts.typeId() == QMetaType::QVariantList) {
        for (const QVariant& item : fonts.toList()) {
            if (item.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap font = item.toMap();
            CjkFontInfo info;
            info.file = environmentText(font, QStringLiteral("file"), QString());
            info.locales = environmentTexts(font.value(QStringLiteral("locales")));
            info.ttcIndex = static_cast<int>(environmentInteger(font, QStringLiteral("ttcIndex"), 0));
            info.sizeBytes = environmentInteger(font, QStringLiteral("sizeBytes"), 0);
            info.matchedBy = environmentText(font, QStringLiteral("matchedBy"), QStringLiteral("filename"));
            environment.cjkFonts.push_back(std::move(info));
        }
    }
    // Last, because the lines are derived from the fields filled above; a field changed later
    // needs another withLines().
    return environment.withLines();
}

EngineEnvironment& EngineEnvironment::withLines() {
    // Cleared first so that a repeated call leaves no old text behind on the early returns.
    abiHudLine.clear();
    cjkFontsHudLine.clear();
    if (!supported)
        return *this;
    // Two ABIs in a 64-bit process give "arm64-v8a,armeabi-v7a · proc arm64-v8a (64-bit)"; an
    // empty part shows as "?".
    abiHudLine = (supportedAbis.isEmpty() ? QStringLiteral("?") : supportedAbis.join(u',')) +
                 QStringLiteral(" · proc ") +
                 (activeAbi.isEmpty() ? QStringLiteral("?") : activeAbi) + QStringLiteral(" (") +
                 (is64Bit ? QStringLiteral("64-bit") : QStringLiteral("32-bit")) + u')';
    if (cjkFonts.empty())
        return *this;
    // One file may fill several entries, one for each face of a collection, so distinct paths are
    // gathered in the order they first appear.
    QStringList files;
    for (const CjkFontInfo& font : cjkFonts) {
        if (!files.contains(font.file))
            files << font.file;
    }
    QStringList items;
    for (qsizetype i = 0; i < std::min<qsizetype>(files.size(), 4); ++i) {
        const QString& file = files[i];
        QString item = fileBaseName(file);
        if (item.toLower().endsWith(QLatin1String(".ttc"))) {
            int faces = 0;
            // The first face with a "Hans" locale wins. If a.ttc has two entries, index 0 for "ja"
            // and index 2 for "zh-Hans", the item reads "a.ttc(ttc×2 Hans#2)".
            std::optional<int> hansIndex;
            for (const CjkFontInfo& font : cjkFonts) {
                if (font.file != file)
                    continue;
                ++faces;
                const bool hans = std::any_of(font.locales.begin(), font.locales.end(),
                                              [](const QString& locale) {
                                                  return locale.contains(QLatin1String("Hans"));
                                              });
                if (hans && !hansIndex)
                    hansIndex = font.ttcIndex;
            }
            item += QStringLiteral("(ttc×") + QString::number(faces);
            if (hansIndex)
                item += QStringLiteral(" Hans#") + QString::number(*hansIndex);
            item += u')';
        }
        items << item;
    }
    // The count covers all distinct files, also those past the fourth: five files give "5: a, b,
    // c, d, …".
    cjkFontsHudLine = QString::number(files.size()) + QStringLiteral(": ") + items.join(", ") +
                      (files.size() > 4 ? QStringLiteral(", …") : QString());
    return *this;
}

// The two overlay lines are left out, since withLines() can derive them again from these fields.
nlohmann::ordered_json EngineEnvironment::toJson() const {
    nlohmann::ordered_json abis = nlohmann::ordered_json::array();
    for (const QString& abi : supportedAbis)
        abis.push_back(abi.toStdString());
    nlohmann::ordered_json fonts = nlohmann::ordered_json::array();
    for (const CjkFontInfo& font : cjkFonts)
        fonts.push_back(font.toJson());
    // A braced list of pairs that start with a string becomes a JSON object, and ordered_json
    // keeps the keys in this order.
    return {{"supported", supported},       {"supportedAbis", std::move(abis)},
            {"activeAbi", activeAbi.toStdString()}, {"is64Bit", is64Bit},
            {"sdkInt", sdkInt},             {"fontSource", fontSource.toStdString()},
            {"cjkFonts", std::move(fonts)}};
}

EngineEnvironment& EngineEnvironment::instance() {
    static EngineEnvironment environment;
    return environment;
}

QCoro::Task<EngineEnvironment> EngineEnvironmentLoader::load(CancellableTimerStarter timers) {
    EngineEnvironment environment;
    try {
        QCoro::Task<std::optional<QVariantMap>> asking =
            DiagnosticsChannelSource::current().getEngineEnvironment();
        QCoro::Task<std::optional<QVariantMap>> bounded =
            withTimeout(std::move(asking), kTimeout, std::move(timers));
        const std::optional<QVariantMap> answer = co_await std::move(bounded);
        if (answer)
            environment = EngineEnvironment::fromPlatformMap(*answer);
    } catch (...) {
        // A silent platform or a malformed answer is the unsupported environment, by design.
        environment = EngineEnvironment::unsupported();
    }
    // Reached on success and failure alike, so a failed load also replaces an environment set
    // earlier.
    EngineEnvironment::instance() = environment;
    co_return environment;
}

QString engineCheckProcessToken() {
    // The time is that of the first call, not of the process start. It tells apart two runs that
    // were given the same pid.
    static const QString token =
        QStringLiteral("pid:") + QString::number(QCoreApplication::applicationPid()) +
        QStringLiteral(" started:") +
        QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    return token;
}

bool engineReportIsFromThisProcess(const QString& reportText) {
    // With exceptions turned off, bad JSON gives a discarded value, which is no object and so ends
    // in false.
    const auto parsed = nlohmann::ordered_json::parse(reportText.toStdString(), nullptr, false);
    if (!parsed.is_object())
        return false;
    const auto process = parsed.find("process");
    // The kind is tested before get(), which would throw for a "process" that is not text.
    return process != parsed.end() && process->is_string() &&
           QString::fromStdString(process->get<std::string>()) == engineCheckProcessToken();
}

QCoro::Task<std::optional<QString>> EngineInterfaceReportStore::loadJson() {
    const QString folder = co_await DiagnosticsPaths::engineDirectory();
    QFile file(folder + QStringLiteral("/engine_interface.json"));
    if (!file.exists())
        co_return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw KestroError(QStringLiteral("cannot read %1: %2").arg(file.fileName(),
                                                                     file.errorString()));
    co_return QString::fromUtf8(file.readAll());
}

} // namespace kestro
