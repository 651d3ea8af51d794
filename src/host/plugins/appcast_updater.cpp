/*
 * Fetches an RSS appcast, picks its highest version and compares it with the running build. A
 * check enters through checkForUpdates, from a caller or from the schedule_ timer, and ends in the
 * reply's finished handler, which passes the body to evaluate and the outcome to finishCheck.
 * While reply_ is set a check is running and a second is refused. The deadline and the size limit
 * leave their message in abortReason_ before they abort. Call start before changing a setting,
 * because each save writes the values held in memory over the file.
 */
#include "host/plugins/appcast_updater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <algorithm>

#include "toolkit/clock.h"

namespace kestro {

namespace {

constexpr auto kAutomaticChecksKey = "automatic_checks";
constexpr auto kLastCheckKey = "last_check";

// ---- version comparison ----

enum class PartType { number, separator, text };

// Hyphens, plus signs and digits outside ASCII count as text. "1.0-1" therefore goes on with text
// after "1.0" and ranks as older than it.
PartType typeOf(QChar c) {
    if (c >= u'0' && c <= u'9')
        return PartType::number;
    if (c == u'.')
        return PartType::separator;
    return PartType::text;
}

// Splits "1.10b2" into "1", ".", "10", "b", "2": runs of digits, runs of other text, and
// every period on its own. Whitespace only separates ("1.0 beta" is "1", ".", "0", "beta").
QStringList splitVersion(const QString& version) {
    QStringList parts;
    for (qsizetype i = 0; i < version.size();) {
        if (version.at(i).isSpace()) {
            ++i;
            continue;
        }
        const PartType type = typeOf(version.at(i));
        qsizetype end = i + 1;
        // A period never joins a run, so "1..2" yields two separators in a row, and every part
        // holds at least one character, which lets compareVersions look at its first one.
        if (type != PartType::separator) {
            while (end < version.size() && !version.at(end).isSpace() &&
                   typeOf(version.at(end)) == type) {
                ++end;
            }
        }
        parts.append(version.mid(i, end - i));
        i = end;
    }
    return parts;
}

// Digit runs of any length, compared without overflow.
int compareNumbers(const QString& a, const QString& b) {
    // Skips leading zeros but keeps the last digit, so "000" becomes "0" and not an empty run.
    // After that the longer run is the larger number, and runs of equal length compare digit by
    // digit: "007" against "10" becomes "7" against "10" and is smaller by length alone.
    qsizetype i = 0, j = 0;
    while (i < a.size() - 1 && a.at(i) == u'0')
        ++i;
    while (j < b.size() - 1 && b.at(j) == u'0')
        ++j;
    const QStringView x = QStringView(a).mid(i), y = QStringView(b).mid(j);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    const int order = x.compare(y);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// A status outside 200 to 299 is reported by its number. Failures with no status, such as a
// refused connection, and those that follow a good status use Qt's own text.
QString describeReplyFailure(QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        return QStringLiteral("The update feed answered HTTP %1").arg(status.toInt());
    }
    return reply->errorString();
}

} // namespace

// ---- Appcast ----

int Appcast::compareVersions(const QString& a, const QString& b) {
    const QStringList left = splitVersion(a), right = splitVersion(b);
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const PartType lt = typeOf(left[i].at(0)), rt = typeOf(right[i].at(0));
        // The first pair of parts that differs decides. Parts of the same type compare by value,
        // so "1.10" beats "1.9" because 10 is above 9; two separators are equal and the loop moves
        // on.
        if (lt == rt) {
            if (lt == PartType::number) {
                if (const int order = compareNumbers(left[i], right[i]))
                    return order;
            } else if (lt == PartType::text) {
                const int order = left[i].compare(right[i]);
                if (order != 0)
                    return order < 0 ? -1 : 1;
            }
            continue;
        }
        // Text ranks below numbers and separators; a number ranks above a separator.
        if (lt == PartType::text)
            return -1;
        if (rt == PartType::text)
            return 1;
        return lt == PartType::number ? 1 : -1;
    }
    if (left.size() == right.size())
        return 0;
    // All shared parts are equal, so the first extra part of the longer version decides. For
    // "1.0b1" against "1.0" it is "b": longerIsNewer is false, leftLonger is true, and the result
    // is -1. For "1.0" against "1.0.1" it is ".": longerIsNewer is true, leftLonger is false, and
    // the result is again -1.
    const bool leftLonger = left.size() > right.size();
    const QString& next = leftLonger ? left[common] : right[common];
    const bool longerIsNewer = typeOf(next.at(0)) != PartType::text;
    return (leftLonger == longerIsNewer) ? 1 : -1;
}

