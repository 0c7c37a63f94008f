// Placeholder implementations until the platform layer lands.
#include "vantor/com.h"

// Fails each COM creation or lookup with a fixed error code; the two object calls also null the
// out pointer when one is given.
VANTOR_PLATFORM_API HRESULT CoCreateInstance(REFCLSID, IUnknown*, DWORD, REFIID, void** ppv) {
    if (ppv) *ppv = nullptr;
    return REGDB_E_CLASSNOTREG;
}
VANTOR_PLATFORM_API HRESULT CoGetClassObject(REFCLSID, DWORD, void*, REFIID, void** ppv) {
    if (ppv) *ppv = nullptr;
    return REGDB_E_CLASSNOTREG;
}
VANTOR_PLATFORM_API HRESULT CLSIDFromProgID(const OLECHAR*, CLSID*) { return CO_E_CLASSSTRING; }
VANTOR_PLATFORM_API void CoFreeUnusedLibraries(void) {}
