/*
 * Keeps one update in memory and answers from that copy, so the file on disk is read once per
 * Load. Load builds the bytes, signed when a key file is given, and derives the request id and
 * digest from the result. LoginFields and Answer both depend on ChunkCount, so the count announced
 * at login is also the highest chunk number accepted later.
 */
#include "tools/kuvo-server/update_offer.h"

#include "platform/update_package.h"
#include "transport/protocol/base64.h"
#include "transport/protocol/message_codes.h"

#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

bool CUpdateOffer::Load(const std::string& hostPath, int build, int minimumBuild, const std::string& signingKeyFile,
                       std::size_t chunkBytes)
{
    std::ifstream file(hostPath, std::ios::binary);
    if (!file) return false;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A chunk size of zero would make ChunkCount divide by zero, and an empty file would look like
    // no offer to HasOffer.
    if (bytes.empty() || chunkBytes == 0) return false;
    if (!signingKeyFile.empty()) {
        const std::optional<UpdateSigningKey> key = ReadUpdateSigningKeyFile(signingKeyFile);
        if (!key) return false;
        bytes = MakeUpdatePackage(bytes, *key);
        if (bytes.empty()) return false;
    }
    // Members change only from here on, after the last check that can fail, so a failed Load
    // leaves an earlier offer as it was.
    m_bytes = std::move(bytes);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
    // name.
    m_fileName = hostPath.substr(hostPath.rfind('/') + 1);
    m_build = build;
    m_minimumBuild = minimumBuild;
    m_chunkBytes = chunkBytes;
    m_requestId = "U" + std::to_string(build);
    unsigned char digest[crypto_hash_sha256_BYTES];
    // The hash covers the bytes as served, so with a signing key it is the digest of the signed
    // package and not of the file on disk.
    crypto_hash_sha256(digest, m_bytes.data(), m_bytes.size());
    m_digest.clear();
    char two[3];
    for (const unsigned char byte : digest) {
        std::snprintf(two, sizeof two, "%02x", byte);
        m_digest += two;
    }
    return true;
}

int CUpdateOffer::ChunkCount() const
{
    // Rounds up, so a short last chunk counts too: 3,073 bytes in chunks of 1,536 give (3,073 +
    // 1,535) / 1,536 = 3.
    return static_cast<int>((m_bytes.size() + m_chunkBytes - 1) / m_chunkBytes);
}

std::vector<std::string> CUpdateOffer::LoginFields(int latestBuild) const
{
    if (!HasOffer()) return {"0", std::to_string(latestBuild), "", "0", "0", "0"};
    std::vector<std::string> fields = {m_requestId,
                                       std::to_string(m_build),
                                       m_fileName,
                                       std::to_string(m_bytes.size()),
                                       std::to_string(m_minimumBuild),
                                       std::to_string(ChunkCount())};
    if (m_announceDigest) fields.push_back(m_digest);
    return fields;
}

std::unique_ptr<NetMessage> CUpdateOffer::Answer(const NetMessage& request) const
{
    // What the answer echoes is kept short, so any request's answer fits in one frame.
    constexpr std::size_t kEchoed = 32;
    const std::string id = request.ChunkCount() > 1 ? request.ChunkText(1).substr(0, kEchoed) : std::string();
    const std::string numberText = request.ChunkCount() > 2 ? request.ChunkText(2).substr(0, kEchoed) : std::string();
    const long number = request.ChunkCount() > 2 ? request.ChunkNumber(2) : 0;
    auto answer = std::make_unique<NetMessage>(request.GetType(), 2);
    // Comparing the text with the number written back accepts one spelling per chunk: "3" passes
    // and "03" does not. Text cut to 32 characters is what gets compared.
    const bool known = HasOffer() && request.ChunkCount() > 2 && request.ChunkText(0) == CodeText(kUpdateChunkRequest) &&
                       id == m_requestId && number >= 1 && number <= ChunkCount() && numberText == std::to_string(number);
    answer->GetChunks().AddText(CodeText(known ? kUpdateChunkData : kUpdateFailed).c_str());
    answer->GetChunks().AddText(id.c_str());
    answer->GetChunks().AddText(numberText.c_str());
    if (known) {
        // Chunk numbers start at 1. Chunk 3 of 3,073 bytes starts at 2 * 1,536 = 3,072 and holds
        // min(1,536, 1) = 1 byte. The range check above keeps the subtraction from wrapping.
        const std::size_t from = static_cast<std::size_t>(number - 1) * m_chunkBytes;
        const std::size_t length = std::min(m_chunkBytes, m_bytes.size() - from);
        answer->GetChunks().AddText(CBase64::EncodeText(m_bytes.data() + from, static_cast<std::uint32_t>(length)).c_str());
    }
    return answer;
}
