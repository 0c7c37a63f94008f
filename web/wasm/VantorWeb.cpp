// The component for a web page: one C function per call a page makes, over
// the host kit (kit::CameraHost with the page's camera, picks, bounds,
// redraws and overlay as JavaScript callbacks; kit::InputMap for mouse,
// wheel, keys and touch). The class object comes from DllGetClassObject,
// linked in; the object runs on the frame clock, advanced by the page's frames.
//
// The callbacks reach Module.vantorHosts[id] (web/vantor-wasm.js installs it):
//   pick(id, camera, x, y, hit) -> 1 and 6 floats (point, normal) at hit, or 0
//   bounds(id, min, max)        -> 1 and 3 + 3 floats, or 0 for an empty scene
//   redraw(id, interim, immediate)
//   overlay(id, shapes, count)  shapes: per shape kind, nPoints, r, g, b, width, then x, y pairs
// camera is a pointer to 14 floats: eye, target, up, field of view, view
// height, orthographic (0 or 1), viewport width and height in pixels (the
// layout of vantor_web_get_camera).
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "demo/Replay.h"
#include "platform/vantor_platform.h"
#include "vantor/ComPtr.h"
#include "vantor/kit/CameraHost.h"
#include "vantor/kit/InputMap.h"
#include "vantor/vantor.h"

using vantor::ComPtr;
namespace kit = vantor::kit;

EM_JS(int, vantor_js_pick, (int id, const float* pCamera, int x, int y, float* pHit), {
    return Module.vantorHosts[id].pick(pCamera, x, y, pHit) ? 1 : 0;
});
EM_JS(int, vantor_js_bounds, (int id, float* pMin, float* pMax), {
    return Module.vantorHosts[id].bounds(pMin, pMax) ? 1 : 0;
});
EM_JS(void, vantor_js_redraw, (int id, int bInterim, int bImmediate), {
    Module.vantorHosts[id].redraw(bInterim, bImmediate);
});
EM_JS(void, vantor_js_overlay, (int id, const float* pShapes, int nShapes), {
    Module.vantorHosts[id].overlay(pShapes, nShapes);
});

namespace {

constexpr int kCameraFloats = 14;

void CameraToFloats(const kit::Camera& c, float* p) {
    for (int i = 0; i < 3; ++i) {
        p[i] = c.eye[i];
        p[3 + i] = c.target[i];
        p[6 + i] = c.up[i];
    }
    p[9] = c.fFieldOfView;
    p[10] = c.fHeight;
    p[11] = c.projection == kit::Projection::Orthographic ? 1.0f : 0.0f;
    p[12] = static_cast<float>(c.lWidth);
    p[13] = static_cast<float>(c.lHeight);
}

struct CSession {
    int iId = 0;
    kit::Camera camera;
    std::unique_ptr<kit::CameraHost> pHost;
    std::unique_ptr<kit::InputMap> pInput;
    ComPtr<IUnknown> pVantor;
    std::vector<float> overlay;
    std::string strText;  // the last text handed out (bookmark, help)
};

template <class T>
ComPtr<T> As(CSession* s) {
    ComPtr<T> p;
    if (s && s->pVantor) vantor::QueryTo(s->pVantor.Get(), p);
    return p;
}

// Runs f on interface T of the session's object; E_POINTER without a session,
// E_NOINTERFACE when the object lacks it.
template <class T, class F>
HRESULT Call(CSession* s, F f) {
    if (!s) return E_POINTER;
    ComPtr<T> p = As<T>(s);
    if (!p) return E_NOINTERFACE;
    return f(p.Get());
}

kit::Engine MakeEngine(CSession* s) {
    kit::Engine e;
    e.pCamera = &s->camera;
    const int id = s->iId;
    e.pick = [id](const kit::Camera& c, LONG x, LONG y, kit::Hit* pHit) {
        float cam[kCameraFloats];
        CameraToFloats(c, cam);
        float hit[6];
        if (!vantor_js_pick(id, cam, static_cast<int>(x), static_cast<int>(y), hit)) return false;
        std::memcpy(pHit->point, hit, sizeof pHit->point);
        std::memcpy(pHit->normal, hit + 3, sizeof pHit->normal);
        return true;
    };
    e.bounds = [id](float* pMin, float* pMax) { return vantor_js_bounds(id, pMin, pMax) != 0; };
    e.redraw = [id](bool bInterim, bool bImmediate) { vantor_js_redraw(id, bInterim ? 1 : 0, bImmediate ? 1 : 0); };
    e.overlay = [s](const kit::OverlayShape* pShapes, int nShapes) {
        std::vector<float>& o = s->overlay;
        o.clear();
        for (int i = 0; i < nShapes; ++i) {
            const kit::OverlayShape& sh = pShapes[i];
            o.push_back(static_cast<float>(static_cast<int>(sh.kind)));
            o.push_back(static_cast<float>(sh.nPoints));
            o.insert(o.end(), sh.color, sh.color + 3);
            o.push_back(sh.fLineWidth);
            o.insert(o.end(), sh.pPoints, sh.pPoints + 2 * sh.nPoints);
        }
        vantor_js_overlay(s->iId, o.data(), nShapes);
    };
    return e;
}

}  // namespace

