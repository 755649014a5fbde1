// A literal scanner for the help text's small tag language: it finds one element at a time in a
// wide-character buffer (name, attribute text, content, where its closing tag lies). It knows no
// quoting, entities or nesting of like-named elements; the help text is written to fit its rules.
#pragma once

#include <string>

class CMarkupReader {
public:
    CMarkupReader() = default;

    // Reads buffer (borrowed; length characters) from its start. False for a null buffer or a
    // length below 1, leaving the reader detached.
    bool Attach(const char16_t* buffer, int length);
    void Detach();
    bool IsAttached() const;

    // Sets the ten indices to -1 (SetMarks: to one value).
    void Reset() { SetMarks(-1); }
    void SetMarks(int value);

    // The text from the position on; null with 0 characters when not attached.
    const char16_t* GetRemainder(int* length) const;
    const char16_t* RemainderPtr() const;
    int RemainderLength() const;

    // Finds the next element from the position; false when there is none (or it is unfinished).
    bool NextElement();

    std::u16string GetName() const { return Span(m_nameStart, m_nameEnd); }
    std::u16string GetAttributes() const { return Span(m_attributesStart, m_attributesEnd); }
    std::u16string GetContent() const { return Span(m_contentStart, m_contentEnd); }
    int NameLength() const { return SpanLength(m_nameStart, m_nameEnd); }
    int ContentLength() const { return SpanLength(m_contentStart, m_contentEnd); }
    int TagLength() const { return SpanLength(m_tagStart, m_tagEnd); }
    bool HasTag() const { return TagLength() > 0; }
    // Index of the content's first character (-1 when unset), for reading it in place.
    int ContentStart() const { return m_contentStart; }
    const char16_t* Buffer() const { return m_buffer; }

    // The value of an attribute in an attribute text: after the first double quote that follows
    // the first occurrence of name (a plain substring), up to the next double quote or the end.
    // Empty when the name does not occur or no double quote follows it.
    static std::u16string GetAttribute(const std::u16string& attributes, const std::u16string& name);

    // Index of the first occurrence inside [from, from + count) (count -1: to the end), or -1.
    int Find(const std::u16string& text, int from, int count) const;
    int FindChar(char16_t character, int from, int count) const;
    // A copy of [from, from + count) clipped to the buffer (count -1: to the end).
    std::u16string Mid(int from, int count) const;

private:
    static int SpanLength(int start, int end) { return start >= 0 && end >= start ? end - start + 1 : 0; }
    std::u16string Span(int start, int end) const;
    // The searchable range [from, limit) for a from/count pair, clipped to the buffer.
    bool Range(int from, int count, int* begin, int* limit) const;
    void FindName(int tagStart, int tagEnd, bool selfClosing);
    void FindAttributes(int tagStart, int tagEnd, bool selfClosing);
    bool FindContent(int tagEnd);

    const char16_t* m_buffer = nullptr;
    int m_length = 0;
    int m_position = 0;
    int m_tagStart = -1;
    int m_tagEnd = -1;
    int m_closeStart = -1;
    int m_closeEnd = -1;  // Just after the closing tag's ">".
    int m_nameStart = -1;
    int m_nameEnd = -1;
    int m_attributesStart = -1;
    int m_attributesEnd = -1;
    int m_contentStart = -1;
    int m_contentEnd = -1;
};
