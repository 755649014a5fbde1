// The one web request the client makes: an HTTP/1.0 GET that wakes a cellular data link. Every
// step is bounded by the time-outs; the answer is read and only counted.
#pragma once

#include <cstddef>
#include <string>

struct HttpGetOptions {
    std::string userAgent;
    std::string extraHeaders;      // Each line ending in "\r\n".
    int connectTimeoutMs = 5000;
    int sendTimeoutMs = 5000;
    int receiveTimeoutMs = 5000;   // For the whole answer.
    std::size_t maxAnswerBytes = 64 * 1024;
    std::size_t blockBytes = 3200;
};

struct HttpUrl {
    std::string host;
    int port = 80;
    std::string path = "/";
};

// Accepts "http://host[:port][/path]" or "host[:port][/path]"; a bare IPv4 address asks for "/".
bool KtParseHttpUrl(const std::string& url, HttpUrl* out);
// Sends the GET and reads the answer until the peer closes, the limit or the time-out; the bytes
// read are returned in *answer. False when any step before reading fails.
bool KtHttpGet(const std::string& url, const HttpGetOptions& options, std::string* answer);