extern "C" {

// A bound object on a camera of lWidth x lHeight pixels, its callbacks at
// Module.vantorHosts[id]; null when the object cannot be made.
EMSCRIPTEN_KEEPALIVE CSession* vantor_web_create(int id, int iWidth, int iHeight) {
    try {
        std::unique_ptr<CSession> s(new CSession);
        s->iId = id;
        s->camera.lWidth = iWidth;
        s->camera.lHeight = iHeight;
        ComPtr<IClassFactory> pFactory;
        if (FAILED(DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(pFactory.ReleaseAndGetAddressOf()))))
            return nullptr;
        if (FAILED(pFactory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(s->pVantor.ReleaseAndGetAddressOf()))))
            return nullptr;
        s->pHost.reset(new kit::CameraHost(MakeEngine(s.get())));
        if (FAILED(s->pHost->Bind(s->pVantor.Get()))) return nullptr;
        s->pInput.reset(new kit::InputMap(s->pVantor.Get(), s->pHost.get()));
        return s.release();
    } catch (...) {
        return nullptr;
    }
}

// Unbinds and releases everything the session holds.
EMSCRIPTEN_KEEPALIVE void vantor_web_destroy(CSession* s) {
    if (!s) return;
    s->pInput.reset();
    if (s->pHost) (void)s->pHost->Unbind();
    s->pVantor.Reset();
    s->pHost.reset();
    delete s;
}

// Host objects still alive (0 once every session is gone and the component
// released all it took) and whether the component holds no object (S_OK).
EMSCRIPTEN_KEEPALIVE int vantor_web_live_host_objects() { return static_cast<int>(kit::CameraHost::LiveObjects()); }
EMSCRIPTEN_KEEPALIVE int vantor_web_can_unload() { return DllCanUnloadNow(); }

// The camera as 14 floats (the layout above).
EMSCRIPTEN_KEEPALIVE void vantor_web_get_camera(CSession* s, float* p) { CameraToFloats(s->camera, p); }
// Sets the camera from the same 14 floats.
EMSCRIPTEN_KEEPALIVE void vantor_web_set_camera(CSession* s, const float* p) {
    for (int i = 0; i < 3; ++i) {
        s->camera.eye[i] = p[i];
        s->camera.target[i] = p[3 + i];
        s->camera.up[i] = p[6 + i];
    }
    s->camera.fFieldOfView = p[9];
    s->camera.fHeight = p[10];
    s->camera.projection = p[11] != 0.0f ? kit::Projection::Orthographic : kit::Projection::Perspective;
    s->camera.lWidth = static_cast<LONG>(p[12]);
    s->camera.lHeight = static_cast<LONG>(p[13]);
}

