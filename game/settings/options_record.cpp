/*
 * Turns the options record into its stored bytes and back, one field at a time. Both functions
 * must go through the fields in the same order and with the same widths, since nothing in the
 * bytes marks where a field starts.
 */
#include "game/settings/options_record.h"

#include "platform/base/bytes.h"

#include <algorithm>

std::vector<std::uint8_t> WriteOptionsRecord(const OptionsRecord& record)
{
    CByteWriter writer;
    writer.U8(record.sound);
    writer.U8(record.showTimer);
    writer.Utf16Field(record.userName, kNameFieldUnits);
    // Written as the record holds it; the settings zero this field in a copy before they save.
    writer.Utf16Field(record.password, kNameFieldUnits);
    writer.U8(record.rememberMe);
    writer.U8(record.reserved1);
    writer.Utf16Field(record.guestName, kNameFieldUnits);
    writer.U8(record.guest);
    writer.U8(record.aimHint);
    writer.U8(record.advanced);
    writer.U8(record.nineBall);
    writer.U8(record.chatOn);
    writer.U8(record.sharePicture);
    // The six flags from guest on fill bytes 484 to 489, so this starts at 490 and avatarIndex at
    // 492, with no padding.
    writer.U16(record.reserved2);
    writer.I32(record.avatarIndex);
    for (const auto& phrase : record.phrases)
        writer.Utf16Field(phrase, kPhraseUnits);
    writer.I32(record.reserved3);
    return writer.Take();
}

void ReadOptionsRecord(std::span<const std::uint8_t> bytes, OptionsRecord& record)
{
    // The stored bytes laid over the current record, as a shorter value fills only its start.
    std::vector<std::uint8_t> merged = WriteOptionsRecord(record);
    // With 100 stored bytes, only the two flags and the first 49 units of userName are replaced;
    // of 3,000 bytes the last 100 are dropped.
    std::copy_n(bytes.begin(), std::min(bytes.size(), merged.size()), merged.begin());

    CByteReader reader(merged);
    record.sound = reader.U8();
    record.showTimer = reader.U8();
    reader.Utf16Field(record.userName, kNameFieldUnits);
    reader.Utf16Field(record.password, kNameFieldUnits);
    record.rememberMe = reader.U8();
    record.reserved1 = reader.U8();
    reader.Utf16Field(record.guestName, kNameFieldUnits);
    record.guest = reader.U8();
    record.aimHint = reader.U8();
    record.advanced = reader.U8();
    record.nineBall = reader.U8();
    record.chatOn = reader.U8();
    record.sharePicture = reader.U8();
    record.reserved2 = reader.U16();
    record.avatarIndex = reader.I32();
    for (auto& phrase : record.phrases)
        reader.Utf16Field(phrase, kPhraseUnits);
    record.reserved3 = reader.I32();
}
