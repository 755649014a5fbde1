// The connection settings a fresh device starts with (build settings): the loopback game server,
// so a local server is reached without any setup. The stored "TM" values replace them.
#pragma once

inline constexpr const char* kDefaultServerHost = "localhost";
inline constexpr const char* kDefaultServerAddress = "127.0.0.1";
inline constexpr const char* kDefaultSecondServerAddress = "127.0.0.1";
inline constexpr const char* kDefaultBrowseAddress = "127.0.0.1";
inline constexpr int kDefaultServerPort = 800;
inline constexpr int kDefaultReconnectLimit = 10;
inline constexpr int kDefaultReconnectDelayMs = 5000;
