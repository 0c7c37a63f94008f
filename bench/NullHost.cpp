#include "NullHost.h"

#include "vantor/InterfaceMap.h"
#include "vantor_platform.h"

namespace nullhost {
namespace {

// These values describe one pose and must change together: the eye lies 10 units from the target,
// which is kDistance. The literals in GetMatrix, GetViewDirection and Pick depend on this pose
// too.
constexpr float kEye[3] = {0.0f, 0.0f, 10.0f};
constexpr float kTarget[3] = {0.0f, 0.0f, 0.0f};
constexpr float kUp[3] = {0.0f, 1.0f, 0.0f};
constexpr float kDistance = 10.0f;
constexpr float kFieldOfView = 45.0f;
constexpr float kOrthoHeight = 10.0f;
constexpr LONG kWidth = 800;
constexpr LONG kHeight = 600;
constexpr double kFrameTime = 0.016;

inline void Put3(float* p, const float* v) {
    p[0] = v[0];
    p[1] = v[1];
    p[2] = v[2];
}

// Adds the caller's reference before the pointer is published; a null pp fails before the count
// changes. The AddRef goes through the object's own CPart, so a getter leaves two log records:
// GetCamera on the view gives {GetCamera, View} and then {AddRef, Camera}.
template <class T>
HRESULT HandOut(T* p, T** pp) {
    if (!pp) return E_POINTER;
    p->AddRef();
    *pp = p;
    return S_OK;
}

}  // namespace

// The names are indexed by the enumerator's value, so their order must match the declaration of
// Call. There is no range check: c must be a declared enumerator.
const char* CallName(Call c) {
    static const char* const kNames[] = {
        "QueryInterface", "AddRef", "Release", "GetCameraState", "GetBBox", "GetCamera", "UpdateBBox", "Redraw",
        "Pick", "RotateAboutTarget", "GetFrame", "RotateAboutEye", "Interpolate", "Translate", "SetTargetDistance",
        "SetDistance", "Roll", "FitSphere", "GetViewDirection", "GetDistance", "GetState", "GetMatrix", "GetAspect",
        "GetTarget", "SetTarget", "GetEye", "SetEye", "GetUp", "SetUp", "CopyFrom", "Clone", "GetFieldOfView",
        "GetHeight", "SetHeight", "GetRenderSetting", "GetUnitsSource", "GetWindowSize", "GetFrameTimes",
        "SetNotifyDMSinks", "PrepareZoomWindow", "GetUnits", "AddListener", "RemoveListener", "GetGraphics",
        "SetElementVisible", "CreateElement", "DeleteElement", "SetElementFloat", "SetElementFloats",
    };
    // Catches a missing or extra name, but not two names swapped. It measures against
    // SetElementFloats as the last enumerator, so a call appended after that one has to be named
    // here as well.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Call::SetElementFloats) + 1, "one name per call");
    return kNames[static_cast<size_t>(c)];
}

// Same indexing as CallName, but with no count check at compile time: a new Obj value needs its
// name added here by hand, in the same position.
const char* ObjName(Obj o) {
    static const char* const kNames[] = {"view", "camera", "frame", "state", "snapshot", "units", "graphics"};
    return kNames[static_cast<size_t>(o)];
}

// The parts receive this while the host is still being built. That works because CPart only stores
// the pointer; the count and the log are initialised after the parts and must not be touched from
// a part's constructor. The live state and the snapshot differ only in the Obj they log under.
CNullHost::CNullHost()
    : m_view(this),
      m_camera(this),
      m_frame(this),
      m_state(this, Obj::State),
      m_snapshot(this, Obj::Snapshot),
      m_units(this),
      m_graphics(this) {}

// ---- view -----------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CNullView::GetCameraState(IHostCameraState** ppState) {
    Note(Call::GetCameraState);
    return HandOut<IHostCameraState>(&Host()->m_state, ppState);
}

