// A small example host: loads the component library, gets its class factory
// through DllGetClassObject, creates an object, and prints which interfaces it
// answers and its default settings.
#include <dlfcn.h>

#include <cstdio>

#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

using vantor::ComPtr;
using vantor::QueryTo;

namespace {

// dlsym returns an untyped address, so this signature has to match the exported function exactly;
// the compiler cannot check it.
typedef HRESULT (*PFN_DllGetClassObject)(REFCLSID, REFIID, void**);

// Pairs an interface ID with the name to print for it. The ID is held by pointer and must outlive
// the entry.
struct Named {
    const char* name;
    const IID* iid;
};

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : VANTOR_LIBRARY_PATH;
    // RTLD_NOW resolves the library's function references at load time, so a missing one is
    // reported here rather than at its first call. RTLD_LOCAL keeps its symbols from being used to
    // resolve those of libraries loaded later.
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(dlsym(lib, "DllGetClassObject"));
    if (!getClassObject) {
        std::fprintf(stderr, "%s exports no DllGetClassObject\n", path);
        return 1;
    }
    int rc = 0;
    {
        // The smart pointers live in this inner block so that they release their objects at its
        // end, while the library is still loaded. Releasing after dlclose would call code that is
        // no longer mapped.
        ComPtr<IClassFactory> factory;
        HRESULT hr = getClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        ComPtr<IUnknown> obj;
        // Runs only if the factory was obtained, so hr keeps the first failure and one test below
        // covers both steps. The null first argument means the object is not aggregated into an
        // outer one.
        if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&obj));
        if (FAILED(hr)) {
            std::fprintf(stderr, "cannot create a Vantor object: 0x%08X\n", static_cast<unsigned>(hr));
            return 1;
        }
        std::printf("Vantor object created from %s\n\nInterfaces:\n", path);
        const Named itfs[] = {{"IVantor", &IID_IVantor},         {"IVantor2", &IID_IVantor2},           {"IVantor3", &IID_IVantor3},
                              {"INavUtils", &IID_INavUtils},     {"INavTerrain", &IID_INavTerrain},     {"INavCollision", &IID_INavCollision},
                              {"IHostFrameListener", &IID_IHostFrameListener}, {"INavTimerSink", &IID_INavTimerSink},
                              {"IClientRenderSink", &IID_IClientRenderSink}};
        for (const Named& n : itfs) {
            // Declared inside the loop, so the reference gained by one query is dropped before the
            // next. An interface that is not answered only prints "no" and does not change the
            // exit code.
            ComPtr<IUnknown> p;
            HRESULT q = obj->QueryInterface(*n.iid, reinterpret_cast<void**>(&p));
            std::printf("  %-20s %s\n", n.name, SUCCEEDED(q) ? "yes" : "no");
        }

        ComPtr<IVantor2> v;
        ComPtr<INavTerrain> terrain;
        ComPtr<INavCollision> collision;
        // The settings are spread over three interfaces of the same object, so each one is asked
        // for before the getters below use it.
        obj.As(v);
        obj.As(terrain);
        obj.As(collision);
        // One variable per value type, reused as the output argument of the getters that follow.
        LONG b = 0;
        float f = 0;
        INT i = 0;
        DWORD dw = 0;
        std::printf("\nDefault settings:\n");
        // The comma operator completes the getter before printf's arguments are evaluated. With
        // the getter inside the argument list, b could be read before it was filled.
        v->GetAccelEnabled(&b), std::printf("  %-28s %d\n", "AccelEnabled", b);
        v->GetAccelMultiplier(&f), std::printf("  %-28s %g\n", "AccelMultiplier", f);
        v->GetNavYawEnabled(&b), std::printf("  %-28s %d\n", "NavYawEnabled", b);
        v->GetCollisionDetectionEnabled(&b), std::printf("  %-28s %d\n", "CollisionDetectionEnabled", b);
        v->GetCollisionCheckBackwardsEnabled(&b), std::printf("  %-28s %d\n", "CollisionCheckBackwards", b);
        v->GetCollisionMinDistance(&f), std::printf("  %-28s %g\n", "CollisionMinDistance", f);
        v->GetInterpolateCameraEnabled(&b), std::printf("  %-28s %d\n", "InterpolateCameraEnabled", b);
        v->GetInterpolateCameraTime(&f), std::printf("  %-28s %g s\n", "InterpolateCameraTime", f);
        v->GetSeekOrbitPointEnabled(&b), std::printf("  %-28s %d\n", "SeekOrbitPointEnabled", b);
        v->GetCenterRotatePointEnabled(&b), std::printf("  %-28s %d\n", "CenterRotatePointEnabled", b);
        v->GetCrosshairsEnabled(&b), std::printf("  %-28s %d\n", "CrosshairsEnabled", b);
        v->GetCrosshairColor(&dw), std::printf("  %-28s 0x%06X\n", "CrosshairColor", static_cast<unsigned>(dw));
        v->GetCrosshairLineWidth(&i), std::printf("  %-28s %d\n", "CrosshairLineWidth", i);
        v->GetFramerateSampleSize(&i), std::printf("  %-28s %d\n", "FramerateSampleSize", i);
        v->GetTranslationPercentage(&f), std::printf("  %-28s %g %%\n", "TranslationPercentage", f);
        v->GetRotationPercentage(&f), std::printf("  %-28s %g %%\n", "RotationPercentage", f);
        v->GetEnableTransformationLimit(&b), std::printf("  %-28s %d\n", "TransformationLimit", b);
        terrain->GetAboveHeight(&f), std::printf("  %-28s %g\n", "AboveHeight", f);
        terrain->GetFollowNormalEnabled(&b), std::printf("  %-28s %d\n", "FollowNormalEnabled", b);
        collision->GetDirection(&i), std::printf("  %-28s %d\n", "CollisionDirection", i);
    }
    // This has to come after the block above, as live pointers would still count as objects in
    // use. The export is optional: without it the check is skipped. Any answer but S_OK sets the
    // exit code to 1, and the library is closed all the same.
    auto canUnload = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllCanUnloadNow"));
    if (canUnload && canUnload() != S_OK) {
        std::fprintf(stderr, "the library still holds objects after all were released\n");
        rc = 1;
    }
    // From here on the function pointers obtained through dlsym must not be called.
    dlclose(lib);
    return rc;
}
