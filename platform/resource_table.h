// The program's resources: byte blobs (skin containers, sounds, help text) and the string table,
// linked into the program as generated sources. Each generated source registers its blobs at
// start-up with a static registrar object; the resource calls (platform/resources.h) look them up.
// Registered bytes are not copied: they must stay valid (static storage) while registered.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

// Where a blob's bytes lie, which says whether their pages may be dropped from memory once read.
enum class EResourceBytes {
    // Anywhere (writable or heap memory included): kept as they are.
    Memory,
    // Linked into the program's read-only data, starting on a page boundary: pages never written,
    // which read back the same from the program file. Padding the last page keeps a release
    // (ReleaseProgramResourcePages) from dropping other data's pages, which would be read in again.
    ProgramImage,
};

// Registers one blob for as long as the object lives. A second blob of the same type and id
// replaces the first while it lives.
class CResourceRegistrar {
public:
    // type: a type name such as u"SKINDAT"; compared without regard to ASCII case.
    CResourceRegistrar(const char16_t* type, UINT id, const void* data, std::size_t size,
                       EResourceBytes bytes = EResourceBytes::Memory);
    ~CResourceRegistrar();
    CResourceRegistrar(const CResourceRegistrar&) = delete;
    CResourceRegistrar& operator=(const CResourceRegistrar&) = delete;

private:
    const void* m_entry = nullptr;  // The table entry this object registered.
};

struct SStringTableEntry {
    UINT id = 0;
    const char16_t* text = nullptr;  // Zero-terminated.
};

// Registers string-table texts for as long as the object lives.
class CStringTableRegistrar {
public:
    CStringTableRegistrar(const SStringTableEntry* entries, std::size_t count);
    ~CStringTableRegistrar();
    CStringTableRegistrar(const CStringTableRegistrar&) = delete;
    CStringTableRegistrar& operator=(const CStringTableRegistrar&) = delete;

private:
    const SStringTableEntry* m_entries;
    std::size_t m_count;
};
