/*
 * Test double for the source manager: connection tests run through a real adapter, while adds and
 * updates only land in two vectors that a test can inspect afterwards.
 */
#pragma once

#include <vector>

#include "domain/sources/registry/source_registry.h"
#include "support/unscripted_sources.h"

namespace kestro::test {

// Tests a source with its kind's real adapter from the registry, and keeps what is stored.
class RegistryTestingManager : public UnscriptedSourceManager {
public:
    std::vector<MediaSource> added;
    std::vector<MediaSource> updated;

    QCoro::Task<ConnectionResult> testConnection(MediaSource source) override {
        // The lookup result is dereferenced unchecked, so the source's kind must be registered
        // before this runs.
        const std::shared_ptr<SourceAdapter> adapter =
            SourceRegistry::instance().lookup(toWire(source.type))->createAdapter(source, AdapterContext{});
        QCoro::Task<ConnectionResult> testing = adapter->testConnection();
        const ConnectionResult result = co_await std::move(testing);
        // The result is already held in a local, so the adapter can be disposed before the caller
        // resumes.
        QCoro::Task<> disposing = adapter->dispose();
        co_await std::move(disposing);
        co_return result;
    }
    QCoro::Task<> addSource(MediaSource source) override {
        added.push_back(std::move(source));
        co_return;
    }
    QCoro::Task<> updateSource(MediaSource source, std::optional<CredentialStatus>) override {
        updated.push_back(std::move(source));
        co_return;
    }
};

} // namespace kestro::test