HRESULT STDMETHODCALLTYPE CNullView::GetBBox(float* pMin, float* pMax) {
    Note(Call::GetBBox);
    if (!pMin || !pMax) return E_POINTER;
    for (int i = 0; i < 3; ++i) {
        pMin[i] = -1.0f;
        pMax[i] = 1.0f;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullView::GetCamera(IHostCamera** ppCamera) {
    Note(Call::GetCamera);
    return HandOut<IHostCamera>(&Host()->m_camera, ppCamera);
}

HRESULT STDMETHODCALLTYPE CNullView::UpdateBBox() {
    Note(Call::UpdateBBox);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullView::Redraw(LONG) {
    Note(Call::Redraw);
    const DWORD dwStep = Host()->m_dwRedrawClockStep;
    if (dwStep) PlatformAdvanceClock(dwStep);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullView::Pick(const POINT* pPixel, float* pPoint, float* pNormal) {
    Note(Call::Pick);
    if (!pPixel || !pPoint || !pNormal) return E_POINTER;
    Put3(pPoint, kTarget);
    // Turned along the ray, away from the viewer.
    pNormal[0] = 0.0f;
    pNormal[1] = 0.0f;
    pNormal[2] = -1.0f;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullView::GetRenderSetting(float* pValue) {
    Note(Call::GetRenderSetting);
    if (!pValue) return E_POINTER;
    *pValue = 0.0f;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullView::GetUnitsSource(IHostUnitsSource** ppSource) {
    Note(Call::GetUnitsSource);
    return HandOut<IHostUnitsSource>(&Host()->m_units, ppSource);
}

HRESULT STDMETHODCALLTYPE CNullView::GetWindowSize(LONG* pWidth, LONG* pHeight) {
    Note(Call::GetWindowSize);
    if (!pWidth || !pHeight) return E_POINTER;
    *pWidth = kWidth;
    *pHeight = kHeight;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullView::GetFrameTimes(double* pTime1, double* pTime2, BOOL* pNoSample) {
    Note(Call::GetFrameTimes);
    if (!pTime1 || !pTime2 || !pNoSample) return E_POINTER;
    *pTime1 = 0.0;
    *pTime2 = kFrameTime;
    *pNoSample = FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullView::SetNotifyDMSinks(LONG) {
    Note(Call::SetNotifyDMSinks);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullView::PrepareZoomWindow(float, float, float, float) {
    Note(Call::PrepareZoomWindow);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullView::AddListener(IHostFrameListener* pListener) {
    Note(Call::AddListener);
    return pListener ? S_OK : E_POINTER;
}

HRESULT STDMETHODCALLTYPE CNullView::RemoveListener(IHostFrameListener* pListener) {
    Note(Call::RemoveListener);
    return pListener ? S_OK : E_POINTER;
}

HRESULT STDMETHODCALLTYPE CNullView::GetGraphics(IHostOverlayGraphics** ppGraphics) {
    Note(Call::GetGraphics);
    return HandOut<IHostOverlayGraphics>(&Host()->m_graphics, ppGraphics);
}

HRESULT STDMETHODCALLTYPE CNullView::SetElementVisible(DWORD, LONG) {
    Note(Call::SetElementVisible);
    return S_OK;
}

// ---- camera ---------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CNullCamera::RotateAboutTarget(float, float, float, float) {
    Note(Call::RotateAboutTarget);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullCamera::GetFrame(IHostCameraFrame** ppFrame) {
    Note(Call::GetFrame);
    return HandOut<IHostCameraFrame>(&Host()->m_frame, ppFrame);
}

HRESULT STDMETHODCALLTYPE CNullCamera::RotateAboutEye(float, float, float, float) {
    Note(Call::RotateAboutEye);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullCamera::Interpolate(IHostCameraState* pFrom, IHostCameraState* pTo, float) {
    Note(Call::Interpolate);
    return pFrom && pTo ? S_OK : E_POINTER;
}

HRESULT STDMETHODCALLTYPE CNullCamera::Translate(float, float, float) {
    Note(Call::Translate);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullCamera::SetTargetDistance(float) {
    Note(Call::SetTargetDistance);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullCamera::SetDistance(float) {
    Note(Call::SetDistance);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullCamera::Roll(float) {
    Note(Call::Roll);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullCamera::FitSphere(float, float, float, float) {
    Note(Call::FitSphere);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullCamera::GetViewDirection(float* pDir) {
    Note(Call::GetViewDirection);
    if (!pDir) return E_POINTER;
    pDir[0] = 0.0f;
    pDir[1] = 0.0f;
    pDir[2] = -1.0f;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullCamera::GetDistance(float* pDistance) {
    Note(Call::GetDistance);
    if (!pDistance) return E_POINTER;
    *pDistance = kDistance;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullCamera::GetState(IHostCameraState** ppState) {
    Note(Call::GetState);
    return HandOut<IHostCameraState>(&Host()->m_state, ppState);
}

// ---- frame ----------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CNullFrame::GetMatrix(float* pMatrix) {
    Note(Call::GetMatrix);
    if (!pMatrix) return E_POINTER;
    // View axes equal to the world axes; column 3 holds -dot(axis, eye).
    static constexpr float kMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    for (int i = 0; i < 16; ++i) pMatrix[i] = kMatrix[i];
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullFrame::GetAspect(float* pAspect) {
    Note(Call::GetAspect);
    if (!pAspect) return E_POINTER;
    *pAspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullFrame::GetTarget(float* pV) {
    Note(Call::GetTarget);
    if (!pV) return E_POINTER;
    Put3(pV, kTarget);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullFrame::SetTarget(float, float, float) {
    Note(Call::SetTarget);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullFrame::GetEye(float* pV) {
    Note(Call::GetEye);
    if (!pV) return E_POINTER;
    Put3(pV, kEye);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullFrame::SetEye(float, float, float) {
    Note(Call::SetEye);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullFrame::GetUp(float* pV) {
    Note(Call::GetUp);
    if (!pV) return E_POINTER;
    Put3(pV, kUp);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullFrame::SetUp(float, float, float) {
    Note(Call::SetUp);
    return S_OK;
}

// ---- camera states --------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CNullState::QueryInterface(REFIID riid, void** ppv) {
    Note(Call::QueryInterface);
    if (!ppv) return E_POINTER;
    const bool bOrtho = Host()->IsOrthographic();
    return vantor::InterfaceMap(riid, ppv)
        .Identity(static_cast<IHostCameraState*>(this))
        .Entry(static_cast<IHostCameraState*>(this))
        .Entry(static_cast<IHostPerspectiveCamera*>(this), !bOrtho)
        .Entry(static_cast<IHostOrthoCamera*>(this), bOrtho)
        .Answer();
}

HRESULT STDMETHODCALLTYPE CNullState::CopyFrom(IHostCameraState* pFrom) {
    Note(Call::CopyFrom);
    return pFrom ? S_OK : E_POINTER;
}

HRESULT STDMETHODCALLTYPE CNullState::Clone(IHostCameraState** ppClone) {
    Note(Call::Clone);
    return HandOut<IHostCameraState>(&Host()->m_snapshot, ppClone);
}

HRESULT STDMETHODCALLTYPE CNullState::GetFieldOfView(float* pDegrees) {
    Note(Call::GetFieldOfView);
    if (!pDegrees) return E_POINTER;
    *pDegrees = kFieldOfView;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullState::GetHeight(float* pHeight) {
    Note(Call::GetHeight);
    if (!pHeight) return E_POINTER;
    *pHeight = kOrthoHeight;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullState::SetHeight(float) {
    Note(Call::SetHeight);
    return S_OK;
}

// ---- units and overlay ----------------------------------------------------------

HRESULT STDMETHODCALLTYPE CNullUnits::GetUnits(INT* pUnits) {
    Note(Call::GetUnits);
    if (!pUnits) return E_POINTER;
    *pUnits = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullGraphics::CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) {
    Note(Call::CreateElement);
    if (!pDesc || !pElement) return E_POINTER;
    CNullHost* h = Host();
    if (h->m_dwNextElement == 0) h->m_dwNextElement = 1;
    *pElement = h->m_dwNextElement++;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullGraphics::DeleteElement(DWORD) {
    Note(Call::DeleteElement);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullGraphics::SetElementFloat(DWORD, DWORD, float) {
    Note(Call::SetElementFloat);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CNullGraphics::SetElementFloats(DWORD, DWORD, LONG, const float*) {
    Note(Call::SetElementFloats);
    return S_OK;
}

// ---- timer client ---------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CNullSink::NavTimer(float fFramerate) {
    // Only the latest rate is kept, while the call count accumulates and is not reset here.
    m_fRate = fFramerate;
    ++m_nCalls;
    return S_OK;
}

}  // namespace nullhost
