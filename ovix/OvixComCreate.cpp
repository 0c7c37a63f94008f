/*
 * Keeps a table of GUID substitutions and a record of the calls made to it, all in process memory.
 * Registration calls change no system state: they raise a counter, note their arguments and append
 * a line to the log, which the query functions at the end read back. One mutex guards the table,
 * the log and the last arguments; it is not recursive, so code holding it must not call Log or
 * NoteClass.
 */
#include "OvixComCreate.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {
struct Mapping {
    GUID from;
    GUID to;
};
std::mutex g_mx;
std::vector<Mapping> g_aMappings;
// Atomic because they are read and raised without g_mx; clearing the log does not reset them.
std::atomic<LONG> g_nRegister{0};
std::atomic<LONG> g_nUnregister{0};
std::string g_strLog;
GUID g_lastClass = GUID_NULL;
HINSTANCE g_hLastClassInstance = nullptr;
HINSTANCE g_hLastWrapperInstance = nullptr;

void Log(const char* pszCall) {
    try {
        std::lock_guard<std::mutex> lock(g_mx);
        g_strLog += pszCall;
        g_strLog += '\n';
    } catch (...) {
        // A test hook: an entry that cannot be stored is left out.
    }
}

void NoteClass(const GUID* pClass, HINSTANCE hInstance) {
    std::lock_guard<std::mutex> lock(g_mx);
    g_lastClass = pClass ? *pClass : GUID_NULL;
    g_hLastClassInstance = hInstance;
}
}  // namespace

OVIX_API HRESULT OvixGetReferenceGUID(const GUID* pRequested, GUID* pOut) {
    if (!pRequested || !pOut) return E_POINTER;
    std::lock_guard<std::mutex> lock(g_mx);
    // A single lookup, not a chain: with A to B and B to C set, asking for A gives B.
    for (const Mapping& m : g_aMappings) {
        if (IsEqualGUID(m.from, *pRequested)) {
            *pOut = m.to;
            return S_OK;
        }
    }
    *pOut = *pRequested;
    return S_OK;
}

OVIX_API HRESULT OvixRegisterClass(const GUID* pClass, HINSTANCE hInstance) {
    ++g_nRegister;
    // NoteClass releases the mutex on return, before Log takes it again.
    NoteClass(pClass, hInstance);
    Log("RegisterClass");
    return S_OK;
}

OVIX_API HRESULT OvixUnregisterClass(const GUID* pClass, HINSTANCE hInstance) {
    ++g_nUnregister;
    NoteClass(pClass, hInstance);
    Log("UnregisterClass");
    return S_OK;
}

CTypeLibWrapper::CTypeLibWrapper() noexcept : m_pTypeLib(nullptr), m_hInstance(nullptr) {}

CTypeLibWrapper::~CTypeLibWrapper() {
    if (m_pTypeLib) m_pTypeLib->Release();
    Log("WrapperDestroy");
}

HRESULT CTypeLibWrapper::Init(ITypeLib* pTypeLib, HINSTANCE hInstance) noexcept {
    Log("WrapperInit");
    if (!pTypeLib) return E_INVALIDARG;
    // AddRef comes before the Release of the old pointer, so passing the library already held
    // cannot drop its last reference.
    pTypeLib->AddRef();
    if (m_pTypeLib) m_pTypeLib->Release();
    m_pTypeLib = pTypeLib;
    m_hInstance = hInstance;
    std::lock_guard<std::mutex> lock(g_mx);
    g_hLastWrapperInstance = hInstance;
    return S_OK;
}

HRESULT CTypeLibWrapper::QueryInterface(REFIID riid, void** ppv) noexcept {
    Log("WrapperQueryInterface");
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_ITypeLib)) return E_NOINTERFACE;
    // Reached when no Init has succeeded yet.
    if (!m_pTypeLib) return E_UNEXPECTED;
    m_pTypeLib->AddRef();
    *ppv = m_pTypeLib;
    return S_OK;
}

void CTypeLibWrapper::PostUnregister() noexcept { Log("WrapperPostUnregister"); }

OVIX_API void OvixSetReferenceMapping(const GUID* pFrom, const GUID* pTo) {
    if (!pFrom) return;
    try {
        std::lock_guard<std::mutex> lock(g_mx);
        // Dropping the old entry first keeps at most one per source GUID, so the lookup's first
        // match is the only one. The erase invalidates the iterator, hence the break.
        for (auto it = g_aMappings.begin(); it != g_aMappings.end(); ++it) {
            if (IsEqualGUID(it->from, *pFrom)) {
                g_aMappings.erase(it);
                break;
            }
        }
        if (pTo) g_aMappings.push_back({*pFrom, *pTo});
    } catch (...) {
        // A test hook: a mapping that cannot be stored is simply not set.
    }
}

OVIX_API LONG OvixRegisterCallCount(void) { return g_nRegister.load(); }
OVIX_API LONG OvixUnregisterCallCount(void) { return g_nUnregister.load(); }

OVIX_API LONG OvixGetCallLog(char* pszBuffer, LONG cchBuffer) {
    std::lock_guard<std::mutex> lock(g_mx);
    // Without a buffer the full length is returned, so a caller can size one with an extra byte
    // for the terminator.
    if (!pszBuffer || cchBuffer <= 0) return static_cast<LONG>(g_strLog.size());
    // Leaves room for the terminator: 14 bytes of log and a buffer of 14 copy 13, while a buffer
    // of 15 takes all 14.
    const size_t n = g_strLog.size() < static_cast<size_t>(cchBuffer) ? g_strLog.size() : static_cast<size_t>(cchBuffer) - 1;
    std::memcpy(pszBuffer, g_strLog.data(), n);
    pszBuffer[n] = '\0';
    return static_cast<LONG>(n);
}

OVIX_API void OvixClearCallLog(void) {
    std::lock_guard<std::mutex> lock(g_mx);
    g_strLog.clear();
}

OVIX_API void OvixGetLastCallArguments(GUID* pClass, HINSTANCE* phClassInstance, HINSTANCE* phWrapperInstance) {
    std::lock_guard<std::mutex> lock(g_mx);
    if (pClass) *pClass = g_lastClass;
    if (phClassInstance) *phClassInstance = g_hLastClassInstance;
    if (phWrapperInstance) *phWrapperInstance = g_hLastWrapperInstance;
}
