// A host's road on Linux: vantor-regsvr registers a library once, then the host
// creates objects by CLSID or ProgID through the CoCreateInstance stand-in.
#include <gtest/gtest.h>

#include "support/RegistryTestSupport.h"

using namespace regtest;

namespace {

// OVIX_DEVELOPER_ENV is passed as nullopt, not as a string, so this helper names no product key.
// The expected path then depends on the tool and the library copy, not on a value the test sets.
ProcessResult Regsvr(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VANTOR_REGSVR_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return CChild(argv, {{"OVIX_DEVELOPER_ENV", std::nullopt}}).Wait();
}

// RTLD_NOLOAD gives a handle only if the library is already in this process, so the probe does not
// load it. A handle found this way adds a reference, and dlclose gives it back. Without that the
// probe itself would keep the library loaded and the unload checks would fail.
bool IsLoaded(const std::string& strPath) {
    void* h = dlopen(strPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// The library whose code answers the object's first method.
std::string CodeModule(IUnknown* p) { return ModulePathOf(reinterpret_cast<const void*>((*reinterpret_cast<void***>(p))[0])); }

TEST(Creation, CreatesFromTheRegisteredPathAndUnloadsWhenUnused) {
    CTempRegistry registry;
    CTempDir dir("vantor host's");
    const std::string lib = CopyLibvantor(dir / "lib dir");
    ASSERT_EQ(0, Regsvr({lib}).nExit);
    // Registration ran in a child process, so this process has not loaded the copy yet. The later
    // loads can then only come from the creation calls.
    ASSERT_FALSE(IsLoaded(lib));

    CLSID clsid = GUID_NULL;
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"Vantor.Vantor", &clsid));
    ComPtr<IVantor2> pVantor;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVantor2, reinterpret_cast<void**>(&pVantor)));
    EXPECT_EQ(lib, CodeModule(pVantor.Get()));
    ComPtr<INavUtils> pUtils;
    EXPECT_EQ(S_OK, QueryTo(pVantor.Get(), pUtils));

    // A second object comes from the same loaded library.
    ComPtr<IUnknown> pSecond;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Vantor, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&pSecond)));
    EXPECT_EQ(lib, CodeModule(pSecond.Get()));

    CoFreeUnusedLibraries();
    EXPECT_TRUE(IsLoaded(lib)) << "objects are alive";
    // pUtils and pVantor are two references to one object and pSecond holds another object. All
    // three must go before the library counts as unused.
    pUtils = nullptr;
    pVantor = nullptr;
    pSecond = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_FALSE(IsLoaded(lib));
}

TEST(Creation, TheClassFactoryComesFromTheRegisteredLibrary) {
    CTempRegistry registry;
    CTempDir dir("vantor-factory");
    const std::string lib = CopyLibvantor(dir / "lib");
    ASSERT_EQ(0, Regsvr({lib}).nExit);

    ComPtr<IClassFactory> pFactory;
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_Vantor, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&pFactory)));
    EXPECT_EQ(lib, CodeModule(pFactory.Get()));
    ComPtr<IVantor3> pVantor;
    EXPECT_EQ(S_OK, pFactory->CreateInstance(nullptr, IID_IVantor3, reinterpret_cast<void**>(&pVantor)));
    EXPECT_EQ(lib, CodeModule(pVantor.Get()));
    pVantor = nullptr;
    // The class is not served out of process.
    ComPtr<IClassFactory> pLocal;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoGetClassObject(CLSID_Vantor, 0x4u /* CLSCTX_LOCAL_SERVER */, nullptr, IID_IClassFactory,
                                                     reinterpret_cast<void**>(&pLocal)));
    // A reference to the factory holds the library just as an object does, so it is dropped before
    // the unload check.
    pFactory = nullptr;
    CoFreeUnusedLibraries();
    EXPECT_FALSE(IsLoaded(lib));
}

TEST(Creation, ARegisteredPathThatDoesNotLoadIsReported) {
    CTempRegistry registry;
    // The path is written by hand because the tool exits with 3 for a file it cannot load and
    // would register nothing.
    RegSetString("CLSID\\" + GuidString(CLSID_Vantor) + "\\InprocServer32", nullptr, "/nonexistent/libvantor.so");
    ComPtr<IUnknown> p;
    EXPECT_EQ(CO_E_DLLNOTFOUND, CoCreateInstance(CLSID_Vantor, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&p)));
    EXPECT_EQ(nullptr, p.Get());
}

TEST(Regsvr, ReportsFailuresAsRegsvr32Does) {
    CTempRegistry registry;
    struct Case {
        std::vector<std::string> args;
        int nExit;
        const char* pszText;
    };
    // The exit code tells the stage that failed: 1 for a wrong number of arguments, 3 for a
    // library that does not load, 4 for a missing entry point.
    const Case aCases[] = {
        {{}, 1, "usage"},
        {{"/nonexistent/libvantor.so"}, 3, "failed to load"},
        {{LinkedLibvantorPath(), "extra"}, 1, "usage"},
        // A library without the entry point: the platform library itself.
        {{ModulePathOf(reinterpret_cast<const void*>(&CoCreateInstance))}, 4, "DllRegisterServer was not found"},
    };
    for (const Case& c : aCases) {
        const ProcessResult r = Regsvr(c.args);
        EXPECT_EQ(c.nExit, r.nExit) << r.strOutput;
        EXPECT_NE(std::string::npos, r.strOutput.find(c.pszText)) << r.strOutput;
    }
    // One registry serves all the cases, so a single look at the end shows that none of them wrote
    // to it.
    EXPECT_EQ(std::string(), registry.Text());
}

}  // namespace
