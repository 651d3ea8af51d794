/*
 * Fakes that let a NetworkDiscoveryService run in tests without a network. CountingParts builds
 * the service's Parts from two makers: one hands out a fixed interface list, the other a thin
 * wrapper around one shared ScriptedProber. Interfaces must be filled in before parts() is called,
 * while the prober's script can still change later, because the wrapper forwards to the same
 * object. Each probe gives way to the event loop and then answers from the scripted hosts, and the
 * test reads the counters back from the shared prober.
 */
#pragma once

#include <QCoroTimer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "domain/sources/discovery/discovery_prober.h"
#include "domain/sources/discovery/network_discovery_service.h"
#include "domain/sources/discovery/network_interfaces.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/kestro_error.h"

namespace kestro::test {

// What one scripted host answers; every other host is silent.
struct ScriptedHost {
    std::set<quint16> openPorts;
    std::optional<HttpProbeAnswer> http; // nothing: the exchange fails
    std::optional<QByteArray> netbios;   // nothing: no answer in time
    // Checked before netbios, so when both are set the exchange throws and the answer is not
    // returned.
    bool netbiosFails = false;
    std::optional<QString> reverseName;
};

// A prober over scripted hosts: no packet is sent. Each probe yields to the event loop once,
// so the probes of a batch are in flight together.
class ScriptedProber final : public DiscoveryProber {
public:
    // Keyed by address text. isPortOpen only looks a host up, while the other probes use
    // operator[] and so add an empty entry for an unscripted host.
    std::map<QString, ScriptedHost> hosts;
    int inFlight = 0;
    int mostInFlight = 0;
    int portProbes = 0;
    // Added to before the probe yields, so the order is that in which queries started, not
    // finished.
    QStringList nameQueries; // "netbios 10.0.0.5", "rdns 10.0.0.5"
    bool closed = false;
    // Called as each port probe starts.
    std::function<void()> onPortProbe;
    // Probes of this host wait until release() is called.
    std::optional<QString> heldHost;
    SharedFuture<void>::Promise held;
    void release() { held.complete(); }

    QCoro::Task<bool> isPortOpen(QString host, quint16 port,
                                 std::chrono::milliseconds timeout) override {
        EXPECT_EQ(timeout, std::chrono::milliseconds(500));
        ++portProbes;
        // Counted before the first suspension: if three probes start before the loop runs again,
        // inFlight goes 1, 2, 3 and mostInFlight stays 3 after they finish.
        mostInFlight = std::max(mostInFlight, ++inFlight);
        if (onPortProbe)
            onPortProbe();
        // Even a zero sleep suspends, so the caller can start the next probe before this one
        // answers.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        // An unset heldHost equals no host, so nothing waits by default. A held probe still counts
        // as in flight, which lets a test wait for inFlight to reach 0 after release().
        if (heldHost == host) {
            const auto gate = held.future();
            co_await gate;
        }
        --inFlight;
        const auto found = hosts.find(host);
        co_return found != hosts.end() && found->second.openPorts.contains(port);
    }
    QCoro::Task<HttpProbeAnswer> httpGet(QString host, quint16 port, QString path) override {
        EXPECT_EQ(port, 8096);
        EXPECT_EQ(path, QStringLiteral("/System/Info/Public"));
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        const auto& answer = hosts[host].http;
        // The exception travels through the task, so the caller meets it at its co_await.
        if (!answer)
            throw KestroError(QStringLiteral("connection refused"));
        co_return *answer;
    }
    QCoro::Task<std::optional<QByteArray>>
    netbiosExchange(QString ip, QByteArray query, std::chrono::milliseconds timeout) override {
        EXPECT_EQ(query.size(), 50);
        EXPECT_EQ(timeout, std::chrono::seconds(1));
        nameQueries.append(QStringLiteral("netbios ") + ip);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (hosts[ip].netbiosFails)
            throw KestroError(QStringLiteral("socket closed"));
        co_return hosts[ip].netbios;
    }
    QCoro::Task<std::optional<QString>> reverseLookup(QString ip,
                                                      std::chrono::milliseconds timeout) override {
        EXPECT_EQ(timeout, std::chrono::seconds(1));
        nameQueries.append(QStringLiteral("rdns ") + ip);
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return hosts[ip].reverseName;
    }
    void close() override { closed = true; }
};

class ListedInterfaces final : public NetworkInterfaceLister {
public:
    explicit ListedInterfaces(std::vector<NetworkInterfaceAddresses> interfaces)
        : interfaces_(std::move(interfaces)) {}
    std::vector<NetworkInterfaceAddresses> list() override { return interfaces_; }

private:
    std::vector<NetworkInterfaceAddresses> interfaces_;
};

// Parts that hand out the given fakes and count how often they were made.
struct CountingParts {
    std::vector<NetworkInterfaceAddresses> interfaces;
    std::shared_ptr<ScriptedProber> prober = std::make_shared<ScriptedProber>();
    // Held by pointer so that the makers, which copy the pointer, count into the same int the test
    // reads.
    std::shared_ptr<int> listersMade = std::make_shared<int>(0);
    std::shared_ptr<int> probersMade = std::make_shared<int>(0);

    NetworkDiscoveryService::Parts parts() const {
        // The service owns what a maker returns; this wrapper forwards to the shared fake.
        class Forwarding final : public DiscoveryProber {
        public:
            explicit Forwarding(std::shared_ptr<ScriptedProber> to) : to_(std::move(to)) {}
            QCoro::Task<bool> isPortOpen(QString h, quint16 p,
                                         std::chrono::milliseconds t) override {
                return to_->isPortOpen(h, p, t);
            }
            QCoro::Task<HttpProbeAnswer> httpGet(QString h, quint16 p, QString path) override {
                return to_->httpGet(h, p, path);
            }
            QCoro::Task<std::optional<QByteArray>>
            netbiosExchange(QString ip, QByteArray q, std::chrono::milliseconds t) override {
                return to_->netbiosExchange(ip, q, t);
            }
            QCoro::Task<std::optional<QString>>
            reverseLookup(QString ip, std::chrono::milliseconds t) override {
                return to_->reverseLookup(ip, t);
            }
            void close() override { to_->close(); }

        private:
            // Shared ownership: destroying the wrapper leaves the fake and its counters for the
            // test to read.
            std::shared_ptr<ScriptedProber> to_;
        };
        return NetworkDiscoveryService::Parts{
            [interfaces = interfaces, made = listersMade] {
                ++*made;
                return std::make_unique<ListedInterfaces>(interfaces);
            },
            [prober = prober, made = probersMade]() -> std::unique_ptr<DiscoveryProber> {
                ++*made;
                return std::make_unique<Forwarding>(prober);
            },
        };
    }
};

} // namespace kestro::test
