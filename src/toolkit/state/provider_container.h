#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "toolkit/kestro_error.h"

namespace kestro {

class ProviderContainer;

// Reading a slot that start-up or a test must provide, before it was provided.
class ProviderNotProvidedError : public KestroError {
public:
    using KestroError::KestroError;
};

namespace detail {
struct ProviderIdentity {
    const char* name;
    // Thrown by the container when a slot is read before it was provided.
    const char* missingMessage;
};
} // namespace detail

// One registry entry holding a T. An entry with a factory is created on first read; an entry
// without one is a slot that must be provided (start-up's overrides, a later subsystem).
template <typename T> class Provider {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderContainer&)>;

    Provider(const char* name, Factory factory)
        : identity_{name, nullptr}, factory_(std::move(factory)) {}
    // A slot: reading it unprovided fails with `missingMessage`.
    Provider(const char* name, const char* missingMessage) : identity_{name, missingMessage} {}

    const char* name() const { return identity_.name; }

private:
    friend class ProviderContainer;
    detail::ProviderIdentity identity_;
    Factory factory_;
};

// One entry per argument value, compared by value (the argument must be ordered).
template <typename T, typename Arg> class ProviderFamily {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderContainer&, const Arg&)>;
    ProviderFamily(const char* name, Factory factory)
        : identity_{name, nullptr}, factory_(std::move(factory)) {}
    // A family whose members are provided by a later subsystem or a test.
    ProviderFamily(const char* name, const char* missingMessage)
        : identity_{name, missingMessage} {}
    const char* name() const { return identity_.name; }

private:
    friend class ProviderContainer;
    detail::ProviderIdentity identity_;
    Factory factory_;
};

// One entry per argument value that lives only while someone holds it: `watch` hands out a
// shared handle, and the entry is torn down (its destructor runs) when the last handle goes.
template <typename T, typename Arg> class AutoDisposeFamily {
public:
    using Factory = std::function<std::shared_ptr<T>(ProviderContainer&, const Arg&)>;
    AutoDisposeFamily(const char* name, Factory factory)
        : identity_{name, nullptr}, factory_(std::move(factory)) {}
    const char* name() const { return identity_.name; }

private:
    friend class ProviderContainer;
    detail::ProviderIdentity identity_;
    Factory factory_;
};

// The global state registry: creates entries lazily, hands them out by typed accessors,
// takes overrides, and disposes entries in the reverse order of their creation.
class ProviderContainer {
public:
    ProviderContainer() = default;
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;
    ~ProviderContainer() { dispose(); }

    template <typename T> T& read(const Provider<T>& provider) {
        const Key key{&provider.identity_, {}};
        if (auto* existing = find<T>(key))
            return *existing;
        auto made = make(provider);
        return *store(key, std::move(made));
    }

    template <typename T, typename Arg>
    T& read(const ProviderFamily<T, Arg>& family, const Arg& arg) {
        const Key key{&family.identity_, familyKey(arg)};
        if (auto* existing = find<T>(key))
            return *existing;
        if (!family.factory_)
            throw ProviderNotProvidedError(missing(family.identity_));
        return *store(key, family.factory_(*this, arg));
    }

    // The live member for `arg`, created when nobody holds one.
    template <typename T, typename Arg>
    std::shared_ptr<T> watch(const AutoDisposeFamily<T, Arg>& family, const Arg& arg) {
        const Key key{&family.identity_, familyKey(arg)};
        auto found = watched_.find(key);
        if (found != watched_.end()) {
            if (auto alive = std::static_pointer_cast<T>(found->second.lock()))
                return alive;
        }
        std::shared_ptr<T> made = family.factory_(*this, arg);
        watched_[key] = made;
        return made;
    }

    // The current value of a member, without creating it.
    template <typename T, typename Arg>
    T* peek(const ProviderFamily<T, Arg>& family, const Arg& arg) const {
        return find<T>(Key{&family.identity_, familyKey(arg)});
    }

    template <typename T, typename Arg>
    void provide(const ProviderFamily<T, Arg>& family, const Arg& arg, std::shared_ptr<T> value) {
        const Key key{&family.identity_, familyKey(arg)};
        removeEntry(key);
        store(key, std::move(value));
    }

    // Provides or replaces an entry's value (start-up's overrides, tests).
    template <typename T> void provide(const Provider<T>& provider, std::shared_ptr<T> value) {
        const Key key{&provider.identity_, {}};
        removeEntry(key);
        store(key, std::move(value));
    }

    // What the provider holds, shared with the caller; none when nothing was made or provided.
    // It lets a replacement registry take over a value the old one owns.
    template <typename T> std::shared_ptr<T> shared(const Provider<T>& provider) const {
        auto found = entries_.find(Key{&provider.identity_, {}});
        return found == entries_.end() ? nullptr : std::static_pointer_cast<T>(found->second.value);
    }

    template <typename T> bool exists(const Provider<T>& provider) const {
        return entries_.contains(Key{&provider.identity_, {}});
    }

    // Drops an entry's value; it is created afresh at the next read.
    template <typename T> void invalidate(const Provider<T>& provider) {
        removeEntry(Key{&provider.identity_, {}});
    }
    template <typename T, typename Arg>
    void invalidate(const ProviderFamily<T, Arg>& family, const Arg& arg) {
        removeEntry(Key{&family.identity_, familyKey(arg)});
    }

    // Disposes every entry, newest first. The container stays usable afterwards.
    void dispose();

private:
    struct Key {
        const detail::ProviderIdentity* identity;
        QString argument;
        bool operator<(const Key& other) const {
            return identity != other.identity ? identity < other.identity
                                              : argument < other.argument;
        }
    };
    struct Entry {
        std::shared_ptr<void> value;
        std::function<void()> dispose;
        std::uint64_t order;
    };

    template <typename Arg> static QString familyKey(const Arg& arg) {
        if constexpr (std::is_convertible_v<Arg, QString>) {
            return QString(arg);
        } else if constexpr (requires { arg.familyKey(); }) {
            // Record arguments spell their own key, so equal records share one member.
            return arg.familyKey();
        } else {
            return QString::number(arg);
        }
    }

    template <typename T> std::shared_ptr<T> make(const Provider<T>& provider) {
        if (!provider.factory_)
            throw ProviderNotProvidedError(missing(provider.identity_));
        return provider.factory_(*this);
    }

    static QString missing(const detail::ProviderIdentity& identity) {
        return identity.missingMessage ? QString::fromUtf8(identity.missingMessage)
                                       : QStringLiteral("%1 must be provided before it is read")
                                             .arg(QString::fromUtf8(identity.name));
    }

    template <typename T> T* find(const Key& key) const {
        auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : static_cast<T*>(found->second.value.get());
    }

    template <typename T> T* store(const Key& key, std::shared_ptr<T> value) {
        T* raw = value.get();
        std::function<void()> disposer;
        if constexpr (requires(T & t) { t.dispose(); }) {
            disposer = [raw] { raw->dispose(); };
        }
        entries_[key] = Entry{std::move(value), std::move(disposer), nextOrder_++};
        return raw;
    }

    void removeEntry(const Key& key);

    std::map<Key, Entry> entries_;
    std::map<Key, std::weak_ptr<void>> watched_;
    std::uint64_t nextOrder_ = 0;
};

} // namespace kestro
