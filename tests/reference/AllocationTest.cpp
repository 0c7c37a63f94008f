// The reference host's per-call paths allocate nothing once warmed up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "RefTestUtil.h"

namespace {
// Allocations count only while this flag is set, so setup and test framework work stay out of the
// total. Both variables are plain globals without locking, which suits a test that runs on one
// thread.
bool g_bCounting = false;
long g_nAllocations = 0;

void* CountedAlloc(std::size_t n) {
    if (g_bCounting) ++g_nAllocations;
    // malloc(0) may return null, which would look like a failure here, so a request for zero bytes
    // asks for one instead.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

// Replacements for this test executable: every C++ allocation passes here.
void* operator new(std::size_t n) { return CountedAlloc(n); }
void* operator new[](std::size_t n) { return CountedAlloc(n); }
// The nothrow forms are counted as well but report failure by returning null. If they were not
// replaced, allocations made through them would go unnoticed.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (g_bCounting) ++g_nAllocations;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    if (g_bCounting) ++g_nAllocations;
    return std::malloc(n ? n : 1);
}
// Memory from the replaced operators comes from malloc, so each form of delete, sized or not, must
// hand it back to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using refhost::CReferenceHost;
using refhost::Projection;

// Lives on the stack, so Release only counts and never deletes. The count starts at 1 for the
// test's own hold on it.
class CSilentListener final : public IHostFrameListener {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_cRef; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_cRef; }
    HRESULT STDMETHODCALLTYPE FrameBegin(DWORD, DWORD) override { return S_OK; }
    // Answers with a failure, so the counted frames also pass through whatever the host does when
    // a listener fails.
    HRESULT STDMETHODCALLTYPE FrameEnd(DWORD, DWORD) override { return E_FAIL; }
    ULONG m_cRef = 1;
};

