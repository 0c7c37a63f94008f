/*
 * Sets up the reference host with a scene, a pixel window and a renderer, and drives the Vantor
 * component against it through COM. Init loads the scene, opens the window and installs the
 * callbacks that draw a frame and fit the scene. CreateComponent then registers the library if
 * needed, creates the object and binds it to the host's view, and StartView places the camera and
 * makes it the component's home. From there Redraw reaches the renderer through the host's render
 * callback, and Pump delivers the timer messages. The destructor undoes the binding before the
 * library, the callback and the window go.
 */
#include "DemoHost.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "scene/LoadProgress.h"
#include "vantor_platform.h"
#include "vantor_registry.h"

namespace demo {
namespace {

// The box diagonal (from its corners).
double Diagonal(const float* lo, const float* hi) {
    // The corners are widened to double before they are subtracted, so a small box far from the
    // origin loses nothing more in the difference.
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) d2 += (static_cast<double>(hi[a]) - lo[a]) * (static_cast<double>(hi[a]) - lo[a]);
    return std::sqrt(d2);
}

std::string FormatClsid(const GUID& g) {
    // Braces, 32 hex digits and 4 hyphens make 38 characters, which fit with the terminator. The
    // first two bytes of Data4 form a group of their own, as in the registry's key names.
    char s[40];
    std::snprintf(s, sizeof s, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.Data1), g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return s;
}

// Resolves symbolic links and relative parts, so that two spellings of one file compare equal. A
// path that cannot be resolved, such as one to a deleted library, gives "".
std::string Canonical(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The library that the registry names for the Vantor class, or "".
std::string RegisteredLibrary() {
    const std::string key = "CLSID\\" + FormatClsid(CLSID_Vantor) + "\\InprocServer32";
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return "";
    char buf[PATH_MAX + 1] = "";
    // One byte is held back from the query, because a registry string may come without its
    // terminator. cb returns as the number of bytes stored, and the zero is written behind them.
    DWORD cb = sizeof buf - 1, dwType = 0;
    const LSTATUS st = RegQueryValueExA(hKey, nullptr, nullptr, &dwType, reinterpret_cast<BYTE*>(buf), &cb);
    RegCloseKey(hKey);
    // A missing value or one of another type is treated like a missing key, so the caller has a
    // single "not registered" case.
    if (st != ERROR_SUCCESS || dwType != REG_SZ) return "";
    buf[std::min<DWORD>(cb, sizeof buf - 1)] = '\0';
    return buf;
}

std::string RegistryPath() {
    // Starts out empty, so that the result is "" if the call writes nothing.
    char buf[PATH_MAX] = "";
    PlatformGetRegistryPath(buf, sizeof buf);
    return buf;
}

// Registers the library as regsvr32 would: load it and call its DllRegisterServer.
HRESULT RegisterLibrary(const std::string& path, std::string* pError) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        *pError = "cannot load " + path + ": " + dlerror();
        return CO_E_DLLNOTFOUND;
    }
    auto pfn = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(dlsym(h, "DllRegisterServer"));
    // Stays in place when the library has no DllRegisterServer, so a missing export is reported
    // through the same failure branch as a failed call.
    HRESULT hr = CO_E_ERRORINDLL;
    if (pfn) hr = pfn();
    if (FAILED(hr)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
        *pError = "DllRegisterServer of " + path + " failed: " + buf;
    }
    // The handle is needed only for the call: what registration leaves behind is in the registry,
    // and creating the object goes by that entry.
    dlclose(h);
    return hr;
}

}  // namespace

// Seconds since the first call, which itself returns about 0, so only differences between two
// calls mean anything. The steady clock keeps them right when the system time is changed.
double Now() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Called by the component on each timer tick; keeps the latest rate and counts the ticks.
HRESULT STDMETHODCALLTYPE CRateSink::NavTimer(float fFramerate) {
    m_fRate = fFramerate;
    ++m_nTicks;
    return S_OK;
}

