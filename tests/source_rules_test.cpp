// No capturing lambda is made inside a co_await's operand in src/ or plugins/: GCC 12 destroys the
// captures of such a temporary twice, which freed shared state under its other owners (heap
// corruption in the player page's exit still). Naming the lambda or the task first is safe.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The text with comments, string and character literals blanked out; newlines stay, so offsets
// keep their line numbers.
std::string codeOnly(const std::string& text) {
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
                        lines.push_back(
                            1 + int(std::count(code.begin(), code.begin() + long(at), '\n')));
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

TEST(CoroutineRule, TheScannerFindsCapturingLambdasOnlyInsideAnAwaitedExpression) {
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
    for (const ScanCase& c : cases)
        EXPECT_EQ(capturingLambdasInAwaits(c.code), c.lines) << c.name;
}

TEST(CoroutineRule, NoSourceMakesACapturingLambdaInsideACoAwait) {
    std::vector<std::string> offenders;
    const fs::path root = KESTRO_SOURCE_DIR;
    for (const char* top : {"src", "plugins"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            for (const int line : capturingLambdasInAwaits(text.str()))
                offenders.push_back(fs::relative(entry.path(), root).string() + ":" +
                                    std::to_string(line));
        }
    }
    std::string list;
    for (const std::string& offender : offenders)
        list += "\n  " + offender;
    EXPECT_TRUE(offenders.empty()) << "name the lambda (or the task) before the co_await:" << list;
}

} // namespace
