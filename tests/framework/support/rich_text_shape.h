// A rich text written out for comparison: characters as themselves, pictures as '#'.
#pragma once

#include "framework/text/rich_text.h"

#include <string>

inline std::u16string RichTextShape(const CKtRichText& text)
{
    std::u16string shape;
    for (auto position = text.GetHeadPosition(); position != nullptr; position = text.GetNext(position))
        shape.push_back(text.GetKind(position) == CKtRichText::KIND_GLYPH ? text.GetChar(position) : u'#');
    return shape;
}
