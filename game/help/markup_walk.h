// Walks a help text with CMarkupReader: element by element, into the content of every element
// whose content holds a "<" (a container), handing containers and leaves to a visitor.
#pragma once

class CMarkupReader;

class IMarkupVisitor {
public:
    virtual ~IMarkupVisitor() = default;
    // An element whose content holds further elements; its content is walked right after.
    virtual void OnContainer(const CMarkupReader& element) = 0;
    // Any other element (content read with GetContent).
    virtual void OnLeaf(const CMarkupReader& element) = 0;
};

// Containers nested deeper than this are reported but not entered: the help text needs four
// levels, and a deeper text must not exhaust the stack.
inline constexpr int kMarkupMaxDepth = 32;

// Walks length characters of text. A level ends at its first unfinished element (a tag without
// ">" or an element without its closing tag); the levels around it go on.
void WalkMarkup(const char16_t* text, int length, IMarkupVisitor& visitor);
