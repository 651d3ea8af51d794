/*
 * Plays an Emby or a Jellyfin server on loopback from JSON fixtures, with tokens, data per user, a
 * journal and injected faults. A request enters at handle(), which decodes it, applies a matching
 * fault or calls route(), journals it and last shapes the transfer. route() finds out who is
 * asking, turns Jellyfin's documented user paths into the older /Users form and passes on to the
 * query methods, which filter items_ and cut a page. The methods below handle() take no lock
 * themselves and rely on the one it holds on mutex_.
 */
#include "support/fake_media_server.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>

#include "support/encoded_image.h"
#include "support/wire_query.h"

namespace kestro::test {

using Json = nlohmann::ordered_json;

namespace {

// Answers 400 from anywhere inside a route.
struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Compares without regard to ASCII case. The four-iterator std::equal also needs equal lengths,
// and the casts are there because std::tolower is undefined for negative char values.
bool sameText(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The MediaBrowser authorization value, read strictly: "MediaBrowser " and then Key="Value"
// entries joined by ", ", each key once, Client, Device, DeviceId and Version present.
std::optional<std::map<std::string, std::string>> parseMediaBrowser(const std::string& value) {
    // A key outside this set makes the whole value malformed; it is not skipped.
    static const std::set<std::string> known = {"Client", "Device", "DeviceId", "Version", "Token"};
    const std::string scheme = "MediaBrowser ";
    if (value.rfind(scheme, 0) != 0)
        return std::nullopt;
    std::map<std::string, std::string> entries;
    std::size_t at = scheme.size();
    // Each turn reads one entry, and the loop ends only where a closing quote is the last
    // character. A trailing ", " therefore starts another turn, finds an empty key and is refused,
    // as is a scheme with nothing after it.
    while (true) {
        std::size_t keyEnd = at;
        while (keyEnd < value.size() && std::isalpha(static_cast<unsigned char>(value[keyEnd])))
            ++keyEnd;
        const std::string key = value.substr(at, keyEnd - at);
        if (key.empty() || !known.contains(key) || entries.contains(key))
            return std::nullopt;
        // At the end of the text compare() sees fewer than two characters and reports a
        // difference, so a key without a value is refused without a bounds check.
        if (value.compare(keyEnd, 2, "=\"") != 0)
            return std::nullopt;
        const std::size_t valueStart = keyEnd + 2;
        // There is no escape for a quote: the next one ends the value. An empty value is accepted,
        // and route() treats an empty Token as none.
        const std::size_t quote = value.find('"', valueStart);
        if (quote == std::string::npos)
            return std::nullopt;
        entries[key] = value.substr(valueStart, quote - valueStart);
        at = quote + 1;
        if (at == value.size())
            break;
        if (value.compare(at, 2, ", ") != 0)
            return std::nullopt;
        at += 2;
    }
    // Token is not required, since a client has none before it signs in.
    for (const char* required : {"Client", "Device", "DeviceId", "Version"}) {
        if (!entries.contains(required))
            return std::nullopt;
    }
    return entries;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items = splitWireText(text, ',');
    // Empty entries go, so "a,,b" gives "a" and "b", and a parameter sent without text gives an
    // empty list, which the queries read as no filter.
    std::erase(items, std::string());
    return items;
}

// "/Users/u/Items" gives "Users", "u", "Items".
std::vector<std::string> splitPath(const std::string& path) {
    // Drops the leading slash unseen. The path must not be empty, as substr(1) of an empty view
    // throws.
    return splitWireText(std::string_view(path).substr(1), '/');
}

// A missing key and a value that is no string both give "", which the callers read as absent.
std::string text(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The servers' dates all carry a zero offset ("Z" or "+00:00"); the key orders them by their
// digits, with the fraction padded to seven.
std::string dateKey(const std::string& date) {
    // Nineteen characters are a full "yyyy-MM-ddTHH:mm:ss"; anything shorter, "" included, is its
    // own key.
    if (date.size() < 19)
        return date;
    std::string key = date.substr(0, 19);
    std::string fraction;
    if (date.size() > 19 && date[19] == '.') {
        for (std::size_t i = 20;
             i < date.size() && std::isdigit(static_cast<unsigned char>(date[i])); ++i)
            fraction.push_back(date[i]);
    }
    // The padding gives equal times equal keys: "2024-01-02T03:04:05Z" and
    // "2024-01-02T03:04:05.0Z" both end in ":05.0000000". A fraction longer than seven digits is
    // cut.
    fraction.resize(7, '0');
    return key + "." + fraction;
}

std::string nowText() {
    // The three digits of the milliseconds and the "0000" after them make up a fraction of seven
    // digits, the width dateKey() uses.
    return QDateTime::currentDateTimeUtc()
               .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
               .toStdString() +
           "0000Z";
}

HttpReply jsonReply(const Json& document, int status = 200) {
    HttpReply reply = HttpReply::json(document, status);
    reply.contentType = "application/json; charset=utf-8";
    return reply;
}

HttpReply noContent() {
    return HttpReply::empty(204);
}

std::string readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll().toStdString();
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the placeholder
    // is not expanded again.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Copies a template, "{n}" in its texts standing for the number.
Json instantiate(const Json& value, const std::string& number) {
    // "Episode {n}" with "12" becomes "Episode 12". Objects and arrays are walked recursively;
    // their keys stay as they are.
    if (value.is_string()) {
        std::string s = value.get<std::string>();
        replaceAll(s, "{n}", number);
        return s;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, member] : value.items())
            out[key] = instantiate(member, number);
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& element : value)
            out.push_back(instantiate(element, number));
        return out;
    }
    // Numbers, booleans and null are copied. A placeholder can only yield a string, so
    // regenerateLargeSeries() sets the numeric IndexNumber itself.
    return value;
}

// These routes pass without a token and also while forbid() is on; route() treats the image routes
// the same way.
const std::set<std::string> kPublicRoutes = {"/System/Info/Public", "/System/Ping", "/Users/Public",
                                             "/Users/AuthenticateByName",
                                             "/Branding/Configuration"};

bool isImageRoute(const std::vector<std::string>& s) {
    // Matches /Items/{id}/Images/{type} only; a path with a further segment, such as an image
    // index, is not an image route here.
    return s.size() == 4 && s[0] == "Items" && s[2] == "Images";
}

// Jellyfin's documented form of a route on a user's data as the older form below
// /Users/{userId}, which serves both; none for any other route.
std::optional<std::vector<std::string>> olderUserForm(const std::vector<std::string>& s,
                                                      const std::string& userId) {
    using Segments = std::vector<std::string>;
    // Puts "Users" and the user id in front, so /UserFavoriteItems/7 of user u becomes Users, u,
    // FavoriteItems, 7.
    const auto below = [&](Segments rest) {
        rest.insert(rest.begin(), {"Users", userId});
        return std::optional(std::move(rest));
    };
    if (s == Segments{"UserViews"})
        return below({"Views"});
    if (s == Segments{"Items"})
        return below({"Items"});
    if (s == Segments{"Items", "Latest"})
        return below({"Items", "Latest"});
    if (s == Segments{"UserItems", "Resume"})
        return below({"Items", "Resume"});
    if (s.size() == 2 && s[0] == "Items")
        return below({"Items", s[1]});
    if (s.size() == 2 && s[0] == "UserFavoriteItems")
        return below({"FavoriteItems", s[1]});
    if (s.size() == 2 && s[0] == "UserPlayedItems")
        return below({"PlayedItems", s[1]});
    if (s.size() == 3 && s[0] == "UserItems" && s[2] == "UserData")
        return below({"Items", s[1], "UserData"});
    // A route that is not about a user's data, such as /Items/{id}/PlaybackInfo, keeps its own
    // segments.
    return std::nullopt;
}

// The request's query, read with the server's own rules.
struct Query {
    // A reference, so a Query must not outlive the request it reads.
    const MediaServerRequest& request;

