/*
 * Scans mark-up for one element at a time and records where its parts lie as indices into the
 * borrowed buffer. NextElement drives it: it finds the opening tag from m_position, then the name,
 * the attributes and the closing tag, and moves m_position to the next "<". The order matters,
 * because FindAttributes and FindContent both use the name found first. Spans are inclusive at
 * both ends, except that m_closeEnd lies just past its tag; an unset or reversed pair counts as
 * empty.
 */
#include "game/help/markup_reader.h"

bool CMarkupReader::Attach(const char16_t* buffer, int length)
{
    Detach();
    if (buffer == nullptr || length < 1) return false;
    m_buffer = buffer;
    m_length = length;
    m_position = 0;
    return true;
}

void CMarkupReader::Detach()
{
    Reset();
    m_buffer = nullptr;
    m_length = 0;
    m_position = 0;
}

bool CMarkupReader::IsAttached() const
{
    // The position may equal the length: all text is read, and the remainder is then 0 characters
    // long.
    return m_buffer != nullptr && m_length >= 1 && m_position >= 0 && m_position <= m_length;
}

void CMarkupReader::SetMarks(int value)
{
    m_tagStart = m_tagEnd = m_closeStart = m_closeEnd = value;
    m_nameStart = m_nameEnd = m_attributesStart = m_attributesEnd = value;
    m_contentStart = m_contentEnd = value;
}

const char16_t* CMarkupReader::GetRemainder(int* length) const
{
    if (!IsAttached()) {
        if (length != nullptr) *length = 0;
        return nullptr;
    }
    if (length != nullptr) *length = m_length - m_position;
    return m_buffer + m_position;
}

const char16_t* CMarkupReader::RemainderPtr() const { return GetRemainder(nullptr); }

int CMarkupReader::RemainderLength() const
{
    int length = 0;
    GetRemainder(&length);
    return length;
}

bool CMarkupReader::NextElement()
{
    if (!IsAttached()) return false;
    Reset();
    m_tagStart = m_tagEnd = m_closeStart = m_closeEnd = m_position;
    const int open = FindChar(u'<', m_position, -1);
    // A failure leaves m_position where it was, so a further call would fail in the same way;
    // callers stop at the first false.
    if (open < 0) return false;
    const int close = FindChar(u'>', open + 1, -1);
    if (close < 0) return false;
    m_tagStart = open;
    m_tagEnd = close;
    // "<>" has no room for a slash: a self-closing tag needs one after its "<".
    const bool selfClosing = close - 1 > open && m_buffer[close - 1] == u'/';
    FindName(open, close, selfClosing);
    FindAttributes(open, close, selfClosing);
    if (selfClosing) {
        m_position = close + 1;
        return true;
    }
    if (!FindContent(close)) return false;
    // Loose text after the element is skipped: for "<b>Hi</b> x<c/>" m_closeEnd is 9 and the
    // position becomes 11.
    const int next = FindChar(u'<', m_closeEnd, -1);
    m_position = next >= 0 ? next : m_closeEnd;
    return true;
}

void CMarkupReader::FindName(int tagStart, int tagEnd, bool selfClosing)
{
    m_nameStart = tagStart + 1;
    m_nameEnd = selfClosing ? tagEnd - 2 : tagEnd - 1;
    // The first blank ends the name; no other white space does. For "<>" the count is 0, which
    // Range refuses, so the name stays empty.
    const int blank = FindChar(u' ', m_nameStart, m_nameEnd - m_nameStart + 1);
    if (blank >= 0) m_nameEnd = blank - 1;
}

void CMarkupReader::FindAttributes(int tagStart, int tagEnd, bool selfClosing)
{
    const int rest = SpanLength(tagStart, tagEnd) - NameLength();
    // Up to 3 characters beside the name leave no room for attributes: "<br/>" gives 5 - 2 = 3.
    // "<b />" gives 4 and passes, but its start 3 lies after its end 2, so it reads as empty.
    if (rest >= 0 && rest <= 3) return;
    // One separating blank after the name is skipped; the text never takes in the tag's own
    // closing "/" or ">", so an unquoted last value ends at the tag's end.
    m_attributesStart = m_nameEnd + 2;
    m_attributesEnd = selfClosing ? tagEnd - 2 : tagEnd - 1;
}

bool CMarkupReader::FindContent(int tagEnd)
{
    const std::u16string closing = u"</" + GetName() + u">";
    const int found = Find(closing, tagEnd + 1, -1);
    if (found < 0) return false;
    m_closeStart = found;
    m_closeEnd = found + static_cast<int>(closing.size());
    m_contentStart = tagEnd + 1;
    // For "<b></b>" this is 2 with the start at 3, a reversed pair and so empty content.
    m_contentEnd = found - 1;
    return true;
}

std::u16string CMarkupReader::GetAttribute(const std::u16string& attributes, const std::u16string& name)
{
    if (name.empty()) return {};
    const std::size_t match = attributes.find(name);
    if (match == std::u16string::npos) return {};
    const std::size_t open = attributes.find(u'"', match);
    if (open == std::u16string::npos) return {};
    const std::size_t close = attributes.find(u'"', open + 1);
    if (close == std::u16string::npos) return attributes.substr(open + 1);
    return attributes.substr(open + 1, close - open - 1);
}

bool CMarkupReader::Range(int from, int count, int* begin, int* limit) const
{
    // The limit compares count with what is left instead of adding it to from first, so a huge
    // count cannot overflow: length 10, from 7 and count 5 give a limit of 10.
    if (m_buffer == nullptr || from < 0 || from >= m_length || count == 0 || count < -1) return false;
    *begin = from;
    *limit = count == -1 || count > m_length - from ? m_length : from + count;
    return true;
}

int CMarkupReader::Find(const std::u16string& text, int from, int count) const
{
    int begin = 0;
    int limit = 0;
    if (text.empty() || !Range(from, count, &begin, &limit)) return -1;
    const int size = static_cast<int>(text.size());
    // A match has to lie wholly inside the range.
    for (int i = begin; i + size <= limit; ++i) {
        if (std::u16string::traits_type::compare(m_buffer + i, text.data(), text.size()) == 0) return i;
    }
    return -1;
}

int CMarkupReader::FindChar(char16_t character, int from, int count) const
{
    int begin = 0;
    int limit = 0;
    if (!Range(from, count, &begin, &limit)) return -1;
    for (int i = begin; i < limit; ++i) {
        if (m_buffer[i] == character) return i;
    }
    return -1;
}

std::u16string CMarkupReader::Mid(int from, int count) const
{
    int begin = 0;
    int limit = 0;
    if (!Range(from, count, &begin, &limit)) return {};
    return std::u16string(m_buffer + begin, m_buffer + limit);
}

std::u16string CMarkupReader::Span(int start, int end) const
{
    const int length = SpanLength(start, end);
    if (length == 0 || m_buffer == nullptr || end >= m_length) return {};
    return std::u16string(m_buffer + start, m_buffer + end + 1);
}
