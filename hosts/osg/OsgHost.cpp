// COsgHost, the owner of the view.
#include "osg/OsgHostObjects.h"

namespace osghost {

// ---- the owner --------------------------------------------------------------------------

COsgHost::COsgHost(osgViewer::View* pView) : m_pView(new CHostView(pView)) {
    // Only an osgViewer::Viewer gets a default frame function. For another kind of view it stays
    // empty and Frame() renders nothing until SetFrameFunction supplies one.
    if (auto* viewer = dynamic_cast<osgViewer::Viewer*>(pView)) {
        // The stored function must not keep the viewer alive, so it holds a weak pointer and does
        // nothing once the viewer is gone.
        osg::observer_ptr<osgViewer::Viewer> weak(viewer);
        m_pView->m_frameFunction = [weak] {
            osg::ref_ptr<osgViewer::Viewer> v;
            if (weak.lock(v)) v->frame();
        };
    }
}

// The view object is not deleted here: references may still be out, and it ends itself in
// DestroyIfUnused.
COsgHost::~COsgHost() { m_pView->Shutdown(); }

// CHostView inherits IUnknown through several interfaces, so the cast has to name one of them. No
// reference is added.
IUnknown* COsgHost::View() const { return static_cast<IHostView*>(m_pView); }
osgViewer::View* COsgHost::OsgView() const { return m_pView->m_view.get(); }
LONG COsgHost::LiveReferences() const { return m_pView->m_cLive; }
LONG COsgHost::OverReleases() const { return m_pView->m_cOverRelease; }
LONG COsgHost::LiveSnapshots() const { return m_pView->m_cSnapshots; }
void COsgHost::SetFrameFunction(std::function<void()> frame) { m_pView->m_frameFunction = std::move(frame); }
void COsgHost::Frame() { m_pView->Frame(); }
uint64_t COsgHost::FrameCount() const { return m_pView->m_nFrames; }
void COsgHost::SetFrameObserver(std::function<void()> observer) { m_pView->m_observer = std::move(observer); }
const CameraPose& COsgHost::Pose() const { return m_pView->Pose(); }
HRESULT COsgHost::SetPose(const CameraPose& pose) {
    // Checking before Commit refuses an up parallel to the view direction, which camera::Validate
    // would repair instead.
    if (!camera::IsValid(pose)) return E_INVALIDARG;
    return m_pView->Commit(pose);
}

void COsgHost::SetOrthographic(bool bOrtho, bool bMatchPerspective) {
    CameraPose next = m_pView->Pose();
    if (next.bOrtho == bOrtho) return;
    // At distance 10 and fov 45 the matching height is 2 * 10 * tan(22.5 degrees), about 8.28.
    // Switching back to perspective leaves fov and height alone.
    if (bOrtho && bMatchPerspective)
        next.orthoHeight = 2.0 * (next.target - next.eye).length() * std::tan(0.5 * next.fov * 3.14159265358979323846 / 180.0);
    next.bOrtho = bOrtho;
    (void)m_pView->Commit(next);
}

void COsgHost::GetRay(double dX, double dY, osg::Vec3d* pOrigin, osg::Vec3d* pDir) const {
    m_pView->GetRay(dX, dY, pOrigin, pDir);
}

HRESULT COsgHost::SetWindowSize(LONG lWidth, LONG lHeight) {
    // Both sizes must be at least 1, since Aspect() divides by the height.
    if (lWidth < 1 || lHeight < 1) return E_INVALIDARG;
    m_pView->m_lWidth = lWidth;
    m_pView->m_lHeight = lHeight;
    return S_OK;
}

LONG COsgHost::Width() const { return m_pView->Width(); }
LONG COsgHost::Height() const { return m_pView->Height(); }
HWND COsgHost::BandWindow() const { return m_pView->m_hBand; }
HRESULT COsgHost::Pick(LONG x, LONG y, float* pPoint, float* pNormal) { return m_pView->PickAt(x, y, pPoint, pNormal); }
void COsgHost::SceneChanged() {
    if (osg::Node* scene = m_pView->m_view->getSceneData()) scene->dirtyBound();
    m_pView->ComputeBounds();
    (void)m_pView->Pose();
    // The pose is read just before this, so that a view matrix changed from outside is taken over
    // and not overwritten here.
    m_pView->WriteCamera();
}
void COsgHost::SetUnits(INT iUnits) { m_pView->m_iUnits = iUnits; }
LONG COsgHost::GetNotifyDMSinks() const { return m_pView->m_lNotifyDMSinks; }
void COsgHost::SetFitMargin(float fFactor) {
    // NaN, infinity and factors below 1 are ignored without an error, and the previous margin
    // stays.
    if (std::isfinite(fFactor) && fFactor >= 1.0f) m_pView->m_fFitMargin = fFactor;
}

void COsgHost::GetZoomWindow(float* pRect) const { std::copy(m_pView->m_fZoomWindow, m_pView->m_fZoomWindow + 4, pRect); }
size_t COsgHost::ListenerCount() const { return m_pView->m_listeners.size(); }
size_t COsgHost::ElementCount() const { return m_pView->m_elements.size(); }

}  // namespace osghost
