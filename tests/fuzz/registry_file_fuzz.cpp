// The registry file parser on arbitrary bytes: it must never crash, and whatever it accepts must
// write back to bytes that read the same.
#include "platform/registry_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = ParseRegistry(std::span(data, size));
    if (parsed && ParseRegistry(SerializeRegistry(*parsed)) != parsed) std::abort();
    return 0;
}
