/*
 * Fetches one page over plain HTTP with a blocking call built on a non-blocking socket. The URL is
 * split and checked first, then the host is resolved, the connection made, the request sent and
 * the answer collected, each socket wait having its own time limit. A failure up to the end of
 * sending gives false; after that, whatever arrived is the answer.
 */
#include "platform/web_request.h"

#include "platform/net.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

bool KtParseHttpUrl(const std::string& url, HttpUrl* out)
{
    std::string rest = url;
    const std::string scheme = "http://";
    if (rest.compare(0, scheme.size(), scheme) == 0) rest.erase(0, scheme.size());
    const std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    HttpUrl parsed;
    parsed.path = slash == std::string::npos ? "/" : rest.substr(slash);
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string::npos) {
        const std::string portText = authority.substr(colon + 1);
        char* end = nullptr;
        const long port = std::strtol(portText.c_str(), &end, 10);
        if (portText.empty() || *end != '\0' || port <= 0 || port > 65535) return false;
        parsed.port = static_cast<int>(port);
        authority.erase(colon);
    }
    if (authority.empty()) return false;
    // The host goes into the request line's header: refuse anything that could break it.
    for (const char character : authority + parsed.path)
        if (static_cast<unsigned char>(character) <= ' ' || character == 127) return false;
    parsed.host = authority;
    *out = parsed;
    return true;
}

bool KtHttpGet(const std::string& url, const HttpGetOptions& options, std::string* answer)
{
    HttpUrl parsed;
    if (!KtParseHttpUrl(url, &parsed)) return false;
    int error = 0;
    const std::optional<sockaddr_in> address = KtResolveIPv4(parsed.host, static_cast<std::uint16_t>(parsed.port), &error);
    if (!address) return false;

    CTcpSocket socket;
    if (!socket.Open()) return false;
    const EConnectStart start = socket.StartConnect(*address, &error);
    if (start == EConnectStart::Failed) return false;
    if (start == EConnectStart::InProgress) {
        const NetWaitItem item{socket.Fd(), EWaitFor::Write};
        // A socket also turns writable when its connection attempt has failed, so the pending
        // error must be looked at before sending.
        if (KtWaitAny(std::span(&item, 1), options.connectTimeoutMs) != 0 || socket.PendingError() != 0) return false;
    }

    const std::string request = "GET " + parsed.path + " HTTP/1.0\r\nHost: " + parsed.host + "\r\nUser-Agent: " +
                                options.userAgent + "\r\nAccept: */*\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n" +
                                options.extraHeaders + "\r\n";
    if (!socket.SendAll(request.data(), request.size(), options.sendTimeoutMs, &error)) return false;

    // One deadline covers the whole answer: each wait gets only the time that is left, so a peer
    // sending a few bytes at a time cannot stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.receiveTimeoutMs);
    std::vector<char> block(options.blockBytes);
    std::string received;
    // The size is checked between blocks, so the last block may carry the answer past the limit by
    // less than blockBytes.
    while (received.size() < options.maxAnswerBytes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const NetWaitItem item{socket.Fd(), EWaitFor::Read};
        if (left.count() <= 0 || KtWaitAny(std::span(&item, 1), static_cast<int>(left.count())) != 0) break;
        const long count = socket.Receive(block.data(), block.size(), &error);
        // Readiness can prove false; the loop then waits again within the same deadline.
        if (count < 0 && (error == EAGAIN || error == EWOULDBLOCK)) continue;
        if (count <= 0) break;
        received.append(block.data(), static_cast<std::size_t>(count));
    }
    if (answer != nullptr) *answer = std::move(received);
    // True means the request went out: the answer may still be empty, or cut short by the deadline
    // or a read error.
    return true;
}