AppcastParseResult Appcast::parse(const QByteArray& xml, const QSet<QString>& allowedChannels) {
    const QString sparkle = QString::fromLatin1(kSparkleNamespace);
    QXmlStreamReader reader(xml);
    // Reads through the element's end tag, including text inside nested markup. Each loop below
    // relies on this: a child must be consumed whole, by this or by skipCurrentElement, before the
    // next readNextStartElement.
    const auto elementText = [&reader]() {
        return reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    };
    // Broken XML and an empty body report the reader's error; well-formed XML with another root
    // element gets the message about RSS.
    if (!reader.readNextStartElement() || reader.name() != u"rss") {
        return {std::nullopt, reader.hasError() ? reader.errorString()
                                                : QStringLiteral("The update feed is not RSS")};
    }
    bool sawChannel = false;
    QList<AppcastItem> items;
    while (reader.readNextStartElement()) {
        if (reader.name() != u"channel" || !reader.namespaceUri().isEmpty()) {
            reader.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (reader.readNextStartElement()) {
            if (reader.name() != u"item" || !reader.namespaceUri().isEmpty()) {
                reader.skipCurrentElement();
                continue;
            }
            AppcastItem item;
            QString enclosureVersion, enclosureShortVersion, channel;
            while (reader.readNextStartElement()) {
                // Names are matched together with their namespace, so a link element from another
                // vocabulary does not overwrite the item's own link. The name is a view into the
                // reader's current token and must be compared before the reader moves on.
                const bool inSparkle = reader.namespaceUri() == sparkle;
                const bool plain = reader.namespaceUri().isEmpty();
                const QStringView name = reader.name();
                if (plain && name == u"title") {
                    item.title = elementText();
                } else if (plain && name == u"link") {
                    item.link = elementText();
                } else if (plain && name == u"enclosure") {
                    const QXmlStreamAttributes attributes = reader.attributes();
                    item.enclosureUrl = attributes.value(QLatin1String("url")).toString().trimmed();
                    enclosureVersion =
                        attributes.value(sparkle, QLatin1String("version")).toString().trimmed();
                    enclosureShortVersion =
                        attributes.value(sparkle, QLatin1String("shortVersionString"))
                            .toString()
                            .trimmed();
                    reader.skipCurrentElement();
                } else if (inSparkle && name == u"version") {
                    item.version = elementText();
                } else if (inSparkle && name == u"shortVersionString") {
                    item.shortVersionString = elementText();
                } else if (inSparkle && name == u"channel") {
                    channel = elementText();
                } else {
                    reader.skipCurrentElement();
                }
            }
            // The enclosure's attributes are fallbacks. They are applied after the whole item has
            // been read, so the item's own elements win whichever comes first in the feed.
            if (item.version.isEmpty())
                item.version = enclosureVersion;
            if (item.shortVersionString.isEmpty())
                item.shortVersionString = enclosureShortVersion;
            // An item without a version cannot be ranked, so it is dropped without failing the
            // feed.
            if (item.version.isEmpty())
                continue;
            if (!channel.isEmpty() && !allowedChannels.contains(channel))
                continue;
            items.append(item);
        }
    }
    // A syntax error makes every loop above end as if its element had closed, so it has to be
    // checked here. Items read before the error are discarded, and the error takes precedence over
    // a missing channel.
    if (reader.hasError())
        return {std::nullopt, reader.errorString()};
    if (!sawChannel)
        return {std::nullopt, QStringLiteral("The update feed has no channel")};
    return {items, {}};
}

// ---- UpdaterSettings ----

QString UpdaterSettings::defaultSettingsPath() {
    // This folder depends on the application name, which must be set before the path is asked for.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/updater.conf");
}

UpdaterSettings UpdaterSettings::fromBuild() {
    return {QUrl(QString::fromUtf8(KESTRO_UPDATE_FEED_URL)), QString::fromUtf8(KESTRO_VERSION),
            defaultSettingsPath()};
}

// ---- AppcastUpdater ----

AppcastUpdater::AppcastUpdater(UpdaterSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
    deadline_.setSingleShot(true);
    schedule_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this]() {
        if (!reply_)
            return;
        // The reason is stored before the abort, because abort emits finished and that handler
        // reads it.
        abortReason_ = QStringLiteral("The update check took longer than %1 s")
                           .arg(qint64(kCheckTimeLimit.count()));
        reply_->abort();
    });
    connect(&schedule_, &QTimer::timeout, this, [this]() {
        if (!checkForUpdates())
            scheduleAutomaticCheck();
    });
}