CDemoHost::CDemoHost() = default;

CDemoHost::~CDemoHost() {
    // Clients unregister before they let the object go; the host outlives the component.
    if (m_utils) m_utils->UnregisterInterestInTimer(&m_sink);
    // Set only after AddListener succeeded, so a binding that failed halfway does not remove a
    // listener that was never added.
    if (m_bTapAdded) {
        ComPtr<IHostListenerList> list;
        if (SUCCEEDED(QueryTo(m_host.View(), list))) list->RemoveListener(&m_tap);
    }
    // All references to the component must be gone before CoFreeUnusedLibraries, since a library
    // with live objects cannot be unloaded.
    m_collision = nullptr;
    m_terrain = nullptr;
    m_utils = nullptr;
    m_vantor3 = nullptr;
    m_vantor = nullptr;
    m_view = nullptr;
    CoFreeUnusedLibraries();
    // The callback uses this object and its window, so it is taken out before the window is
    // destroyed.
    m_host.SetRenderCallback(nullptr);
    if (m_hWnd) PlatformDestroyWindow(m_hWnd);
}

bool CDemoHost::LoadScene(std::string* pError) {
    // A second call costs nothing: a caller may load the scene ahead of Init, which calls this
    // again.
    if (m_bLoaded) return true;
    const double t0 = Now();
    if (HasModel()) {
        refhost::CLoadProgress progress;
        refhost::ModelLoadOptions o;
        o.up = m_up;
        // Captures the local progress object by reference, which holds because the options live no
        // longer than this block.
        o.progress = [&](const char* phase, double f, uint64_t n) { progress.Update(phase, f, n); };
        std::string error;
        if (!refhost::LoadModel(m_modelPath, o, m_host.Scene(), &m_model, &error)) {
            // Done is called on each way out of this branch before a message is printed or handed
            // back.
            progress.Done();
            *pError = m_modelPath + ": " + error;
            return false;
        }
        const double tRead = Now();
        progress.Update("BVH", 0.0, m_model.nTriangles);
        if (FAILED(m_host.Scene().Build())) {
            progress.Done();
            *pError = m_modelPath + ": not enough memory for the model's BVH";
            return false;
        }
        const double tBvh = Now();
        progress.Update("drawing", 0.0, m_model.nTriangles);
        // The colours are moved, not copied, so m_model.colors must not be read after this; the
        // counts, box and texts of m_model stay usable.
        m_renderer.SetTriangleColors(std::move(m_model.colors));
        m_renderer.Prepare(m_host.Scene());
        refhost::ReleaseFreeMemory();
        progress.Done();
        m_dBuildSeconds = Now() - t0;
        m_nav = refhost::NavDefaultsFor(m_model.bmin, m_model.bmax);
        const float* lo = m_model.bmin;
        const float* hi = m_model.bmax;
        // The renderer's time runs up to this call and so includes ReleaseFreeMemory; the three
        // parts can add up to slightly more than the total, which was taken earlier. The upper
        // walking speed is 0.45 of the box diagonal: a 30 x 40 x 0 box has a diagonal of 50 and
        // gives 22.5.
        std::printf("Loaded %s: %s, %u triangles in %.2f s (reading %.2f s, BVH %.2f s, renderer %.2f s)\n"
                    "  up axis %c (%s); size %.4g x %.4g x %.4g (x, y, z), from (%.4g, %.4g, %.4g) to (%.4g, %.4g, %.4g)\n"
                    "  navigation: eye height %.3g, walk (W) 0.3 of the distance to the target per second, at least %.3g and "
                    "below %.3g (shift: 4 times), collision distance %.3g, terrain step %.3g\n",
                    m_modelPath.c_str(), m_model.format.c_str(), m_model.nTriangles, m_dBuildSeconds, tRead - t0, tBvh - tRead,
                    Now() - tBvh, m_model.cUp, m_model.upSource.c_str(), hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], lo[0], lo[1],
                    lo[2], hi[0], hi[1], hi[2], m_nav.fEyeHeight, m_nav.fWalkSpeed, 0.45 * Diagonal(lo, hi),
                    m_nav.fCollisionDistance, m_nav.fTerrainStep);
        for (const std::string& w : m_model.Warnings()) std::fprintf(stderr, "vantor-demo: warning: %s: %s\n", m_modelPath.c_str(), w.c_str());
        std::fflush(stdout);
    } else {
        const HRESULT hr = refhost::BuildBuiltinScene(m_host.Scene(), &m_info);
        if (FAILED(hr)) {
            *pError = "cannot build the scene (out of memory)";
            return false;
        }
        m_dBuildSeconds = Now() - t0;
        // Copied here, unlike a model's colours, and m_info is kept, because LandmarkAt and
        // FindPixelOn look up its landmarks later.
        m_renderer.SetTriangleColors(m_info.colors);
        m_renderer.Prepare(m_host.Scene());
    }
    m_bLoaded = true;
    return true;
}

