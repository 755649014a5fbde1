/*
 * Keeps two process-wide tables, blobs by type and id and texts by id, filled and emptied by the
 * registrar objects and read by the resource calls. One mutex guards both tables. A resource
 * handle is the address of the table entry itself, so FindResourceW needs the lock, while
 * LoadResource and SizeofResource read the entry without it and depend on its registrar still
 * being alive.
 */
#include "platform/resources.h"

#include "platform/errors.h"
#include "platform/resource_table.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct KtResourceInfo {
    const void* data = nullptr;
    std::size_t size = 0;
    EResourceBytes bytes = EResourceBytes::Memory;
};

namespace {

using CResourceKey = std::pair<std::u16string, UINT>;

// Several registrations of one key stack up; the newest one answers.
struct CTables {
    std::mutex mutex;
    // The newest registration is last in its vector. The destructors erase a key once its vector
    // is empty, so a lookup that finds a key can call back() without a check.
    std::map<CResourceKey, std::vector<KtResourceInfo*>> blobs;
    std::map<UINT, std::vector<const char16_t*>> strings;
};

// Built on first use, so registrars of any source file may run before or after this one's statics.
CTables& Tables()
{
    static CTables* tables = new CTables;  // Never destroyed: registrars unregister during exit.
    return *tables;
}

std::u16string FoldType(const char16_t* type)
{
    std::u16string folded;
    for (; *type != 0; ++type)
        folded.push_back(*type >= u'a' && *type <= u'z' ? static_cast<char16_t>(*type - u'a' + u'A') : *type);
    return folded;
}

// The numeric id a resource name stands for: MAKEINTRESOURCEW(id) or the text "#id".
bool NameToId(LPCWSTR name, UINT* id)
{
    // This test comes first because a numeric name is no address: reading name[0] from it would
    // fault.
    if (IS_INTRESOURCE(name)) {
        *id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
        return true;
    }
    if (name[0] != u'#' || name[1] == 0) return false;
    UINT value = 0;
    for (const char16_t* c = name + 1; *c != 0; ++c) {
        // Testing value before it is multiplied keeps it from overflowing however many digits
        // follow: it is at most 65535 here, so at most 655359 after the step. "#65536" passes
        // every digit and is refused by the final comparison.
        if (*c < u'0' || *c > u'9' || value > 0xFFFF) return false;
        value = value * 10 + static_cast<UINT>(*c - u'0');
    }
    *id = value;
    return value <= 0xFFFF;
}

// A numeric type shares the key space of the texts: 10 becomes "#10", the key a registrar given
// the text u"#10" uses.
std::u16string TypeKey(LPCWSTR type)
{
    if (!IS_INTRESOURCE(type)) return FoldType(type);
    const std::string digits = std::to_string(reinterpret_cast<std::uintptr_t>(type));
    return u"#" + std::u16string(digits.begin(), digits.end());
}

}  // namespace

CResourceRegistrar::CResourceRegistrar(const char16_t* type, UINT id, const void* data, std::size_t size,
                                       EResourceBytes bytes)
{
    // Allocated on its own so that its address, which serves as the handle, stays the same when
    // the vector of pointers grows.
    auto* entry = new KtResourceInfo{data, size, bytes};
    m_entry = entry;
    CTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    tables.blobs[{FoldType(type), id}].push_back(entry);
}

CResourceRegistrar::~CResourceRegistrar()
{
    CTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    // The object keeps only the entry's address, not its key, so each stack is searched for it.
    for (auto it = tables.blobs.begin(); it != tables.blobs.end(); ++it) {
        auto& stack = it->second;
        auto found = std::find(stack.begin(), stack.end(), m_entry);
        if (found == stack.end()) continue;
        stack.erase(found);
        if (stack.empty()) tables.blobs.erase(it);
        // Leaving at once is required: when the key was erased above, the iterator is no longer
        // valid to advance.
        break;
    }
    delete static_cast<const KtResourceInfo*>(m_entry);
}

CStringTableRegistrar::CStringTableRegistrar(const SStringTableEntry* entries, std::size_t count)
    : m_entries(entries), m_count(count)
{
    CTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    for (std::size_t i = 0; i < count; ++i)
        tables.strings[entries[i].id].push_back(entries[i].text);
}

// Reads the entries array again to find what to remove, so the array must outlive this object with
// its ids and text pointers unchanged. Texts are matched by address, not by content.
CStringTableRegistrar::~CStringTableRegistrar()
{
    CTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    for (std::size_t i = 0; i < m_count; ++i) {
        auto it = tables.strings.find(m_entries[i].id);
        if (it == tables.strings.end()) continue;
        auto& stack = it->second;
        auto found = std::find(stack.begin(), stack.end(), m_entries[i].text);
        if (found != stack.end()) stack.erase(found);
        if (stack.empty()) tables.strings.erase(it);
    }
}

HRSRC FindResourceW(HMODULE, LPCWSTR name, LPCWSTR type)
{
    UINT id = 0;
    if (name == nullptr || type == nullptr || !NameToId(name, &id)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    CTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    auto it = tables.blobs.find({TypeKey(type), id});
    if (it == tables.blobs.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return it->second.back();
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (resource == nullptr) return nullptr;
    // The cast only fits the handle type; the bytes stay read-only to the caller.
    return const_cast<void*>(resource->data);
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource == nullptr ? 0 : static_cast<DWORD>(resource->size);
}

LPVOID LockResource(HGLOBAL data)
{
    return data;
}

void ReleaseProgramResourcePages()
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    CTables& tables = Tables();
    std::lock_guard lock(tables.mutex);
    for (const auto& [key, stack] : tables.blobs) {
        for (const KtResourceInfo* entry : stack) {
            // Dropping private heap or written pages would lose their contents for good, so only
            // entries marked ProgramImage go further.
            if (entry->bytes != EResourceBytes::ProgramImage || entry->size == 0) continue;
            const auto begin = reinterpret_cast<std::uintptr_t>(entry->data);
            if (begin % page != 0) continue;  // Not laid out as promised: the pages may hold other data.
            // Rounds the end up to a whole page. With 4096-byte pages, a blob of 5000 bytes at
            // 65536 ends at 73728, so two pages are dropped.
            const std::uintptr_t end = (begin + entry->size + page - 1) / page * page;
            // Private, never-written file pages: dropping them only means reading the file again on use.
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
        }
    }
}

int LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int bufferMax)
{
    // The buffer is needed even when bufferMax is 0, as it then receives the pointer.
    if (buffer == nullptr || bufferMax < 0) return 0;
    const char16_t* text = nullptr;
    {
        CTables& tables = Tables();
        std::lock_guard lock(tables.mutex);
        auto it = tables.strings.find(id);
        if (it != tables.strings.end()) text = it->second.back();
    }
    const std::u16string_view view = text == nullptr ? std::u16string_view() : std::u16string_view(text);
    if (bufferMax == 0) {
        if (text == nullptr) return 0;
        *reinterpret_cast<const char16_t**>(buffer) = text;
        return static_cast<int>(view.size());
    }
    // bufferMax is at least 1 here, so the subtraction cannot wrap. "Hello" with bufferMax 4
    // copies "Hel" and answers 3; with bufferMax 1 only the terminator is written.
    const std::size_t copied = std::min(view.size(), static_cast<std::size_t>(bufferMax) - 1);
    std::copy_n(view.data(), copied, buffer);
    buffer[copied] = 0;
    return static_cast<int>(copied);
}
