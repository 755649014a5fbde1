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
    // One read buffer for every connection: the loop reads one socket at a time.
    std::array<char, 16 * 1024> readBlock{};
};
