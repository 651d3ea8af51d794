#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kestro::test {

// The warnings that the app's own QML files print while it lives: a view that lays itself out
// in a loop, loops a binding or binds a value of the wrong type says so only there.
class QmlWarnings {
public:
    QmlWarnings() {
        QMutexLocker lock(&mutex_);
        current_ = this;
        previous_ = qInstallMessageHandler(&QmlWarnings::handle);
    }
    ~QmlWarnings() {
        qInstallMessageHandler(previous_);
        QMutexLocker lock(&mutex_);
        current_ = nullptr;
    }
    QmlWarnings(const QmlWarnings&) = delete;
    QmlWarnings& operator=(const QmlWarnings&) = delete;

    QStringList lines() const {
        QMutexLocker lock(&mutex_);
        return lines_;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && text.contains(QStringLiteral("qrc:/qt/qml/Kestro/"))) {
            QMutexLocker lock(&mutex_);
            if (current_)
                current_->lines_ << text;
        }
        if (previous_)
            previous_(type, context, text);
    }

    static inline QMutex mutex_;
    static inline QmlWarnings* current_ = nullptr;
    static inline QtMessageHandler previous_ = nullptr;
    QStringList lines_;
};

} // namespace kestro::test