namespace {

// Start view, ViewAll and Home frame the scene's bounding sphere (the sphere
// about the box centre through its corners, as ViewAll hands it over) grown by
// this factor, so the whole scene is in view with a margin in both projections
// and at any aspect.
constexpr float kFrameMargin = 1.08f;

}  // namespace

// The sphere of the scene's box as the component computes it for ViewAll
// (centre in double, the diagonal's half in float), so that the start view
// and A give the same camera.
bool CDemoHost::SceneSphere(float* pCentre, float* pRadius) const {
    float lo[3], hi[3];
    m_host.Scene().ComputeBounds(lo, hi);
    // Written as a negated "less or equal" so that a NaN bound fails as well as an inverted box.
    // On false the outputs are not written.
    if (!(lo[0] <= hi[0] && lo[1] <= hi[1] && lo[2] <= hi[2])) return false;
    double d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
        // For a box from (0, 0, 0) to (6, 8, 0) the centre is (3, 4, 0), d2 is 100 and the radius
        // 5. The sum is formed in double and rounded once; changing the order of rounding could
        // part the result from the component's.
        pCentre[a] = static_cast<float>((static_cast<double>(lo[a]) + hi[a]) * 0.5);
        const double e = static_cast<double>(hi[a]) - lo[a];
        d2 += e * e;
    }
    *pRadius = static_cast<float>(std::sqrt(d2)) * 0.5f;
    return true;
}

void CDemoHost::HomeView(float* pEye, float* pTarget) const {
    float centre[3], r = 0.0f;
    // The built-in scene has a fixed view; a model whose box is empty falls back to the same one.
    if (!HasModel() || !SceneSphere(centre, &r)) {
        const float eye[3] = {170.0f, 75.0f, 215.0f}, target[3] = {0.0f, 4.0f, 0.0f};
        std::copy(eye, eye + 3, pEye);
        std::copy(target, target + 3, pTarget);
        return;
    }
    // From the front (+z) and above, the sphere fitted as ViewAll fits it.
    refhost::CCameraModel camera = m_host.Camera();
    // The fit is worked out on a copy of the host's camera, so asking for the home view does not
    // move the real one. The offset added to the centre only gives the direction of view, since
    // the fit that follows sets the distance.
    const refhost::DVec3 c(centre[0], centre[1], centre[2]);
    (void)camera.SetPose(c + refhost::DVec3(0.55, 0.45, 0.70), c, refhost::DVec3(0.0, 1.0, 0.0));
    // The lower limit of 1 avoids a division by zero while the host has no size. A 640 x 480
    // window gives 1.333. FitScene uses the same formula, and the two must stay alike for both to
    // frame the scene equally.
    const double aspect = static_cast<double>(std::max<LONG>(1, m_host.GetWindowWidth())) / std::max<LONG>(1, m_host.GetWindowHeight());
    (void)camera.FitSphere(centre[0], centre[1], centre[2], std::max(r, 1e-3f) * kFrameMargin, aspect);
    for (int a = 0; a < 3; ++a) {
        pEye[a] = static_cast<float>(camera.Data().eye[a]);
        pTarget[a] = static_cast<float>(camera.Data().target[a]);
    }
}

