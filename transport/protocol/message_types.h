// Message types the transport library treats by number, and the protocol's fixed sizes.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::int32_t MSG_SERVER_ERROR = 0;
inline constexpr std::int32_t MSG_LOGIN = 1;
inline constexpr std::int32_t MSG_TABLE_LIST = 2;
inline constexpr std::int32_t MSG_CREATE_TABLE = 3;
inline constexpr std::int32_t MSG_JOIN_TABLE = 4;
inline constexpr std::int32_t MSG_TABLE_COMMAND = 5;
inline constexpr std::int32_t MSG_TO_SEAT = 6;
inline constexpr std::int32_t MSG_STATUS = 7;
inline constexpr std::int32_t MSG_PICTURE = 8;
inline constexpr std::int32_t MSG_UPDATE = 9;
inline constexpr std::int32_t MSG_SEAT_DATA = 10;
inline constexpr std::int32_t MSG_PLAY_NOW = 11;
inline constexpr std::int32_t MSG_KEEP_ALIVE = 12;
inline constexpr std::int32_t MSG_PACKAGE_FIRST = 300;
inline constexpr std::int32_t MSG_PACKAGE_LAST = 399;

constexpr bool IsBase64PackageType(std::int32_t type) { return type >= MSG_PACKAGE_FIRST && type <= MSG_PACKAGE_LAST; }

// Every text written to the socket (frame and HTTP wrapper) and every frame read is shorter than
// this; the receive cache holds twice as much.
inline constexpr std::size_t kMaxWireText = 2500;
inline constexpr std::size_t kReceiveCacheBytes = 5000;
// Raw payloads travel as base64 pieces of at most this many characters.
inline constexpr std::size_t kPieceCharacters = 2048;
// A multi-part transfer has at most this many pieces (a 10,264-byte picture needs 7).
inline constexpr int kMaxPieces = 64;
