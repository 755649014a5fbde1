// Feeds arbitrary multi-part pieces (sender, part text, data) to the piece store: it must never
// join a set with pieces missing, hold more than its bound, or accept numbers out of range.
#include "transport/protocol/piece_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CPieceStore store;
    std::size_t position = 0;
    auto take = [&](std::size_t wanted) {
        const std::size_t length = std::min(wanted, size - position);
        std::string text(reinterpret_cast<const char*>(data + position), length);
        position += length;
        return text;
    };
    while (position + 3 <= size) {
        const std::int32_t type = (data[position] & 1) ? 8 : 10;
        const std::string name(1, static_cast<char>('a' + (data[position + 1] & 3)));
        const std::size_t partLength = data[position + 2] & 7;
        position += 3;
        const std::string part = take(partLength);
        const std::string piece = take(position < size ? data[position] % 16 : 0);
        const CPieceStore::Outcome outcome = store.Add(type, name, part, piece);
        if (outcome.result == CPieceStore::EResult::Stored || outcome.result == CPieceStore::EResult::Complete) {
            if (outcome.numbers.part < 1 || outcome.numbers.part > outcome.numbers.count ||
                outcome.numbers.count > kMaxPieces)
                std::abort();
        }
        if (outcome.result == CPieceStore::EResult::Complete && outcome.numbers.count == 1 && outcome.joined != piece)
            std::abort();
        if (store.SetCount() > CPieceStore::kMaxSets) std::abort();
    }
    return 0;
}
