/*
 * Turns the registry's in-memory map into one byte image and back. SerializeRegistry puts each
 * count and length ahead of what it measures, and ParseRegistry reads the fields in the same
 * order, so a change to one needs the same change in the other. The folded map keys are not
 * stored; parsing rebuilds them from the names.
 */
#include "platform/registry_file.h"

#include "platform/base/bytes.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kMagic[8] = {'K', 'V', 'R', 'E', 'G', 0, 0, 1};

void WriteText(CByteWriter& out, const std::u16string& text)
{
    out.U16(static_cast<std::uint16_t>(text.size()));
    for (char16_t c : text) out.U16(static_cast<std::uint16_t>(c));
}

std::u16string ReadText(CByteReader& in)
{
    const std::uint16_t length = in.U16();
    std::u16string text;
    for (std::uint16_t i = 0; i < length && in.Ok(); ++i) text.push_back(static_cast<char16_t>(in.U16()));
    return text;
}

}  // namespace

std::u16string FoldRegistryName(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return folded;
}

std::vector<std::uint8_t> SerializeRegistry(const CRegistryData& data)
{
    CByteWriter out;
    out.Bytes(kMagic);
    out.U32(static_cast<std::uint32_t>(data.size()));
    // The maps iterate in order of folded name, so the order in which keys were added does not
    // show in the bytes.
    for (const auto& [folded, key] : data) {
        WriteText(out, key.name);
        out.U32(static_cast<std::uint32_t>(key.values.size()));
        for (const auto& [valueFolded, value] : key.values) {
            WriteText(out, value.name);
            out.U32(value.type);
            out.U32(static_cast<std::uint32_t>(value.data.size()));
            out.Bytes(value.data);
        }
    }
    return out.Take();
}

std::optional<CRegistryData> ParseRegistry(std::span<const std::uint8_t> bytes)
{
    CByteReader in(bytes);
    const auto magic = in.Bytes(sizeof kMagic);
    if (!in.Ok() || !std::equal(magic.begin(), magic.end(), kMagic)) return std::nullopt;
    CRegistryData data;
    const std::uint32_t keyCount = in.U32();
    // The count comes from the file, so the loop also stops at the first failed read instead of
    // running up to a count the bytes cannot back.
    for (std::uint32_t k = 0; k < keyCount && in.Ok(); ++k) {
        CRegistryKey key;
        key.name = ReadText(in);
        const std::uint32_t valueCount = in.U32();
        for (std::uint32_t v = 0; v < valueCount && in.Ok(); ++v) {
            CRegistryValue value;
            value.name = ReadText(in);
            value.type = in.U32();
            const std::uint32_t size = in.U32();
            const auto payload = in.Bytes(size);
            value.data.assign(payload.begin(), payload.end());
            // A name given twice would make the file say two things at once.
            if (!key.values.emplace(FoldRegistryName(value.name), std::move(value)).second) return std::nullopt;
        }
        // The folded copy is complete before emplace moves the key, since std::move by itself is
        // only a cast.
        if (!data.emplace(FoldRegistryName(key.name), std::move(key)).second) return std::nullopt;
    }
    // The loops merely end on a failed read, so a cut-off file is refused here, as is one with
    // bytes left over.
    if (!in.Ok() || in.Remaining() != 0) return std::nullopt;
    return data;
}