TEST(AllocationTest, CameraFrameStatePickAndViewportCallsAllocateNothing) {
    CReferenceHost host;
    // A heightfield with 80 steps along each axis gives the picks a scene of some size to search.
    ASSERT_EQ(S_OK, host.Scene().AddHeightfield(-20, -20, 0.5f, 0.5f, 80, 80, [](float x, float z) { return 0.1f * x * z - 5; }));
    ComPtr<IHostView> view = rt::ViewOf(host);
    ComPtr<IHostViewport> viewport;
    ComPtr<IHostOverlay> overlay;
    ComPtr<IHostListenerList> list;
    ASSERT_EQ(S_OK, view.As(viewport));
    ASSERT_EQ(S_OK, view.As(overlay));
    ASSERT_EQ(S_OK, view.As(list));
    ComPtr<IHostCamera> camera = rt::CameraOf(host);
    ComPtr<IHostCameraFrame> frame = rt::FrameOf(host);
    ComPtr<IHostOverlayGraphics> gfx;
    ASSERT_EQ(S_OK, overlay->GetGraphics(&gfx));
    const float pts[4] = {0, 0, 1, 1};
    HostOverlayElementDesc desc{};
    desc.dwKind = HOST_OVERLAY_KIND_LINES;
    desc.nPoints = 2;
    desc.nCoordinates = 2;
    desc.pPoints = pts;
    DWORD element = 0;
    ASSERT_EQ(S_OK, gfx->CreateElement(&desc, &element));
    const float pos[2] = {0.5f, 0.5f};
    ASSERT_EQ(S_OK, gfx->SetElementFloats(element, HOST_OVERLAY_ATTR_POSITION, 2, pos));
    CSilentListener l1, l2;
    ASSERT_EQ(S_OK, list->AddListener(&l1));
    ASSERT_EQ(S_OK, list->AddListener(&l2));
    host.SetMeasureFrameTimes(true);
    host.SetFrameCallback([](LONG) {});
    // Building now keeps the scene's own allocations out of the counted part, where Pick and
    // UpdateBBox use it.
    ASSERT_EQ(S_OK, host.Scene().Build());
    {  // warm the snapshot store
        // Two snapshots are alive at the same time here because the loop below also holds two, pA
        // and pB. Warming up with one would leave the second to be allocated while counting.
        ComPtr<IHostCameraState> s = rt::CloneOf(rt::StateOf(host).Get());
        ComPtr<IHostCameraState> t = rt::CloneOf(s.Get());
    }

    g_nAllocations = 0;
    g_bCounting = true;
    // The results are not checked inside the counted part, as the framework's own assertions could
    // allocate and spoil the number. That these calls work is left to other tests.
    for (int i = 0; i < 20; ++i) {
        float v[3], m[16], f;
        camera->RotateAboutTarget(0.1f, -0.3f, 0, 3);
        camera->RotateAboutEye(1, 0, 0, 1);
        camera->Translate(0.1f, 0, -0.1f);
        camera->SetDistance(12);
        camera->SetTargetDistance(12);
        camera->Roll(2);
        camera->FitSphere(0, -5, 0, 8);
        camera->GetViewDirection(v);
        camera->GetDistance(&f);
        frame->GetMatrix(m);
        frame->GetAspect(&f);
        frame->GetEye(v);
        // Uses the eye that GetEye has just written to v; the array is not initialised, so the
        // order of the pairs matters.
        frame->SetEye(v[0], v[1] + 1, v[2]);
        frame->GetTarget(v);
        frame->SetTarget(v[0], v[1], v[2]);
        frame->GetUp(v);
        frame->SetUp(v[0], v[1], v[2]);

        // Raw pointers with a Release for every reference received. A snapshot that was not
        // released could not go back to the store, and the next pass would need a new one.
        IHostCameraState* pState = nullptr;
        camera->GetState(&pState);
        IHostPerspectiveCamera* pPersp = nullptr;
        if (SUCCEEDED(pState->QueryInterface(IID_IHostPerspectiveCamera, reinterpret_cast<void**>(&pPersp)))) {
            pPersp->GetFieldOfView(&f);
            pPersp->Release();
        }
        IHostCameraState* pA = nullptr;
        IHostCameraState* pB = nullptr;
        pState->Clone(&pA);
        pA->Clone(&pB);
        camera->Interpolate(pA, pB, 0.5f);
        pState->CopyFrom(pA);
        pB->Release();
        pA->Release();
        pState->Release();

        // The pixel moves by one each pass, from 100 to 119, so the picks do not all repeat the
        // same ray.
        POINT px{100 + i, 90};
        float p[3], n[3];
        view->Pick(&px, p, n);
        view->UpdateBBox();
        view->GetBBox(p, n);
        view->Redraw(3);
        viewport->GetRenderSetting(&f);
        LONG w, h;
        viewport->GetWindowSize(&w, &h);
        double t1, t2;
        BOOL ns;
        viewport->GetFrameTimes(&t1, &t2, &ns);
        viewport->SetNotifyDMSinks(1);
        viewport->PrepareZoomWindow(0, 0, 1, 1);
        IHostUnitsSource* pUnits = nullptr;
        viewport->GetUnitsSource(&pUnits);
        INT u;
        pUnits->GetUnits(&u);
        pUnits->Release();
        gfx->SetElementFloats(element, HOST_OVERLAY_ATTR_POSITION, 2, pos);
        // Hidden on even passes and shown on odd ones, so the visibility really changes each time.
        overlay->SetElementVisible(element, i & 1);
    }
    // The switch is made while counting is still on, so it has to do without allocations too. From
    // here the live state answers for the orthographic interface.
    host.SetProjection(Projection::Orthographic);
    {
        IHostCameraState* pState = nullptr;
        camera->GetState(&pState);
        IHostOrthoCamera* pOrtho = nullptr;
        pState->QueryInterface(IID_IHostOrthoCamera, reinterpret_cast<void**>(&pOrtho));
        float hgt;
        pOrtho->GetHeight(&hgt);
        pOrtho->SetHeight(hgt * 0.5f);
        pOrtho->Release();
        pState->Release();
        POINT px{10, 10};
        float p[3], n[3];
        view->Pick(&px, p, n);
    }
    // Counting stops before the check, because reporting a failure allocates.
    g_bCounting = false;
    EXPECT_EQ(0, g_nAllocations);

    // The listeners are destroyed before the host, which was declared first, so they must leave
    // its list while they still exist.
    ASSERT_EQ(S_OK, list->RemoveListener(&l1));
    ASSERT_EQ(S_OK, list->RemoveListener(&l2));
}

}  // namespace