AppcastUpdater::~AppcastUpdater() {
    if (reply_) {
        // Disconnecting comes first: abort emits finished, and its handler would otherwise emit
        // checkFinished from an object that is being destroyed.
        disconnect(reply_, nullptr, this, nullptr);
        reply_->abort();
    }
}

void AppcastUpdater::start() {
    loadSettings();
    scheduleAutomaticCheck();
}

bool AppcastUpdater::canCheckForUpdates() const {
    return settings_.feedUrl.isValid() && !settings_.feedUrl.isEmpty() && !reply_;
}

std::optional<QDateTime> AppcastUpdater::lastUpdateCheckDate() const {
    if (!lastCheckSecs_)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*lastCheckSecs_, Qt::UTC);
}

bool AppcastUpdater::setAutomaticallyChecksForUpdates(bool enabled) {
    if (!saveSettings(enabled, lastCheckSecs_)) {
        qWarning().noquote() << "[Updater] cannot write" << settings_.settingsPath;
        return false;
    }
    automaticChecks_ = enabled;
    // Turning checks off stops a waiting timer but not a running check. Turning them on starts a
    // check from the event loop at once if none is recorded or the last is a day old.
    scheduleAutomaticCheck();
    return true;
}

bool AppcastUpdater::checkForUpdates() {
    if (!canCheckForUpdates())
        return false;
    schedule_.stop();

    // The check counts from its start, as the settings tile reads it back right after.
    lastCheckSecs_ = Clock::instance().now().microsSinceEpoch / 1'000'000;
    // A failed save is only logged; the check goes on and the time still counts in memory.
    if (!saveSettings(automaticChecks_, lastCheckSecs_)) {
        qWarning().noquote() << "[Updater] cannot write" << settings_.settingsPath;
    }

    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(settings_.feedUrl);
    // This timeout restarts whenever data moves, so a slow trickle could outlast it. deadline_
    // bounds the whole check.
    request.setTransferTimeout(30'000);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Kestro/%1").arg(settings_.currentVersion));
    body_.clear();
    abortReason_.clear();
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply]() {
        body_ += reply->readAll();
        // A body of exactly kMaxFeedBytes passes and one byte more aborts. The test of
        // abortReason_ keeps a reason that is already set.
        if (body_.size() > kMaxFeedBytes && abortReason_.isEmpty()) {
            abortReason_ =
                QStringLiteral("The update feed is larger than %1 bytes").arg(kMaxFeedBytes);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply]() {
        deadline_.stop();
        reply->deleteLater();
        // Cleared before finishCheck, which arms the next check through canCheckForUpdates and
        // would find this one still running. The reply is deleted later because its own signal is
        // being handled.
        reply_ = nullptr;
        // Tested before the reply's error, since an abort also sets an error, whose general text
        // would hide the real reason.
        if (!abortReason_.isEmpty()) {
            finishCheck({UpdateCheckResult::failed, std::nullopt, abortReason_});
        } else if (reply->error() != QNetworkReply::NoError) {
            finishCheck({UpdateCheckResult::failed, std::nullopt, describeReplyFailure(reply)});
        } else {
            // Bytes may still be unread when the reply finishes, so they are added here and the
            // size is checked again.
            body_ += reply->readAll();
            finishCheck(body_.size() > kMaxFeedBytes
                            ? UpdateCheckOutcome{UpdateCheckResult::failed, std::nullopt,
                                                 QStringLiteral("The update feed is too large")}
                            : evaluate(body_));
        }
    });
    deadline_.start(kCheckTimeLimit);
    return true;
}

