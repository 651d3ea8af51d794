/*
 * Helpers for updater tests: an event-loop wait that turns a signal into a return value, and
 * builders for a feed and the HTTP reply that carries it.
 */
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <optional>
#include <string>

#include "host/plugins/appcast_updater.h"
#include "support/loopback_http_server.h"

namespace kestro::test {

// Runs the event loop until the updater reports a finished check, or ten seconds pass.
inline std::optional<UpdateCheckOutcome> waitForCheck(AppcastUpdater& updater) {
    std::optional<UpdateCheckOutcome> outcome;
    QEventLoop loop;
    // The loop is the connection's context, so the lambda, which captures locals by reference, is
    // disconnected when this function returns. A check that finished before this line is not seen
    // and ends in the timeout's nullopt.
    QObject::connect(&updater, &AppcastUpdater::checkFinished, &loop,
                     [&](const UpdateCheckOutcome& finished) {
                         outcome = finished;
                         loop.quit();
                     });
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    loop.exec();
    return outcome;
}

inline std::string appcast(const std::string& items) {
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
  <channel>
    <title>Kestro</title>
)" + items +
           R"(
  </channel>
</rss>
)";
}

inline const std::string kFeedPath = "/appcast.xml";

inline test::HttpReply feedReply(std::string body, int status = 200) {
    test::HttpReply reply = test::HttpReply::text(std::move(body), status);
    reply.contentType = "application/rss+xml";
    return reply;
}

} // namespace kestro::test
