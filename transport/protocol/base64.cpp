/*
 * Converts bytes to Base64 text and back, three bytes to four characters at a time. The raw Encode
 * and Decode write into buffers the caller has sized and return the count written; EncodeText and
 * DecodeText wrap them with their own storage. Decode accepts any characters, so IsEncodedText is
 * the separate check on the form of a text.
 */
#include "transport/protocol/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::uint32_t IndexOf(char character)
{
    if (character >= 'A' && character <= 'Z') return static_cast<std::uint32_t>(character - 'A');
    if (character >= 'a' && character <= 'z') return static_cast<std::uint32_t>(character - 'a' + 26);
    if (character >= '0' && character <= '9') return static_cast<std::uint32_t>(character - '0' + 52);
    if (character == '+') return 62;
    if (character == '/') return 63;
    return 0;  // "=" and anything outside the alphabet.
}

}  // namespace

std::uint32_t CBase64::Encode(const std::uint8_t* input, std::uint32_t length, char* output) const
{
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < length; i += 3) {
        const bool hasSecond = i + 1 < length;
        const bool hasThird = i + 2 < length;
        // Packs up to three bytes into 24 bits, missing ones as zero, then cuts them into 6-bit
        // indexes. "Ma" packs to 0x4D6100, giving indexes 19, 22 and 4, so "TWE" before padding.
        const std::uint32_t value = (static_cast<std::uint32_t>(input[i]) << 16) |
                                    (hasSecond ? static_cast<std::uint32_t>(input[i + 1]) << 8 : 0) |
                                    (hasThird ? static_cast<std::uint32_t>(input[i + 2]) : 0);
        output[written++] = kAlphabet[value >> 18];
        output[written++] = kAlphabet[(value >> 12) & 63];
        if (hasSecond) output[written++] = kAlphabet[(value >> 6) & 63];
        if (hasThird) output[written++] = kAlphabet[value & 63];
    }
    // One leftover byte produced two characters and two leftover bytes three; the padding fills
    // the last group to four.
    if (length % 3 == 1) {
        output[written++] = '=';
        output[written++] = '=';
    } else if (length % 3 == 2) {
        output[written++] = '=';
    }
    // The terminating zero is included in the returned count.
    output[written++] = '\0';
    return written;
}

std::uint32_t CBase64::Decode(const char* input, std::uint32_t length, std::uint8_t* output) const
{
    std::uint32_t written = 0;
    // Each started group yields three bytes, padding included: "TQ==" decodes to 'M' followed by
    // two zero bytes. A caller needing the exact length must get it elsewhere.
    for (std::uint32_t i = 0; i < length; i += 4) {
        std::uint32_t value = 0;
        for (std::uint32_t k = 0; k < 4; ++k)
            value = (value << 6) | (i + k < length ? IndexOf(input[i + k]) : 0);
        output[written++] = static_cast<std::uint8_t>(value >> 16);
        output[written++] = static_cast<std::uint8_t>((value >> 8) & 255);
        output[written++] = static_cast<std::uint8_t>(value & 255);
    }
    return written;
}

std::string CBase64::EncodeText(const std::uint8_t* input, std::uint32_t length)
{
    std::string text(EncodedSize(length), '\0');
    const std::uint32_t count = CBase64().Encode(input, length, text.data());
    // Drops the terminating zero that Encode counted; empty input has a count of 1 and gives an
    // empty text.
    text.resize(count - 1);
    return text;
}

std::vector<std::uint8_t> CBase64::DecodeText(const std::string& text)
{
    const auto length = static_cast<std::uint32_t>(text.size());
    std::vector<std::uint8_t> bytes(DecodedSize(length));
    bytes.resize(CBase64().Decode(text.data(), length, bytes.data()));
    return bytes;
}

bool CBase64::IsEncodedText(const std::string& text)
{
    const std::size_t pad = text.find('=');
    const std::size_t body = pad == std::string::npos ? text.size() : pad;
    // From the first "=" on, at most two characters may follow and all must be "=": "TQ==" passes,
    // "TQ=a" does not. Empty text passes, and the total length is not tested.
    if (text.size() - body > 2 || text.find_first_not_of('=', body) != std::string::npos) return false;
    for (std::size_t i = 0; i < body; ++i) {
        const char c = text[i];
        const bool inAlphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!inAlphabet) return false;
    }
    return true;
}
