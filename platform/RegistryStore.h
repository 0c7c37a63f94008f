// The registry file inside the platform library: the tree of keys, its REGEDIT4
// text form, and the locked changes that every write goes through.
//
//   RegistryText.cpp  keys, values, parsing and writing the text form
//   RegistryFile.cpp  the file: path, checks, cache, lock, changes, writing
//   RegistryApi.cpp   the Reg* functions over it
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vantor_registry.h"

namespace registry {

struct Value {
    std::string strName;  // "" = the default value
    DWORD dwType;
    std::string strData;  // text without terminator for REG_SZ and REG_EXPAND_SZ
};

// Not noexcept on purpose: the index then keeps each name's hash, so a lookup
// compares names only on equal hashes.
struct NoCaseHash {
    size_t operator()(std::string_view s) const;
};

// Section numbers of one key: nearly always one or none, held without allocating.
class SectionList {
public:
    bool empty() const { return m_nFirst == kNone; }
    size_t size() const { return empty() ? 0 : 1 + m_aMore.size(); }
    uint32_t operator[](size_t i) const { return i == 0 ? m_nFirst : m_aMore[i - 1]; }
    void clear() {
        m_nFirst = kNone;
        m_aMore.clear();
    }
    // Throws std::bad_alloc.
    void push_back(uint32_t n) {
        if (empty())
            m_nFirst = n;
        else
            m_aMore.push_back(n);
    }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint32_t m_nFirst = kNone;
    std::vector<uint32_t> m_aMore;
};
struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// Names compare without regard to ASCII case and keep the case they were
// created with. Subkeys keep their order of creation; keys with many subkeys
// find them through an index. The methods that change a key note it as
// changed, so that writing the file rewrites only the sections of changed keys.
class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key();

    std::string strName;
    std::vector<Value> aValues;       // read freely; change through the methods
    SectionList aSections;            // the sections of the file read that hold this key
    bool bChanged = false;            // values changed, or the key is new, since it was read

    const std::vector<std::unique_ptr<Key>>& Subkeys() const { return m_aSubkeys; }
    Key* Find(std::string_view strSub) const;
    // The subkey, appended when missing (and then noted as changed). Throws std::bad_alloc.
    Key* Create(std::string_view strSub, bool* pbCreated = nullptr);
    // Removes the subkey with everything below it; false when there is none.
    bool Remove(std::string_view strSub);
    // Removes every subkey and every value.
    void Clear();
    const Value* FindValue(std::string_view strValue) const;
    // Throws std::bad_alloc.
    void SetValue(std::string_view strValue, DWORD dwType, std::string strData);
    bool RemoveValue(std::string_view strValue);

private:
    void IndexSubkey(Key* p);

    std::vector<std::unique_ptr<Key>> m_aSubkeys;
    std::unique_ptr<std::unordered_map<std::string_view, Key*, NoCaseHash, NoCaseEqual>> m_pIndex;
    Key* m_pNextToFree = nullptr;  // used while a tree is destroyed
};

// A registry file as read: its text, where each key's section lies in it, and
// the tree. The text is kept so that sections of keys nobody changed are
// written back byte for byte, comments, blank lines and line ends included.
struct Document {
    struct Section {
        size_t nBegin;      // the header line "[...]"
        size_t nBodyBegin;  // after the header line
        size_t nBodyEnd;    // after the last value line (== nBodyBegin without values)
        size_t nEnd;        // where the next section begins
    };
    std::string strText;
    size_t nPreambleEnd = 0;  // the first section begins here
    std::vector<Section> aSections;
    bool bCrlf = false;  // the file's line end, for lines written anew
    Key top;             // the synthetic top key whose subkeys are the roots by long name
};

// Removes the subkey when nothing is left of it: no value, no subkey and no
// section of its own in the file read. Unregistration uses it for the shared
// keys (CLSID, TypeLib, the root) that registration made only to hold its own.
bool RemoveIfBare(Key& parent, std::string_view strSub);

// Deeper keys than this are refused: the registry's own limit, and a bound on recursion.
constexpr size_t kMaxKeyDepth = 512;

bool EqualNoCase(std::string_view a, std::string_view b);

// Key names: not empty, no backslash, no control character. Value names: no
// control character. The text form could not hold anything else.
bool IsValidKeyName(std::string_view strName);
bool IsValidValueName(std::string_view strName);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
std::string FormatGuid(const GUID& guid);
bool ParseGuid(const std::string& str, GUID* pGuid);

// The long name of a predefined root key ("HKEY_CLASSES_ROOT"), null for others.
const char* RootName(HKEY hRoot);
bool IsRootName(std::string_view strName);

// Reads a registry file's text into doc (which must be fresh). False with the
// line number in *pnLine for text that is not a registry file. Throws std::bad_alloc.
bool Parse(std::string strText, Document& doc, size_t* pnLine);
// Where each section lands in a text that Serialize writes.
struct Layout {
    struct Entry {
        const Key* pKey;
        Document::Section section;
    };
    std::vector<Entry> aSections;
    size_t nPreambleEnd = 0;
};

// The text of the document as changed: the sections of unchanged keys as they
// were read, changed keys' sections with their unchanged value lines kept,
// new keys after the sections before them in the tree; with pLayout, where
// each section went. Throws std::bad_alloc.
std::string Serialize(const Document& doc, Layout* pLayout = nullptr);
// Makes doc what parsing strText (written by Serialize with layout) gives,
// without parsing it again: nothing is changed any more. Throws
// std::bad_alloc, leaving doc unusable.
void Rebase(Document& doc, std::string strText, const Layout& layout);

// The file in use; "" when no home folder can be found.
std::string FilePath();

// Files larger than this are refused rather than read.
constexpr size_t kMaxFileSize = 64u << 20;

// The whole registry as the file holds it now, parsed once per change of the
// file; inside a change of the calling thread, that change's copy. Returns
// ERROR_SUCCESS, ERROR_CANTREAD, ERROR_REGISTRY_CORRUPT or ERROR_OUTOFMEMORY,
// with a description in *pstrError.
LSTATUS Snapshot(std::shared_ptr<const Document>& pDoc, std::string* pstrError);
// Runs fn on the registry. Outside a change of the calling thread: under the
// file lock, and when fn succeeds and the content changed, the file is written
// whole and renamed into place; a failure of fn (its own LSTATUS, or
// std::bad_alloc) writes nothing. Inside a change: fn runs on that change's
// copy, and a failure makes the whole change fail.
LSTATUS Modify(const std::function<LSTATUS(Key& top)>& fn, std::string* pstrError);

// A change of the calling thread that gathers every Modify until its end into
// one write (see PlatformBeginRegistryChange). Changes nest; the outermost end
// writes. EndChange gives the first failure of the change, if any.
LSTATUS BeginChange() noexcept;
LSTATUS EndChange(bool bCommit, std::string* pstrError) noexcept;

// The HRESULT for a status of Snapshot or Modify: REGDB_E_READREGDB, REGDB_E_WRITEREGDB, E_OUTOFMEMORY.
HRESULT ResultOf(LSTATUS st);

// The calling thread's text for PlatformGetRegistrarError. Inside a change the
// first failure's text stays.
void SetError(const std::string& strError) noexcept;
DWORD GetError(char* pszBuffer, DWORD cchBuffer) noexcept;

// Copies a string out as GetModuleFileNameA does.
DWORD CopyOut(const std::string& str, char* pszBuffer, DWORD cchBuffer) noexcept;

}  // namespace registry
