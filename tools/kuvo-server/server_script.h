// What a test can make the loopback server do besides speaking the protocol correctly.
#pragma once

#include <cstddef>
#include <set>
#include <string>

enum class EServerMode { Direct = 0, Tunnel = 1, Post = 2 };

struct ServerScript {
    std::set<EServerMode> refusedModes;  // Such connections are closed (a tunnel request gets 403).
    std::set<int> withheldTypes;         // Requests of these types get no answer at all.
    bool holdAnswers = false;            // Answers wait until ReleaseHeldAnswers.
    std::size_t splitWriteBytes = 0;     // Write in pieces of this many bytes (0: whole).
    std::string junkBeforeWrites;        // Sent in front of every write.
    // The proxy's answer to a tunnel request, when not the usual "200 Connection established".
    // Anything but a 200 status leaves the tunnel shut: what the device sends next is ignored.
    std::string tunnelAnswer;
};
