// The connection settings the game keeps and passes to CNetClient::Open, and the client's own
// settings (ports and time-outs) that tests and local play change.
#pragma once

#include <cstdint>

struct NetClientParams {
    char hostName1[256] = {};
    char address1[16] = {};   // Dotted IPv4 text.
    char hostName2[256] = {};
    char address2[16] = {};
    char browseAddress[256] = {};  // Fetched to wake a cellular data link: a URL or a bare IPv4 address.
    std::int32_t port = 800;       // Carried, not read: the client's settings hold the ports.
    std::int32_t reconnectLimit = 5;
    std::int32_t reconnectDelayMs = 3000;
};

struct NetClientSettings {
    int serverPort = 800;   // Direct frames and HTTP POST.
    int tunnelPort = 80;    // The HTTP proxy that opens the CONNECT tunnel.
    int tickMs = 30000;                 // The control thread's time-out checks.
    int responseTimeoutMs = 60000;      // An unanswered write is followed by a keep-alive.
    int idleKeepAliveMs = 60000;        // Silence after which a logged-in client sends a keep-alive.
    int writeTimeoutMs = 2000;
    int disconnectWaitMs = 3000;
    int connMgrReadyWaitMs = 3000;
    int socketReconnectDelayMs = 500;
    int browseTimeoutMs = 5000;

    // The defaults, with the ports taken from KUVO_SERVER_PORT and KUVO_TUNNEL_PORT when set, so
    // the game can reach a local server without privileges.
    static NetClientSettings FromEnvironment();
};