UpdateCheckOutcome AppcastUpdater::evaluate(const QByteArray& body) const {
    // Without an allowedChannels callback the set is empty, and only items on no named channel
    // remain.
    const AppcastParseResult parsed =
        Appcast::parse(body, allowedChannels ? allowedChannels() : QSet<QString>{});
    if (!parsed.items)
        return {UpdateCheckResult::failed, std::nullopt, parsed.error};
    // A valid feed that offers nothing for this build counts as up to date, not as a failure.
    if (parsed.items->isEmpty())
        return {UpdateCheckResult::upToDate, std::nullopt, {}};
    // Among equal versions max_element returns the first, so the item nearest the top of the feed
    // wins. It is reported even when it is not newer than this build.
    const AppcastItem newest = *std::max_element(
        parsed.items->begin(), parsed.items->end(), [](const auto& a, const auto& b) {
            return Appcast::compareVersions(a.version, b.version) < 0;
        });
    const bool newer = Appcast::compareVersions(newest.version, settings_.currentVersion) > 0;
    return {newer ? UpdateCheckResult::updateAvailable : UpdateCheckResult::upToDate, newest, {}};
}

void AppcastUpdater::finishCheck(UpdateCheckOutcome outcome) {
    body_.clear();
    switch (outcome.result) {
    case UpdateCheckResult::updateAvailable:
        qInfo().noquote() << "[Updater] version" << outcome.item->version << "is available";
        break;
    case UpdateCheckResult::upToDate:
        qInfo().noquote() << "[Updater] up to date";
        break;
    case UpdateCheckResult::failed:
        qWarning().noquote() << "[Updater] check failed:" << outcome.error;
        break;
    }
    // The next check is armed before the signal, so a slot may start another check at once, which
    // stops this timer.
    scheduleAutomaticCheck();
    emit checkFinished(outcome);
}

void AppcastUpdater::scheduleAutomaticCheck() {
    schedule_.stop();
    if (!automaticChecks_ || !canCheckForUpdates())
        return;
    const qint64 intervalMs = std::chrono::milliseconds(kCheckInterval).count();
    qint64 delayMs = 0;
    if (lastCheckSecs_) {
        const qint64 nowMs = Clock::instance().now().microsSinceEpoch / 1000;
        // Waits for what is left of the interval. A check 20 hours ago leaves 4 hours, or
        // 14,400,000 ms; one 30 hours ago gives a negative value, raised to 0. If the clock was
        // set back and the last check lies in the future, the wait is capped at 24 hours.
        delayMs = std::clamp(*lastCheckSecs_ * 1000 + intervalMs - nowMs, qint64(0), intervalMs);
    }
    schedule_.start(std::chrono::milliseconds(delayMs));
}

void AppcastUpdater::loadSettings() {
    QFile file(settings_.settingsPath);
    // Without a readable file the defaults stay: automatic checks off and no last check.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == kAutomaticChecksKey) {
            // Other spellings, such as "1" or "True", leave the current value alone. If a key
            // occurs twice, the last valid line counts.
            if (value == "true" || value == "false")
                automaticChecks_ = value == "true";
        } else if (key == kLastCheckKey) {
            const QDateTime date = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
            if (date.isValid())
                lastCheckSecs_ = date.toSecsSinceEpoch();
        }
    }
}

bool AppcastUpdater::saveSettings(bool automaticChecks, std::optional<qint64> lastCheckSecs) const {
    const QString folder = QFileInfo(settings_.settingsPath).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // Writes to a temporary file that replaces the old one on commit, so a failed save leaves the
    // previous settings intact.
    QSaveFile file(settings_.settingsPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray content =
        QByteArray(kAutomaticChecksKey) + '=' + (automaticChecks ? "true" : "false") + '\n';
    if (lastCheckSecs) {
        content += QByteArray(kLastCheckKey) + '=' +
                   QDateTime::fromSecsSinceEpoch(*lastCheckSecs, Qt::UTC)
                       .toString(Qt::ISODate)
                       .toLatin1() +
                   '\n';
    }
    file.write(content);
    // Commit also fails after an earlier write error, which is why the result of write is not
    // checked above.
    return file.commit();
}

} // namespace kestro