// ---- input (kit::InputMap; kind 0 mouse, 1 touch; button 0 none, 1 left, 2 middle, 3 right)
EMSCRIPTEN_KEEPALIVE void vantor_web_pointer_down(CSession* s, int iId, int iKind, int iButton, int mods, float x, float y, double dTime) {
    s->pInput->PointerDown(iId, iKind == 1 ? kit::PointerKind::Touch : kit::PointerKind::Mouse, static_cast<kit::Button>(iButton),
                           static_cast<unsigned>(mods), x, y, dTime);
}
EMSCRIPTEN_KEEPALIVE void vantor_web_pointer_move(CSession* s, int iId, float x, float y) { s->pInput->PointerMove(iId, x, y); }
EMSCRIPTEN_KEEPALIVE void vantor_web_pointer_up(CSession* s, int iId, float x, float y, double dTime) {
    s->pInput->PointerUp(iId, x, y, dTime);
}
EMSCRIPTEN_KEEPALIVE void vantor_web_pointer_cancel(CSession* s, int iId) { s->pInput->PointerCancel(iId); }
EMSCRIPTEN_KEEPALIVE void vantor_web_wheel(CSession* s, float x, float y, float fNotches, int mods) {
    s->pInput->Wheel(x, y, fNotches, static_cast<unsigned>(mods));
}
EMSCRIPTEN_KEEPALIVE int vantor_web_double_click(CSession* s, int iButton, int mods, float x, float y) {
    return s->pInput->DoubleClick(static_cast<kit::Button>(iButton), static_cast<unsigned>(mods), x, y);
}
// Performs a key's row: -1 without one, else the row's action (kit::Action)
// with its parameter in *piParam; Host rows are the page's to perform.
EMSCRIPTEN_KEEPALIVE int vantor_web_key(CSession* s, int iKey, int mods, int* piParam) {
    const kit::Binding* b = s->pInput->Key(iKey, static_cast<unsigned>(mods));
    if (!b) return -1;
    if (piParam) *piParam = b->iParam;
    return static_cast<int>(b->action);
}
// The bindings as help text (valid until the next text call).
EMSCRIPTEN_KEEPALIVE const char* vantor_web_help(CSession* s) {
    try {
        s->strText = kit::BindingsText(s->pInput->Bindings());
    } catch (...) {
        s->strText.clear();
    }
    return s->strText.c_str();
}

// ---- frames
// The page drew a frame dSeconds after the previous one.
EMSCRIPTEN_KEEPALIVE void vantor_web_frame(CSession* s, double dSeconds) { s->pHost->Frame(dSeconds); }
// Whether a frame is wanted without input.
EMSCRIPTEN_KEEPALIVE int vantor_web_animating(CSession* s) { return s->pHost->Animating() ? 1 : 0; }