// Run this after CreateComponent if Home is to follow the start view: without a component only the
// camera is set.
void CDemoHost::StartView() {
    float eye[3], target[3];
    const float up[3] = {0.0f, 1.0f, 0.0f};
    HomeView(eye, target);
    (void)m_host.SetCamera(eye, target, up);
    if (HasModel()) {
        // Exactly the camera A gives from here.
        float centre[3], r = 0.0f;
        // HomeView hands back floats, so its pose is rounded. Fitting again from that pose runs
        // the same step as ViewAll, and pressing A at the start should then leave the view where
        // it is.
        if (SceneSphere(centre, &r)) (void)FitScene(centre[0], centre[1], centre[2], r);
    }
    // Home is the start view.
    ComPtr<IVantor4> v4;
    // Comes last because the component takes the camera as it stands now for its home.
    if (m_vantor && SUCCEEDED(QueryTo(m_vantor.Get(), v4))) (void)v4->SetHomeView();
}

// Must succeed before Redraw, Resize or Pixels are used, since it sets m_view and m_hWnd. The
// window and the host get the same size, which the render callback checks on each frame.
bool CDemoHost::Init(LONG lWidth, LONG lHeight, std::string* pError) {
    if (!LoadScene(pError)) return false;
    m_host.View()->QueryInterface(IID_IHostView, reinterpret_cast<void**>(&m_view));
    m_hWnd = PlatformCreatePixelWindow(lWidth, lHeight);
    if (!m_hWnd || FAILED(m_host.SetWindowSize(lWidth, lHeight))) {
        *pError = "cannot create a window of that size";
        return false;
    }
    // Sends the host's sphere fits, ViewAll's among them, through FitScene, so that they get the
    // same margin as the start view.
    m_host.SetFitSphereCallback([this](float x, float y, float z, float fRadius) { return FitScene(x, y, z, fRadius); });
    m_host.SetRenderCallback([this](refhost::CReferenceHost& host, LONG) {
        // With drawing switched off the camera still moves but no pixels are written, and
        // m_dRenderSeconds keeps the time of the last frame.
        if (!m_bRender) return;
        const double t = Now();
        LONG w = 0, h = 0;
        // The size is asked for anew on each frame. During Resize the window changes before the
        // host does, and drawing at the host's size into a buffer of another size could run past
        // its end, so such a frame is skipped.
        DWORD* p = PlatformGetWindowPixels(m_hWnd, &w, &h);
        if (p && w == host.GetWindowWidth() && h == host.GetWindowHeight()) m_renderer.Render(host, p, w, h);
        m_dRenderSeconds = Now() - t;
    });
    return true;
}

// ViewAll fits the bounding sphere from the present view direction, with the
// margin of the start view.
HRESULT CDemoHost::FitScene(float x, float y, float z, float fRadius) {
    const double aspect = static_cast<double>(std::max<LONG>(1, m_host.GetWindowWidth())) / std::max<LONG>(1, m_host.GetWindowHeight());
    // The margin enlarges the sphere, not the distance: a radius of 100 is fitted as 108.
    return m_host.Camera().FitSphere(x, y, z, fRadius * kFrameMargin, aspect);
}

bool CDemoHost::Resize(LONG lWidth, LONG lHeight) {
    // If the window cannot be resized the host keeps its old size, and the two still match.
    if (!PlatformResizeWindow(m_hWnd, lWidth, lHeight)) return false;
    return SUCCEEDED(m_host.SetWindowSize(lWidth, lHeight));
}

