/*
 * Collects the pieces of multi-part transfers until a set is whole, and cuts payloads into such
 * pieces. Add first lets IsRefused deal with transfers of too many pieces, then validates the
 * numbers, finds or starts the set and fills one slot. Sets and refusals live in two lists, both
 * capped at kMaxSets by dropping the oldest; later pieces of a dropped set are rejected until a
 * first piece starts it again.
 */
#include "transport/protocol/piece_store.h"

#include "transport/model/net_message.h"
#include "transport/protocol/base64.h"

#include <algorithm>

std::optional<PartNumbers> ReadPartText(std::string_view text)
{
    const std::size_t slash = text.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const long part = ReadDecimal(text.data(), slash);
    const long count = ReadDecimal(text.data() + slash + 1, text.size() - slash - 1);
    // Compared as long, before narrowing to int: 64/64 passes, while 0/3, 4/3 and 65/65 give
    // nothing.
    if (part < 1 || part > count || count > kMaxPieces) return std::nullopt;
    return PartNumbers{static_cast<int>(part), static_cast<int>(count)};
}

bool CPieceStore::IsRefused(std::int32_t type, const std::string& name, long part, long count, Outcome* outcome)
{
    if (count <= kMaxPieces || part < 1 || part > count) return false;
    auto refused = std::find_if(m_refused.begin(), m_refused.end(), [&](const RefusedTransfer& transfer) {
        return transfer.type == type && transfer.name == name && transfer.count == count;
    });
    // A first piece starts the transfer anew, and it is refused anew.
    if (refused != m_refused.end() && part != 1) {
        outcome->result = EResult::Duplicate;
        return true;
    }
    if (refused == m_refused.end()) {
        if (m_refused.size() >= kMaxSets) m_refused.erase(m_refused.begin());
        m_refused.push_back({type, name, count});
    }
    // Whatever an earlier transfer of this name left is stale now.
    if (PieceSet* set = Find(type, name)) Erase(set);
    outcome->result = EResult::TooManyPieces;
    return true;
}

CPieceStore::Outcome CPieceStore::Add(std::int32_t type, const std::string& name, std::string_view partText,
                                      std::string_view data)
{
    Outcome outcome;
    if (const std::size_t slash = partText.rfind('/'); slash != std::string_view::npos) {
        const long part = ReadDecimal(partText.data(), slash);
        const long count = ReadDecimal(partText.data() + slash + 1, partText.size() - slash - 1);
        // Has to run before ReadPartText, which gives nothing for 3/70 just as for 0/70; here the
        // first becomes TooManyPieces while the second stays Rejected.
        if (IsRefused(type, name, part, count, &outcome)) return outcome;
    }
    const std::optional<PartNumbers> numbers = ReadPartText(partText);
    if (!numbers) return outcome;
    outcome.numbers = *numbers;

    PieceSet* set = Find(type, name);
    if (numbers->part == 1) {
        // A first piece starts a new transfer; whatever was left of an earlier one is stale.
        if (set != nullptr) Erase(set);
        // The stale set is already gone, so restarting a transfer in a full store pushes out no
        // other.
        if (m_sets.size() >= kMaxSets) m_sets.erase(m_sets.begin());
        PieceSet fresh;
        fresh.type = type;
        fresh.name = name;
        fresh.count = numbers->count;
        fresh.parts.resize(static_cast<std::size_t>(numbers->count));
        m_sets.push_back(std::move(fresh));
        set = &m_sets.back();
    } else if (set == nullptr || set->count != numbers->count) {
        return outcome;  // No transfer this piece could belong to.
    }

    std::optional<std::string>& slot = set->parts[static_cast<std::size_t>(numbers->part - 1)];
    // An empty piece still fills its slot, as the optional and not the text tells whether it came.
    // A repeat keeps the first copy and leaves the count alone.
    if (slot) {
        outcome.result = EResult::Duplicate;
        return outcome;
    }
    slot = std::string(data);
    ++set->received;
    if (set->received < set->count) {
        outcome.result = EResult::Stored;
        return outcome;
    }
    // Each slot raised the count once, so all are filled here and can be read.
    for (const std::optional<std::string>& part : set->parts)
        outcome.joined += *part;
    Erase(set);
    outcome.result = EResult::Complete;
    return outcome;
}

CPieceStore::PieceSet* CPieceStore::Find(std::int32_t type, const std::string& name)
{
    for (PieceSet& set : m_sets)
        if (set.type == type && set.name == name) return &set;
    return nullptr;
}

void CPieceStore::Erase(const PieceSet* set)
{
    // Matches by address, so the pointer must still point into m_sets; a push or an erase in
    // between makes it stale.
    m_sets.erase(std::find_if(m_sets.begin(), m_sets.end(), [set](const PieceSet& s) { return &s == set; }));
}

std::vector<std::string> SplitIntoPieces(const std::uint8_t* payload, std::uint32_t length)
{
    const std::string encoded = CBase64::EncodeText(payload, length);
    const std::size_t countWithZero = encoded.size() + 1;
    // A 10,264-byte payload encodes to 13,688 characters, 13,689 with the zero, and rounding up
    // gives 7 pieces. An empty payload still gives one empty piece.
    const std::size_t pieces = (countWithZero + kPieceCharacters - 1) / kPieceCharacters;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < pieces; ++i) {
        const std::size_t start = std::min(i * kPieceCharacters, encoded.size());
        texts.push_back(encoded.substr(start, kPieceCharacters));
    }
    return texts;
}