// ---- the component's calls a page makes directly
EMSCRIPTEN_KEEPALIVE int vantor_web_view_all(CSession* s) {
    return Call<IVantor>(s, [](IVantor* p) { return p->ViewAll(); });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_seek(CSession* s, int x, int y, float fPercent, int bAlign) {
    return Call<IVantor>(s, [&](IVantor* p) { return p->Seek(x, y, fPercent, bAlign, nullptr); });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_orbit(CSession* s, float fX, float fY) {
    return Call<IVantor4>(s, [&](IVantor4* p) { return p->Orbit(fX, fY); });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_set_transitions(CSession* s, int bOn, float fSeconds) {
    return Call<IVantor>(s, [&](IVantor* p) {
        const HRESULT hr = p->SetInterpolateCameraTime(fSeconds);
        return FAILED(hr) ? hr : p->SetInterpolateCameraEnabled(bOn);
    });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_set_orbit_style(CSession* s, int iStyle) {
    return Call<IVantor4>(s, [&](IVantor4* p) { return p->SetOrbitStyle(iStyle); });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_set_inertia(CSession* s, int bOn) {
    return Call<IVantor4>(s, [&](IVantor4* p) { return p->SetInertiaEnabled(bOn); });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_set_auto_rotate(CSession* s, float fDegreesPerSecond) {
    return Call<IVantor4>(s, [&](IVantor4* p) { return p->SetAutoRotateSpeed(fDegreesPerSecond); });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_set_pivot_indicator(CSession* s, int bOn) {
    return Call<IVantor4>(s, [&](IVantor4* p) { return p->SetPivotIndicatorEnabled(bOn); });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_set_gesture_history(CSession* s, int bOn) {
    return Call<IVantor4>(s, [&](IVantor4* p) { return p->SetGestureHistoryEnabled(bOn); });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_set_home(CSession* s) {
    return Call<IVantor4>(s, [](IVantor4* p) { return p->SetHomeView(); });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_go_home(CSession* s) {
    return Call<IVantor4>(s, [](IVantor4* p) { return p->GoHome(); });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_record_view(CSession* s) {
    return Call<IVantor3>(s, [](IVantor3* p) { return p->SetSequenceView(); });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_previous_view(CSession* s) {
    return Call<IVantor3>(s, [](IVantor3* p) { return p->PreviousView(); });
}
EMSCRIPTEN_KEEPALIVE int vantor_web_next_view(CSession* s) {
    return Call<IVantor3>(s, [](IVantor3* p) { return p->NextView(); });
}
// The present view as bookmark text (valid until the next text call); null on failure.
EMSCRIPTEN_KEEPALIVE const char* vantor_web_get_bookmark(CSession* s) {
    ComPtr<IVantor4> p = As<IVantor4>(s);
    if (!p) return nullptr;
    LONG cch = 0;
    (void)p->GetBookmark(0, nullptr, &cch);
    if (cch <= 0) return nullptr;
    try {
        s->strText.assign(static_cast<size_t>(cch), '\0');
    } catch (...) {
        return nullptr;
    }
    if (FAILED(p->GetBookmark(cch, &s->strText[0], &cch))) return nullptr;
    s->strText.resize(static_cast<size_t>(cch) - 1);
    return s->strText.c_str();
}
EMSCRIPTEN_KEEPALIVE int vantor_web_go_to_bookmark(CSession* s, const char* pszText, int bAnimate) {
    return Call<IVantor4>(s, [&](IVantor4* p) { return p->GoToBookmark(pszText, bAnimate); });
}
// Recording to a file of the module's in-memory file system (the page reads it
// out). A log plays on a new object: it begins with the binding (and so the
// frame clock) and the settings a page changes, made again while it records.
EMSCRIPTEN_KEEPALIVE int vantor_web_start_recording(CSession* s, const char* pszPath) {
    ComPtr<IVantor> p1 = As<IVantor>(s);
    ComPtr<IVantor4> p4 = As<IVantor4>(s);
    if (!p1 || !p4) return E_NOINTERFACE;
    const HRESULT hr = p4->StartRecording(pszPath);
    if (FAILED(hr)) return hr;
    (void)s->pHost->Bind(s->pVantor.Get());
    INT iStyle = 0;
    LONG b = 0;
    float f = 0.0f;
    if (SUCCEEDED(p4->GetOrbitStyle(&iStyle))) (void)p4->SetOrbitStyle(iStyle);
    if (SUCCEEDED(p1->GetInterpolateCameraTime(&f))) (void)p1->SetInterpolateCameraTime(f);
    if (SUCCEEDED(p1->GetInterpolateCameraEnabled(&b))) (void)p1->SetInterpolateCameraEnabled(b);
    if (SUCCEEDED(p4->GetInertiaEnabled(&b))) (void)p4->SetInertiaEnabled(b);
    if (SUCCEEDED(p4->GetGestureHistoryEnabled(&b))) (void)p4->SetGestureHistoryEnabled(b);
    if (SUCCEEDED(p4->GetAutoRotateSpeed(&f))) (void)p4->SetAutoRotateSpeed(f);
    if (SUCCEEDED(p4->GetPivotIndicatorEnabled(&b))) (void)p4->SetPivotIndicatorEnabled(b);
    return hr;
}
EMSCRIPTEN_KEEPALIVE int vantor_web_stop_recording(CSession* s) {
    return Call<IVantor4>(s, [](IVantor4* p) { return p->StopRecording(); });
}

// Plays a record's text (a page's or a native host's) on the session's object,
// its binding to the session's own host view, on the log's manual clock; the
// page's clock comes back afterwards. Null when it played, else why not
// ("line N: ..."; a bad log is refused before anything is called).
EMSCRIPTEN_KEEPALIVE const char* vantor_web_replay(CSession* s, const char* pszText) {
    if (!s || !pszText) return "no session or no text";
    try {
        replay::CReplayLog log;
        std::string strError;
        bool bOk = log.Load(pszText, &strError);
        if (bOk) {
            const BOOL bManual = PlatformIsManualClock();
            const DWORD dwNow = GetTickCount();
            bOk = log.Play(s->pVantor.Get(), s->pHost->View(), nullptr, &strError);
            PlatformSetManualClock(bManual, dwNow);
        }
        if (bOk) return nullptr;
        s->strText = strError;
        return s->strText.c_str();
    } catch (...) {
        return "out of memory";
    }
}

}  // extern "C"
