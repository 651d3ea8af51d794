/*
 * Runs the operations of another key store under their time limits and turns what goes wrong into
 * result values. They share one shape: check any arguments, start the inner task, await it through
 * withTimeout, then sort a timeout, a programming error and other exceptions in that order.
 * describe() has no failure type, so it answers with a JSON object instead.
 */
#include "kestro_keystore/guarded_device_key_store.h"

#include <stdexcept>

#include "toolkit/async/with_timeout.h"

namespace kestro {

namespace {

// What the inner store threw, named by its type only.
KeyStoreError unexpected() {
    // Call it only inside a catch block, while the exception to be named is still being handled.
    return KeyStoreError{KeyStoreErrorCode::other, std::nullopt, currentExceptionTypeName()};
}

const KeyStoreError kTimeout{KeyStoreErrorCode::timeout};

} // namespace

GuardedDeviceKeyStore::GuardedDeviceKeyStore(std::shared_ptr<DeviceKeyStore> inner,
                                             KeyStoreTimeouts timeouts, QObject* parent)
    : DeviceKeyStore(parent), inner_(std::move(inner)), timeouts_(timeouts) {
    // Relays the inner store's signal, so listeners can connect to the guard alone.
    connect(inner_.get(), &DeviceKeyStore::protectedDataAvailable, this,
            &DeviceKeyStore::protectedDataAvailable);
}

// Each operation: the argument checks first, then the inner call under its time limit.
// Programming errors (logic_error, ArgumentError among them) pass through; everything else the
// inner store throws becomes the operation's failure.

QCoro::Task<KeyReadResult> GuardedDeviceKeyStore::read(QString kid) {
    // Kept outside the try. As this is a coroutine, the ArgumentError reaches the caller when the
    // task is awaited, not at the call itself.
    checkKid(kid);
    try {
        QCoro::Task<KeyReadResult> call = inner_->read(kid);
        KeyReadResult result = co_await withTimeout(std::move(call), timeouts_.read);
        co_return result;
    } catch (const TimeoutError&) {
        co_return KeyUnavailable{kTimeout};
    } catch (const std::logic_error&) {
        // Without this branch the catch-all below would turn a programming error into an ordinary
        // failure.
        throw;
    } catch (...) {
        co_return KeyUnavailable{unexpected()};
    }
}

QCoro::Task<KeyWriteResult> GuardedDeviceKeyStore::write(QString kid, QByteArray dek,
                                                         SecretClass secretClass,
                                                         bool allowFileFallback) {
    checkKid(kid);
    checkDek(dek);
    try {
        QCoro::Task<KeyWriteResult> call = inner_->write(kid, dek, secretClass, allowFileFallback);
        KeyWriteResult result = co_await withTimeout(std::move(call), timeouts_.write);
        co_return result;
    } catch (const TimeoutError&) {
        // The write may still finish in the inner store after this, so a timeout does not prove
        // that the key was not stored. The 0 stands for an attempt count that was never reported.
        co_return KeyWriteFailed{kTimeout, 0};
    } catch (const std::logic_error&) {
        throw;
    } catch (...) {
        co_return KeyWriteFailed{unexpected(), 0};
    }
}

QCoro::Task<KeyDeleteResult> GuardedDeviceKeyStore::remove(QString kid) {
    checkKid(kid);
    try {
        QCoro::Task<KeyDeleteResult> call = inner_->remove(kid);
        KeyDeleteResult result = co_await withTimeout(std::move(call), timeouts_.remove);
        co_return result;
    } catch (const TimeoutError&) {
        co_return KeyDeleteFailed{kTimeout};
    } catch (const std::logic_error&) {
        throw;
    } catch (...) {
        co_return KeyDeleteFailed{unexpected()};
    }
}

QCoro::Task<KeyListResult> GuardedDeviceKeyStore::list() {
    try {
        QCoro::Task<KeyListResult> call = inner_->list();
        KeyListResult result = co_await withTimeout(std::move(call), timeouts_.list);
        co_return result;
    } catch (const TimeoutError&) {
        co_return KeyListFailed{kTimeout};
    } catch (const std::logic_error&) {
        throw;
    } catch (...) {
        co_return KeyListFailed{unexpected()};
    }
}

QCoro::Task<nlohmann::ordered_json> GuardedDeviceKeyStore::describe() {
    nlohmann::ordered_json answer;
    try {
        QCoro::Task<nlohmann::ordered_json> call = inner_->describe();
        answer = co_await withTimeout(std::move(call), timeouts_.describe);
    } catch (const TimeoutError&) {
        // The caller gets this object as a normal answer and must look for the "error" key.
        answer = {{"error", "timeout"}};
    } catch (const std::logic_error&) {
        throw;
    } catch (...) {
        answer = {{"error", "other"}};
    }
    co_return answer;
}

} // namespace kestro
