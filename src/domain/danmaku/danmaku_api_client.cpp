/*
 * Fetches comments, search results and file matches from a comment server and converts comments to
 * and from their cached text. Each request method builds its URL, awaits fetch() and hands the
 * body to runOn with the shared parsing pool. Search and match answers are read from a JSON
 * document, while comment answers are read by a streaming reader. JSON of the wrong shape raises
 * DanmakuApiError. The cached text leaves out the server id, so whoever reads it back must supply
 * the id again.
 */
#include "domain/danmaku/danmaku_api_client.h"

#include <QUrl>
#include <algorithm>
#include <optional>
#include <nlohmann/json.hpp>

#include "core/network/http_client.h"
#include "toolkit/async/run_on.h"
#include "toolkit/async/thread_pools.h"

namespace kestro {

namespace {

using DanmakuJson = nlohmann::ordered_json;

DanmakuJson danmakuBody(const QByteArray& body) {
    // The final false turns the library's exceptions off: bad JSON yields a discarded value, which
    // becomes this module's own error below.
    DanmakuJson parsed = DanmakuJson::parse(body.begin(), body.end(), nullptr, false);
    if (parsed.is_discarded())
        throw DanmakuApiError(QStringLiteral("The comment server's answer is not JSON"));
    if (!parsed.is_object())
        throw DanmakuApiError(QStringLiteral("The comment server's answer is not a JSON object"));
    return parsed;
}

// A member that is absent or null reads as nothing.
const DanmakuJson* danmakuMember(const DanmakuJson& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    // The pointer leads into `object` and is valid only while that document lives unchanged.
    return &*found;
}

QString danmakuText(const DanmakuJson& object, const char* key, const QString& absent = {}) {
    const DanmakuJson* value = danmakuMember(object, key);
    if (!value)
        return absent;
    // A missing text is acceptable, but a value of another type is an error and is not converted.
    if (!value->is_string())
        throw DanmakuApiError(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
    return QString::fromStdString(value->get_ref<const std::string&>());
}

qint64 danmakuInteger(const DanmakuJson& object, const char* key) {
    const DanmakuJson* value = danmakuMember(object, key);
    // Integers are required, unlike texts: an absent or null member raises too, and so does 12.0,
    // which JSON parsing stores as a floating-point number.
    if (!value || !value->is_number_integer())
        throw DanmakuApiError(QStringLiteral("\"%1\" is not an integer").arg(QLatin1String(key)));
    return value->get<qint64>();
}

// An array member; absent or null reads as empty.
const DanmakuJson& danmakuArray(const DanmakuJson& object, const char* key) {
    // A static empty array gives the function something lasting to return by reference when the
    // member is missing.
    static const DanmakuJson none = DanmakuJson::array();
    const DanmakuJson* value = danmakuMember(object, key);
    if (!value)
        return none;
    if (!value->is_array())
        throw DanmakuApiError(QStringLiteral("\"%1\" is not an array").arg(QLatin1String(key)));
    return *value;
}

const DanmakuJson& danmakuObject(const DanmakuJson& element) {
    if (!element.is_object())
        throw DanmakuApiError(QStringLiteral("An element is not a JSON object"));
    return element;
}

// "success" must be true; otherwise the server's own message, or `fallback`.
void requireDanmakuSuccess(const DanmakuJson& answer, const QString& fallback) {
    // Only a real boolean true passes; a missing member, 1 or "true" counts as failure.
    const auto success = answer.find("success");
    if (success != answer.end() && success->is_boolean() && success->get<bool>())
        return;
    const DanmakuJson* message = danmakuMember(answer, "errorMessage");
    if (message && message->is_string())
        throw DanmakuApiError(QString::fromStdString(message->get<std::string>()));
    throw DanmakuApiError(fallback);
}

} // namespace

namespace {

// Reads a comment answer as the parser walks it, with no document built: an answer holds tens
// of thousands of comments. It takes what reading the document would: the object's last
// "comments" member, each element's last "m" and "p", and the first fault in element order,
// raised only once the whole body proved to be JSON.
class DanmakuCommentsReader final : public nlohmann::json_sax<DanmakuJson> {
public:
    explicit DanmakuCommentsReader(QString serverId) : serverId_(std::move(serverId)) {}

    std::vector<DanmakuComment> take() {
        // The order of the checks sets which error wins: broken JSON first, then a wrong root,
        // then a fault inside the comments. The comments are moved out, so take() is meant for one
        // call, after finished().
        if (!parsed_)
            throw DanmakuApiError(QStringLiteral("The comment server's answer is not JSON"));
        if (!rootIsObject_)
            throw DanmakuApiError(QStringLiteral("The comment server's answer is not a JSON object"));
        if (fault_)
            throw DanmakuApiError(*fault_);
        return std::move(comments_);
    }
    void finished(bool parsed) { parsed_ = parsed; }