// Creates the object without giving it a view, and the caller owns the reference returned.
// Registration is skipped when the registry already names this library, compared by resolved path
// so that a symbolic link does not cause a rewrite.
bool CDemoHost::CreateUnbound(IVantor2** ppObject, std::string* pLog, std::string* pError) {
    const std::string ours = VANTOR_LIBRARY_PATH;
    const std::string registered = RegisteredLibrary();
    if (registered.empty() || Canonical(registered) != Canonical(ours)) {
        const HRESULT hr = RegisterLibrary(ours, pError);
        if (FAILED(hr)) return false;
        *pLog += "Registered " + ours + "\n  in the registry file " + RegistryPath() + "\n";
    } else {
        *pLog += "Vantor is registered in " + RegistryPath() + "\n";
    }
    HRESULT hr = CoCreateInstance(CLSID_Vantor, nullptr, CLSCTX_INPROC_SERVER, IID_IVantor2, reinterpret_cast<void**>(ppObject));
    if (FAILED(hr)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "CoCreateInstance(CLSID_Vantor) failed: 0x%08X", static_cast<unsigned>(hr));
        *pError = buf;
        return false;
    }
    *pLog += "Created a Vantor object with CoCreateInstance from " + RegisteredLibrary() + "\n";
    return true;
}

// Needs Init first for the scene and the view's size. A failure may leave part of the interfaces
// set; the destructor copes with that, since it tests m_utils and m_bTapAdded.
bool CDemoHost::CreateComponent(std::string* pLog, std::string* pError) {
    m_vantor.Reset();
    if (!CreateUnbound(&m_vantor, pLog, pError)) return false;
    HRESULT hr = S_OK;
    // Recording starts before the binding, so that a replay binds where this did.
    if (!m_recordPath.empty()) {
        ComPtr<IVantor4> v4;
        hr = QueryTo(m_vantor.Get(), v4);
        if (SUCCEEDED(hr)) hr = v4->StartRecording(m_recordPath.c_str());
        if (FAILED(hr)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, " (0x%08X)", static_cast<unsigned>(hr));
            *pError = "cannot record to " + m_recordPath + buf;
            return false;
        }
        *pLog += "Recording every input call to " + m_recordPath + "\n";
    }
    // From here hr carries the first failure to the end: each later step runs only if all before
    // it succeeded, and the message reports the code of the one that failed.
    hr = m_vantor->SetView3DObjectInterface(m_host.View());
    if (SUCCEEDED(hr)) hr = QueryTo(m_vantor.Get(), m_vantor3);
    if (SUCCEEDED(hr)) hr = QueryTo(m_vantor.Get(), m_utils);
    if (SUCCEEDED(hr)) hr = QueryTo(m_vantor.Get(), m_terrain);
    if (SUCCEEDED(hr)) hr = QueryTo(m_vantor.Get(), m_collision);
    // A timer client: the component then samples every frame and ticks every 20 ms.
    if (SUCCEEDED(hr)) hr = m_utils->RegisterInterestInTimer(&m_sink);
    ComPtr<IHostListenerList> list;
    if (SUCCEEDED(hr)) hr = QueryTo(m_host.View(), list);
    if (SUCCEEDED(hr)) hr = list->AddListener(&m_tap);
    if (FAILED(hr)) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "binding the component to the view failed: 0x%08X", static_cast<unsigned>(hr));
        *pError = buf;
        return false;
    }
    // Tells the destructor that there is a listener to remove.
    m_bTapAdded = true;
    *pLog += "Bound it to the view (SetView3DObjectInterface) and registered a timer client\n";
    return true;
}

