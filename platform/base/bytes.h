// Little-endian byte records, written and read field by field so that no struct layout, padding
// or host byte order ever reaches a file or a socket.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

static_assert(std::numeric_limits<float>::is_iec559, "records carry IEEE 754 floats");

class CByteWriter {
public:
    void U8(std::uint8_t value) { m_bytes.push_back(value); }
    void U16(std::uint16_t value) { Little(value, 2); }
    void U32(std::uint32_t value) { Little(value, 4); }
    void U64(std::uint64_t value) { Little(value, 8); }
    void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void F32(float value) { U32(std::bit_cast<std::uint32_t>(value)); }
    void F64(double value) { U64(std::bit_cast<std::uint64_t>(value)); }
    void Bytes(std::span<const std::uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void Zeros(std::size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
    // A UTF-16 text field of count units, written as held: the units after the text's terminating
    // zero go out as they are (a later version may keep something there). A field without a zero
    // ends in one, so the stored text always ends within its field.
    void Utf16Field(const char16_t* field, std::size_t count)
    {
        const bool terminated = std::find(field, field + count, u'\0') != field + count;
        for (std::size_t i = 0; i < count; ++i)
            U16(terminated || i + 1 < count ? static_cast<std::uint16_t>(field[i]) : 0);
    }

    const std::vector<std::uint8_t>& Data() const { return m_bytes; }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }
    std::size_t Size() const { return m_bytes.size(); }

private:
    void Little(std::uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    std::vector<std::uint8_t> m_bytes;
};

// Reads past the end set a sticky failure and answer zeros: check Ok() once, at the end.
class CByteReader {
public:
    explicit CByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint8_t U8() { return static_cast<std::uint8_t>(Little(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Little(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Little(4)); }
    std::uint64_t U64() { return Little(8); }
    std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }
    double F64() { return std::bit_cast<double>(U64()); }
    std::span<const std::uint8_t> Bytes(std::size_t count)
    {
        if (!Has(count)) return {};
        std::span<const std::uint8_t> out = m_bytes.subspan(m_position, count);
        m_position += count;
        return out;
    }
    void Skip(std::size_t count) { (void)Bytes(count); }
    // Reads a field of count UTF-16 units into out (count entries) as stored, units after the
    // terminating zero included; a field without a zero gets one in its last unit, so the text
    // always ends within the field.
    void Utf16Field(char16_t* out, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<char16_t>(U16());
        if (count > 0 && std::find(out, out + count, u'\0') == out + count) out[count - 1] = 0;
    }

    bool Ok() const { return m_ok; }
    std::size_t Position() const { return m_position; }
    std::size_t Remaining() const { return m_bytes.size() - m_position; }

private:
    bool Has(std::size_t count)
    {
        if (!m_ok || count > m_bytes.size() - m_position) {
            m_ok = false;
            return false;
        }
        return true;
    }
    std::uint64_t Little(int count)
    {
        if (!Has(static_cast<std::size_t>(count))) return 0;
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= static_cast<std::uint64_t>(m_bytes[m_position + static_cast<std::size_t>(i)]) << (8 * i);
        m_position += static_cast<std::size_t>(count);
        return value;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
    bool m_ok = true;
};
