/*
 * Passes plain C++ calls on to the one CHostView that the constructor creates, which holds the
 * window size, camera model, scene, frame data and overlay records. No value is cached here, so
 * setters and getters work directly on the view's state. Camera vectors arrive as floats, are held
 * in double by the model and are narrowed to float on the way out. Getters that fill a caller's
 * buffer write without a null check, so callers must supply valid storage of the full size.
 */
#include "reference/ReferenceHost.h"

#include "reference/HostObjects.h"

namespace refhost {

CReferenceHost::CReferenceHost() : m_pView(new CHostView(this)) {}

// Shut down rather than deleted: the view is reference counted, and a component may still hold it
// when the host goes away.
CReferenceHost::~CReferenceHost() { m_pView->Shutdown(); }

// The step through IHostView names which IUnknown base is meant; for a class with several COM
// interfaces a direct conversion would be ambiguous. No reference is added.
IUnknown* CReferenceHost::View() const { return static_cast<IHostView*>(m_pView); }

LONG CReferenceHost::LiveReferences() const { return m_pView->m_cLive; }
LONG CReferenceHost::OverReleases() const { return m_pView->m_cOverRelease; }
LONG CReferenceHost::LiveSnapshots() const { return m_pView->m_cSnapshots; }

CCameraModel& CReferenceHost::Camera() { return m_pView->m_model; }
// m_pView is a plain pointer, so the constness of the host does not reach the view. The const
// return type is what keeps the const getters from changing the model.
const CCameraModel& CReferenceHost::Camera() const { return m_pView->m_model; }

// Null pointers are refused before FromFloats reads three floats from each. The geometric rules
// are left to SetPose, whose result is returned unchanged.
HRESULT CReferenceHost::SetCamera(const float* pEye, const float* pTarget, const float* pUp) {
    if (!pEye || !pTarget || !pUp) return E_POINTER;
    return Camera().SetPose(DVec3::FromFloats(pEye), DVec3::FromFloats(pTarget), DVec3::FromFloats(pUp));
}

void CReferenceHost::GetEye(float* pV) const { Camera().Data().eye.ToFloats(pV); }
void CReferenceHost::GetTarget(float* pV) const { Camera().Data().target.ToFloats(pV); }
// Taken from the basis, not from the stored pose, so it can differ from the up vector given to
// SetCamera.
void CReferenceHost::GetUp(float* pV) const { Camera().Basis().up.ToFloats(pV); }
void CReferenceHost::GetViewDirection(float* pV) const { Camera().ViewDirection().ToFloats(pV); }
float CReferenceHost::GetDistance() const { return static_cast<float>(Camera().Distance()); }
void CReferenceHost::GetMatrix(float* pMatrix) const { Camera().GetMatrix(pMatrix); }
HRESULT CReferenceHost::SetFieldOfView(float fDegrees) { return Camera().SetFieldOfView(fDegrees); }
float CReferenceHost::GetFieldOfView() const { return static_cast<float>(Camera().Data().fov); }
HRESULT CReferenceHost::SetOrthoHeight(float fHeight) { return Camera().SetOrthoHeight(fHeight); }
float CReferenceHost::GetOrthoHeight() const { return static_cast<float>(Camera().Data().orthoHeight); }
void CReferenceHost::SetProjection(Projection projection) { Camera().SetProjection(projection); }
Projection CReferenceHost::GetProjection() const { return Camera().Data().projection; }
float CReferenceHost::GetAspect() const { return m_pView->Aspect(); }

HRESULT CReferenceHost::SetWindowSize(LONG lWidth, LONG lHeight) {
    // Both sizes are tested before either is stored, so a refused call keeps the old window. A
    // height of at least 1 also keeps the width / height quotient defined.
    if (lWidth < 1 || lHeight < 1) return E_INVALIDARG;
    m_pView->m_lWidth = lWidth;
    m_pView->m_lHeight = lHeight;
    return S_OK;
}
LONG CReferenceHost::GetWindowWidth() const { return m_pView->m_lWidth; }
LONG CReferenceHost::GetWindowHeight() const { return m_pView->m_lHeight; }

void CReferenceHost::GetRay(double dX, double dY, float* pOrigin, float* pDir) const {
    m_pView->GetRay(dX, dY, pOrigin, pDir);
}

HRESULT CReferenceHost::Pick(LONG x, LONG y, float* pPoint, float* pNormal) {
    return m_pView->PickAt(x, y, pPoint, pNormal);
}

CScene& CReferenceHost::Scene() { return m_pView->m_scene; }
const CScene& CReferenceHost::Scene() const { return m_pView->m_scene; }

void CReferenceHost::SetFrameTimes(double dTime1, double dTime2, BOOL bNoSample) {
    m_pView->m_dFrameTime1 = dTime1;
    m_pView->m_dFrameTime2 = dTime2;
    m_pView->m_bNoSample = bNoSample;
}

// Reads the stored fields without looking at m_bMeasureFrameTimes.
void CReferenceHost::GetFrameTimes(double* pTime1, double* pTime2, BOOL* pNoSample) const {
    *pTime1 = m_pView->m_dFrameTime1;
    *pTime2 = m_pView->m_dFrameTime2;
    *pNoSample = m_pView->m_bNoSample;
}

void CReferenceHost::SetMeasureFrameTimes(bool bMeasure) { m_pView->m_bMeasureFrameTimes = bMeasure; }
void CReferenceHost::SetRenderSetting(float fValue) { m_pView->m_fRenderSetting = fValue; }
float CReferenceHost::GetRenderSetting() const { return m_pView->m_fRenderSetting; }
void CReferenceHost::SetUnits(INT iUnits) { m_pView->m_iUnits = iUnits; }
void CReferenceHost::SetUnitsSourceAvailable(bool bAvailable) { m_pView->m_bUnitsAvailable = bAvailable; }
LONG CReferenceHost::GetNotifyDMSinks() const { return m_pView->m_lNotifyDMSinks; }
uint32_t CReferenceHost::NotifyDMSinksCalls() const { return m_pView->m_nNotifyDMSinksCalls; }
void CReferenceHost::SetPrepareZoomWindowResult(HRESULT hr) { m_pView->m_hrPrepareZoomWindow = hr; }
uint32_t CReferenceHost::PrepareZoomWindowCalls() const { return m_pView->m_nPrepareZoomWindowCalls; }

void CReferenceHost::GetZoomWindow(float* pRect) const {
    for (int i = 0; i < 4; ++i) pRect[i] = m_pView->m_fZoomWindow[i];
}

uint64_t CReferenceHost::FrameCount() const { return m_pView->m_nFrames; }
LONG CReferenceHost::LastRedrawFlags() const { return m_pView->m_lLastRedrawFlags; }

void CReferenceHost::SetRenderCallback(std::function<void(CReferenceHost& host, LONG lFlags)> render) {
    // An empty function must not be wrapped: the lambda below would itself count as non-empty, and
    // calling it would throw std::bad_function_call.
    if (!render) {
        m_pView->m_render = nullptr;
        return;
    }
    // The lambda keeps a raw pointer to this host, while the view can outlive it. The callback
    // must therefore be dropped during destruction, through Shutdown.
    m_pView->m_render = [this, render = std::move(render)](LONG lFlags) { render(*this, lFlags); };
}

void CReferenceHost::SetFitSphereCallback(std::function<HRESULT(float, float, float, float)> fit) {
    // Needs no wrapper, as the signature carries no host; an empty function stays empty when
    // moved.
    m_pView->m_fitSphere = std::move(fit);
}

void CReferenceHost::SetFrameCallback(std::function<void(LONG lFlags)> onFrame) {
    m_pView->m_onFrame = std::move(onFrame);
}

size_t CReferenceHost::ListenerCount() const { return m_pView->m_listeners.size(); }

std::vector<DWORD> CReferenceHost::ElementIds() const {
    std::vector<DWORD> ids;
    for (const auto& r : m_pView->m_elements) ids.push_back(r.dwId);
    return ids;
}

// Copies the whole element, points included, so later changes in the view do not reach the caller.
// For an unknown handle *pElement is left untouched.
bool CReferenceHost::GetElement(DWORD dwElement, OverlayElement* pElement) const {
    const OverlayRecord* p = m_pView->FindElement(dwElement);
    if (!p) return false;
    *pElement = p->element;
    return true;
}

// False covers both an unknown handle and an attribute without a record; *pValues keeps its old
// content in either case.
bool CReferenceHost::GetElementAttribute(DWORD dwElement, DWORD dwAttribute, std::vector<float>* pValues) const {
    const OverlayRecord* p = m_pView->FindElement(dwElement);
    if (!p) return false;
    for (const auto& a : p->attributes) {
        if (a.dwId == dwAttribute) {
            *pValues = a.values;
            return true;
        }
    }
    return false;
}

}  // namespace refhost
