// Joins the base64 pieces of multi-part transfers. Pieces are kept by message type, name (the
// sender's seat or the picture's name) and count; only 1 <= i <= n <= kMaxPieces is accepted,
// duplicates are ignored, a new first piece replaces a stale set, and a set is joined when all its
// pieces are there. A transfer of more than kMaxPieces pieces is refused once: its first piece seen
// says so, and the others of the same transfer are ignored.
#pragma once

#include "transport/protocol/message_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct PartNumbers {
    int part = 0;
    int count = 0;
};

// Reads "i/n": i before the last "/", n after it. Nothing when the text has no "/" or the numbers
// are out of range.
std::optional<PartNumbers> ReadPartText(std::string_view text);

class CPieceStore {
public:
    // Duplicate: nothing to do (a piece held already, or a piece of a transfer refused already).
    enum class EResult { Rejected, TooManyPieces, Duplicate, Stored, Complete };
    struct Outcome {
        EResult result = EResult::Rejected;
        PartNumbers numbers;
        std::string joined;  // The data texts of parts 1..n in order, when complete.
    };

    Outcome Add(std::int32_t type, const std::string& name, std::string_view partText, std::string_view data);
    void Clear()
    {
        m_sets.clear();
        m_refused.clear();
    }
    std::size_t SetCount() const { return m_sets.size(); }

    // Bounds what a misbehaving peer can make the store hold.
    static constexpr std::size_t kMaxSets = 16;

private:
    struct PieceSet {
        std::int32_t type = 0;
        std::string name;
        int count = 0;
        int received = 0;
        std::vector<std::optional<std::string>> parts;
    };

    struct RefusedTransfer {
        std::int32_t type = 0;
        std::string name;
        long count = 0;
    };

    PieceSet* Find(std::int32_t type, const std::string& name);
    void Erase(const PieceSet* set);
    // Whether the piece belongs to a transfer with too many pieces, noting the transfer (once).
    bool IsRefused(std::int32_t type, const std::string& name, long part, long count, Outcome* outcome);

    std::vector<PieceSet> m_sets;  // Oldest first.
    std::vector<RefusedTransfer> m_refused;  // Oldest first, at most kMaxSets.
};

// Cuts a raw payload into the base64 piece texts of a multi-part transfer: n = ceil(c / 2048) where
// c counts the encoding's characters and its terminating zero (so 2,048 characters give two
// pieces, the second empty).
std::vector<std::string> SplitIntoPieces(const std::uint8_t* payload, std::uint32_t length);
