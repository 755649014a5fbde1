// The loopback server's loop: its context, its two listeners and the timers that pace them.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>

struct ServerNetwork {
    asio::io_context io{1};  // One thread runs it.
    asio::ip::tcp::acceptor listener{io};
    asio::ip::tcp::acceptor tunnelListener{io};
    asio::steady_timer sweep{io};         // Idle and unread connections.
    asio::steady_timer acceptRetry{io};   // After running out of descriptors.
    asio::steady_timer tunnelAcceptRetry{io};
    // One read buffer for every connection: the loop reads one socket at a time. A connection's turn
    // is one read, so the size bounds how long a device that floods the server holds up the others
    // (a device's ping waits for a turn of every busy connection); 4 KB still holds the largest
    // frame with its POST head.
    std::array<char, 4 * 1024> readBlock{};
};
