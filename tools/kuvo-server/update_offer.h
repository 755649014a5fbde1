// The update the server offers: one update package (an installation file signed as
// platform/update_package.md describes) read at start, announced in the login reply (request id,
// build, file name, size, minimum build, chunk count and, after the fields the device has always
// read, the package's SHA-256) and served in numbered chunks of type 9, each small enough for one
// frame once in base64. Given a signing key, the server signs a plain installation file itself.
#pragma once

#include "transport/model/net_message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CUpdateOffer {
public:
    // 1,536 bytes are 2,048 base64 characters: with the frame around them well below the limit.
    static constexpr std::size_t kChunkBytes = 1536;
    // Whole base64 groups: a chunk decodes without pad bytes (only the last may carry some, which
    // the device cuts to the announced size).
    static_assert(kChunkBytes % 3 == 0);

    // Reads the file; its name (the last path component) must be a plain file name. With a signing
    // key file the file is an installation file that is offered signed with that key, else it is
    // offered as it is. False when a file cannot be read or the update file is empty.
    bool Load(const std::string& hostPath, int build, int minimumBuild, const std::string& signingKeyFile = {},
              std::size_t chunkBytes = kChunkBytes);
    bool HasOffer() const { return !m_bytes.empty(); }

    // Whether the login reply carries the package's SHA-256 after the six fields of the protocol
    // (off: the reply is the protocol's eight chunks).
    void SetAnnounceDigest(bool announce) { m_announceDigest = announce; }
    // Chunks 2 on of the login reply. Without an offer: "0", the latest build, "", "0", "0", "0".
    std::vector<std::string> LoginFields(int latestBuild) const;
    // The answer to an update request ["1", request id, chunk number]: [status, id, number, data]
    // with status "2" and the chunk in base64, or status "0" and no data for an unknown id or
    // chunk.
    std::unique_ptr<NetMessage> Answer(const NetMessage& request) const;

    int ChunkCount() const;
    const std::string& RequestId() const { return m_requestId; }
    const std::string& Digest() const { return m_digest; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::string m_fileName;
    std::string m_requestId;
    std::string m_digest;
    int m_build = 0;
    int m_minimumBuild = 0;
    std::size_t m_chunkBytes = kChunkBytes;
    bool m_announceDigest = false;
};
