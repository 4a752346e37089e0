// SPDX-License-Identifier: GPL-3.0-or-later
// NAT-PMP (libnatpmp) first, for its answer comes at once or not at all;
// then UPnP (miniupnpc), whose discovery waits a few seconds. Either way the
// thread then sleeps until the lease wants renewing or the game stops it.
#include "net/port_mapping.h"
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <mutex>
#include <natpmp.h>
#include <poll.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// This limit bounds each NAT-PMP exchange, so a router without NAT-PMP costs at most about two
// seconds before UPnP is tried.
constexpr int NATPMP_WAIT_MS = 2000;    // a router that speaks NAT-PMP answers well within this
constexpr int UPNP_DISCOVERY_MS = 1000;   // for each kind of device it looks for, four in all
// The UPnP error checked when adding a mapping fails, reported as a router that offers only
// permanent mappings.
constexpr int UPNP_ONLY_PERMANENT = 725;

// Guards stop_asked and current, which the game's thread and the worker share.
std::mutex lock;
// Wakes the worker from its sleep between renewals when a stop is asked.
std::condition_variable woken;
std::thread worker;
bool stop_asked;
// The latest state the worker has published; port_mapping_now copies it out under the lock.
PortMapping current;

void publish(const PortMapping& m) {
    std::lock_guard<std::mutex> hold(lock);
    current = m;
}

bool stopping() {
    std::lock_guard<std::mutex> hold(lock);
    return stop_asked;
}

// Sleeps `ms`, or less when the game stops the thread; true when it did.
bool wait_or_stop(int64_t ms) {
    std::unique_lock<std::mutex> hold(lock);
    // The predicate form returns as soon as stop_asked is true and rides out spurious wake-ups;
    // the timeout gives false unless a stop was asked.
    return woken.wait_for(hold, std::chrono::milliseconds(ms), [] { return stop_asked; });
}

const char* natpmp_error(int code) {
    switch (code) {
    case NATPMP_ERR_CANNOTGETGATEWAY: return "no router (default gateway) found";
    case NATPMP_ERR_NOGATEWAYSUPPORT: return "the router does not speak it";   // its port said closed
    case NATPMP_ERR_NOTAUTHORIZED: return "the router refused";
    case NATPMP_ERR_NETWORKFAILURE: return "the router has no outside address yet";
    case NATPMP_ERR_OUTOFRESOURCES: return "the router has no mappings left";
    case NATPMP_ERR_UNSUPPORTEDVERSION:
    case NATPMP_ERR_UNSUPPORTEDOPCODE: return "the router does not map ports";
    default: return "the router's answer was an error";
    }
}

// One request answered within NATPMP_WAIT_MS (or `wait_ms`); false with why not.
bool natpmp_answer(natpmp_t& n, natpmpresp_t& answer, int wait_ms, std::string& why) {
    auto deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        // libnatpmp's call that reads an answer, or resends the request when it is due; only
        // NATPMP_TRYAGAIN means keep waiting.
        int r = readnatpmpresponseorretry(&n, &answer);
        if (r == 0) return true;
        if (r != NATPMP_TRYAGAIN) {
            why = natpmp_error(r);
            return false;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            why = "no answer";
            return false;
        }
        pollfd p{n.s, POLLIN, 0};
        // Waits on the socket at most 100 ms at a time, so resends and the deadline are both
        // checked often.
        poll(&p, 1, (int)std::min<int64_t>(left, 100));
    }
}

// Holds a NAT-PMP mapping until stopped; false (with why) when none was had.
bool map_with_natpmp(int port, int lease, std::string& why) {
    natpmp_t n;
    // Zero arguments let libnatpmp find the default gateway itself.
    int r = initnatpmp(&n, 0, 0);
    if (r < 0) {
        why = natpmp_error(r);
        return false;
    }
    natpmpresp_t answer;
    // The outside address is asked for first, so a router behind another NAT is found out before
    // any mapping is made.
    bool ok = sendpublicaddressrequest(&n) >= 0 && natpmp_answer(n, answer, NATPMP_WAIT_MS, why);
    uint32_t outside = ok ? ntohl(answer.pnu.publicaddress.addr.s_addr) : 0;
    if (ok && !public_address(outside)) {
        why = "the router's own address is not public (another NAT lies beyond it)";
        ok = false;
    }
    // The first request asks for the same port outside; each renewal asks for the port the router
    // gave last time.
    uint16_t mapped = (uint16_t)port;
    while (ok) {
        ok = sendnewportmappingrequest(&n, NATPMP_PROTOCOL_UDP, (uint16_t)port, mapped, (uint32_t)lease) >= 0 &&
             natpmp_answer(n, answer, NATPMP_WAIT_MS, why);
        if (!ok) {
            // a renewal that fails ends the mapping as the router sees it
            if (current.state == MAPPING_MAPPED) publish(PortMapping{MAPPING_REFUSED, METHOD_NATPMP, {}, "NAT-PMP: the router stopped answering"});
            break;
        }
        mapped = answer.pnu.newportmapping.mappedpublicport;
        publish(PortMapping{MAPPING_MAPPED, METHOD_NATPMP, Endpoint{outside, mapped}, ""});
        // Renews at half the lease: a lease of 3600 seconds wakes after 1,800,000 ms.
        if (wait_or_stop((int64_t)lease * 1000 / 2)) {
            // lifetime 0 gives the port back
            if (sendnewportmappingrequest(&n, NATPMP_PROTOCOL_UDP, (uint16_t)port, 0, 0) >= 0) {
                std::string ignored;
                natpmp_answer(n, answer, 1000, ignored);
            }
            break;
        }
    }
    // A mapping ever published by NAT-PMP, even one lost since, counts as had, so run does not go
    // on to UPnP.
    bool had = current.method == METHOD_NATPMP;
    closenatpmp(&n);
    return had || ok;
}

