// The demo's host: the reference host with the built-in scene, a platform pixel
// window that the renderer draws every frame into, and a Vantor object created
// the COM way (CoCreateInstance over the registry file, registering the
// library first if it is not registered) and bound to the view.
#pragma once

#include <functional>
#include <string>

#include "reference/ReferenceHost.h"
#include "scene/BuiltinScene.h"
#include "scene/Model.h"
#include "scene/Renderer.h"
#include "vantor/ComPtr.h"
#include "vantor/RefCounted.h"
#include "vantor/vantor.h"

using vantor::ComPtr;
using vantor::QueryTo;

namespace demo {

// A timer client that remembers the rate the component reports. It lives as
// long as its host: its count never deletes it.
class CRateSink final : public vantor::RefCounted<CRateSink, INavTimerSink> {
public:
    void OnRelease(ULONG) {}
    HRESULT STDMETHODCALLTYPE NavTimer(float fFramerate) override;

    float Rate() const { return m_fRate; }
    unsigned Ticks() const { return m_nTicks; }

private:
    float m_fRate = 0.0f;
    unsigned m_nTicks = 0;
};

// A listener the host calls after the component's own: the frame is complete
// then, rubber band included. It lives as long as its host, as CRateSink.
class CFrameTap final : public vantor::RefCounted<CFrameTap, IHostFrameListener> {
public:
    void OnRelease(ULONG) {}
    HRESULT STDMETHODCALLTYPE FrameBegin(DWORD, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FrameEnd(DWORD, DWORD) override {
        if (m_onFrame) m_onFrame();
        return S_OK;
    }

    std::function<void()> m_onFrame;
};

class CDemoHost {
public:
    CDemoHost();
    ~CDemoHost();
    CDemoHost(const CDemoHost&) = delete;
    CDemoHost& operator=(const CDemoHost&) = delete;

    // A model file to show instead of the built-in scene; before LoadScene.
    void SetModel(const std::string& path, refhost::ModelUp up) {
        m_modelPath = path;
        m_up = up;
    }
    // Loads the model (with a progress bar on a terminal for a long load, and a
    // summary on stdout) or builds the built-in scene. False with one line
    // naming the file when the model cannot be shown: nothing has been written then.
    bool LoadScene(std::string* pError);
    // Builds the scene (unless LoadScene did) and a window of lWidth x lHeight pixels.
    // False with a message on failure.
    bool Init(LONG lWidth, LONG lHeight, std::string* pError);
    // Creates the component the COM way and binds it; registers the library
    // first when the registry does not name it. pLog receives what was done.
    bool CreateComponent(std::string* pLog, std::string* pError);
    // Every input call of the component goes to this log from its creation on
    // (IVantor4::StartRecording); before CreateComponent.
    void SetRecordPath(const std::string& path) { m_recordPath = path; }
    // Registers the library if needed and creates an object, not bound (for a replay,
    // whose log binds it).
    bool CreateUnbound(IVantor2** ppObject, std::string* pLog, std::string* pError);
    // Resizes the window and the view.
    bool Resize(LONG lWidth, LONG lHeight);

    bool HasModel() const { return !m_modelPath.empty(); }
    const std::string& ModelPath() const { return m_modelPath; }
    const refhost::ModelInfo& Model() const { return m_model; }
    // Navigation settings for the scene: the built-in scene's, or scaled to the model.
    const refhost::NavDefaults& Nav() const { return m_nav; }
    // " m", " cm", ... after a length: the built-in scene's metres or the unit
    // the model file names; empty where it names none.
    std::string UnitSuffix() const { return HasModel() ? (m_model.units.empty() ? "" : " " + m_model.units) : " m"; }
    // How fast W walks the view (per second) with the target dDistance away: a
    // fraction of that distance, so it moves visibly from close and from afar, at
    // least the scene's walking pace, four times that with bFast, and below half
    // the scene's diagonal dSceneSize.
    double WalkSpeed(double dDistance, double dSceneSize, bool bFast) const {
        const double v = std::max(HasModel() ? double(m_nav.fWalkSpeed) : 3.0, 0.3 * dDistance) * (bFast ? 4.0 : 1.0);
        return std::min(v, 0.45 * dSceneSize);
    }
    // The host's home view: the built-in scene's overview, or the model seen
    // from the front and above, whole.
    void HomeView(float* pEye, float* pTarget) const;
    // Puts the camera at the home view (up +y): for a model, the camera ViewAll
    // gives from the front and above; a bound component stores it as its home.
    void StartView();
    // The scene box's bounding sphere as ViewAll hands it to the host; false for an empty scene.
    bool SceneSphere(float* pCentre, float* pRadius) const;

