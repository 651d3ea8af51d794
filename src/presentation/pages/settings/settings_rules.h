#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "core/localization/app_locale.h"
#include "domain/remote_flags/remote_flags_runtime.h"
#include "domain/security/vault_status.h"
#include "presentation/widgets/tv_menu/tv_menu.h"
#include "toolkit/timestamp.h"

namespace kestro {

struct DanmakuServerEntry;
struct LocaleState;

// The settings screens' texts and choices, made from the current text tables.

// A speed or multiplier as the shortest decimal that reads back to the same number, always
// with a fraction, and "x": "1.0x", "0.75x", "1.004x".
QString speedText(double value);

// The speed menu: 0.5x to 2.0x, the 1.0 entry labelled "1x (Normal)", an entry marked when it
// lies within 0.01 of `current`.
QList<TVMenuEntry> speedMenuEntries(double current);
// The multiplier menu: 1.5x, 2.0x, 2.5x and 3.0x, marked the same way.
QList<TVMenuEntry> multiplierMenuEntries(double current);

// "3 tags" ("3 标签"): the count and the tags heading in lower case.
QString tagCountText(int count);
// "System Default" while the app follows the system, else the language's own name.
QString languageRowText(const LocaleState& state);

// The privacy page for the interface's language ("/kestro/zh/privacy/" for Chinese,
// "/kestro/privacy/" otherwise) below `baseUrl`; nothing without a base.
std::optional<QUrl> privacyPolicyUrl(const QString& baseUrl, AppLocale locale);
// "mailto:" the support address; nothing without one.
std::optional<QUrl> feedbackUrl(const QString& supportEmail);
// This build's privacy base and support address.
QString privacyBaseUrl();
QString supportEmail();

// The credential vault's protection and health: "System secure storage · Temporarily
// unavailable", "Checking…" without a summary, "Enabled" when neither part applies.
QString credentialStorageLabel(const std::optional<VaultSummary>& summary);
// Where the key that unlocks saved secrets lives, by the summary's protection.
QString credentialStorageKeySentence(const std::optional<VaultSummary>& summary);

// An update check's time against `now`: "Just now" below one minute (and in the future),
// then minutes, hours below one day, days; a text that is no ISO-8601 time comes back as it is.
QString updateCheckAgeText(const QString& iso, Timestamp now);

// The remote switches' line of the diagnostics dialog.
QString remoteFlagsStatusLabel(const RemoteFlagsStatus& status);

// A crash record's local time: "03-07 09:05:03", and with the year "2026-03-07 09:05:03".
QString formatDateTimeShort(qint64 ms);
QString formatDateTimeFull(qint64 ms);
// The severity of an exit reason: "error" (crashes), "warning" (ANR, memory) or "muted".
QString reasonSeverity(const QString& reasonName);

// A comment server's row: the built-ins by their fixed names ("弹弹play", "弹幕聚合", else the
// id), a user server by its own. The subtitle: "Built-in"; else the base URL, with " · " and
// the credential badge when its header value cannot be used now.
QString danmakuServerTitle(const DanmakuServerEntry& entry);
QString danmakuServerSubtitle(const DanmakuServerEntry& entry);

// The share's countdown: minutes ":" two-digit seconds, never below "0:00".
QString shareCountdownText(int remainingSeconds);

} // namespace kestro
