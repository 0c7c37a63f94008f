#include "OvixComCreate.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {
struct Mapping {
    GUID from;
    GUID to;
};
std::mutex g_mx;
std::vector<Mapping> g_aMappings;
std::atomic<LONG> g_nRegister{0};
std::atomic<LONG> g_nUnregister{0};
}  // namespace

OVIX_API HRESULT OvixGetReferenceGUID(const GUID* pRequested, GUID* pOut) {
    if (!pRequested || !pOut) return E_POINTER;
    std::lock_guard<std::mutex> lock(g_mx);
    for (const Mapping& m : g_aMappings) {
        if (IsEqualGUID(m.from, *pRequested)) {
            *pOut = m.to;
            return S_OK;
        }
    }
    *pOut = *pRequested;
    return S_OK;
}

OVIX_API HRESULT OvixRegisterClass(const GUID*, HINSTANCE) {
    ++g_nRegister;
    return S_OK;
}

OVIX_API HRESULT OvixUnregisterClass(const GUID*, HINSTANCE) {
    ++g_nUnregister;
    return S_OK;
}

OVIX_API void OvixSetReferenceMapping(const GUID* pFrom, const GUID* pTo) {
    if (!pFrom) return;
    try {
        std::lock_guard<std::mutex> lock(g_mx);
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