    // The value callbacks return true even after a fault, which keeps the parser going: a later
    // syntax error must take precedence, and a later "comments" member may clear the fault.
    bool null() override { return scalar(Value::null); }
    bool boolean(bool) override { return scalar(Value::other); }
    bool number_integer(number_integer_t) override { return scalar(Value::other); }
    bool number_unsigned(number_unsigned_t) override { return scalar(Value::other); }
    bool number_float(number_float_t, const string_t&) override { return scalar(Value::other); }
    bool binary(binary_t&) override { return scalar(Value::other); }
    bool string(string_t& text) override {
        // Only here is the text itself needed, so it is moved out of the parser's buffer. Strings
        // elsewhere matter only by their type and go to scalar().
        if (depth_ == elementDepth && inComments_) {
            if (key_ == Key::m)
                m_ = Field{Value::text, std::move(text)};
            else if (key_ == Key::p)
                p_ = Field{Value::text, std::move(text)};
            return true;
        }
        return scalar(Value::other);
    }
    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override {
        // depth_ still counts the closing object here, hence the test before the decrement. The
        // element is judged at its end because "m" and "p" may come in either order or more than
        // once.
        if (depth_ == elementDepth && inComments_)
            endElement();
        --depth_;
        return true;
    }
    bool end_array() override {
        // From here on, arrays in other members of the root are ignored again.
        if (depth_ == arrayDepth && inComments_)
            inComments_ = false;
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        // key_ serves two levels, the root's members and an element's members. Keys at other
        // depths leave it alone, so an "m" inside a nested object is not taken for the element's
        // own.
        if (depth_ == 1) {
            key_ = name == "comments" ? Key::comments : Key::other;
        } else if (depth_ == elementDepth && inComments_) {
            key_ = name == "m" ? Key::m : name == "p" ? Key::p : Key::other;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        // Returning false stops the parser and makes sax_parse return false instead of throwing.
        return false;
    }

private:
    // depth_ counts the open containers: 1 inside the root object, 2 inside the "comments" array,
    // 3 inside one of its elements. In {"comments":[{"m":"hi"}]} the text "hi" arrives at depth 3.
    static constexpr int arrayDepth = 2;
    static constexpr int elementDepth = 3;
    enum class Key { other, comments, m, p };
    enum class Value { absent, null, text, other };
    struct Field {
        Value value = Value::absent;
        std::string text;
    };

    // A new "comments" member replaces what an earlier one gave.
    void startComments(bool isArray, bool isNull) {
        comments_.clear();
        fault_.reset();
        inComments_ = isArray;
        // A null member gives an empty list without a fault, while a number, a string or an object
        // is an error.
        if (!isArray && !isNull)
            fault_ = QStringLiteral("\"comments\" is not an array");
    }

    bool scalar(Value value) {
        // A scalar at depth 0 is the whole body, as in an answer that is just 5.
        if (depth_ == 0) {
            rootIsObject_ = false;
        } else if (depth_ == 1 && key_ == Key::comments) {
            startComments(false, value == Value::null);
        } else if (depth_ == arrayDepth && inComments_) {
            elementFault(QStringLiteral("An element is not a JSON object"));
        } else if (depth_ == elementDepth && inComments_) {
            if (key_ == Key::m)
                m_ = Field{value, {}};
            else if (key_ == Key::p)
                p_ = Field{value, {}};
        }
        return true;
    }

    bool open(bool object) {
        // The tests use the depth before the new container is counted, so an object opening at
        // arrayDepth is a new element. depth_ rises only at the end, for scalar() and key() to see
        // the contents one level deeper.
        if (depth_ == 0) {
            rootIsObject_ = object;
        } else if (depth_ == 1 && key_ == Key::comments) {
            startComments(!object, false);
        } else if (depth_ == arrayDepth && inComments_) {
            if (object) {
                // Both fields are cleared so that an element without "m" or "p" does not inherit
                // those of the one before.
                m_ = Field{};
                p_ = Field{};
            } else {
                elementFault(QStringLiteral("An element is not a JSON object"));
            }
        } else if (depth_ == elementDepth && inComments_) {
            // An array or object as "m" or "p" is noted as the wrong type; its contents lie deeper
            // and are skipped.
            if (key_ == Key::m)
                m_ = Field{Value::other, {}};
            else if (key_ == Key::p)
                p_ = Field{Value::other, {}};
        }
        ++depth_;
        return true;
    }

    void elementFault(const QString& text) {
        // The first fault stays, so the error names the earliest bad element.
        if (!fault_)
            fault_ = text;
    }

    void endElement() {
        // After a fault the collected comments will not be returned, so building more would be
        // wasted work.
        if (fault_)
            return;
        // "m" is checked before "p", and an element without text is dropped before "p" is looked
        // at. So {"p":5} is skipped silently, while {"m":"hi","p":5} is a fault.
        if (m_.value == Value::other)
            return elementFault(QStringLiteral("\"m\" is not a string"));
        if (m_.value != Value::text || m_.text.empty())
            return;
        if (p_.value == Value::other)
            return elementFault(QStringLiteral("\"p\" is not a string"));
        QString m = QString::fromStdString(m_.text);
        // An absent or null "p" does not lose the comment: it gets the default attributes.
        if (p_.value != Value::text) {
            comments_.push_back(DanmakuComment::fromDandanPlay(noAttributes_, std::move(m), serverId_));
            return;
        }
        const std::string& attributes = p_.text;
        // The cast matters where char is signed: a byte of 0x80 or more would be negative there
        // and pass as ASCII.
        const bool ascii = std::all_of(attributes.begin(), attributes.end(),
                                       [](char c) { return uchar(c) < 0x80; });
        if (!ascii) {
            // Text beyond ASCII needs real UTF-8 decoding, since widening byte by byte would split
            // one character into several.
            comments_.push_back(DanmakuComment::fromDandanPlay(QString::fromStdString(attributes),
                                                               std::move(m), serverId_));
            return;
        }
        // An attribute text is ASCII as a rule: it is widened into one reused buffer rather
        // than decoded into a string of its own.
        widened_.resize(qsizetype(attributes.size()));
        QChar* out = widened_.data();
        for (char c : attributes)
            *out++ = QLatin1Char(c);
        comments_.push_back(DanmakuComment::fromDandanPlay(widened_, std::move(m), serverId_));
    }

    // Given to each comment, since the answer itself is not asked which server it came from.
    const QString serverId_;
    const QString noAttributes_ = QStringLiteral("0,1,16777215,0");
    std::vector<DanmakuComment> comments_;
    std::optional<QString> fault_;
    bool parsed_ = false;
    bool rootIsObject_ = false;
    bool inComments_ = false;
    int depth_ = 0;
    Key key_ = Key::other;
    Field m_;
    Field p_;
    QString widened_;
};

} // namespace

std::vector<DanmakuComment> parseDanmakuComments(const QByteArray& body, const QString& serverId) {
    DanmakuCommentsReader reader(serverId);
    // sax_parse drives the reader's callbacks and returns whether the whole body was valid JSON.
    // take() relies on that result, so it has to be recorded first.
    reader.finished(DanmakuJson::sax_parse(body.begin(), body.end(), &reader));
    return reader.take();
}

namespace {

std::vector<DanmakuSearchAnime> parseSearch(const QByteArray& body) {
    const DanmakuJson answer = danmakuBody(body);
    requireDanmakuSuccess(answer, QStringLiteral("Search failed"));
    std::vector<DanmakuSearchAnime> found;
    // The loops hold references into `answer`, which therefore has to live until the end. One bad
    // element fails the whole search: a missing "animeId" raises, whereas a missing title just
    // stays empty.
    for (const DanmakuJson& element : danmakuArray(answer, "animes")) {
        const DanmakuJson& object = danmakuObject(element);
        DanmakuSearchAnime anime;
        anime.animeId = danmakuInteger(object, "animeId");
        anime.animeTitle = danmakuText(object, "animeTitle");
        anime.type = danmakuText(object, "type");
        anime.typeDescription = danmakuText(object, "typeDescription");
        for (const DanmakuJson& episodeElement : danmakuArray(object, "episodes")) {
            const DanmakuJson& episode = danmakuObject(episodeElement);
            anime.episodes.push_back(DanmakuSearchEpisode{danmakuInteger(episode, "episodeId"),
                                                          danmakuText(episode, "episodeTitle")});
        }
        found.push_back(std::move(anime));
    }
    return found;
}

std::vector<DanmakuMatchResult> parseMatches(const QByteArray& body) {
    const DanmakuJson answer = danmakuBody(body);
    requireDanmakuSuccess(answer, QStringLiteral("Match failed"));
    std::vector<DanmakuMatchResult> matches;
    // A missing or null "matches" gives an empty result, not an error; an entry without an integer
    // "episodeId" raises.
    for (const DanmakuJson& element : danmakuArray(answer, "matches")) {
        const DanmakuJson& object = danmakuObject(element);
        matches.push_back(DanmakuMatchResult{danmakuInteger(object, "episodeId"),
                                             danmakuText(object, "animeTitle"),
                                             danmakuText(object, "episodeTitle")});
    }
    return matches;
}

// An empty text counts the same as an absent one.
bool presentHeaderText(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

} // namespace

// The comment, search and match requests share this pool for parsing.
QThreadPool& danmakuParsing() {
    return threadPool(QStringLiteral("DanmakuParse"), 2);
}

QString danmakuCacheText(const std::vector<DanmakuComment>& comments) {
    // The array's form written element by element through the library's own serializer, so
    // the bytes are those of dumping the whole array, without building it first.
    std::string text;
    // An estimate of 64 bytes per comment plus the two brackets, so 1,000 comments reserve 64,002
    // bytes. Longer contents merely make the string grow.
    text.reserve(comments.size() * 64 + 2);
    // With the replace handler, invalid UTF-8 in a comment becomes a replacement character instead
    // of an exception that would lose the whole text.
    nlohmann::detail::serializer<DanmakuJson> serializer(
        nlohmann::detail::output_adapter<char>(text), ' ', DanmakuJson::error_handler_t::replace);
    // The members made first and held after: a member added later may move the others.
    DanmakuJson element = {{"time", 0.0}, {"mode", 0}, {"color", 0}, {"content", ""}};
    DanmakuJson& time = element["time"];
    DanmakuJson& mode = element["mode"];
    DanmakuJson& color = element["color"];
    DanmakuJson& content = element["content"];
    text.push_back('[');
    for (const DanmakuComment& comment : comments) {
        // A size above 1 means that something follows the opening bracket, so every element but
        // the first gets a comma before it. No comments at all give "[]".
        if (text.size() > 1)
            text.push_back(',');
        // The same element is overwritten for each comment through the references, which avoids
        // building a new object each time. The server id is not written.
        time = comment.time;
        mode = comment.mode;
        color = comment.color;
        content = comment.content.toStdString();
        // The flags ask for compact output with non-ASCII text left as UTF-8, for example
        // {"time":1.5,"mode":1,"color":255,"content":"hi"}.
        serializer.dump(element, false, false, 0);
    }
    text.push_back(']');
    return QString::fromStdString(text);
}

std::vector<DanmakuComment> readDanmakuCache(const QString& text, const QString& serverId) {
    const std::string utf8 = text.toStdString();
    const DanmakuJson parsed = DanmakuJson::parse(utf8, nullptr, false);
    // An empty array is valid and gives no comments; an object or broken JSON raises.
    if (parsed.is_discarded() || !parsed.is_array())
        throw DanmakuApiError(QStringLiteral("The cached comments are not a JSON array"));
    std::vector<DanmakuComment> comments;
    comments.reserve(parsed.size());
    for (const DanmakuJson& element : parsed) {
        const DanmakuJson& object = danmakuObject(element);
        const auto time = object.find("time");
        // The time is the one required member: absent, null or text raises. A whole number such as
        // 12 is accepted and read as 12.0.
        if (time == object.end() || !time->is_number())
            throw DanmakuApiError(QStringLiteral("A cached comment has no time"));
        DanmakuComment comment;
        comment.time = time->get<double>();
        // Without a mode, the comment keeps the value it was constructed with; the colour below
        // works the same way.
        if (const DanmakuJson* mode = danmakuMember(object, "mode")) {
            if (!mode->is_number_integer())
                throw DanmakuApiError(QStringLiteral("A cached comment's mode is no integer"));
            comment.mode = mode->get<int>();
        }
        if (const DanmakuJson* color = danmakuMember(object, "color")) {
            if (!color->is_number_integer())
                throw DanmakuApiError(QStringLiteral("A cached comment's colour is no integer"));
            comment.color = color->get<int>();
        }
        comment.content = danmakuText(object, "content");
        comment.serverId = serverId;
        comments.push_back(std::move(comment));
    }
    return comments;
}

DanmakuApiClient::DanmakuApiClient(QString baseUrl, std::optional<QString> headerName,
                                   std::optional<QString> headerValue)
    : baseUrl_(std::move(baseUrl)), headerName_(std::move(headerName)),
      headerValue_(std::move(headerValue)) {
    HttpClientOptions options;
    options.connectTimeout = kConnectTimeout;
    options.receiveTimeout = kReceiveTimeout;
    options.maxResponseBytes = maxResponseBytes;
    options.defaultHeaders.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    options.defaultHeaders.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    // The extra header needs both a name and a value; with either one missing or empty, requests
    // go out without it.
    if (presentHeaderText(headerName_) && presentHeaderText(headerValue_))
        options.defaultHeaders.set(*headerName_, *headerValue_);
    http_ = std::make_unique<HttpClient>(std::move(options));
}

DanmakuApiClient::~DanmakuApiClient() {
    dispose();
}

void DanmakuApiClient::dispose() {
    // The isClosed() test makes repeated calls harmless, which matters because the destructor
    // calls dispose() again after an explicit call.
    if (http_ && !http_->isClosed())
        http_->close(true);
}

QUrl DanmakuApiClient::urlFor(const QString& path,
                              const std::vector<std::pair<QString, QString>>& query) const {
    QString text = baseUrl_;
    // Drops one of two meeting slashes: a base ending in "/api/" and the path "/match" give
    // "/api/match". A base without a final slash is left as it is.
    if (text.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        text.chop(1);
    text += path;
    // The first pair is introduced by "?" and the later ones by "&"; an empty query adds nothing
    // to the path.
    QString separator = QStringLiteral("?");
    for (const auto& [name, value] : query) {
        // Every reserved character is encoded, "+" among them, which servers read as a blank.
        text += separator + QString::fromLatin1(QUrl::toPercentEncoding(name)) +
                QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
        separator = QStringLiteral("&");
    }
    // The query is already encoded, so strict mode takes the text as it stands; malformed text
    // gives an invalid URL instead of a repaired one.
    return QUrl(text, QUrl::StrictMode);
}

// The parameters are taken by value because the coroutine may be suspended after the caller's own
// variables are gone.
QCoro::Task<QByteArray> DanmakuApiClient::fetch(QByteArray method, QUrl url, QByteArray body) {
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    // The token is dropped when a redirect leaves the server's origin.
    if (presentHeaderText(headerName_))
        request.secretHeaders = QStringList{*headerName_};
    QCoro::Task<HttpResponse> sending = http_->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    co_return response.body;
}

QCoro::Task<std::vector<DanmakuComment>> DanmakuApiClient::getComments(qint64 episodeId,
                                                                       QString serverId) {
    // Episode 42 gives a path ending in /comment/42?withRelated=true.
    const QUrl url = urlFor(QStringLiteral("/comment/") + QString::number(episodeId),
                            {{QStringLiteral("withRelated"), QStringLiteral("true")}});
    QCoro::Task<QByteArray> fetching = fetch("GET", url, {});
    const QByteArray body = co_await std::move(fetching);
    // The body and the id are captured by value, so the parsing job owns what it reads whatever
    // happens to this coroutine's frame.
    auto parse = [body, serverId] { return parseDanmakuComments(body, serverId); };
    QCoro::Task<std::vector<DanmakuComment>> parsing = runOn(danmakuParsing(), std::move(parse));
    co_return co_await std::move(parsing);
}

QCoro::Task<std::vector<DanmakuSearchAnime>> DanmakuApiClient::searchAnime(QString keyword) {
    // urlFor encodes the keyword, so it is passed as typed: "a+b" is sent as "a%2Bb".
    const QUrl url = urlFor(QStringLiteral("/search/episodes"), {{QStringLiteral("anime"), keyword}});
    QCoro::Task<QByteArray> fetching = fetch("GET", url, {});
    const QByteArray body = co_await std::move(fetching);
    auto parse = [body] { return parseSearch(body); };
    QCoro::Task<std::vector<DanmakuSearchAnime>> parsing = runOn(danmakuParsing(), std::move(parse));
    co_return co_await std::move(parsing);
}

QCoro::Task<std::vector<DanmakuMatchResult>>
DanmakuApiClient::matchFile(QString fileName, std::optional<qint64> videoDuration) {
    DanmakuJson request = DanmakuJson::object();
    request["fileName"] = fileName.toStdString();
    // An unknown duration is left out of the request entirely, not sent as null or zero.
    if (videoDuration)
        request["videoDuration"] = *videoDuration;
    // The -1 asks for compact output on one line, such as
    // {"fileName":"a.mkv","videoDuration":1440}. The replace handler keeps invalid UTF-8 in the
    // name from raising an exception.
    const QByteArray sent = QByteArray::fromStdString(
        request.dump(-1, ' ', false, DanmakuJson::error_handler_t::replace));
    QCoro::Task<QByteArray> fetching = fetch("POST", urlFor(QStringLiteral("/match"), {}), sent);
    const QByteArray body = co_await std::move(fetching);
    auto parse = [body] { return parseMatches(body); };
    QCoro::Task<std::vector<DanmakuMatchResult>> parsing = runOn(danmakuParsing(), std::move(parse));
    co_return co_await std::move(parsing);
}

} // namespace kestro