bool map_with_upnp(int port, int lease, std::string& why) {
    int error = 0;
    // Discovery waits UPNP_DISCOVERY_MS for each kind of device, so this call can block for
    // seconds; stop waits for it to finish.
    UPNPDev* devices = upnpDiscover(UPNP_DISCOVERY_MS, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    UPNPUrls urls{};
    IGDdatas data{};
    char lan[64] = "";
    // UPNP_GetValidIGD fills `lan` with this machine's address on the router's side, which becomes
    // the mapping's inside client.
    int found = devices ? UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof lan) : 0;
    freeUPNPDevlist(devices);
    if (found != 1) {
        // Any nonzero result filled `urls`, so they are freed even when the router is unusable.
        if (found) FreeUPNPUrls(&urls);
        why = found == 2 ? "the router is not connected" : "no router answered";
        return false;
    }
    char outside_text[40] = "";
    in_addr outside{};
    bool ok = UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, outside_text) == 0 &&
              inet_pton(AF_INET, outside_text, &outside) == 1;
    if (!ok) why = "the router gave no outside address";
    else if (!public_address(ntohl(outside.s_addr))) {
        why = "the router's own address is not public (another NAT lies beyond it)";
        ok = false;
    }
    std::string port_text = std::to_string(port), lease_text = std::to_string(lease);
    while (ok) {
        // The same port number is asked for inside and outside, and the lease goes as text.
        int r = UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, port_text.c_str(), port_text.c_str(), lan,
                                    "Velmora", "UDP", nullptr, lease_text.c_str());
        if (r != 0) {
            why = r == UPNP_ONLY_PERMANENT ? "the router offers only permanent mappings, which a crash would leave open"
                                           : "the router refused the mapping (UPnP error " + std::to_string(r) + ")";
            if (current.state == MAPPING_MAPPED) publish(PortMapping{MAPPING_REFUSED, METHOD_UPNP, {}, "UPnP: " + why});
            break;
        }
        publish(PortMapping{MAPPING_MAPPED, METHOD_UPNP, Endpoint{ntohl(outside.s_addr), (uint16_t)port}, ""});
        // As with NAT-PMP, renews at half the lease and removes the mapping when stopped.
        if (wait_or_stop((int64_t)lease * 1000 / 2)) {
            UPNP_DeletePortMapping(urls.controlURL, data.first.servicetype, port_text.c_str(), "UDP", nullptr);
            break;
        }
    }
    // The loop ends only through a break, so success is judged by whether a UPnP mapping was ever
    // published.
    bool had = current.method == METHOD_UPNP;
    FreeUPNPUrls(&urls);
    return had;
}

void run(int port, int lease) {
    std::string natpmp_why, upnp_why;
    // `stopping` is checked between the two methods, so a stopped thread neither starts UPnP
    // discovery nor publishes a refusal.
    if (map_with_natpmp(port, lease, natpmp_why) || stopping()) return;
    if (map_with_upnp(port, lease, upnp_why) || stopping()) return;
    // Reached only when neither method held a mapping; the reasons are joined so both can be
    // shown.
    publish(PortMapping{MAPPING_REFUSED, METHOD_NONE, {}, "NAT-PMP: " + natpmp_why + "; UPnP: " + upnp_why});
}

}  // namespace

void port_mapping_start(int port, int lease_seconds) {
    // A worker stays joinable until port_mapping_stop joins it, so a second start is ignored until
    // then, even if the first worker has finished.
    if (worker.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(lock);
        stop_asked = false;
        // Reset under the lock before the thread exists, so port_mapping_now shows "trying" at
        // once.
        current = PortMapping{MAPPING_TRYING, METHOD_NONE, {}, ""};
    }
    worker = std::thread(run, port, lease_seconds);
}

void port_mapping_stop() {
    if (!worker.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(lock);
        stop_asked = true;
    }
    woken.notify_all();
    // The join can take as long as a UPnP discovery or a NAT-PMP wait in progress, since the
    // worker checks the flag only between steps.
    worker.join();
    // Published after the join, so the worker cannot overwrite it.
    publish(PortMapping{});
}

PortMapping port_mapping_now() {
    std::lock_guard<std::mutex> hold(lock);
    return current;
}

bool public_address(uint32_t a) {
    uint32_t first = a >> 24, second = (a >> 16) & 255;
    // These cover 0.x, the 10.x private block, 127.x loopback, and everything from 224 up
    // (multicast and reserved).
    if (first == 0 || first == 10 || first == 127 || first >= 224) return false;
    if (first == 100 && second >= 64 && second < 128) return false;   // carrier-grade NAT's shared space
    if (first == 169 && second == 254) return false;
    if (first == 172 && second >= 16 && second < 32) return false;
    if (first == 192 && second == 168) return false;
    return true;
}
