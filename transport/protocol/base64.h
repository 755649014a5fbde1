// Standard base64 (RFC 4648 alphabet, "=" pad) for raw payloads that must travel as frame text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CBase64 {
public:
    virtual ~CBase64() = default;
    // Writes the encoding and a terminating zero; returns the characters plus the zero. The output
    // needs EncodedSize(length) bytes (callers may size it at 2 * length + 3).
    std::uint32_t Encode(const std::uint8_t* input, std::uint32_t length, char* output) const;
    // Writes 3 bytes per group of 4 characters, a short final group read as if padded with "=";
    // the count includes the zero bytes the pad characters stand for. Characters outside the
    // alphabet count as zero bits. The output needs DecodedSize(length) bytes.
    std::uint32_t Decode(const char* input, std::uint32_t length, std::uint8_t* output) const;

    static std::uint32_t EncodedSize(std::uint32_t length) { return (length + 2) / 3 * 4 + 1; }
    static std::uint32_t DecodedSize(std::uint32_t length) { return (length + 3) / 4 * 3; }

    // Conveniences: the text without its zero, and the decoded bytes including the pad zeros.
    static std::string EncodeText(const std::uint8_t* input, std::uint32_t length);
    static std::vector<std::uint8_t> DecodeText(const std::string& text);
    // Whether the text is what an encoder writes: alphabet characters, then at most two "=".
    static bool IsEncodedText(const std::string& text);
};
