// Registration under allocation failures: every allocation that
// DllRegisterServer and DllUnregisterServer make on their thread (in the
// component, the platform library and the class-registration library) is
// failed in turn. A failed call must leave the registry file byte for byte as
// it was; a call that still succeeds must have done all of its work.
#include <gtest/gtest.h>

#include "platform/AllocationHook.h"
#include "support/RegistryTestSupport.h"

using namespace regtest;

namespace {

const std::string kClassKey = "CLSID\\" + GuidString(CLSID_Vantor);
const std::string kTypeLibKey = "TypeLib\\" + GuidString(LIBID_VANTORLib);

// A registry someone else has been writing to as well, with comments.
const char kOthers[] =
    "REGEDIT4\n\n; kept by hand\n[HKEY_CLASSES_ROOT\\CLSID\\{00000000-0000-0000-0000-0000000000AA}]\n@=\"Another Class\"\n\n"
    "[HKEY_CLASSES_ROOT\\Another.Class]\n@=\"Another Class\"\n\n";

bool FullyRegistered() {
    return RegString(kClassKey + "\\InprocServer32") == std::optional<std::string>(LinkedLibvantorPath()) &&
           RegString("Vantor.Vantor\\CurVer") == std::optional<std::string>("Vantor.Vantor.1") &&
           RegKeyExists(kTypeLibKey + "\\1.0\\0\\linux");
}

bool FullyUnregistered() { return !RegKeyExists(kClassKey) && !RegKeyExists("Vantor.Vantor") && !RegKeyExists(kTypeLibKey); }

TEST(RegistrationFaults, EveryFailedAllocationLeavesTheRegistryFileByteIdentical) {
    unsetenv("OVIX_DEVELOPER_ENV");  // before this process works out its product key
    CTempRegistry registry;
    WriteFile(registry.Path(), kOthers);
    ASSERT_EQ(S_OK, DllRegisterServer());
    const std::string registered = registry.Text();
    ASSERT_TRUE(FullyRegistered());

    struct Case {
        const char* pszName;
        HRESULT(STDAPICALLTYPE* pfn)();
        std::string strBefore;
        bool (*pfnDone)();
        HRESULT hrAlso;  // a failure besides E_OUTOFMEMORY that the call may give
    };
    const Case aCases[] = {
        {"DllRegisterServer", &DllRegisterServer, kOthers, &FullyRegistered, E_OUTOFMEMORY},
        // Unregistration answers a wrapper it cannot allocate with E_FAIL.
        {"DllUnregisterServer", &DllUnregisterServer, registered, &FullyUnregistered, E_FAIL},
    };
    for (const Case& c : aCases) {
        SCOPED_TRACE(c.pszName);
        size_t nFailed = 0;
        for (size_t n = 1;; ++n) {
            WriteFile(registry.Path(), c.strBefore);
            HRESULT hr;
            bool bFired;
            {
                alloc_hook::FailNthScope fail(n);
                hr = c.pfn();
                bFired = fail.Fired();
            }
            if (!bFired) {
                // Past the last allocation: the call itself works.
                EXPECT_EQ(S_OK, hr);
                EXPECT_TRUE(c.pfnDone());
                break;
            }
            if (FAILED(hr)) {
                ++nFailed;
                EXPECT_TRUE(hr == E_OUTOFMEMORY || hr == c.hrAlso) << "allocation " << n << ": " << std::hex << hr;
                ASSERT_EQ(c.strBefore, registry.Text()) << "allocation " << n;
            } else {
                // Allocations whose failure costs nothing (a cached parse, a message) may be lost.
                ASSERT_TRUE(c.pfnDone()) << "allocation " << n << "\n" << registry.Text();
            }
        }
        EXPECT_GT(nFailed, 0u);
    }
}

}  // namespace
