/*
 * Picks the main thread out of an ANR trace and condenses it, either to its opening lines or to
 * one label for the native frame that best names the place. Both public functions start from
 * mainThreadSection, which yields an empty list when no main header is found, and both then answer
 * nothing. The patterns are function statics, compiled once at first use.
 */
#include "domain/diagnostics/anr_reader.h"

#include <QRegularExpression>
#include <QStringList>

namespace kestro {
namespace {

const QRegularExpression& mainHeader() {
    static const QRegularExpression pattern(QStringLiteral("^\"main\"\\s+prio="));
    return pattern;
}

// Matches a quoted name at the line's start with a "tid=" number later on, so a section also ends
// where no blank line parts two threads.
const QRegularExpression& threadHeader() {
    static const QRegularExpression pattern(QStringLiteral("^\"[^\"]*\"\\s.*\\btid=\\d+\\b"));
    return pattern;
}

// Captures the pc as hex digits, the module path up to the next blank, and the rest of the line,
// where the parenthesised groups stand.
const QRegularExpression& nativeFrame() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*native:\\s+#\\d+\\s+pc\\s+([0-9a-fA-F]+)\\s+(\\S+)(.*)$"));
    return pattern;
}

const QRegularExpression& symbolGroup() {
    static const QRegularExpression pattern(QStringLiteral("\\(([^()]*)\\)"));
    return pattern;
}

// The main thread's lines: from its header to the first blank line or next thread header.
QStringList mainThreadSection(const QString& trace) {
    const QStringList lines = trace.split(u'\n');
    QStringList section;
    qsizetype i = 0;
    while (i < lines.size() && !mainHeader().match(lines[i]).hasMatch())
        ++i;
    if (i == lines.size())
        return section;
    section << lines[i];
    for (++i; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.trimmed().isEmpty() || threadHeader().match(line).hasMatch())
            break;
        section << line;
    }
    return section;
}

bool isUsableSymbol(const QString& symbol) {
    return !symbol.isEmpty() && symbol != QLatin1String("???") &&
           !symbol.startsWith(QLatin1String("BuildId:"));
}

} // namespace

std::optional<QString> summarizeAnrMainThread(const QString& trace) {
    const QStringList section = mainThreadSection(trace);
    if (section.isEmpty())
        return std::nullopt;
    return section.mid(0, 15).join(u'\n');
}

std::optional<QString> anrTopNativeFrame(const QString& trace) {
    std::optional<QString> first;
    int unresolved = 0;
    for (const QString& line : mainThreadSection(trace)) {
        const QRegularExpressionMatch frame = nativeFrame().match(line);
        if (!frame.hasMatch())
            continue;
        const QString module = frame.captured(2);
        if (module.startsWith(QLatin1String("/apex/")) ||
            module.startsWith(QLatin1String("/system/")))
            continue;
        QStringList groups;
        auto found = symbolGroup().globalMatch(frame.captured(3));
        while (found.hasNext())
            groups << found.next().captured(1);
        const QString name = module.mid(module.lastIndexOf(u'/') + 1);
        QString hex = frame.captured(1).toLower();
        // Leading zeros go but the last digit stays: "0004a1b0" becomes "4a1b0", and "0000"
        // becomes "0".
        while (hex.size() > 1 && hex.startsWith(u'0'))
            hex.remove(0, 1);
        const bool isApk = name == QLatin1String("base.apk");
        QString label;
        std::optional<QString> symbol;
        // A library frame has its symbol in the first group, a base.apk frame in the second, so an
        // APK frame with fewer than two groups is labelled by its pc.
        if (isApk) {
            if (groups.size() >= 2)
                symbol = groups[1];
            const bool named = symbol && !symbol->isEmpty() && *symbol != QLatin1String("???");
            label = QStringLiteral("base.apk!") + (named ? *symbol : hex);
        } else {
            if (!groups.isEmpty())
                symbol = groups[0];
            label = symbol && isUsableSymbol(*symbol)
                        ? name + QStringLiteral(" (") + *symbol + u')'
                        : name + QStringLiteral("+0x") + hex;
        }
        // Kept as the fallback, so an unresolved frame nearest the top is answered when no later
        // one resolves in time.
        if (!first)
            first = label;
        if (symbol && isUsableSymbol(*symbol))
            return label;
        // Skipped system frames never get here, so the limit counts app frames alone.
        if (++unresolved == 3)
            return first;
    }
    return first;
}

} // namespace kestro
