#pragma once

#include <QMap>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "domain/engine/mpv_channel.h"

namespace kestro::test {

// An engine channel's backend that answers every write through the event loop, as the reply
// pump does: with the code scripted for its option (0 otherwise). It records each write with
// the number of replies delivered before it was sent, so a test sees which writes were in
// flight together.
class ReplyingBackend final : public MpvObservingBackend {
public:
    struct Write {
        QString name;
        QString value;
        int repliesBefore = 0;
        bool operator==(const Write&) const = default;
    };

    explicit ReplyingBackend(MpvChannel& channel) : channel_(channel) {}

    std::vector<Write> writes;
    // Reply codes by option name.
    QMap<QString, int> codes;
    // What reads answer, by name; a missing name reads as the empty text.
    QMap<QString, QString> values;
    std::vector<QStringList> reads;
    bool readFails = false;
    int replies = 0;

    int setAsync(quint64 replyId, const QString& name, const QString& value) override {
        writes.push_back({name, value, replies});
        const int code = codes.value(name, 0);
        QTimer::singleShot(0, &channel_, [this, replyId, code] {
            ++replies;
            channel_.deliverReply(replyId, code);
        });
        return 0;
    }
    int commandAsync(quint64, const QStringList&) override { return -1; }
    int observe(quint64, const QString&) override { return -1; }
    QCoro::Task<std::optional<MpvPropertyTexts>> read(QStringList names,
                                                      std::chrono::milliseconds) override {
        reads.push_back(names);
        if (readFails)
            co_return std::nullopt;
        MpvPropertyTexts texts;
        for (const QString& name : names)
            texts.insert(name, values.value(name));
        co_return texts;
    }

    // The writes as "name=value", in order.
    QStringList written() const {
        QStringList list;
        for (const Write& write : writes)
            list << write.name + QLatin1Char('=') + write.value;
        return list;
    }

private:
    MpvChannel& channel_;
};

} // namespace kestro::test
