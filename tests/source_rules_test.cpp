// Rules the sources in src/ and plugins/ keep, each read from the text and shown failing on a
// planted case of its own:
// - no catch block is silent: it reports through bestEffort, rethrows, or catches the one error it
//   expects with a comment why that is ignored;
// - view models get their registry from their engine, never from a global;
// - worker threads and delayed timers go through the async kit (src/toolkit/async/), so there is
//   one place that names pools and one timer seam that tests can script;
// - QML colours come from the theme (src/presentation/theme/);
// - no capturing lambda is made inside a co_await's operand: GCC 12 destroys the captures of such
//   a temporary twice, which freed shared state under its other owners (heap corruption in the
//   player page's exit still). Naming the lambda or the task first is safe.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Strings { blank, keep };

// The text with comments, and string and character literals unless kept, blanked out; newlines
// stay, so offsets keep their line numbers.
std::string codeOnly(const std::string& text, Strings strings = Strings::blank) {
    std::string out = text;
    std::size_t i = 0;
    const auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < out.size(); ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    while (i < text.size()) {
        if (text.compare(i, 2, "//") == 0) {
            const std::size_t end = text.find('\n', i);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            blank(i, stop);
            i = stop;
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
            blank(i, stop);
            i = stop;
        } else if (text.compare(i, 2, "R\"") == 0) {
            const std::size_t open = text.find('(', i);
            const std::string closer = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const std::size_t end = text.find(closer, open);
            const std::size_t stop = end == std::string::npos ? text.size() : end + closer.size();
            blank(i, stop);
            i = stop;
        } else if (text[i] == '"' || (text[i] == '\'' && (i == 0 || !std::isalnum(
                                                                           static_cast<unsigned char>(
                                                                               text[i - 1]))))) {
            const char quote = text[i];
            std::size_t k = i + 1;
            while (k < text.size() && text[k] != quote && text[k] != '\n')
                k += text[k] == '\\' ? 2 : 1;
            if (strings == Strings::blank)
                blank(i, k + 1);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

bool isIdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

int lineAt(const std::string& text, std::size_t offset) {
    return 1 + int(std::count(text.begin(), text.begin() + long(offset), '\n'));
}

// Offsets of `word` in `code` that stand as a whole name (not inside a longer identifier).
std::vector<std::size_t> wordsAt(const std::string& code, const std::string& word) {
    std::vector<std::size_t> found;
    for (std::size_t at = code.find(word); at != std::string::npos;
         at = code.find(word, at + word.size())) {
        const bool joinedBefore = at > 0 && isIdentifierChar(code[at - 1]) &&
                                  isIdentifierChar(word.front());
        const std::size_t after = at + word.size();
        const bool joinedAfter = after < code.size() && isIdentifierChar(code[after]) &&
                                 isIdentifierChar(word.back());
        if (!joinedBefore && !joinedAfter)
            found.push_back(at);
    }
    return found;
}

// The offset just past the bracket that closes the one at `open` ('(' or '{'), or npos.
std::size_t pastClosing(const std::string& code, std::size_t open) {
    const char opener = code[open];
    const char closer = opener == '(' ? ')' : '}';
    int depth = 0;
    for (std::size_t k = open; k < code.size(); ++k) {
        if (code[k] == opener)
            ++depth;
        else if (code[k] == closer && --depth == 0)
            return k + 1;
    }
    return std::string::npos;
}

std::size_t skipSpace(const std::string& code, std::size_t at) {
    while (at < code.size() && std::isspace(static_cast<unsigned char>(code[at])))
        ++at;
    return at;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// 1-based lines of every catch whose body does nothing. Only a catch of one named error may be
// empty, and only with a comment inside saying why that error is ignored; `...` and
// std::exception catch everything and must report through bestEffort or rethrow.
std::vector<int> silentCatches(const std::string& text) {
    const std::string code = codeOnly(text);
    std::vector<int> lines;
    for (const std::size_t at : wordsAt(code, "catch")) {
        const std::size_t open = skipSpace(code, at + 5);
        if (open >= code.size() || code[open] != '(')
            continue;
        const std::size_t pastParameter = pastClosing(code, open);
        if (pastParameter == std::string::npos)
            continue;
        const std::size_t body = skipSpace(code, pastParameter);
        if (body >= code.size() || code[body] != '{')
            continue;
        const std::size_t pastBody = pastClosing(code, body);
        if (pastBody == std::string::npos)
            continue;
        if (!trimmed(code.substr(body + 1, pastBody - body - 2)).empty())
            continue;
        const std::string parameter = trimmed(code.substr(open + 1, pastParameter - open - 2));
        const bool catchesAll = parameter == "..." ||
                                parameter.find("std::exception") != std::string::npos;
        const std::string written = text.substr(body + 1, pastBody - body - 2);
        const bool saysWhy = written.find("//") != std::string::npos ||
                             written.find("/*") != std::string::npos;
        if (catchesAll || !saysWhy)
            lines.push_back(lineAt(code, at));
    }
    return lines;
}

// 1-based lines that name `word` in code (comments and strings aside).
std::vector<int> linesNaming(const std::string& text, const std::string& word) {
    const std::string code = codeOnly(text);
    std::vector<int> lines;
    for (const std::size_t at : wordsAt(code, word))
        lines.push_back(lineAt(code, at));
    return lines;
}

// 1-based lines that start a worker on a pool of their own choosing instead of the async kit's
// named pools.
std::vector<int> barePoolUses(const std::string& text) {
    std::vector<int> lines = linesNaming(text, "QtConcurrent::run");
    for (const int line : linesNaming(text, "QThreadPool::globalInstance"))
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Whether a timer's delay argument says no delay at all: `0`, `0ms`, `std::chrono::milliseconds(0)`.
bool isZeroDelay(const std::string& argument) {
    std::string compact;
    for (const char c : argument)
        if (!std::isspace(static_cast<unsigned char>(c)))
            compact += c;
    for (const char* zero : {"0", "0ms", "0s", "std::chrono::milliseconds(0)",
                             "std::chrono::milliseconds{0}", "std::chrono::milliseconds::zero()"})
        if (compact == zero)
            return true;
    return false;
}

// 1-based lines of QTimer::singleShot calls with a delay: they run on QTimer whatever the
// caller's timer seam is, so a test cannot script them. Posting to the loop (delay 0) is fine.
std::vector<int> delayedSingleShots(const std::string& text) {
    const std::string code = codeOnly(text);
    std::vector<int> lines;
    const std::string call = "QTimer::singleShot";
    for (const std::size_t at : wordsAt(code, call)) {
        const std::size_t open = skipSpace(code, at + call.size());
        if (open >= code.size() || code[open] != '(')
            continue;
        int depth = 0;
        std::size_t end = open + 1;
        for (; end < code.size(); ++end) {
            const char c = code[end];
            if (c == '(' || c == '{' || c == '[')
                ++depth;
            else if (c == ')' || c == '}' || c == ']') {
                if (depth-- == 0)
                    break;
            } else if (c == ',' && depth == 0)
                break;
        }
        if (!isZeroDelay(code.substr(open + 1, end - open - 1)))
            lines.push_back(lineAt(code, at));
    }
    return lines;
}

bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// 1-based lines of QML string literals that hold a hex colour (#rgb, #rrggbb, #aarrggbb).
std::vector<int> hexColours(const std::string& text) {
    const std::string code = codeOnly(text);
    const std::string withStrings = codeOnly(text, Strings::keep);
    std::vector<int> lines;
    for (std::size_t at = withStrings.find('#'); at != std::string::npos;
         at = withStrings.find('#', at + 1)) {
        // Inside a literal: the kept text has it, the blanked text does not.
        if (code[at] == '#')
            continue;
        std::size_t end = at + 1;
        while (end < withStrings.size() && isHexDigit(withStrings[end]))
            ++end;
        const std::size_t digits = end - at - 1;
        const bool wordGoesOn = end < withStrings.size() && isIdentifierChar(withStrings[end]);
        if ((digits == 3 || digits == 6 || digits == 8) && !wordGoesOn) {
            const int line = lineAt(code, at);
            if (lines.empty() || lines.back() != line)
                lines.push_back(line);
        }
    }
    return lines;
}

// Whether the '[' at `at` opens a lambda's capture list rather than a subscript or an attribute:
// a subscript follows a name, a closing bracket or a closing parenthesis.
bool opensLambda(const std::string& code, std::size_t at) {
    if (at + 1 < code.size() && code[at + 1] == '[')
        return false;
    std::size_t k = at;
    while (k > 0 && std::isspace(static_cast<unsigned char>(code[k - 1])))
        --k;
    if (k == 0)
        return true;
    const char before = code[k - 1];
    if (before == ']' || before == ')' || before == '[')
        return false;
    if (isIdentifierChar(before)) {
        std::size_t start = k;
        while (start > 0 && isIdentifierChar(code[start - 1]))
            --start;
        const std::string word = code.substr(start, k - start);
        return word == "return" || word == "co_return" || word == "co_await" ||
               word == "co_yield";
    }
    return true;
}

// 1-based lines of every co_await whose operand makes a lambda with a non-empty capture list.
std::vector<int> capturingLambdasInAwaits(const std::string& text) {
    const std::string code = codeOnly(text);
    std::vector<int> lines;
    const std::string keyword = "co_await";
    for (std::size_t at = code.find(keyword); at != std::string::npos;
         at = code.find(keyword, at + keyword.size())) {
        if ((at > 0 && isIdentifierChar(code[at - 1])) ||
            (at + keyword.size() < code.size() && isIdentifierChar(code[at + keyword.size()])))
            continue;
        int depth = 0;
        for (std::size_t k = at + keyword.size(); k < code.size(); ++k) {
            const char c = code[k];
            if (c == '{') {
                // A body is not part of the temporary: its own awaits are scanned on their own.
                int braces = 1;
                while (braces > 0 && ++k < code.size())
                    braces += code[k] == '{' ? 1 : code[k] == '}' ? -1 : 0;
            } else if (c == '(')
                ++depth;
            else if (c == ')' || c == '}' || c == ']') {
                if (--depth < 0)
                    break;
            } else if (c == ';' && depth == 0) {
                break;
            } else if (c == '[') {
                if (opensLambda(code, k)) {
                    std::size_t close = k + 1;
                    while (close < code.size() && code[close] != ']')
                        ++close;
                    const std::string captures = code.substr(k + 1, close - k - 1);
                    if (captures.find_first_not_of(" \t\n") != std::string::npos) {
                        lines.push_back(lineAt(code, at));
                        break;
                    }
                }
                ++depth;
            }
        }
    }
    return lines;
}

struct ScanCase {
    const char* name;
    const char* code;
    std::vector<int> lines;
};

void expectLines(const std::vector<ScanCase>& cases,
                 const std::function<std::vector<int>(const std::string&)>& checker) {
    for (const ScanCase& c : cases)
        EXPECT_EQ(checker(c.code), c.lines) << c.name;
}

TEST(SourceRuleCheckers, CapturingLambdasAreFoundOnlyInsideAnAwaitedExpression) {
    const std::vector<ScanCase> cases = {
        {"capture inside the awaited call",
         "auto x = co_await capture({}, [shot]() -> Task<int> { co_return shot->n; });", {1}},
        {"capture by reference, second line", "int a;\nco_await run([&] { a = 1; });", {2}},
        {"this capture", "co_await withTimeout(wait([this] { return ok; }), 1s, timers);", {1}},
        {"empty capture list is safe", "co_await spawnTask([](int v) -> Task<> { co_return; }(1));",
         {}},
        {"a named lambda awaited later is safe",
         "auto named = [shot] { return shot; };\nco_await capture(std::move(named));", {}},
        {"a subscript is no lambda", "co_await items[index].future();", {}},
        {"an attribute is no lambda", "[[maybe_unused]] auto r = co_await next();", {}},
        {"a lambda after the statement is outside it",
         "co_await settle();\nauto later = [this] { return 1; };", {}},
        {"a loop condition ends at its parenthesis",
         "while (co_await more()) { auto f = [this] { return 2; }; }", {}},
        {"comments and strings are ignored",
         "co_await f(\"[shot]\"); // co_await g([shot] {})\n/* co_await h([x]{}) */", {}},
        {"a name containing the keyword is no await", "my_co_await_count([x] { return x; });",
         {}},
        {"an await inside a coroutine body is checked on its own",
         "co_await run([]() -> Task<> {\n co_await g([v] { return v; });\n co_return; }());", {2}},
        {"a capturing lambda made in a body is not the operand's",
         "co_await run([]() -> Task<> { auto f = [v] { return v; }; co_await f(); }());", {}},
    };
    expectLines(cases, capturingLambdasInAwaits);
}

TEST(SourceRuleCheckers, ACatchMustReportRethrowOrSayWhyItsOneErrorIsIgnored) {
    expectLines(
        {
            {"an empty catch-all", "try { f(); } catch (...) {}", {1}},
            {"a catch-all with only a comment", "try { f(); }\ncatch (...) {\n // fine\n}", {2}},
            {"std::exception catches everything too",
             "try { f(); } catch (const std::exception&) { /* ignored */ }", {1}},
            {"one named error without a word", "try { f(); } catch (const TimeoutError&) {}", {1}},
            {"one named error with a comment why",
             "try { f(); } catch (const TimeoutError&) {\n // the old value stands\n}", {}},
            {"a catch that reports",
             "try { f(); } catch (...) { bestEffort(FailureLevel::debug, tag, what); }", {}},
            {"a catch that rethrows", "try { f(); } catch (...) { cleanUp(); throw; }", {}},
            {"a nested empty catch is its own",
             "try { f(); } catch (...) {\n try { g(); } catch (...) {}\n throw; }", {2}},
            {"a word in a comment or string is no catch",
             "// catch (...) {}\nlog(\"catch (...) {}\");", {}},
            {"a name containing the word is no catch", "mycatch (x) {}", {}},
        },
        silentCatches);
}

TEST(SourceRuleCheckers, TheGlobalRegistryIsNamedNowhere) {
    expectLines(
        {
            {"a call", "auto* registry = appProviderContainer();", {1}},
            {"a declaration", "#pragma once\nProviderContainer* appProviderContainer();", {2}},
            {"the registry of an engine", "ProviderContainer& r = registryOf(this);", {}},
            {"a longer name is another name", "setAppProviderContainerForTests();", {}},
        },
        [](const std::string& text) { return linesNaming(text, "appProviderContainer"); });
}

TEST(SourceRuleCheckers, WorkersStartOnlyOnTheAsyncKitsNamedPools) {
    expectLines(
        {
            {"QtConcurrent on a pool", "auto f = QtConcurrent::run(&pool, work);", {1}},
            {"the global pool", "\nQThreadPool::globalInstance()->start(job);", {2}},
            {"both in one file", "QtConcurrent::run(work);\nrunOn(*QThreadPool::globalInstance(), w);",
             {1, 2}},
            {"the kit's pool and runner", "co_await runOn(threadPool(\"Files\", 2), work);", {}},
            {"named in a comment", "// not QtConcurrent::run here", {}},
        },
        barePoolUses);
}

TEST(SourceRuleCheckers, OnlyTheTimerSeamDelaysAQTimerSingleShot) {
    expectLines(
        {
            {"a literal delay", "QTimer::singleShot(800, this, [this] { show(); });", {1}},
            {"a chrono delay", "QTimer::singleShot(3s, this, &Page::hide);", {1}},
            {"a delay held in a name", "\nQTimer::singleShot(delay, app, fire);", {2}},
            {"a computed delay", "QTimer::singleShot(std::max(0, left), fire);", {1}},
            {"posting to the loop", "QTimer::singleShot(0, this, [this] { update(); });", {}},
            {"posting with a chrono zero", "QTimer::singleShot(0ms, fire);", {}},
            {"the seam", "timers_(800ms, [this] { show(); });", {}},
            {"named in a comment", "// QTimer::singleShot(800, fire)", {}},
        },
        delayedSingleShots);
}

TEST(SourceRuleCheckers, HexColoursInQmlStringsAreFound) {
    expectLines(
        {
            {"#rrggbb", "Rectangle {\n    color: \"#1a2b3c\"\n}", {2}},
            {"#rgb in single quotes", "Text { color: '#fff' }", {1}},
            {"#aarrggbb", "border.color: \"#80FFFFFF\"", {1}},
            {"inside a longer string", "property string css: \"color: #abc;\"", {1}},
            {"a theme token", "color: Theme.colors.accent", {}},
            {"a numbered label is no colour", "text: \"Track #12\"", {}},
            {"a word after the hash is no colour", "text: \"#deadline\"", {}},
            {"in a comment", "// was \"#ffffff\"\ncolor: Theme.text", {}},
        },
        hexColours);
}

// "path:line" of every file under `tops` with one of `extensions`, outside `exempt`, where
// `checker` finds an offence.
std::vector<std::string> offenders(const std::vector<std::string>& tops,
                                   const std::vector<std::string>& extensions,
                                   const std::string& exempt,
                                   const std::function<std::vector<int>(const std::string&)>& checker) {
    std::vector<std::string> found;
    const fs::path root = KESTRO_SOURCE_DIR;
    for (const std::string& top : tops) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() ||
                std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
                continue;
            const std::string relative = fs::relative(entry.path(), root).generic_string();
            if (!exempt.empty() && relative.rfind(exempt, 0) == 0)
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            for (const int line : checker(text.str()))
                found.push_back(relative + ":" + std::to_string(line));
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string listed(const std::vector<std::string>& offenders) {
    std::string list;
    for (const std::string& offender : offenders)
        list += "\n  " + offender;
    return list;
}

const std::vector<std::string> kCodeTops = {"src", "plugins"};
const std::vector<std::string> kCode = {".cpp", ".h"};
const std::string kAsyncKit = "src/toolkit/async/";

TEST(SourceRules, NoSourceMakesACapturingLambdaInsideACoAwait) {
    const auto found = offenders(kCodeTops, kCode, {}, capturingLambdasInAwaits);
    EXPECT_TRUE(found.empty()) << "name the lambda (or the task) before the co_await:"
                               << listed(found);
}

TEST(SourceRules, NoCatchIsSilent) {
    const auto found = offenders(kCodeTops, kCode, {}, silentCatches);
    EXPECT_TRUE(found.empty())
        << "report the failure with bestEffort, rethrow, or catch only the one error expected "
           "with a comment why it is ignored:"
        << listed(found);
}

TEST(SourceRules, NoSourceNamesTheGlobalRegistry) {
    const auto found = offenders(kCodeTops, kCode, {}, [](const std::string& text) {
        return linesNaming(text, "appProviderContainer");
    });
    EXPECT_TRUE(found.empty()) << "take the registry from the engine (registryOf):"
                               << listed(found);
}

TEST(SourceRules, WorkersRunOnlyThroughTheAsyncKit) {
    const auto found = offenders(kCodeTops, kCode, kAsyncKit, barePoolUses);
    EXPECT_TRUE(found.empty()) << "run the work with runOn (or runOnFuture) on a threadPool:"
                               << listed(found);
}

TEST(SourceRules, DelayedTimersGoThroughTheTimerSeam) {
    const auto found = offenders(kCodeTops, kCode, kAsyncKit, delayedSingleShots);
    EXPECT_TRUE(found.empty())
        << "take a CancellableTimerStarter (or delay) for a timer with a delay:" << listed(found);
}

TEST(SourceRules, QmlColoursComeFromTheTheme) {
    const auto found = offenders({"src"}, {".qml"}, "src/presentation/theme/", hexColours);
    EXPECT_TRUE(found.empty()) << "use a theme token for the colour:" << listed(found);
}

} // namespace