// Fixed fields with four decimals make one line per camera, which keeps output from different runs
// easy to compare; why is a label put in front of the numbers.
std::string CDemoHost::CameraLine(const char* why) const {
    float e[3], t[3], u[3];
    m_host.GetEye(e);
    m_host.GetTarget(t);
    m_host.GetUp(u);
    char line[320];
    std::snprintf(line, sizeof line, "camera %s eye %.4f %.4f %.4f target %.4f %.4f %.4f up %.4f %.4f %.4f distance %.4f\n", why, e[0], e[1],
                  e[2], t[0], t[1], t[2], u[0], u[1], u[2], m_host.GetDistance());
    return line;
}

DWORD* CDemoHost::Pixels(LONG* plWidth, LONG* plHeight) const { return PlatformGetWindowPixels(m_hWnd, plWidth, plHeight); }

// Goes through the view interface rather than straight to the renderer, so a frame takes the same
// path whether the demo or the component asks for it.
void CDemoHost::Redraw(LONG lFlags) { m_view->Redraw(lFlags); }

// Does not wait: it returns once the queue is empty or four messages have been dispatched, and
// what is left over is handled by the next call.
void CDemoHost::Pump() {
    MSG msg;
    // A bounded number: a timer whose tick redraws (inertia, auto-rotate) is due again
    // as soon as a frame takes longer than its period.
    for (int i = 0; i < 4 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessage(&msg);
}

std::string CDemoHost::LandmarkAt(LONG x, LONG y) {
    float origin[3], dir[3];
    // Half a pixel is added so that the ray passes through the middle of the pixel: pixel 10 spans
    // 10 to 11 and is sampled at 10.5.
    m_host.GetRay(x + 0.5, y + 0.5, origin, dir);
    refhost::RayHit hit;
    if (!m_host.Scene().Intersect(origin, dir, std::numeric_limits<float>::infinity(), &hit)) return "";
    // Each landmark owns a run of triangles: a first of 100 and a count of 20 cover 100 to 119.
    // The lower bound is tested first, so the subtraction cannot go below zero, and no sum is
    // formed that could overflow.
    for (const refhost::Landmark& l : m_info.landmarks)
        if (hit.triangle >= l.firstTriangle && hit.triangle - l.firstTriangle < l.nTriangles) return l.name;
    return "";
}

// Finds a pixel where the named landmark is really seen, as its projected centre may be hidden
// behind something else or lie in a gap. On false pX and pY are left alone.
bool CDemoHost::FindPixelOn(const std::string& name, LONG* pX, LONG* pY) {
    const refhost::Landmark* l = m_info.Find(name);
    if (!l) return false;
    double px, py;
    if (!refhost::CRenderer::Project(m_host, l->centre, &px, &py)) return false;
    // floor rather than a plain cast, which rounds towards zero: -0.5 belongs to pixel -1, outside
    // the window, and a cast would make it 0.
    const LONG cx = static_cast<LONG>(std::floor(px)), cy = static_cast<LONG>(std::floor(py));
    const LONG w = Width(), h = Height();
    // Rings of growing radius around the projected centre.
    for (LONG r = 0; r <= std::max(w, h); r += (r < 8 ? 1 : 2)) {
        for (LONG dy = -r; dy <= r; ++dy) {
            for (LONG dx = -r; dx <= r; ++dx) {
                // Keeps only the border of the square, since the inside belongs to smaller rings:
                // at radius 1 that is 8 pixels, at radius 2 it is 16. This saves casting rays
                // again for pixels already tried.
                if (std::max(std::labs(dx), std::labs(dy)) != r) continue;
                const LONG x = cx + dx, y = cy + dy;
                // The centre may project outside the window while part of the landmark is still
                // visible, so pixels off the window are skipped one by one and the search goes on.
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                if (LandmarkAt(x, y) == name) {
                    *pX = x;
                    *pY = y;
                    return true;
                }
            }
        }
        // Limits the cost when the landmark is hidden. The radii run 0 to 8 in ones, then 10, 12
        // and so on, and as the test follows the ring, 66 is the last one tried in a large window.
        if (r > 64) break;
    }
    return false;
}

}  // namespace demo
