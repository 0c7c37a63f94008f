// A minimal Vantor host: one triangle, a look-at camera, an orbit and a zoom.
// It creates the component with CoCreateInstance (register it first: vantor-regsvr
// on Linux, regsvr32 on Windows), binds it to its view, forwards a drag and two
// wheel turns, pumps messages and releases everything. It prints the camera after
// each step and fails when a call fails or a host object outlives the component.
//   minimal_host [--progid]     (--progid: find the class by "Vantor.Vantor")
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vantor/ComPtr.h"
#include "vantor/RefCounted.h"
#include "vantor/host.h"
#include "vantor/vantor.h"

using vantor::ComPtr;

HRESULT EnterApartment();  // minimal_host_windows.cpp or minimal_host_linux.cpp
void LeaveApartment();

namespace {

int g_nLiveObjects = 0;  // host objects alive: 0 once everything is released

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Unit(V3 a) { return a * (1.0f / std::sqrt(Dot(a, a))); }
void Put(V3 v, float* p) { p[0] = v.x, p[1] = v.y, p[2] = v.z; }
// Rodrigues' rotation of v about the unit axis k.
V3 Rotate(V3 v, V3 k, float fDegrees) {
    const float a = fDegrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    return v * c + Cross(k, v) * s + k * (Dot(k, v) * (1 - c));
}

// Each object counts its references and answers its interfaces with vantor::RefCounted.
// A snapshot of the projection: a perspective camera with a 45 degree field of view.
struct CState final : vantor::RefCounted<CState, IHostCameraState, IHostPerspectiveCamera> {
    CState() { ++g_nLiveObjects; }
    ~CState() { --g_nLiveObjects; }
    HRESULT STDMETHODCALLTYPE CopyFrom(IHostCameraState*) override { return E_NOTIMPL; }  // no transitions
    HRESULT STDMETHODCALLTYPE Clone(IHostCameraState** pp) override { return (*pp = new CState), S_OK; }
    HRESULT STDMETHODCALLTYPE GetFieldOfView(float* p) override { return (*p = 45.0f), S_OK; }
};

// The camera and its frame: eye, target and up in world space.
struct CCamera final : vantor::RefCounted<CCamera, IHostCamera, IHostCameraFrame> {
    V3 m_eye{0, 0, 5}, m_target{0, 0, 0}, m_up{0, 1, 0};
    CCamera() { ++g_nLiveObjects; }
    ~CCamera() { --g_nLiveObjects; }
    V3 Back() const { return Unit(m_eye - m_target); }  // view z
    V3 Right() const { return Unit(Cross(m_up, Back())); }
    // IHostCamera: orbit and distance; the rest is for motions this host leaves out.
    HRESULT STDMETHODCALLTYPE RotateAboutTarget(float x, float y, float z, float fDegrees) override {
        const V3 axis = Right() * x + Unit(Cross(Back(), Right())) * y + Back() * z;
        if (Dot(axis, axis) == 0) return S_OK;
        m_eye = m_target + Rotate(m_eye - m_target, Unit(axis), fDegrees);
        m_up = Rotate(m_up, Unit(axis), fDegrees);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFrame(IHostCameraFrame** pp) override { return (*pp = this), AddRef(), S_OK; }
    HRESULT STDMETHODCALLTYPE RotateAboutEye(float, float, float, float) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Interpolate(IHostCameraState*, IHostCameraState*, float) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Translate(float, float, float) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTargetDistance(float) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDistance(float d) override { return (m_eye = m_target + Back() * d), S_OK; }
    HRESULT STDMETHODCALLTYPE Roll(float) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FitSphere(float, float, float, float) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetViewDirection(float* p) override { return Put(Back() * -1, p), S_OK; }
    HRESULT STDMETHODCALLTYPE GetDistance(float* p) override { return (*p = std::sqrt(Dot(m_eye - m_target, m_eye - m_target))), S_OK; }
    HRESULT STDMETHODCALLTYPE GetState(IHostCameraState** pp) override { return (*pp = new CState), S_OK; }
    // IHostCameraFrame
    HRESULT STDMETHODCALLTYPE GetMatrix(float* m) override {
        const V3 axes[3] = {Right(), Unit(Cross(Back(), Right())), Back()};
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 4; ++i) m[4 * i + k] = k < 3 && i < 3 ? (&axes[k].x)[i] : (i == k ? 1.0f : 0.0f);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAspect(float* p) override { return (*p = 640.0f / 480.0f), S_OK; }
    HRESULT STDMETHODCALLTYPE GetTarget(float* p) override { return Put(m_target, p), S_OK; }
    HRESULT STDMETHODCALLTYPE SetTarget(float x, float y, float z) override { return (m_target = {x, y, z}), S_OK; }
    HRESULT STDMETHODCALLTYPE GetEye(float* p) override { return Put(m_eye, p), S_OK; }
    HRESULT STDMETHODCALLTYPE SetEye(float x, float y, float z) override { return (m_eye = {x, y, z}), S_OK; }
    HRESULT STDMETHODCALLTYPE GetUp(float* p) override { return Put(m_up, p), S_OK; }
    HRESULT STDMETHODCALLTYPE SetUp(float x, float y, float z) override { return (m_up = {x, y, z}), S_OK; }
};

// The view of one triangle: bounds, redraw with frame listeners, no picking, no overlay.
struct CView final : vantor::RefCounted<CView, IHostView, IHostViewport, IHostListenerList, IHostOverlay> {
    ComPtr<CCamera> m_pCamera = ComPtr<CCamera>::Adopt(new CCamera);
    std::vector<ComPtr<IHostFrameListener>> m_listeners;
    CView() { ++g_nLiveObjects; }
    ~CView() { --g_nLiveObjects; }
    // IHostView
    HRESULT STDMETHODCALLTYPE GetCameraState(IHostCameraState** pp) override { return m_pCamera->GetState(pp); }
    HRESULT STDMETHODCALLTYPE GetBBox(float* pMin, float* pMax) override { return Put({-1, -1, 0}, pMin), Put({1, 1, 0}, pMax), S_OK; }
    HRESULT STDMETHODCALLTYPE GetCamera(IHostCamera** pp) override { return m_pCamera.Get()->QueryInterface(IID_IHostCamera, reinterpret_cast<void**>(pp)); }
    HRESULT STDMETHODCALLTYPE UpdateBBox() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Redraw(LONG) override {  // a real host renders the triangle here
        const auto listeners = m_listeners;  // a listener may remove itself
        for (const auto& p : listeners) p->FrameEnd(0, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Pick(const POINT*, float*, float*) override { return E_FAIL; }  // nothing hit
    // IHostViewport: a 640 x 480 window drawn at 60 frames per second.
    HRESULT STDMETHODCALLTYPE GetRenderSetting(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUnitsSource(IHostUnitsSource**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetWindowSize(LONG* pW, LONG* pH) override { return (*pW = 640, *pH = 480), S_OK; }
    HRESULT STDMETHODCALLTYPE GetFrameTimes(double* p1, double* p2, BOOL* pNo) override { return (*p1 = *p2 = 1.0 / 60, *pNo = FALSE), S_OK; }
    HRESULT STDMETHODCALLTYPE SetNotifyDMSinks(LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PrepareZoomWindow(float, float, float, float) override { return S_OK; }
    // IHostListenerList
    HRESULT STDMETHODCALLTYPE AddListener(IHostFrameListener* p) override { return m_listeners.emplace_back(p), S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveListener(IHostFrameListener* p) override {
        for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it)
            if (it->Get() == p) return m_listeners.erase(it), S_OK;
        return E_INVALIDARG;
    }
    // IHostOverlay: no overlay, so no crosshair.
    HRESULT STDMETHODCALLTYPE GetGraphics(IHostOverlayGraphics**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetElementVisible(DWORD, LONG) override { return E_NOTIMPL; }
};

int Fail(const char* what, HRESULT hr) {
    std::fprintf(stderr, "minimal_host: %s failed: 0x%08X\n", what, static_cast<unsigned>(hr));
    return 1;
}

void PrintCamera(const char* step, const CCamera& c) {
    const V3 d = c.m_eye - c.m_target;
    std::printf("%-8s eye %.4f %.4f %.4f distance %.4f\n", step, c.m_eye.x, c.m_eye.y, c.m_eye.z, std::sqrt(Dot(d, d)));
}

int Run(bool bProgId) {
    CLSID clsid = CLSID_Vantor;
    HRESULT hr = bProgId ? CLSIDFromProgID(L"Vantor.Vantor", &clsid) : S_OK;
    if (FAILED(hr)) return Fail("CLSIDFromProgID", hr);
    ComPtr<IVantor2> pNav;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVantor2, reinterpret_cast<void**>(&pNav));
    if (FAILED(hr)) return Fail("CoCreateInstance", hr);
    ComPtr<CView> pView = ComPtr<CView>::Adopt(new CView);
    if (FAILED(hr = pNav->SetView3DObjectInterface(static_cast<IHostView*>(pView.Get())))) return Fail("binding", hr);
    PrintCamera("start", *pView->m_pCamera.Get());

    // A left drag: MotionStarting, then one Examine per pointer move (view fractions).
    pNav->MotionStarting();
    for (int i = 0; i < 10; ++i)
        if (FAILED(hr = pNav->Examine(0.025f, 0.0f, 0.0f))) return Fail("Examine", hr);
    PrintCamera("orbit", *pView->m_pCamera.Get());
    // Two wheel turns: in, then out by half as much.
    pNav->MotionStarting();
    if (FAILED(hr = pNav->Zoom(0.5f))) return Fail("Zoom in", hr);
    PrintCamera("zoom-in", *pView->m_pCamera.Get());
    pNav->MotionStarting();
    if (FAILED(hr = pNav->Zoom(-0.25f))) return Fail("Zoom out", hr);
    PrintCamera("zoom-out", *pView->m_pCamera.Get());

    // A frame and the message pump, as the host's main loop does them.
    pView->Redraw(HOST_REDRAW_IMMEDIATE);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);

    pNav.Reset();   // the component gives back every host reference it holds
    pView.Reset();  // and the host its own
    CoFreeUnusedLibraries();
    std::printf("released, host objects alive: %d\n", g_nLiveObjects);
    return g_nLiveObjects == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool bProgId = argc > 1 && std::strcmp(argv[1], "--progid") == 0;
    const HRESULT hr = EnterApartment();
    if (FAILED(hr)) return Fail("entering the apartment", hr);
    const int rc = Run(bProgId);
    LeaveApartment();
    return rc;
}