    refhost::CReferenceHost& Host() { return m_host; }
    const refhost::BuiltinSceneInfo& Info() const { return m_info; }
    refhost::CRenderer& Renderer() { return m_renderer; }
    HWND Window() const { return m_hWnd; }
    DWORD* Pixels(LONG* plWidth = nullptr, LONG* plHeight = nullptr) const;
    LONG Width() const { return m_host.GetWindowWidth(); }
    LONG Height() const { return m_host.GetWindowHeight(); }
    double SceneBuildSeconds() const { return m_dBuildSeconds; }

    IVantor2* Vantor() const { return m_vantor.Get(); }
    IVantor3* Vantor3() const { return m_vantor3.Get(); }
    INavUtils* Utils() const { return m_utils.Get(); }
    INavTerrain* Terrain() const { return m_terrain.Get(); }
    INavCollision* Collision() const { return m_collision.Get(); }
    IHostView* View() const { return m_view.Get(); }
    const CRateSink& RateSink() const { return m_sink; }

    // The host's own redraw: render, then the listeners' FrameEnd.
    void Redraw(LONG lFlags = HOST_REDRAW_IMMEDIATE);
    // Dispatches the thread's pending messages (the component's timer ticks).
    void Pump();
    // Rendering can be switched off (frames are then still counted and the
    // listeners still called).
    void SetRenderEnabled(bool bEnabled) { m_bRender = bEnabled; }
    // Seconds the renderer took for the last frame.
    double LastRenderSeconds() const { return m_dRenderSeconds; }
    // Called after every frame, once the component has drawn into it.
    void SetFrameObserver(std::function<void()> onFrame) { m_tap.m_onFrame = std::move(onFrame); }

    // The camera as the view's --print-camera prints it (and replay --print-camera),
    // with its line end: "camera WHY eye x y z target x y z up x y z distance d".
    std::string CameraLine(const char* why) const;
    // The scene's landmark under pixel (x, y), or "" (sky).
    std::string LandmarkAt(LONG x, LONG y);
    // A pixel that shows the landmark, nearest to where its centre projects;
    // false when none is visible.
    bool FindPixelOn(const std::string& landmark, LONG* pX, LONG* pY);

private:
    HRESULT FitScene(float x, float y, float z, float fRadius);

    refhost::CReferenceHost m_host;
    refhost::BuiltinSceneInfo m_info;
    std::string m_modelPath;
    std::string m_recordPath;
    refhost::ModelUp m_up = refhost::ModelUp::FromFile;
    refhost::ModelInfo m_model;
    refhost::NavDefaults m_nav{1.7f, 4.0f, 1.5f, 0.4f};
    bool m_bLoaded = false;
    refhost::CRenderer m_renderer;
    HWND m_hWnd = nullptr;
    double m_dBuildSeconds = 0.0;
    double m_dRenderSeconds = 0.0;
    bool m_bRender = true;
    CRateSink m_sink;
    CFrameTap m_tap;
    bool m_bTapAdded = false;
    ComPtr<IHostView> m_view;
    ComPtr<IVantor2> m_vantor;
    ComPtr<IVantor3> m_vantor3;
    ComPtr<INavUtils> m_utils;
    ComPtr<INavTerrain> m_terrain;
    ComPtr<INavCollision> m_collision;
};

// --up's letter ('x', 'y', 'z'; 0 for none) as the loader's choice.
inline refhost::ModelUp ModelUpOption(char c) {
    return c == 'x' ? refhost::ModelUp::X : c == 'y' ? refhost::ModelUp::Y : c == 'z' ? refhost::ModelUp::Z : refhost::ModelUp::FromFile;
}

// How long ago a steady clock started, in seconds.
double Now();

}  // namespace demo