    // Names match without regard to case and the first match wins.
    // MediaServerRequest::queryValue() compares exactly instead, so a test can still check the
    // spelling a client sent.
    std::optional<std::string> value(const char* name) const {
        for (const auto& [key, v] : request.query) {
            if (sameText(key, name))
                return v;
        }
        return std::nullopt;
    }
    // Three outcomes: unset when absent, true, or false. Any other text throws BadRequest, which
    // handle() turns into a 400.
    std::optional<bool> flag(const char* name) const {
        const auto v = value(name);
        if (!v)
            return std::nullopt;
        if (sameText(*v, "true"))
            return true;
        if (sameText(*v, "false"))
            return false;
        throw BadRequest(std::string(name) + " is not a boolean");
    }
    std::optional<long long> integer(const char* name) const {
        const auto v = value(name);
        if (!v)
            return std::nullopt;
        // Only digits pass, so "-1", "+1" and an empty value are refused with 400 before the
        // conversion.
        if (v->empty() || !std::all_of(v->begin(), v->end(),
                                       [](unsigned char c) { return std::isdigit(c) != 0; }))
            throw BadRequest(std::string(name) + " is not an integer");
        return std::stoll(*v);
    }
    std::optional<double> number(const char* name) const {
        const auto v = value(name);
        if (!v)
            return std::nullopt;
        std::size_t used = 0;
        double parsed = 0;
        try {
            parsed = std::stod(*v, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // std::stod stops at the first character it cannot use, so the whole text must have been
        // consumed: "7.5x" uses 3 of 4 characters and is refused.
        if (used == 0 || used != v->size())
            throw BadRequest(std::string(name) + " is not a number");
        return parsed;
    }
    std::vector<std::string> list(const char* name) const {
        const auto v = value(name);
        return v ? splitList(*v) : std::vector<std::string>{};
    }
    // IsVirtualItem=false or IsMissing=false leave out the placeholders of missing episodes.
    bool presentOnly() const {
        // An absent flag is an empty optional, which does not equal false, so only an explicit
        // false filters.
        return flag("IsVirtualItem") == false || flag("IsMissing") == false;
    }
    // An absent flag differs from false, so the count is included unless the client turns it off.
    bool withCount() const { return flag("EnableTotalRecordCount") != false; }
};

bool isVirtual(const Json& item) {
    return text(item, "LocationType") == "Virtual";
}

// Whether IncludeItemTypes (when given) and the present-items filter let the item through.
bool shown(const Json& item, const std::vector<std::string>& types, bool presentOnly) {
    // An empty list of types lets every type through; otherwise the item's Type must equal one of
    // them, case included.
    if (!types.empty() && std::find(types.begin(), types.end(), text(item, "Type")) == types.end())
        return false;
    return !(presentOnly && isVirtual(item));
}

} // namespace

// ---- MediaServerRequest ----

bool MediaServerRequest::hasHeader(std::string_view name) const {
    return hasHeaderIn(headers, name);
}

std::string MediaServerRequest::header(std::string_view name) const {
    return headerIn(headers, name);
}

std::optional<std::string> MediaServerRequest::queryValue(std::string_view name) const {
    // Compares names exactly and returns the first match. Unset means not sent, as against a value
    // sent empty.
    for (const auto& [key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

std::vector<std::string> MediaServerRequest::queryNames() const {
    std::vector<std::string> names;
    for (const auto& pair : query)
        names.push_back(pair.first);
    return names;
}

// ---- FakeMediaServer ----

QString FakeMediaServer::fixtureDir() {
    return QStringLiteral(KESTRO_SOURCE_DIR "/tests/support/fixtures/media_server");
}

Json FakeMediaServer::fixture(const std::string& relativePath) {
    return Json::parse(readFile(fixtureDir() + "/" + QString::fromStdString(relativePath)));
}

FakeMediaServer::FakeMediaServer(MediaServerKind kind, FakeMediaServerOptions options)
    : kind_(kind), options_(std::move(options)) {
    // baseUrl() appends paths to the mount as it is and handle() looks for the mount followed by a
    // slash, so a trailing slash would be doubled. An empty mount puts the server at the root; a
    // lone "/" is refused.
    if (!options_.mount.empty() && (options_.mount.front() != '/' || options_.mount.back() == '/'))
        throw std::invalid_argument("a mount starts with a slash and ends without one");
    server_ = fixture("server.json");
    library_ = fixture("library.json");
    largeSeries_ = fixture("large_series.json");
    // The order of items_ matters: the library's items, the large series and its seasons form a
    // fixed head, and the generated episodes and added items follow. regenerateLargeSeries() finds
    // the end of that head by counting.
    for (const auto& item : library_.at("Items"))
        items_.push_back(item);
    items_.push_back(largeSeries_.at("Series"));
    for (const auto& season : largeSeries_.at("Seasons"))
        items_.push_back(season);
    for (const auto& [user, entries] : library_.at("UserData").items()) {
        for (const auto& [item, data] : entries.items())
            userData_[user][item] = data;
    }
    // Needs the fixed head to be complete. It also builds itemIndex_, without which findItem()
    // finds nothing.
    regenerateLargeSeries();

    png_ = plainImageBytes(QSize(1, 1), Qt::darkCyan);

    // Registered last, because handle() reads everything loaded above.
    http_.routePattern("*", QStringLiteral(".*"),
                       [this](const RecordedRequest& raw) { return handle(raw); });
}

FakeMediaServer::~FakeMediaServer() {
    // The handler captures this, so the server is stopped while the members it uses still exist.
    http_.stop();
}

QString FakeMediaServer::origin() const {
    return http_.baseUrl();
}

QString FakeMediaServer::baseUrl() const {
    return origin() + QString::fromStdString(options_.mount);
}

QUrl FakeMediaServer::url(const QString& pathAndQuery) const {
    return QUrl(baseUrl() + pathAndQuery);
}

std::string FakeMediaServer::serverId() const {
    return server_.at("PublicInfo").at("Id").get<std::string>();
}

std::string FakeMediaServer::tokenParameter() const {
    // The parameter's name depends on the kind of server. route() looks for this one name only,
    // though in any case, so "api_key" is not read on Jellyfin.
    return kind_ == MediaServerKind::Emby ? "api_key" : "ApiKey";
}

// User names match without regard to ASCII case. The pointer leads into server_, which is not
// changed after the constructor.
const Json* FakeMediaServer::findUser(const std::string& name) const {
    for (const auto& user : server_.at("Users")) {
        if (sameText(text(user, "Name"), name))
            return &user;
    }
    return nullptr;
}

// The pointer leads into items_ and is stale once regenerateLargeSeries() has run, so it must not
// be kept beyond the lock.
const Json* FakeMediaServer::findItem(const std::string& id) const {
    const auto found = itemIndex_.find(id);
    return found == itemIndex_.end() ? nullptr : &items_[found->second];
}

std::string FakeMediaServer::userId(const std::string& userName) const {
    const Json* user = findUser(userName);
    if (user == nullptr)
        throw std::invalid_argument("no user " + userName);
    return text(*user, "Id");
}

// A user and device pair has one live token at a time: signing in again returns the same one until
// it is revoked. The caller must hold mutex_.
std::string FakeMediaServer::mintToken(const std::string& userId, const std::string& deviceId) {
    const auto key = std::make_pair(userId, deviceId);
    const auto known = tokenOf_.find(key);
    if (known != tokenOf_.end() && tokens_.at(known->second).live)
        return known->second;
    // The running count goes into the hash, so a pair whose token was revoked gets a different
    // one, and the revoked text stays dead.
    const QByteArray seed =
        QByteArray::fromStdString(userId + "|" + deviceId + "|" + std::to_string(++tokenCount_));
    const std::string token =
        QCryptographicHash::hash(seed, QCryptographicHash::Md5).toHex().toStdString();
    tokens_[token] = Token{userId, deviceId, true};
    tokenOf_[key] = token;
    return token;
}

// Gives the token that /Users/AuthenticateByName would give this user and device, without a
// password check or a journal entry. An unknown user name throws.
std::string FakeMediaServer::signIn(const std::string& userName, const std::string& deviceId) {
    std::lock_guard lock(mutex_);
    return mintToken(userId(userName), deviceId);
}

void FakeMediaServer::revoke(const std::string& token) {
    std::lock_guard lock(mutex_);
    const auto found = tokens_.find(token);
    if (found != tokens_.end())
        found->second.live = false;
}

void FakeMediaServer::revokeAll() {
    std::lock_guard lock(mutex_);
    for (auto& [token, state] : tokens_)
        state.live = false;
}

bool FakeMediaServer::isLive(const std::string& token) const {
    std::lock_guard lock(mutex_);
    const auto found = tokens_.find(token);
    return found != tokens_.end() && found->second.live;
}

// While this is on, a signed-in request to a route that needs a login gets 403. One without a live
// token still gets 401, as route() checks that first.
void FakeMediaServer::forbid(bool on) {
    std::lock_guard lock(mutex_);
    forbidden_ = on;
}

void FakeMediaServer::fault(const std::string& method, const QString& routePattern,
                            MediaServerFault fault) {
    QRegularExpression pattern(QRegularExpression::anchoredPattern(routePattern));
    if (!pattern.isValid())
        throw std::invalid_argument("bad route pattern " + routePattern.toStdString());
    std::lock_guard lock(mutex_);
    // Appended at the end, and takeFault() searches from the end, so a new rule takes precedence
    // over older ones for the same route.
    faults_.push_back(FaultRule{method, std::move(pattern), std::move(fault)});
}

void FakeMediaServer::clearFaults() {
    {
        // The lock covers only the list of rules; the stalls belong to http_.
        std::lock_guard lock(mutex_);
        faults_.clear();
    }
    // A hold set after this waits for its own release.
    http_.holdStallsAgain();
}

void FakeMediaServer::releaseHeld() {
    http_.releaseStalls();
}

void FakeMediaServer::serveClip(const std::string& itemId, const QString& path) {
    // Read before the lock is taken: a file that cannot be read throws and leaves clips_ as it
    // was, and requests do not wait for the disk.
    std::string bytes = readFile(path);
    // The type comes from the suffix alone; whatever is not exactly "mp4" is sent as Matroska.
    std::string type =
        QFileInfo(path).suffix() == QStringLiteral("mp4") ? "video/mp4" : "video/x-matroska";
    std::lock_guard lock(mutex_);
    clips_[itemId] = {std::move(bytes), std::move(type)};
}

// When off, the pages made by pageOf() leave out TotalRecordCount even if the client wants it. The
// list of views keeps its count.
void FakeMediaServer::countRecords(bool on) {
    std::lock_guard lock(mutex_);
    countRecords_ = on;
}

void FakeMediaServer::setLargeSeriesCount(int count) {
    std::lock_guard lock(mutex_);
    // Written into the loaded copy of the fixture, where regenerateLargeSeries() reads it, so the
    // number also holds for later rebuilds.
    largeSeries_["Count"] = count;
    regenerateLargeSeries();
}

void FakeMediaServer::addItems(std::vector<Json> items) {
    std::lock_guard lock(mutex_);
    // Kept in a list of their own, because each rebuild cuts items_ back to its fixed head and
    // would lose them.
    addedItems_.insert(addedItems_.end(), std::make_move_iterator(items.begin()),
                       std::make_move_iterator(items.end()));
    regenerateLargeSeries();
}

void FakeMediaServer::addViews(std::vector<Json> views) {
    std::lock_guard lock(mutex_);
    // A view is added only to the answer of the Views routes; it does not become an item, so
    // findItem() does not know it.
    for (Json& view : views)
        library_.at("Views").push_back(std::move(view));
}

void FakeMediaServer::regenerateLargeSeries() {
    // The length of the head the constructor laid out: with 10 library items and 3 seasons it is
    // 10 + 1 + 3 = 14, and whatever follows the first 14 entries is dropped and built anew.
    const std::size_t fixed = library_.at("Items").size() + 1 + largeSeries_.at("Seasons").size();
    items_.resize(fixed);
    const Json& episode = largeSeries_.at("Template");
    const int count = largeSeries_.at("Count").get<int>();
    for (int n = 1; n <= count; ++n) {
        Json item = instantiate(episode, std::to_string(n));
        // The template can only carry the number inside texts, while sorting by IndexNumber needs
        // a real number.
        item["IndexNumber"] = n;
        items_.push_back(std::move(item));
    }
    items_.insert(items_.end(), addedItems_.begin(), addedItems_.end());
    // The index holds positions, so it is rebuilt as a whole. If two items share an id, the later
    // one wins in findItem(), while both still appear in lists.
    itemIndex_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i)
        itemIndex_[text(items_[i], "Id")] = i;
}

// Returns a copy made under the lock, or null when the user has no data on the item. Unlike
// userDataEntry() it creates no record.
Json FakeMediaServer::userData(const std::string& userId, const std::string& itemId) const {
    std::lock_guard lock(mutex_);
    const auto user = userData_.find(userId);
    if (user == userData_.end())
        return nullptr;
    const auto item = user->second.find(itemId);
    return item == user->second.end() ? Json(nullptr) : item->second;
}

std::vector<MediaServerRequest> FakeMediaServer::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

// The route under which a client of this kind of server shows up in the journal, from the older
// path below the user. "/Items/7/UserData" gives "/Users/{id}/Items/7/UserData" for Emby and
// "/UserItems/7/UserData" for Jellyfin, the reverse of olderUserForm().
std::string FakeMediaServer::userRoute(const std::string& userName,
                                       const std::string& legacyRest) const {
    if (kind_ == MediaServerKind::Emby)
        return "/Users/" + userId(userName) + legacyRest;
    const std::vector<std::string> s = splitPath(legacyRest);
    if (s.size() == 1 && s[0] == "Views")
        return "/UserViews";
    // Has to come before the general Items case below, which would return "/Items/Resume".
    if (s.size() == 2 && s[0] == "Items" && s[1] == "Resume")
        return "/UserItems/Resume";
    // The documented name is the older one with "User" in front: "/PlayedItems/7" becomes
    // "/UserPlayedItems/7".
    if (s.size() == 2 && (s[0] == "FavoriteItems" || s[0] == "PlayedItems"))
        return "/User" + s[0] + "/" + s[1];
    if (s.size() == 3 && s[0] == "Items" && s[2] == "UserData")
        return "/UserItems/" + s[1] + "/UserData";
    if (!s.empty() && s.size() <= 2 && s[0] == "Items")
        return legacyRest; // /Items, /Items/Latest and /Items/{id}
    throw std::invalid_argument("no user route " + legacyRest);
}

std::vector<MediaServerRequest> FakeMediaServer::journalOf(const std::string& route) const {
    std::lock_guard lock(mutex_);
    std::vector<MediaServerRequest> matching;
    // Compares with the route as the client sent it. The rewriting in route() works on a separate
    // list of segments and does not show here.
    std::copy_if(journal_.begin(), journal_.end(), std::back_inserter(matching),
                 [&](const MediaServerRequest& r) { return r.route == route; });
    return matching;
}

bool FakeMediaServer::streamedWithRange(const std::string& itemId) const {
    const std::vector<MediaServerRequest> reads = journalOf("/Videos/" + itemId + "/stream");
    // One read with a Range header is enough; plain reads of the same stream do not count against
    // it.
    return std::any_of(reads.begin(), reads.end(),
                       [](const MediaServerRequest& r) { return r.hasHeader("Range"); });
}

void FakeMediaServer::clearJournal() {
    std::lock_guard lock(mutex_);
    journal_.clear();
}

std::optional<MediaServerFault> FakeMediaServer::takeFault(const MediaServerRequest& request) {
    if (request.route.empty())
        return std::nullopt;
    // A rule for GET also catches HEAD, as route() answers HEAD like GET. A rule written for
    // "HEAD" itself never matches.
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    // From the newest rule to the oldest, and the first that fits is used. A used-up rule stays in
    // the list but is passed over, so an older rule for the same route applies again.
    for (auto it = faults_.rbegin(); it != faults_.rend(); ++it) {
        if (it->method != "*" && it->method != method)
            continue;
        if (!it->pattern.match(QString::fromStdString(request.route)).hasMatch())
            continue;
        if (it->fault.times == 0)
            continue;
        // A positive count is used up one request at a time: 2 fires twice and is then 0. A
        // negative count is left alone and never runs out.
        if (it->fault.times > 0)
            --it->fault.times;
        return it->fault;
    }
    return std::nullopt;
}

HttpReply FakeMediaServer::faultReply(const MediaServerRequest& request,
                                      const MediaServerFault& fault) const {
    HttpReply reply;
    // The first setting that is present decides the reply: redirect, fixture, broken JSON, empty
    // body, and last a short text that names the status.
    if (!fault.redirectTo.empty()) {
        reply = HttpReply::empty(fault.status != 0 ? fault.status : 302);
        // The route goes in without the mount and the query as it was sent, so the same request
        // arrives below redirectTo with its escapes in the query unchanged.
        std::string location = fault.redirectTo + request.route;
        if (!request.rawQuery.empty())
            location += "?" + request.rawQuery;
        reply.withHeader("Location", location);
        return reply;
    }
    // Without a status of its own the fault answers 200, so a broken or empty body can arrive as a
    // success.
    const int status = fault.status != 0 ? fault.status : 200;
    if (!fault.fixture.empty()) {
        reply =
            HttpReply::bytes(readFile(fixtureDir() + "/" + QString::fromStdString(fault.fixture)),
                             "application/json; charset=utf-8");
        reply.status = status;
    } else if (fault.badJson) {
        reply = HttpReply::badJson(status);
    } else if (fault.emptyBody) {
        reply = HttpReply::empty(status);
    } else {
        reply = HttpReply::text("fault " + std::to_string(status), status);
    }
    return reply;
}

HttpReply FakeMediaServer::handle(const RecordedRequest& raw) {
    // The request is filled in step by step and journalled even if decoding fails; what could not
    // be read stays empty, while rawPath and rawQuery hold the text as sent.
    MediaServerRequest request;
    request.method = raw.method;
    const std::size_t question = raw.target.find('?');
    request.rawPath = raw.target.substr(0, question);
    if (question != std::string::npos)
        request.rawQuery = raw.target.substr(question + 1);
    for (const auto& [name, value] : raw.headers) {
        // cpp-httplib files the peer's and its own address among the headers.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
            name == "LOCAL_PORT")
            continue;
        request.headers.emplace_back(name, value);
    }
    request.body = raw.body;
    if (!raw.body.empty()) {
        // Parsing without exceptions: a body that is no JSON leaves json unset, and the routes
        // that need an object answer 400.
        Json parsed = Json::parse(raw.body, nullptr, false);
        if (!parsed.is_discarded())
            request.json = std::move(parsed);
    }
    const auto path = percentDecodeWire(request.rawPath, false);
    const auto query = parseWireQuery(request.rawQuery);
    if (path) {
        request.path = *path;
        // With the mount "/media", "/media/Items" gives the route "/Items", while "/mediax/Items"
        // does not match because of the slash and leaves the route empty, which leads to the 404
        // below.
        const std::string& mount = options_.mount;
        if (mount.empty())
            request.route = *path;
        else if (path->rfind(mount + "/", 0) == 0)
            request.route = path->substr(mount.size());
    }
    if (query)
        request.query = *query;

    // Held from here to the return, so requests are handled one at a time, and the journal lists
    // them in that order.
    std::lock_guard lock(mutex_);
    HttpReply reply;
    std::optional<MediaServerFault> fault;
    if (!path || !query) {
        reply = HttpReply::text("bad percent-encoding", 400);
    } else if (request.route.empty()) {
        reply = HttpReply::text("not below " + options_.mount, 404);
    } else {
        fault = takeFault(request);
        // A fault that only sets how the reply is transferred, such as a hold, a latency or a
        // trickle, keeps the real answer of route(); one with a status, body, fixture or redirect
        // replaces it, and route() does not run, so nothing on the server changes.
        const bool replaced = fault && (fault->status != 0 || fault->emptyBody || fault->badJson ||
                                        !fault->fixture.empty() || !fault->redirectTo.empty());
        // BadRequest is itself a std::exception, so its handler has to come first for a bad
        // parameter to give 400 and not 500.
        try {
            reply = replaced ? faultReply(request, *fault) : route(request);
        } catch (const BadRequest& e) {
            reply = HttpReply::text(e.what(), 400);
        } catch (const std::exception& e) {
            // A fixture of an unexpected shape: the request stays in the journal all the same.
            reply = HttpReply::text(std::string("the fake failed: ") + e.what(), 500);
        }
    }
    // Recorded only now because route() fills in request.token. Since the exceptions are caught
    // above, failed requests get here as well.
    journal_.push_back(request);

    // The transfer settings exclude each other in this order: a hold hides a latency, a latency
    // hides an endless body, and so on down to the cut. They apply to real and replaced replies
    // alike.
    if (fault) {
        if (fault->hold)
            reply.stalled();
        else if (fault->latency.count() > 0)
            reply.stalled(fault->latency);
        else if (fault->endless)
            reply.chunked(fault->trickleChunk > 0 ? fault->trickleChunk : reply.body.size(), true,
                          fault->trickleInterval);
        else if (fault->trickleChunk > 0)
            reply.trickled(fault->trickleChunk, fault->trickleInterval);
        else if (fault->cutAfter)
            reply.cutAfterBytes(*fault->cutAfter);
    }
    return reply;
}

HttpReply FakeMediaServer::route(MediaServerRequest& request) {
    // A working copy of the path: the Jellyfin rewrite below replaces these segments, while
    // request.route stays as sent for the journal and the error texts.
    std::vector<std::string> s = splitPath(request.route);
    // HEAD follows the rules of GET from here on. The reference keeps the string made by the
    // conditional alive to the end of the method.
    const std::string& method = request.method == "HEAD" ? std::string("GET") : request.method;
    const Query q{request};

    // Who is asking: the MediaBrowser value (strictly read) and the token parameter.
    std::vector<std::string> headerNames;
    // Emby reads only its own header. Jellyfin reads Authorization, and the older header as well
    // if the options accept it.
    if (kind_ == MediaServerKind::Emby) {
        headerNames = {"X-Emby-Authorization"};
    } else {
        headerNames = {"Authorization"};
        if (options_.acceptLegacy)
            headerNames.push_back("X-Emby-Authorization");
    }
    std::optional<std::map<std::string, std::string>> authorization;
    // Every accepted header that is present must parse, even on public routes; the first one in
    // the order of headerNames supplies the values.
    for (const std::string& name : headerNames) {
        if (!request.hasHeader(name))
            continue;
        auto parsed = parseMediaBrowser(request.header(name));
        if (!parsed)
            return HttpReply::text("malformed " + name, 400);
        if (!authorization)
            authorization = std::move(parsed);
    }
    // A token can arrive in the MediaBrowser value, as a query parameter or in X-Emby-Token, and
    // one request may use several of these at once.
    std::vector<std::string> presented;
    if (authorization && authorization->contains("Token") && !authorization->at("Token").empty())
        presented.push_back(authorization->at("Token"));
    if (const auto param = q.value(tokenParameter().c_str()))
        presented.push_back(*param);
    if ((kind_ == MediaServerKind::Emby || options_.acceptLegacy) &&
        request.hasHeader("X-Emby-Token"))
        presented.push_back(request.header("X-Emby-Token"));
    std::string userId;
    bool authorized = !presented.empty();
    // All presented tokens must be live: one that is unknown or revoked makes the request
    // unauthorized even next to a good one.
    for (const std::string& token : presented) {
        const auto found = tokens_.find(token);
        if (found == tokens_.end() || !found->second.live) {
            authorized = false;
            break;
        }
        userId = found->second.userId;
    }
    // Stays empty for a request that is not authorized, so the journal shows which calls came with
    // a live token.
    if (authorized)
        request.token = presented.front();

    const bool isPublic = kPublicRoutes.contains(request.route) || isImageRoute(s);
    // First 401 for a missing or dead token, then 403 while forbid() is on. A public route passes
    // both, whatever token it carries.
    if (!isPublic) {
        if (!authorized)
            return HttpReply::text("not signed in", 401);
        if (forbidden_)
            return HttpReply::text("forbidden", 403);
    }
    const auto wrongMethod = [&] { return HttpReply::text("method not allowed", 405); };
    const auto sameUser = [&](const std::string& asked) { return asked == userId; };
    // Query::value() ignores case, so this covers Jellyfin's "userId" too. Public routes are left
    // out because userId may be empty there.
    if (const auto asked = q.value("UserId"); asked && !isPublic && !sameUser(*asked))
        return HttpReply::text("another user", 403);

    // Public routes.
    if (request.route == "/System/Info/Public") {
        if (method != "GET")
            return wrongMethod();
        Json info = server_.at("PublicInfo");
        info["ProductName"] = kind_ == MediaServerKind::Emby ? "Emby Server" : "Jellyfin Server";
        return jsonReply(info);
    }
    if (request.route == "/System/Ping") {
        if (method != "GET" && method != "POST")
            return wrongMethod();
        return HttpReply::text(kind_ == MediaServerKind::Emby ? "Emby Server" : "Jellyfin Server");
    }
    if (request.route == "/Branding/Configuration") {
        if (method != "GET")
            return wrongMethod();
        return jsonReply(server_.at("Branding"));
    }
    // Takes the user by value, so the password is erased from the copy that is sent and stays in
    // server_ for the next sign-in.
    const auto publicUser = [](Json user) {
        user.erase("Password");
        return user;
    };
    if (request.route == "/Users/Public") {
        if (method != "GET")
            return wrongMethod();
        Json users = Json::array();
        for (const auto& user : server_.at("Users"))
            users.push_back(publicUser(user));
        return jsonReply(users);
    }
    if (request.route == "/Users/AuthenticateByName") {
        if (method != "POST")
            return wrongMethod();
        // The token is tied to the client's DeviceId, which only this header value carries.
        // parseMediaBrowser() has made sure that the entry is there, so the at() below finds it.
        if (!authorization)
            return HttpReply::text("no MediaBrowser value", 400);
        if (!request.json || !request.json->is_object() || !request.json->contains("Username") ||
            !request.json->at("Username").is_string())
            return HttpReply::text("Username missing", 400);
        const Json& body = *request.json;
        const Json* user = findUser(body.at("Username").get<std::string>());
        // A missing "Pw", or one that is no string, counts as an empty password, which fits a user
        // without a password in the fixture.
        const std::string password = body.contains("Pw") && body.at("Pw").is_string()
                                         ? body.at("Pw").get<std::string>()
                                         : std::string();
        // An unknown name and a wrong password get the same reply, so a client cannot tell them
        // apart.
        if (user == nullptr || text(*user, "Password") != password)
            return HttpReply::text("Invalid user name or password", 401);
        const std::string token = mintToken(text(*user, "Id"), authorization->at("DeviceId"));
        return jsonReply(
            Json{{"User", publicUser(*user)}, {"AccessToken", token}, {"ServerId", serverId()}});
    }
    if (isImageRoute(s)) {
        if (method != "GET")
            return wrongMethod();
        static const std::set<std::string> types = {"Primary", "Backdrop", "Thumb",
                                                    "Logo",    "Banner",   "Art"};
        if (!types.contains(s[3]))
            return HttpReply::text("no such image type", 404);
        // Called only for its check: a width that is no integer throws and gives 400. The picture
        // is the same single pixel for every item, type and width.
        q.integer("MaxWidth");
        return HttpReply::bytes(png_.toStdString(), "image/png");
    }

    // Routes that need a login.
    if (request.route == "/Sessions/Logout") {
        if (method != "POST")
            return wrongMethod();
        // The login check above has filled request.token with a key of tokens_, so at() finds it.
        // The entry is marked dead, not removed, and later requests with it get 401.
        tokens_.at(request.token).live = false;
        return noContent();
    }
    using UserRoutes = FakeMediaServerOptions::UserRoutes;
    const bool jellyfin = kind_ == MediaServerKind::Jellyfin;
    // Checked before the rewrite below, which produces this same older form; afterwards the two
    // could not be told apart.
    if (s.size() >= 3 && s[0] == "Users" && jellyfin &&
        options_.userRoutes == UserRoutes::documentedOnly)
        return HttpReply::text("no route " + request.route, 404);
    if (jellyfin) {
        const std::optional<std::string> asked = q.value("userId");
        // The older form is worked out even without a user id, with "" in its place, so a known
        // route that lacks the parameter gets 400 and an unknown path goes on to its 404.
        if (auto older = olderUserForm(s, asked.value_or(""))) {
            // On such a server the documented routes do not exist, whatever parameters they carry.
            if (options_.userRoutes == UserRoutes::legacyOnly)
                return HttpReply::text("no route " + request.route, 404);
            if (!asked)
                return HttpReply::text("userId missing", 400);
            s = std::move(*older);
        }
    }
    // From here Emby paths, older Jellyfin paths and rewritten ones look alike and share the code.
    // A rewritten path passes the next check, because its user id was compared with the token's
    // user above.
    if (s.size() >= 3 && s[0] == "Users") {
        if (!sameUser(s[1]))
            return HttpReply::text("another user", 403);
        if (s.size() == 3 && s[2] == "Views") {
            if (method != "GET")
                return wrongMethod();
            Json page = Json::object();
            page["Items"] = library_.at("Views");
            page["TotalRecordCount"] = library_.at("Views").size();
            return jsonReply(page);
        }
        if (s.size() == 3 && s[2] == "Items") {
            if (method != "GET")
                return wrongMethod();
            return itemsQuery(request, userId);
        }
        if (s.size() == 4 && s[2] == "Items" && s[3] == "Latest") {
            if (method != "GET")
                return wrongMethod();
            return latest(request, userId);
        }
        if (s.size() == 4 && s[2] == "Items" && s[3] == "Resume") {
            if (method != "GET")
                return wrongMethod();
            return resume(request, userId);
        }
        // Looked up once for the routes below that name an item; each of them checks its method
        // first and then answers 404 for null.
        const Json* item = s.size() >= 4 ? findItem(s[3]) : nullptr;
        // Has to follow Latest and Resume, which have the same shape and would otherwise be looked
        // up as item ids.
        if (s.size() == 4 && s[2] == "Items") {
            if (method != "GET")
                return wrongMethod();
            if (item == nullptr)
                return HttpReply::text("no item " + s[3], 404);
            return jsonReply(withUserData(*item, userId));
        }
        if (s.size() == 5 && s[2] == "Items" && s[4] == "UserData") {
            if (method != "POST")
                return wrongMethod();
            if (item == nullptr)
                return HttpReply::text("no item " + s[3], 404);
            if (!request.json || !request.json->is_object())
                return HttpReply::text("the body is no object", 400);
            Json& data = userDataEntry(userId, s[3]);
            // A partial update: only these keys are taken over, a key that is not sent keeps its
            // value, and others in the body are ignored. The reply holds the whole record.
            for (const char* key :
                 {"PlaybackPositionTicks", "LastPlayedDate", "Played", "IsFavorite", "PlayCount"}) {
                if (request.json->contains(key))
                    data[key] = request.json->at(key);
            }
            return jsonReply(data);
        }
        if (s.size() == 4 && (s[2] == "PlayedItems" || s[2] == "FavoriteItems")) {
            if (method != "POST" && method != "DELETE")
                return wrongMethod();
            if (item == nullptr)
                return HttpReply::text("no item " + s[3], 404);
            Json& data = userDataEntry(userId, s[3]);
            // POST sets the mark and DELETE takes it away.
            const bool on = method == "POST";
            if (s[2] == "FavoriteItems") {
                data["IsFavorite"] = on;
            } else {
                data["Played"] = on;
                // With a PlayCount of 2, marking as played gives 3 and taking the mark away gives
                // 0. Both drop the position, so the item leaves the resume list.
                data["PlayCount"] = on ? data.value("PlayCount", 0) + 1 : 0;
                data["PlaybackPositionTicks"] = 0;
            }
            return jsonReply(data);
        }
        return HttpReply::text("no route " + request.route, 404);
    }
    if (s.size() == 2 && s[0] == "Shows" && s[1] == "NextUp") {
        if (method != "GET")
            return wrongMethod();
        return nextUp(request, userId);
    }
    if (s.size() == 3 && s[0] == "Shows" && (s[2] == "Seasons" || s[2] == "Episodes")) {
        if (method != "GET")
            return wrongMethod();
        const Json* series = findItem(s[1]);
        // An id that exists but belongs to a film, a season or an episode is answered like an
        // unknown one.
        if (series == nullptr || text(*series, "Type") != "Series")
            return HttpReply::text("no series " + s[1], 404);
        return s[2] == "Seasons" ? seasons(request, s[1], userId) : episodes(request, s[1], userId);
    }
    if (s.size() == 3 && s[0] == "Items" && s[2] == "PlaybackInfo") {
        if (method != "POST")
            return wrongMethod();
        return playbackInfo(request, s[1]);
    }
    if (s.size() >= 2 && s.size() <= 3 && s[0] == "Sessions" && s[1] == "Playing") {
        // The empty string stands for the plain /Sessions/Playing, the report of a start;
        // sessionReport() tells the three reports apart by this value.
        const std::string which = s.size() == 2 ? "" : s[2];
        if (which != "" && which != "Progress" && which != "Stopped")
            return HttpReply::text("no route " + request.route, 404);
        if (method != "POST")
            return wrongMethod();
        return sessionReport(request, userId, which);
    }
    if (request.route == "/Videos/ActiveEncodings") {
        if (method != "DELETE")
            return wrongMethod();
        // Only the two parameters are checked and no state changes; a test sees the call in the
        // journal.
        if (!q.value("DeviceId") || !q.value("PlaySessionId"))
            return HttpReply::text("DeviceId and PlaySessionId are needed", 400);
        return noContent();
    }
    if (s.size() == 3 && s[0] == "Videos" && s[2] == "stream") {
        if (method != "GET")
            return wrongMethod();
        // Only an item given to serveClip() has a stream; being in the library is not enough.
        const auto clip = clips_.find(s[1]);
        if (clip == clips_.end())
            return HttpReply::text("no clip for " + s[1], 404);
        return HttpReply::bytes(clip->second.first, clip->second.second);
    }
    // The path is /Videos/{id}/{s2}/Subtitles/{s4}/0/Stream.{extension}. Only the fixed segments
    // and the extension are checked; the ids and the track segment may be anything.
    if (s.size() == 7 && s[0] == "Videos" && s[3] == "Subtitles" && s[5] == "0" &&
        s[6].rfind("Stream.", 0) == 0) {
        if (method != "GET")
            return wrongMethod();
        // "Stream." is 7 characters long, so "Stream.srt" gives "srt".
        const std::string extension = s[6].substr(7);
        const std::set<std::string> served =
            kind_ == MediaServerKind::Emby
                ? std::set<std::string>{"srt", "ass", "ssa", "vtt", "sup"}
                : std::set<std::string>{"srt", "ass", "ssa", "vtt", "pgssub"};
        if (!served.contains(extension))
            return HttpReply::text("no subtitle format " + extension, 404);
        // The same file is asked for as "sup" on Emby and as "pgssub" on Jellyfin; each server
        // refuses the other's name with 404.
        const std::string file = extension == "pgssub" ? "sup" : extension;
        return HttpReply::bytes(
            readFile(fixtureDir() + "/subtitles/stream." + QString::fromStdString(file)),
            file == "sup" ? "application/octet-stream" : "text/plain; charset=utf-8");
    }
    return HttpReply::text("no route " + request.route, 404);
}

Json& FakeMediaServer::userDataEntry(const std::string& userId, const std::string& itemId) {
    // operator[] adds a missing record as null, and the defaults are filled in only then. It is
    // therefore used where data is written; reads go through withUserData(), which adds nothing.
    Json& data = userData_[userId][itemId];
    if (data.is_null()) {
        data = Json{{"PlaybackPositionTicks", 0},
                    {"PlayCount", 0},
                    {"IsFavorite", false},
                    {"Played", false},
                    {"Key", itemId}};
    }
    return data;
}

Json FakeMediaServer::withUserData(const Json& item, const std::string& userId) const {
    // Works on a copy, as the stored items are shared by all users. A user without a record for
    // the item gets it as it is stored.
    Json out = item;
    const auto user = userData_.find(userId);
    if (user == userData_.end())
        return out;
    const auto data = user->second.find(text(item, "Id"));
    if (data != user->second.end())
        out["UserData"] = data->second;
    return out;
}

bool FakeMediaServer::isAncestor(const std::string& ancestorId, const Json& item) const {
    const Json& collections = library_.at("Collections");
    // A collection lists its members by id, and only those count: an episode is not below a
    // collection that holds just its series.
    if (collections.contains(ancestorId)) {
        const Json& members = collections.at(ancestorId);
        return std::find(members.begin(), members.end(), Json(text(item, "Id"))) != members.end();
    }
    const Json* at = &item;
    // Climbs one parent per turn: for an episode in a season of a series, the series' own parent
    // is compared in the third turn. The limit of 16 ends the climb if ParentIds form a ring.
    for (int depth = 0; depth < 16; ++depth) {
        const std::string parent = text(*at, "ParentId");
        if (parent.empty())
            return false;
        // Compared before the parent is looked up, because the parent may be a view, which has an
        // id but need not be in items_.
        if (parent == ancestorId)
            return true;
        at = findItem(parent);
        if (at == nullptr)
            return false;
    }
    return false;
}

namespace {

// A page of items as the servers send it: Jellyfin adds where the page starts.
Json itemsPage(MediaServerKind kind, Json items, std::size_t total, std::size_t start,
               bool withCount) {
    Json page = Json::object();
    page["Items"] = std::move(items);
    if (withCount)
        page["TotalRecordCount"] = total;
    if (kind == MediaServerKind::Jellyfin)
        page["StartIndex"] = start;
    return page;
}

// The StartIndex and Limit window of `found` as a page, each item made by `make`.
template <typename Items, typename Make>
Json pageOf(MediaServerKind kind, bool countRecords, const Items& found, const Query& q,
           Make make) {
    // Counts all matches before the window is cut, so a client can tell how much is left to fetch.
    const std::size_t total = found.size();
    // With 25 matches, StartIndex 20 and Limit 10 give the items 20 to 24 and a total of 25. A
    // start past the end is pulled back to the total and gives an empty page; without a Limit the
    // rest follows.
    const std::size_t start = std::min<std::size_t>(q.integer("StartIndex").value_or(0), total);
    const std::size_t limit = q.integer("Limit").value_or(total);
    Json items = Json::array();
    for (std::size_t i = start; i < total && i - start < limit; ++i)
        items.push_back(make(found[i]));
    // The total is sent only if both the server setting and the request allow it.
    return itemsPage(kind, std::move(items), total, start, countRecords && q.withCount());
}

} // namespace

HttpReply FakeMediaServer::itemsQuery(const MediaServerRequest& request,
                                      const std::string& userId) const {
    const Query q{request};
    const auto parentId = q.value("ParentId");
    const bool recursive = q.flag("Recursive").value_or(false);
    const auto types = q.list("IncludeItemTypes");
    const auto filters = q.list("Filters");
    // IsFavorite is the one filter applied; other names in the list have no effect.
    const bool favouritesOnly =
        std::find(filters.begin(), filters.end(), "IsFavorite") != filters.end();
    const auto search = q.value("SearchTerm");
    const auto minPremiere = q.value("MinPremiereDate");
    const auto maxPremiere = q.value("MaxPremiereDate");
    const auto minRating = q.number("MinCommunityRating");
    const bool presentOnly = q.presentOnly();

    std::vector<Json> found;
    for (const Json& stored : items_) {
        if (parentId) {
            // Members of a collection count as its direct children although their ParentId names
            // another place, so a collection can be opened without Recursive.
            const bool child =
                text(stored, "ParentId") == *parentId ||
                (library_.at("Collections").contains(*parentId) && isAncestor(*parentId, stored));
            if (!(recursive ? isAncestor(*parentId, stored) : child))
                continue;
        } else if (!recursive && stored.contains("ParentId")) {
            // Without a ParentId and without Recursive only the top level is listed, that is the
            // items that carry no ParentId.
            continue;
        }
        if (!shown(stored, types, presentOnly))
            continue;
        // Finds the term anywhere in the name. QString does the comparison so that case is also
        // ignored outside ASCII.
        if (search && !QString::fromStdString(text(stored, "Name"))
                           .contains(QString::fromStdString(*search), Qt::CaseInsensitive))
            continue;
        // Only the ten characters of the date are compared, so both bounds include their whole
        // day: a premiere on 2024-03-05 at 15:00 passes a maximum of 2024-03-05T00:00:00Z. An item
        // without a date fails as soon as a bound is given.
        const std::string premiere = text(stored, "PremiereDate").substr(0, 10);
        if (minPremiere && (premiere.empty() || premiere < minPremiere->substr(0, 10)))
            continue;
        if (maxPremiere && (premiere.empty() || premiere > maxPremiere->substr(0, 10)))
            continue;
        // An item without a rating fails any minimum, even 0.
        if (minRating && !(stored.contains("CommunityRating") &&
                           stored.at("CommunityRating").get<double>() >= *minRating))
            continue;
        // Joined before the favourites check and the sorting, as both read UserData.
        Json item = withUserData(stored, userId);
        if (favouritesOnly &&
            !(item.contains("UserData") && item.at("UserData").value("IsFavorite", false)))
            continue;
        found.push_back(std::move(item));
    }

    // SortBy and SortOrder: a list of fields, each with its order (the last order repeats).
    const auto sortBy = q.list("SortBy");
    auto orders = q.list("SortOrder");
    // The list must not be empty, since the comparison below indexes it with size() - 1.
    if (orders.empty())
        orders.push_back("Ascending");
    // Keys are Json values so that texts, numbers and missing values share one comparison.
    // nlohmann orders null before numbers and strings, so items without a value come first when
    // ascending and last when descending.
    const auto keyOf = [](const Json& item, const std::string& field) -> Json {
        const auto member = [&](const char* key) -> Json {
            return item.contains(key) ? item.at(key) : Json(nullptr);
        };
        // An item without a SortName is sorted by its Name. Case folding keeps upper and lower
        // case together.
        if (field == "SortName" || field == "Name") {
            std::string name =
                text(item, field == "SortName" && item.contains("SortName") ? "SortName" : "Name");
            return QString::fromStdString(name).toCaseFolded().toStdString();
        }
        if (field == "DateCreated" || field == "PremiereDate") {
            const std::string date = text(item, field.c_str());
            return date.empty() ? Json(nullptr) : Json(dateKey(date));
        }
        if (field == "DatePlayed") {
            const std::string date =
                item.contains("UserData") ? text(item.at("UserData"), "LastPlayedDate") : "";
            return date.empty() ? Json(nullptr) : Json(dateKey(date));
        }
        if (field == "PlayCount")
            return item.contains("UserData") ? item.at("UserData").value("PlayCount", 0) : 0;
        if (field == "RunTime")
            return member("RunTimeTicks");
        if (field == "ProductionYear" || field == "CommunityRating" || field == "IndexNumber" ||
            field == "ParentIndexNumber")
            return member(field.c_str());
        return nullptr; // other fields leave the order as it is
    };
    if (!sortBy.empty()) {
        // A stable sort keeps the order of items_ between equal items, so pages of the same query
        // fit together from one request to the next.
        std::stable_sort(found.begin(), found.end(), [&](const Json& a, const Json& b) {
            for (std::size_t i = 0; i < sortBy.size(); ++i) {
                // With three fields and the orders "Descending,Ascending", the third field takes
                // index min(2, 1) = 1 and is ascending. Any word other than "Descending" means
                // ascending.
                const bool descending = orders[std::min(i, orders.size() - 1)] == "Descending";
                const Json ka = keyOf(a, sortBy[i]);
                const Json kb = keyOf(b, sortBy[i]);
                // A tie goes on to the next field. Fields keyOf() does not know give null on both
                // sides and so always tie.
                if (ka == kb)
                    continue;
                return descending ? kb < ka : ka < kb;
            }
            return false;
        });
    }
    return jsonReply(pageOf(kind_, countRecords_, found, q, [](const Json& item) { return item; }));
}

HttpReply FakeMediaServer::latest(const MediaServerRequest& request,
                                  const std::string& userId) const {
    const Query q{request};
    const auto parentId = q.value("ParentId");
    const auto types = q.list("IncludeItemTypes");
    const bool presentOnly = q.presentOnly();
    std::vector<Json> found;
    for (const Json& stored : items_) {
        // Folders such as series are left out, and a ParentId is matched at any depth, without a
        // Recursive flag.
        if (stored.value("IsFolder", false) || (parentId && !isAncestor(*parentId, stored)))
            continue;
        if (!shown(stored, types, presentOnly))
            continue;
        found.push_back(withUserData(stored, userId));
    }
    std::stable_sort(found.begin(), found.end(), [](const Json& a, const Json& b) {
        // Newest first, by the padded keys, so dates with fractions of different lengths compare
        // correctly. Items without a date have an empty key and come last.
        return dateKey(text(a, "DateCreated")) > dateKey(text(b, "DateCreated"));
    });
    // The answer is a bare array and not a page: it has no total, and StartIndex is not read.
    const std::size_t limit = q.integer("Limit").value_or(found.size());
    Json list = Json::array();
    for (std::size_t i = 0; i < found.size() && i < limit; ++i)
        list.push_back(std::move(found[i]));
    return jsonReply(list);
}

HttpReply FakeMediaServer::resume(const MediaServerRequest& request,
                                  const std::string& userId) const {
    const Query q{request};
    const auto parentId = q.value("ParentId");
    const bool presentOnly = q.presentOnly();
    std::vector<Json> found;
    for (const Json& stored : items_) {
        if (parentId && !isAncestor(*parentId, stored))
            continue;
        if (presentOnly && isVirtual(stored))
            continue;
        Json item = withUserData(stored, userId);
        if (!item.contains("UserData"))
            continue;
        const Json& data = item.at("UserData");
        // Only items begun and not finished belong here. The 0LL makes value() read a long long,
        // as positions in ticks can exceed an int.
        if (data.value("PlaybackPositionTicks", 0LL) <= 0 || data.value("Played", false))
            continue;
        found.push_back(std::move(item));
    }
    // The last played comes first; a record without a LastPlayedDate has an empty key and goes to
    // the end.
    std::stable_sort(found.begin(), found.end(), [](const Json& a, const Json& b) {
        return dateKey(text(a.at("UserData"), "LastPlayedDate")) >
               dateKey(text(b.at("UserData"), "LastPlayedDate"));
    });
    return jsonReply(pageOf(kind_, countRecords_, found, q, [](const Json& item) { return item; }));
}

HttpReply FakeMediaServer::nextUp(const MediaServerRequest& request,
                                  const std::string& userId) const {
    const Query q{request};
    const bool presentOnly = q.presentOnly();
    std::vector<Json> found;
    const Json& lists = library_.at("NextUp");
    // The list and its order come from the fixture for each user and are not worked out from what
    // was played, so reports and marks do not change it. A user without a list gets an empty page.
    if (lists.contains(userId)) {
        for (const auto& id : lists.at(userId)) {
            const Json* item = findItem(id.get<std::string>());
            // Ids in the list that name no item are passed over.
            if (item != nullptr && !(presentOnly && isVirtual(*item)))
                found.push_back(withUserData(*item, userId));
        }
    }
    return jsonReply(pageOf(kind_, countRecords_, found, q, [](const Json& item) { return item; }));
}

HttpReply FakeMediaServer::seasons(const MediaServerRequest& request, const std::string& seriesId,
                                   const std::string& userId) const {
    const Query q{request};
    const bool presentOnly = q.presentOnly();
    std::vector<Json> found;
    for (const Json& stored : items_) {
        // Seasons are found by their SeriesId, not by their place in the tree, and come in the
        // order of items_.
        if (text(stored, "Type") == "Season" && text(stored, "SeriesId") == seriesId &&
            !(presentOnly && isVirtual(stored)))
            found.push_back(withUserData(stored, userId));
    }
    return jsonReply(pageOf(kind_, countRecords_, found, q, [](const Json& item) { return item; }));
}

HttpReply FakeMediaServer::episodes(const MediaServerRequest& request, const std::string& seriesId,
                                    const std::string& userId) const {
    const Query q{request};
    const bool presentOnly = q.presentOnly();
    const auto seasonId = q.value("SeasonId");
    // Pointers only, so that a long series is not copied for each request; user data is joined
    // just for the episodes on the page. The lock held by handle() keeps items_ from changing
    // meanwhile.
    std::vector<const Json*> found;
    for (const Json& stored : items_) {
        // Without a SeasonId the episodes of all seasons are listed.
        if (text(stored, "Type") == "Episode" && text(stored, "SeriesId") == seriesId &&
            (!seasonId || text(stored, "SeasonId") == *seasonId) &&
            !(presentOnly && isVirtual(stored)))
            found.push_back(&stored);
    }
    return jsonReply(
        pageOf(kind_, countRecords_, found, q, [&](const Json* item) { return withUserData(*item, userId); }));
}

HttpReply FakeMediaServer::playbackInfo(const MediaServerRequest& request,
                                        const std::string& itemId) {
    if (!request.json || !request.json->is_object())
        return HttpReply::text("the body is no object", 400);
    if (findItem(itemId) == nullptr)
        return HttpReply::text("no item " + itemId, 404);
    // An item can have a playback fixture of its own under its id; the others share the default
    // one.
    QString file = fixtureDir() + "/playback/" + QString::fromStdString(itemId) + ".json";
    if (!QFileInfo::exists(file))
        file = fixtureDir() + "/playback/default.json";
    std::string body = readFile(file);
    // The placeholders are filled in the raw text before parsing, so they also work in the middle
    // of an address.
    replaceAll(body, "{base}", baseUrl().toStdString());
    replaceAll(body, "{foreign}", options_.foreignOrigin);
    replaceAll(body, "{id}", itemId);
    // Each answer gets a new session id, "play-session-1" and then "play-session-2", even if the
    // same item is asked for again.
    replaceAll(body, "{session}", "play-session-" + std::to_string(++sessionCount_));
    Json answer = Json::parse(body);
    if (!options_.leadingMediaSource.empty() && answer.contains("MediaSources")) {
        Json& sources = answer["MediaSources"];
        const auto leading = std::find_if(sources.begin(), sources.end(), [&](const Json& source) {
            return text(source, "Id") == options_.leadingMediaSource;
        });
        // Moves the chosen source to the front and keeps the order of the others: A, B, C with C
        // leading becomes C, A, B. An id that is not among the sources changes nothing.
        if (leading != sources.end())
            std::rotate(sources.begin(), leading, leading + 1);
    }
    return jsonReply(answer);
}

HttpReply FakeMediaServer::sessionReport(const MediaServerRequest& request,
                                         const std::string& userId, const std::string& which) {
    // All three reports must name their item, also the start report, which stores nothing.
    if (!request.json || !request.json->is_object() || !request.json->contains("ItemId") ||
        !request.json->at("ItemId").is_string())
        return HttpReply::text("ItemId missing", 400);
    const Json& body = *request.json;
    const std::string itemId = body.at("ItemId").get<std::string>();
    if (findItem(itemId) == nullptr)
        return HttpReply::text("no item " + itemId, 404);
    // A start changes nothing; a stop marked failed keeps what the server holds.
    const bool failed = body.contains("Failed") && body.at("Failed") == true;
    // A report whose position is missing or no integer is still accepted with 204 but stores
    // nothing.
    if (!which.empty() && !failed && body.contains("PositionTicks") &&
        body.at("PositionTicks").is_number_integer()) {
        Json& data = userDataEntry(userId, itemId);
        data["PlaybackPositionTicks"] = body.at("PositionTicks");
        data["LastPlayedDate"] = nowText();
        // As the servers do at a stop past 90 % of the runtime: played, no position left.
        const Json* item = findItem(itemId);
        // A runtime that is missing or no integer counts as 0, meaning unknown.
        const std::int64_t runtime =
            item->contains("RunTimeTicks") && item->at("RunTimeTicks").is_number_integer()
                ? item->at("RunTimeTicks").get<std::int64_t>()
                : 0;
        // Whole numbers avoid rounding: with a runtime of 1000, position 900 gives 9000 >= 9000
        // and counts as played, 899 gives 8990 and does not. Without the check for a runtime above
        // 0, any stop on an item of unknown length would count.
        if (which == "Stopped" && runtime > 0 &&
            body.at("PositionTicks").get<std::int64_t>() * 10 >= runtime * 9) {
            data["Played"] = true;
            // Overwrites the position stored above, so resume() no longer lists the item.
            data["PlaybackPositionTicks"] = 0;
            data["PlayCount"] = data.value("PlayCount", 0) + 1;
        }
    }
    return noContent();
}

} // namespace kestro::test
