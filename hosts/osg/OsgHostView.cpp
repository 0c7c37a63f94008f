// The view: its lifetime, the OSG camera, picks and bounds, IHostViewport, listeners and overlay elements.
#include "osg/OsgHostObjects.h"

namespace osghost {

// ---- view: lifetime -----------------------------------------------------------------

CHostView::CHostView(osgViewer::View* pView)
    : CPart(this), m_view(pView), m_camera(this), m_frame(this), m_state(this), m_units(this), m_graphics(this) {
    osg::Camera* cam = m_view->getCamera();
    // The host owns the projection: OSG neither rescales it on resize nor moves near and far.
    cam->setProjectionResizePolicy(osg::Camera::FIXED);
    cam->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    if (osg::GraphicsContext* gc = cam->getGraphicsContext()) {
        if (const osg::GraphicsContext::Traits* t = gc->getTraits()) {
            // These sizes are the last resort of Width and Height. The floor of 1 keeps a reported
            // size of 0 from becoming a divisor in GetRay.
            m_lWidth = std::max(1, t->width);
            m_lHeight = std::max(1, t->height);
        }
    }
    // Keep the view's pose when it has a usable one.
    CameraPose pose;
    // The projection is read first, then the view matrix. A view matrix holds no target distance,
    // so the distance of the default pose is supplied.
    camera::ProjectionFromMatrix(cam->getProjectionMatrix(), &pose);
    camera::PoseFromViewMatrix(cam->getViewMatrix(), (pose.target - pose.eye).length(), &pose);
    m_pose = pose;
    m_listeners.reserve(8);
    ComputeBounds();
    // Must follow the assignment to m_pose. It records the matrices it writes, which gives the
    // first call to Pose something valid to compare the camera with.
    WriteCamera();
    if (cam->getGraphicsContext()) BuildHud();
}

CHostView::~CHostView() {
    // Only parked snapshots are on this list; those still in use are not. The next link is read
    // before the delete, as it lives in the deleted object.
    while (CHostSnapshot* p = m_pFreeSnapshots) {
        m_pFreeSnapshots = p->m_pNextFree;
        delete p;
    }
}

void CHostView::Shutdown() {
    std::vector<ComPtr<IHostFrameListener>> listeners;
    // The list is emptied by the swap before any listener is released, so a listener that calls
    // back into the view during its release finds an empty list, not one being cleared.
    listeners.swap(m_listeners);
    listeners.clear();
    m_frameFunction = nullptr;
    m_observer = nullptr;
    if (m_hud && m_view) {
        // The HUD is a slave camera of the view, so it must be removed while m_hud and m_view are
        // still set. OSG returns the number of slaves when the camera is not found, hence the
        // range test.
        const unsigned i = m_view->findSlaveIndexForCamera(m_hud.get());
        if (i < m_view->getNumSlaves()) m_view->removeSlave(i);
    }
    m_hud = nullptr;
    m_overlayGroup = nullptr;
    m_bandGeode = nullptr;
    m_bandImage = nullptr;
    if (m_hBand) PlatformDestroyWindow(m_hBand);
    m_hBand = nullptr;
    // From here on the parts still answer, from stored values: Pose returns the last m_pose, Width
    // and Height the stored size, and PickAt fails with E_FAIL.
    m_view = nullptr;
    m_bOwned = false;
    // Everything the view holds has been let go before this call, and no member is touched after
    // it.
    DestroyIfUnused();
}

CHostSnapshot* CHostView::NewSnapshot(const CameraPose& pose) {
    // Takes the most recently parked snapshot if there is one and allocates otherwise. The result
    // is null only when that allocation fails, and the count is then unchanged.
    CHostSnapshot* p = m_pFreeSnapshots;
    if (p) {
        m_pFreeSnapshots = p->m_pNextFree;
        p->m_pNextFree = nullptr;
    } else {
        p = new (std::nothrow) CHostSnapshot(this);
        if (!p) return nullptr;
    }
    // Overwrites whatever pose a reused snapshot carried from its previous use.
    p->m_pose = pose;
    ++m_cSnapshots;
    return p;
}

void CHostView::RecycleSnapshot(CHostSnapshot* p) {
    // Pushes onto the head of the list and undoes the count made in NewSnapshot. The memory stays
    // allocated until the view is destroyed.
    p->m_pNextFree = m_pFreeSnapshots;
    m_pFreeSnapshots = p;
    --m_cSnapshots;
}

// ---- view: the OSG camera -------------------------------------------------------------

const CameraPose& CHostView::Pose() {
    // Returns a reference to m_pose, which later commits change; a caller that needs the old pose
    // must copy it.
    if (!m_view) return m_pose;
    osg::Camera* cam = m_view->getCamera();
    // An exact comparison works because WriteCamera stores the very matrices it sets, so any
    // difference means someone else wrote to the camera.
    if (cam->getViewMatrix() != m_lastView || cam->getProjectionMatrix() != m_lastProjection) {
        // Changed outside the host: take the camera's pose, keeping the target distance.
        CameraPose pose = m_pose;
        // Both matrices are decoded into a copy, and m_pose changes only if both succeed. A
        // half-read pose is never kept.
        const bool bOk = camera::ProjectionFromMatrix(cam->getProjectionMatrix(), &pose) &&
                         camera::PoseFromViewMatrix(cam->getViewMatrix(), (m_pose.target - m_pose.eye).length(), &pose);
        if (bOk) m_pose = pose;
        // Needed in both cases. After a successful read it applies the host's own depth range and
        // records the new matrices; after a failed one it puts the host's pose back on the camera.
        // Otherwise each later call would see the same difference again.
        WriteCamera();
    }
    return m_pose;
}

HRESULT CHostView::Commit(CameraPose next) {
    // Pose runs first so that an outside change is taken in before the new pose is checked against
    // it. prev refers to m_pose itself, so it is no longer the previous pose once m_pose is
    // assigned below.
    const CameraPose& prev = Pose();
    // Validate gets next by pointer and may adjust it; what is stored is the pose as Validate
    // leaves it. Every failure is reported as E_INVALIDARG, and the rejected pose is not stored.
    if (FAILED(camera::Validate(prev, &next))) return E_INVALIDARG;
    m_pose = next;
    WriteCamera();
    return S_OK;
}

void CHostView::SetDepthRange(osg::Matrixd* pProjection) {
    // Near and far around the scene's bounding sphere along the view direction.
    double dNear = 0.1, dFar = 1000.0;
    // Without a scene, or with an empty one, the range 0.1 to 1000 set above stays in force.
    osg::Node* scene = m_view ? m_view->getSceneData() : nullptr;
    osg::Vec3d dir = m_pose.target - m_pose.eye;
    dir.normalize();
    if (scene && scene->getBound().valid()) {
        const osg::BoundingSphere& bs = scene->getBound();
        // The minimum radius gives a scene that is a single point some depth.
        const double r = std::max(static_cast<double>(bs.radius()), 1e-6);
        // The product of two vectors is a dot product: the centre's distance along the view
        // direction, negative when it lies behind the eye.
        const double dCentre = (osg::Vec3d(bs.center()) - m_pose.eye) * dir;
        // Far lies slightly beyond the sphere. For a centre at 100 and radius 10, far is about
        // 111.1, and in perspective near is 90 * 0.99 = 89.1.
        dFar = (dCentre + r) * 1.01 + 1e-6;
        if (m_pose.bOrtho) {
            dNear = 0.0;  // nothing behind the eye's plane, as a pick sees it
            if (dFar <= 0.0) dFar = 1.0;
        } else {
            // A scene wholly behind the eye gives a negative far, replaced by 1. The near floor in
            // the next line keeps near above zero, as a perspective matrix requires: with the eye
            // at the centre of a sphere of radius 10, far is about 10.1 and near about 0.0001.
            if (dFar <= 1e-6) dFar = 1.0;
            dNear = std::max((dCentre - r) * 0.99, dFar * 1e-5);
        }
    }
    *pProjection = camera::ProjectionMatrix(m_pose, Aspect(), dNear, dFar);
}

void CHostView::WriteCamera() {
    // The matrices are computed and recorded even when the view is gone, so GetMatrix still has an
    // answer after Shutdown.
    m_lastView = camera::ViewMatrix(m_pose);
    SetDepthRange(&m_lastProjection);
    if (!m_view) return;
    osg::Camera* cam = m_view->getCamera();
    cam->setViewMatrix(m_lastView);
    cam->setProjectionMatrix(m_lastProjection);
}

LONG CHostView::Width() const {
    // Sources in order: the graphics context's size, the camera's viewport, then the stored size.
    // Testing the viewport for at least 1.0 keeps the cast to LONG from giving 0.
    if (m_view) {
        const osg::Camera* cam = m_view->getCamera();
        if (const osg::GraphicsContext* gc = cam->getGraphicsContext())
            if (gc->getTraits() && gc->getTraits()->width > 0) return gc->getTraits()->width;
        if (cam->getViewport() && cam->getViewport()->width() >= 1.0) return static_cast<LONG>(cam->getViewport()->width());
    }
    return m_lWidth;
}

LONG CHostView::Height() const {
    // Keep this order the same as in Width: GetRay divides one by the other, and sizes from
    // different sources would distort the rays.
    if (m_view) {
        const osg::Camera* cam = m_view->getCamera();
        if (const osg::GraphicsContext* gc = cam->getGraphicsContext())
            if (gc->getTraits() && gc->getTraits()->height > 0) return gc->getTraits()->height;
        if (cam->getViewport() && cam->getViewport()->height() >= 1.0) return static_cast<LONG>(cam->getViewport()->height());
    }
    return m_lHeight;
}

void CHostView::GetRay(double dX, double dY, osg::Vec3d* pOrigin, osg::Vec3d* pDir) {
    const CameraPose& p = Pose();
    const ViewAxes a = camera::Axes(p);
    // Doubles avoid integer division in the ratios below. In an 800 pixel wide window, dX 0 gives
    // sx -1, 400 gives 0 and 800 gives +1.
    const double w = Width(), h = Height();
    const double sx = 2.0 * dX / w - 1.0;  // -1 left edge, +1 right edge
    const double sy = 1.0 - 2.0 * dY / h;  // +1 top edge, -1 bottom edge
    if (!p.bOrtho) {
        // fov is the full vertical angle in degrees. At 90 degrees th is 1, so in an 800 by 600
        // window the right edge leans 1.333 to the side per unit forward and the top edge 1 up.
        const double th = std::tan(0.5 * p.fov * 3.14159265358979323846 / 180.0);
        *pOrigin = p.eye;
        *pDir = -a.back + a.right * (sx * th * (w / h)) + a.up * (sy * th);
        // PickAt needs unit length, since it uses a dot product with this direction as a distance.
        pDir->normalize();
    } else {
        // Parallel rays: the origin moves across the eye's plane and the direction stays fixed. A
        // height of 10 at 800 by 600 moves the origin up to 5 vertically and 6.67 sideways.
        const double halfH = 0.5 * p.orthoHeight;
        *pOrigin = p.eye + a.right * (sx * halfH * (w / h)) + a.up * (sy * halfH);
        *pDir = -a.back;
    }
}

HRESULT CHostView::PickAt(LONG x, LONG y, float* pPoint, float* pNormal) {
    if (!pPoint || !pNormal) return E_POINTER;
    osg::Node* scene = m_view ? m_view->getSceneData() : nullptr;
    if (!scene || !scene->getBound().valid()) return E_FAIL;
    osg::Vec3d origin, dir;
    // The half pixel aims at the pixel's centre: pixel 0 of a 100 pixel wide window gives sx
    // -0.99, not the edge at -1.
    GetRay(x + 0.5, y + 0.5, &origin, &dir);
    // The segment ends beyond the far side of the scene's bounding sphere.
    const osg::BoundingSphere& bs = scene->getBound();
    const double dFar = (osg::Vec3d(bs.center()) - origin) * dir + bs.radius();
    // Zero or less means the whole sphere lies behind the ray's origin. The negated comparison
    // also catches NaN.
    if (!(dFar > 0.0) || !std::isfinite(dFar)) return E_FAIL;
    osg::ref_ptr<osgUtil::LineSegmentIntersector> picker =
        new osgUtil::LineSegmentIntersector(osgUtil::Intersector::MODEL, origin, origin + dir * (dFar * 1.001 + 1e-6));
    picker->setIntersectionLimit(osgUtil::Intersector::LIMIT_NEAREST);
    osgUtil::IntersectionVisitor visitor(picker.get());
    // The walk starts at the scene node, not at the camera, so the model coordinates of the
    // segment are the scene's world coordinates.
    scene->accept(visitor);
    if (!picker->containsIntersections()) return E_FAIL;
    const osgUtil::LineSegmentIntersector::Intersection& hit = picker->getFirstIntersection();
    const osg::Vec3d point = hit.getWorldIntersectPoint();
    osg::Vec3d normal = hit.getWorldIntersectNormal();
    // normalize returns the former length, so a degenerate normal fails the pick. The outputs are
    // written only after this last check; a failed pick leaves them unchanged.
    if (!(normal.normalize() > 0.0)) return E_FAIL;
    // Away from the viewer, as the component's terrain following expects.
    if (normal * dir < 0.0) normal = -normal;
    ToFloats(point, pPoint);
    ToFloats(normal, pNormal);
    return S_OK;
}

void CHostView::ComputeBounds() {
    for (int a = 0; a < 3; ++a) {
        // Minimum above maximum marks an empty box. It stays that way when there is no scene or no
        // valid geometry, and GetBBox then returns it with S_OK.
        m_bboxMin[a] = FLT_MAX;
        m_bboxMax[a] = -FLT_MAX;
    }
    osg::Node* scene = m_view ? m_view->getSceneData() : nullptr;
    if (!scene) return;
    osg::ComputeBoundsVisitor visitor;
    scene->accept(visitor);
    const osg::BoundingBox& box = visitor.getBoundingBox();
    if (!box.valid()) return;
    for (int a = 0; a < 3; ++a) {
        m_bboxMin[a] = box._min[a];
        m_bboxMax[a] = box._max[a];
    }
}

// ---- view: IHostView ------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostView::GetBBox(float* pMin, float* pMax) {
    if (!pMin || !pMax) return E_POINTER;
    // Returns the stored box. After the scene changes, UpdateBBox has to run before this gives the
    // new extent.
    for (int a = 0; a < 3; ++a) {
        pMin[a] = m_bboxMin[a];
        pMax[a] = m_bboxMax[a];
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::UpdateBBox() {
    ComputeBounds();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::Redraw(LONG) {
    // The animated transitions redraw in a loop; inside a frame (a listener) only ask for another.
    if (m_bInFrame) {
        // Drawing here would nest one frame inside another, so the request is only noted and the
        // caller gets S_OK before anything is redrawn.
        m_bRedrawAsked = true;
        if (m_view) m_view->requestRedraw();
        return S_OK;
    }
    Frame();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::Pick(const POINT* pPixel, float* pPoint, float* pNormal) {
    if (!pPixel) return E_POINTER;
    return PickAt(pPixel->x, pPixel->y, pPoint, pNormal);
}


// ---- view: IHostViewport ----------------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostView::GetRenderSetting(float* pValue) {
    if (!pValue) return E_POINTER;
    *pValue = m_view ? m_view->getCamera()->getLODScale() : 1.0f;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::GetWindowSize(LONG* pWidth, LONG* pHeight) {
    if (!pWidth || !pHeight) return E_POINTER;
    *pWidth = Width();
    *pHeight = Height();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::GetFrameTimes(double* pTime1, double* pTime2, BOOL* pNoSample) {
    // The first time is fixed at 0, so the difference between the two is m_dFrameTime.
    if (!pTime1 || !pTime2 || !pNoSample) return E_POINTER;
    *pTime1 = 0.0;
    *pTime2 = m_dFrameTime;
    *pNoSample = FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CHostView::PrepareZoomWindow(float fTop, float fLeft, float fBottom, float fRight) {
    // All four edges are checked before one is stored, so a refused call keeps the previous
    // window. The stored order is top, left, bottom, right.
    if (!AllFinite(fTop, fLeft, fBottom) || !std::isfinite(fRight)) return E_INVALIDARG;
    m_fZoomWindow[0] = fTop;
    m_fZoomWindow[1] = fLeft;
    m_fZoomWindow[2] = fBottom;
    m_fZoomWindow[3] = fRight;
    return S_OK;
}

// ---- view: listeners and overlay --------------------------------------------------------

HRESULT STDMETHODCALLTYPE CHostView::AddListener(IHostFrameListener* pListener) {
    return refhost::AddFrameListener(m_listeners, pListener);
}

HRESULT STDMETHODCALLTYPE CHostView::RemoveListener(IHostFrameListener* pListener) {
    return refhost::RemoveFrameListener(m_listeners, pListener);
}

HRESULT STDMETHODCALLTYPE CHostView::SetElementVisible(DWORD dwElement, LONG bVisible) {
    OverlayRecord* r = FindElement(dwElement);
    if (!r) return E_INVALIDARG;
    r->bVisible = bVisible != 0;
    m_bOverlayDirty = true;
    return S_OK;
}

OverlayRecord* CHostView::FindElement(DWORD dwElement) {
    // The returned pointer leads into m_elements, so use it before elements are created or
    // deleted.
    for (auto& r : m_elements)
        if (r.dwId == dwElement) return &r;
    return nullptr;
}

HRESULT CHostView::CreateElement(const HostOverlayElementDesc* pDesc, DWORD* pElement) {
    if (!pDesc || !pElement) return E_POINTER;
    if (pDesc->dwKind != HOST_OVERLAY_KIND_LINES) return E_INVALIDARG;
    if (pDesc->nCoordinates < 2 || pDesc->nCoordinates > 3) return E_INVALIDARG;
    if (pDesc->nPoints < 2 || pDesc->nPoints > kMaxOverlayPoints) return E_INVALIDARG;
    if (!pDesc->pPoints) return E_POINTER;
    // Widening before the multiplication keeps the product from overflowing. Four points of three
    // coordinates mean 12 floats, which the caller must supply.
    const size_t nValues = size_t(pDesc->nPoints) * pDesc->nCoordinates;
    for (size_t i = 0; i < nValues; ++i)
        if (!std::isfinite(pDesc->pPoints[i])) return E_INVALIDARG;
    while (m_dwNextElement == 0 || FindElement(m_dwNextElement)) ++m_dwNextElement;
    // The id is now nonzero and free: the loop above skips 0, reached when the counter wraps, and
    // ids in use. The allocations are guarded so that bad_alloc becomes E_OUTOFMEMORY, and the id
    // is used up only after the element is stored.
    try {
        OverlayRecord r;
        r.dwId = m_dwNextElement;
        r.nCoordinates = pDesc->nCoordinates;
        r.points.assign(pDesc->pPoints, pDesc->pPoints + nValues);
        m_elements.push_back(std::move(r));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *pElement = m_dwNextElement++;
    m_bOverlayDirty = true;
    return S_OK;
}

HRESULT CHostView::DeleteElement(DWORD dwElement) {
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        if (it->dwId == dwElement) {
            // The erase invalidates the iterator, so the function returns without going on with
            // the loop.
            m_elements.erase(it);
            m_bOverlayDirty = true;
            return S_OK;
        }
    }
    return E_INVALIDARG;
}

HRESULT CHostView::SetElementFloats(DWORD dwElement, DWORD dwAttribute, LONG nCount, const float* pValues) {
    if (nCount < 0 || nCount > kMaxAttributeValues) return E_INVALIDARG;
    if (nCount > 0 && !pValues) return E_POINTER;
    OverlayRecord* r = FindElement(dwElement);
    if (!r) return E_INVALIDARG;
    // All values are checked before any is written, so a refused call never leaves an attribute
    // half changed. Surplus values must be finite too.
    for (LONG i = 0; i < nCount; ++i)
        if (!std::isfinite(pValues[i])) return E_INVALIDARG;
    // Attributes the HUD does not draw are accepted and ignored.
    switch (dwAttribute) {
    // The minimum keeps the copy inside the destination array: four color values store three, and
    // one position value changes only the first component.
    case HOST_OVERLAY_ATTR_POSITION: std::copy(pValues, pValues + std::min<LONG>(nCount, 2), r->pos); break;
    case HOST_OVERLAY_ATTR_SCALE: std::copy(pValues, pValues + std::min<LONG>(nCount, 2), r->scale); break;
    case HOST_OVERLAY_ATTR_COLOR: std::copy(pValues, pValues + std::min<LONG>(nCount, 3), r->color); break;
    case HOST_OVERLAY_ATTR_LINE_WIDTH:
        if (nCount > 0) r->fWidth = pValues[0];
        break;
    default: break;
    }
    m_bOverlayDirty = true;
    return S_OK;
}

}  // namespace osghost
