// A host that links the component itself (Vantor::component) and creates the
// object through the library's own class factory, without any registration.
#include <cstdio>

#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

using vantor::ComPtr;

namespace {

int Fail(const char* what, HRESULT hr) {
    std::fprintf(stderr, "direct_host: %s: 0x%08X\n", what, static_cast<unsigned>(hr));
    return 1;
}

}  // namespace

int main() {
    {
        ComPtr<IClassFactory> pFactory;
        HRESULT hr = DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&pFactory));
        if (FAILED(hr)) return Fail("DllGetClassObject", hr);
        ComPtr<IVantor2> pNav;
        hr = pFactory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&pNav));
        if (FAILED(hr)) return Fail("CreateInstance", hr);
        // One object, reached through its other interfaces.
        ComPtr<INavUtils> pUtils;
        if (FAILED(hr = pNav.As(pUtils))) return Fail("QueryInterface(INavUtils)", hr);
        ComPtr<IUnknown> pA, pB;
        pNav.As(pA);
        pUtils.As(pB);
        if (!pA || pA != pB) return Fail("identity", E_FAIL);
        // Unbound, a motion has no camera to move.
        if (pNav->Examine(0.1f, 0.0f, 0.0f) != E_FAIL) return Fail("Examine before binding", E_UNEXPECTED);
        if (DllCanUnloadNow() != S_FALSE) return Fail("DllCanUnloadNow with live objects", E_UNEXPECTED);
    }
    const HRESULT hr = DllCanUnloadNow();
    if (hr != S_OK) return Fail("DllCanUnloadNow after the last release", hr);
    std::printf("direct_host: created, queried and released through the linked library\n");
    return 0;
}
