// Feeds arbitrary seat-data payloads to the game packet reader: it must accept or drop, never read
// outside the bytes, and whatever it accepts must pass its own checks again after a round trip.
#include "engine/game_packet.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    if (IsAvatarPicturePayload(bytes)) return 0;
    GamePacket packet;
    const int ballCount = size > 0 && (data[0] & 1) ? 10 : 16;
    if (ReadGamePacket(bytes, packet, ballCount) != EGamePacketError::None) return 0;
    if (size != kGamePacketBytes || !std::isfinite(packet.cueVelocityX) || packet.calledPocket < 0
        || packet.calledPocket > 5 || packet.phase < -1 || packet.phase > 2)
        std::abort();
    GamePacket again;
    if (ReadGamePacket(GamePacketBytes(packet), again, ballCount) != EGamePacketError::None) std::abort();
    return 0;
}
