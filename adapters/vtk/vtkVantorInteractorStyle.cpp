/*
 * Drives a VTK camera through the Vantor component: mouse, wheel and key events become calls on
 * the kit's input map, and the component reaches VTK through the callbacks that Impl gives its
 * camera host. Handlers end in Flush, which draws a wanted frame and runs a repeating timer while
 * something moves; each tick walks the held keys, renders, then tells the host. One kit camera is
 * shared by all of this, and modification times tell whether the VTK camera still matches it.
 * Picks use a BVH per poly data actor and VTK's cell picker for other data.
 */
#include "vantor/vtk/vtkVantorInteractorStyle.h"

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkAlgorithm.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkCellArrayIterator.h>
#include <vtkCellPicker.h>
#include <vtkCoordinate.h>
#include <vtkDataSet.h>
#include <vtkIdList.h>
#include <vtkMapper.h>
#include <vtkMath.h>
#include <vtkMatrix4x4.h>
#include <vtkObjectFactory.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkProp3D.h>
#include <vtkPropCollection.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>
#include <vtkSmartPointer.h>
#include <vtkStaticCellLocator.h>
#include <vtkWeakPointer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "reference/Bvh.h"
#include "vantor/ComPtr.h"
#include "vantor/kit/CameraHost.h"
#include "vantor/kit/HeldKeys.h"
#include "vantor/kit/InputMap.h"

using vantor::ComPtr;
namespace kit = vantor::kit;

vtkStandardNewMacro(vtkVantorInteractorStyle);

namespace {

constexpr double kPi = 3.14159265358979323846;

// NaN or infinity in a camera or a pick would spread through all later arithmetic, so such triples
// are turned away.
bool Finite3(const double* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One overlay shape drawn as a 2D polyline in the renderer's viewport pixels.
struct OverlayActor {
    // data refers to the same points and lines objects as the fields below, so refilling those is
    // enough to change what the actor draws.
    vtkSmartPointer<vtkPolyData> data;
    vtkSmartPointer<vtkPoints> points;
    vtkSmartPointer<vtkCellArray> lines;
    vtkSmartPointer<vtkActor2D> actor;
};

}  // namespace

// Holds all state of the style, which owns it by a raw pointer and deletes it in its destructor.
// The callbacks and the input map keep addresses from here, so an Impl must stay where it was
// created.
class vtkVantorInteractorStyle::Impl {
public:
    explicit Impl(vtkVantorInteractorStyle* pStyle) : m_pStyle(pStyle) {
        m_picker->PickFromListOff();
        // The tolerance is a fraction of the window's diagonal; this small a value keeps a pick on
        // the pixel's own ray.
        m_picker->SetTolerance(1e-6);
        m_cellPoints->Allocate(8);
        // These functions are the host's access to VTK. They capture this, so the host must not be
        // used after Impl is gone.
        kit::Engine e;
        e.read = [this](kit::Camera* p) { ReadCamera(p); };
        e.write = [this](const kit::Camera& c) { WriteCamera(c); };
        e.pick = [this](const kit::Camera& c, LONG x, LONG y, kit::Hit* pHit) { return Pick(c, x, y, pHit); };
        e.bounds = [this](float* pMin, float* pMax) { return Bounds(pMin, pMax); };
        // The first argument is not used. A redraw that is not immediate merely marks a frame as
        // wanted.
        e.redraw = [this](bool, bool bImmediate) { Redraw(bImmediate); };
        e.overlay = [this](const kit::OverlayShape* p, int n) { Overlay(p, n); };
        // The host comes first because UseComponent binds to it. The result of that call is not
        // raised here; after a failure GetComponent() returns null, and the caller has to check
        // it.
        m_pHost.reset(new kit::CameraHost(std::move(e)));
        (void)UseComponent(nullptr);
    }

    ~Impl() {
        // The order follows who uses whom: the timer needs the interactor, the input map was built
        // on the component and the host, and the host is unbound before the component references
        // go. The host itself goes last.
        StopTimer();
        m_pInput.reset();
        if (m_pHost) (void)m_pHost->Unbind();
        m_v.Reset();
        m_v3.Reset();
        m_v4.Reset();
        DetachOverlay();
        m_pHost.reset();
    }

    // The component: pVantor, or a new one of the linked library.
    HRESULT UseComponent(IUnknown* pVantor) {
        // The old component is let go before the new one is tried, so a failure leaves the style
        // with none, not with the old one. The input map goes first, because it was given raw
        // pointers to the component and the host.
        m_pInput.reset();
        (void)m_pHost->Unbind();
        m_v.Reset();
        m_v3.Reset();
        m_v4.Reset();
        ComPtr<IVantor2> v;
        HRESULT hr = S_OK;
        if (pVantor) {
            hr = vantor::QueryTo(pVantor, v);
        } else {
            ComPtr<IClassFactory> factory;
            // Asks the linked library for its class factory directly, so the class need not be
            // registered with COM.
            hr = DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory));
            if (SUCCEEDED(hr)) hr = factory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&v));
        }
        // m_v is set only after the bind succeeded, so m_v being set means a bound component.
        if (SUCCEEDED(hr)) hr = m_pHost->Bind(v.Get());
        if (FAILED(hr)) return hr;
        // The newer interfaces are optional: m_v3 and m_v4 were reset above and stay null when the
        // component does not have them, so test them before use.
        m_v = v;
        (void)m_v.As(m_v3);
        (void)m_v.As(m_v4);
        // Left drags turn as a turntable about the world axis nearest the view's up.
        if (m_v4) (void)m_v4->SetOrbitStyle(1);
        // Built last, when the component is bound and the host is ready for input.
        m_pInput.reset(new kit::InputMap(m_v.Get(), m_pHost.get()));
        return S_OK;
    }

    // ---- the renderer and its camera -------------------------------------------
    vtkRenderer* Renderer() {
        // The default renderer wins, else the window's first. When the answer differs from last
        // time, the overlay actors move over and the known camera is forgotten, so the next
        // ReadCamera takes the new renderer's camera. Some handlers call this just for that
        // effect.
        vtkRenderer* r = m_pStyle->GetDefaultRenderer();
        vtkRenderWindowInteractor* rwi = m_pStyle->GetInteractor();
        if (!r && rwi && rwi->GetRenderWindow()) r = rwi->GetRenderWindow()->GetRenderers()->GetFirstRenderer();
        if (r != m_pRenderer.GetPointer()) {
            DetachOverlay();
            m_pRenderer = r;
            m_pCamera = nullptr;
            for (OverlayActor& a : m_overlay)
                if (r) r->AddViewProp(a.actor);
        }
        return r;
    }

    void Size(vtkRenderer* r, int* pW, int* pH) {
        const int* s = r->GetSize();
        *pW = s[0];
        *pH = s[1];
    }

    void ReadCamera(kit::Camera* p) {
        vtkRenderer* r = Renderer();
        if (r) {
            vtkCamera* c = r->GetActiveCamera();
            int w = 0, h = 0;
            Size(r, &w, &h);
            // The size is refreshed on each read, even when the camera itself is in step, so a
            // resized window needs no other notice.
            m_camera.lWidth = w;
            m_camera.lHeight = h;
            // A camera changed by someone else is taken when it is a valid one;
            // what the kit wrote last comes back unchanged (no float round trip).
            if (c != m_pCamera.GetPointer() || c->GetMTime() != m_tCamera) {
                // Filled as a copy, so a camera that turns out invalid leaves m_camera as it was.
                kit::Camera k = m_camera;
                const double* eye = c->GetPosition();
                const double* target = c->GetFocalPoint();
                const double* up = c->GetViewUp();
                double fov = c->GetViewAngle();
                // The kit's angle is vertical, so a horizontal one is converted through the aspect
                // ratio. For a 200 by 100 view, 90 degrees across is 2 * atan(tan(45) * 100 /
                // 200), about 53.1 degrees up and down.
                if (c->GetUseHorizontalViewAngle() && w > 0 && h > 0)
                    fov = 2.0 * std::atan(std::tan(fov * kPi / 360.0) * h / w) * 180.0 / kPi;
                const double scale = c->GetParallelScale();
                bool bFinite = Finite3(eye) && Finite3(target) && Finite3(up) && std::isfinite(fov) && std::isfinite(scale);
                for (int i = 0; i < 3 && bFinite; ++i) {
                    k.eye[i] = static_cast<float>(eye[i]);
                    k.target[i] = static_cast<float>(target[i]);
                    k.up[i] = static_cast<float>(up[i]);
                }
                k.fFieldOfView = static_cast<float>(fov);
                // The parallel scale is half the view's height: a scale of 5 is a height of 10.
                k.fHeight = static_cast<float>(2.0 * scale);
                k.projection = c->GetParallelProjection() ? kit::Projection::Orthographic : kit::Projection::Perspective;
                if (bFinite && kit::IsValid(k)) {
                    m_camera = k;
                    // Clipping changes the camera's modification time, so the time is stored
                    // afterwards. Stored earlier, it would make the next read take our own
                    // clipping for a change from outside.
                    Clip(r, c);
                    m_pCamera = c;
                    m_tCamera = c->GetMTime();
                } else {
                    WriteCamera(m_camera);  // the last valid camera stays the VTK camera's
                }
            }
        }
        *p = m_camera;
    }

    // The depth range of the visible props, so that what is drawn is what a
    // pick can hit; orthographic views keep everything in front of the eye's plane.
    void Clip(vtkRenderer* r, vtkCamera* c) {
        // The visible props' box is measured again only when a prop, its
        // mapper or its data changed (measuring asks every pipeline for an
        // update, which allocates); props other than actors are always measured.
        vtkMTimeType key = r->GetViewProps()->GetMTime();
        bool bCacheable = true;
        vtkPropCollection* props = r->GetViewProps();
        vtkCollectionSimpleIterator it;
        for (props->InitTraversal(it); vtkProp* prop = props->GetNextProp(it);) {
            // The newest of all these times is the cache key. It starts from the collection's own
            // time, so adding or removing a prop counts as well.
            key = std::max(key, prop->GetMTime());
            if (vtkActor* a = vtkActor::SafeDownCast(prop)) {
                if (vtkMapper* m = a->GetMapper()) {
                    key = std::max(key, m->GetMTime());
                    if (vtkDataSet* ds = m->GetInput()) key = std::max(key, ds->GetMTime());
                    if (vtkAlgorithm* algo = m->GetInputAlgorithm()) key = std::max(key, algo->GetMTime());
                }
            } else if (!vtkActor2D::SafeDownCast(prop) && prop->GetVisibility()) {
                // The times gathered here need not cover what such a prop draws, so the cached box
                // is not used while one is visible. 2D actors are passed over, as they lie outside
                // the world box.
                bCacheable = false;
            }
        }
        if (!bCacheable || r != m_pClipRenderer.GetPointer() || key != m_tBoundsKey) {
            r->ComputeVisiblePropBounds(m_clipBounds);
            m_pClipRenderer = r;
            // 0 is not a time a changed object has, so a later cacheable call finds no match and
            // measures afresh.
            m_tBoundsKey = bCacheable ? key : 0;
        }
        // With nothing visible the bounds stay uninitialized and the clipping range is left alone.
        if (vtkMath::AreBoundsInitialized(m_clipBounds)) r->ResetCameraClippingRange(m_clipBounds);
        if (c->GetParallelProjection()) {
            const double far = c->GetClippingRange()[1];
            // Moves the near plane to the eye's plane. When everything lies behind the eye the far
            // value is not positive, and the range stays as it is.
            if (far > 0) c->SetClippingRange(0.0, far);
        }
    }

    // The latest change of any prop shown (its placement, mapper or data).
    static vtkMTimeType PropsTime(vtkRenderer* r) {
        // Hidden props are skipped in the loop below; showing one again changes its own time and
        // so the result.
        vtkMTimeType t = r->GetViewProps()->GetMTime();
        vtkPropCollection* props = r->GetViewProps();
        vtkCollectionSimpleIterator it;
        for (props->InitTraversal(it); vtkProp* prop = props->GetNextProp(it);)
            if (prop->GetVisibility()) t = std::max(t, prop->GetRedrawMTime());
        return t;
    }

    // Clips again when the props changed or the camera was changed elsewhere
    // since the last clip (a camera the kit wrote was clipped then), keeping a
    // camera in step with the kit in step.
    void Reclip(vtkRenderer* r) {
        vtkCamera* c = r->GetActiveCamera();
        // Decided before Clip, which changes the camera's time.
        const bool bInStep = c == m_pCamera.GetPointer() && c->GetMTime() == m_tCamera;
        const vtkMTimeType tProps = PropsTime(r);
        if (bInStep && tProps == m_tPropsClipped) return;
        Clip(r, c);
        m_tPropsClipped = tProps;
        // Takes over the time that Clip just changed, so ReadCamera still finds the camera in
        // step. A camera that was out of step keeps its old mark, so the change made elsewhere is
        // still read later.
        if (bInStep) m_tCamera = c->GetMTime();
    }

    void WriteCamera(const kit::Camera& k) {
        // Kept even without a renderer; ReadCamera returns it until there is one.
        m_camera = k;
        vtkRenderer* r = Renderer();
        if (!r) return;
        vtkCamera* c = r->GetActiveCamera();
        c->SetPosition(k.eye[0], k.eye[1], k.eye[2]);
        c->SetFocalPoint(k.target[0], k.target[1], k.target[2]);
        c->SetViewUp(k.up[0], k.up[1], k.up[2]);
        double fov = k.fFieldOfView;
        // The reverse of the conversion in ReadCamera: about 53.1 degrees of height in a 200 by
        // 100 view is set as 90 degrees across.
        if (c->GetUseHorizontalViewAngle() && k.lWidth > 0 && k.lHeight > 0)
            fov = 2.0 * std::atan(std::tan(fov * kPi / 360.0) * k.lWidth / k.lHeight) * 180.0 / kPi;
        c->SetViewAngle(fov);
        c->SetParallelScale(0.5 * k.fHeight);
        c->SetParallelProjection(k.projection == kit::Projection::Orthographic ? 1 : 0);
        Clip(r, c);
        // Recorded after Clip, as in ReadCamera, so that this write is not read back through
        // doubles.
        m_pCamera = c;
        m_tCamera = c->GetMTime();
    }

    // ---- picks and bounds --------------------------------------------------------
    // Triangles of poly data (polygons fanned, strips split) are picked with a
    // BVH over their world-space corners, one per actor, rebuilt when the data
    // or the actor's placement changes: 50 times faster than the cell picker
    // on a million triangles (bench/VtkBench.cpp). Other data sets go to the
    // cell picker with a static cell locator each; the nearer hit wins.
    struct Mesh {
        // Weak pointers, so the cache does not keep a removed actor or its data alive. Data that
        // was deleted reads as null and no longer matches, which leads to a rebuild.
        vtkWeakPointer<vtkActor> actor;
        vtkWeakPointer<vtkPolyData> data;
        // The times of the data and of the actor's matrix when the BVH was built.
        vtkMTimeType tData = 0, tMatrix = 0;
        std::vector<float> vertices;
        std::vector<uint32_t> indices;
        refhost::CBvh bvh;
        // Equal to m_iSync when the last sync found the actor shown; otherwise the mesh is
        // dropped.
        unsigned iSeen = 0;
    };

    // Places all points in world space, turns polygons and strips into triangles over them, and
    // builds the BVH. Picks can then use the world ray as it is, at the price of a rebuild
    // whenever the actor moves.
    static void Rebuild(Mesh& m, vtkPolyData* data, vtkMatrix4x4* matrix) {
        m.bvh.Clear();
        const vtkIdType np = data->GetNumberOfPoints();
        m.vertices.resize(static_cast<size_t>(3 * np));
        std::vector<char> bad(static_cast<size_t>(np), 0);
        for (vtkIdType i = 0; i < np; ++i) {
            double q[4] = {0, 0, 0, 1};
            data->GetPoint(i, q);
            q[3] = 1;
            matrix->MultiplyPoint(q, q);
            for (int k = 0; k < 3; ++k) {
                // Divides by w for matrices with a perspective part; a w of 0 leaves the
                // coordinates undivided.
                const double v = q[3] != 0 ? q[k] / q[3] : q[k];
                // 1e30 is far below the largest float, about 3.4e38, which leaves room for sums
                // and differences. The point keeps its slot so that the cell ids still fit.
                if (!std::isfinite(v) || std::fabs(v) > 1e30) bad[static_cast<size_t>(i)] = 1;
                m.vertices[static_cast<size_t>(3 * i + k)] = static_cast<float>(v);
            }
        }
        m.indices.clear();
        // One bad corner drops its triangle, not the whole mesh.
        auto add = [&](vtkIdType a, vtkIdType b, vtkIdType c) {
            if (bad[static_cast<size_t>(a)] || bad[static_cast<size_t>(b)] || bad[static_cast<size_t>(c)]) return;
            m.indices.push_back(static_cast<uint32_t>(a));
            m.indices.push_back(static_cast<uint32_t>(b));
            m.indices.push_back(static_cast<uint32_t>(c));
        };
        vtkIdType n = 0;
        const vtkIdType* ids = nullptr;
        auto polys = vtk::TakeSmartPointer(data->GetPolys()->NewIterator());
        for (polys->GoToFirstCell(); !polys->IsDoneWithTraversal(); polys->GoToNextCell()) {
            polys->GetCurrentCell(n, ids);
            // A fan around the first corner: cell 0 1 2 3 gives 0 1 2 and 0 2 3. Cells of fewer
            // than three points add nothing.
            for (vtkIdType j = 2; j < n; ++j) add(ids[0], ids[j - 1], ids[j]);
        }
        auto strips = vtk::TakeSmartPointer(data->GetStrips()->NewIterator());
        for (strips->GoToFirstCell(); !strips->IsDoneWithTraversal(); strips->GoToNextCell()) {
            strips->GetCurrentCell(n, ids);
            // Three neighbours at a time: strip 0 1 2 3 gives 0 1 2 and 1 2 3.
            for (vtkIdType j = 2; j < n; ++j) add(ids[j - 2], ids[j - 1], ids[j]);
        }
        // With no triangles the BVH stays cleared. The result of Build is not looked at; Pick asks
        // for the triangle count before it uses the mesh.
        if (!m.indices.empty())
            (void)m.bvh.Build(m.vertices.data(), m.indices.data(), static_cast<uint32_t>(m.indices.size() / 3));
    }

    // The meshes and locators of the props shown now; those of props gone are dropped.
    void SyncPickables(vtkRenderer* r) {
        vtkPropCollection* props = r->GetViewProps();
        vtkCollectionSimpleIterator it;
        // A new number for each sync. Entries that are in use get it as their stamp, and those
        // left with an older one are erased at the end.
        ++m_iSync;
        m_picker->InitializePickList();
        m_bOtherData = false;
        for (props->InitTraversal(it); vtkProp* prop = props->GetNextProp(it);) {
            vtkActor* a = vtkActor::SafeDownCast(prop);
            if (!a || !a->GetVisibility() || !a->GetPickable() || !a->GetMapper()) continue;
            // What was drawn last is picked; a prop not drawn yet has its
            // pipeline brought up to date here (which allocates, so only then).
            vtkDataSet* ds = a->GetMapper()->GetInput();
            const bool bKnown = std::any_of(m_meshes.begin(), m_meshes.end(),
                                            [a](const std::unique_ptr<Mesh>& m) { return m->actor.GetPointer() == a; });
            // GetBounds is called for its side effect of updating the mapper's pipeline. It runs
            // for an actor without data or cells, and for poly data that has no mesh here yet.
            if (!ds || ds->GetNumberOfCells() == 0 || (!bKnown && vtkPolyData::SafeDownCast(ds))) {
                (void)a->GetBounds();
                // Read again, since the update may have brought another data object.
                ds = a->GetMapper()->GetInput();
            }
            if (!ds || ds->GetNumberOfCells() == 0) continue;
            if (vtkPolyData* pd = vtkPolyData::SafeDownCast(ds)) {
                // The BVH's indices are 32 bits wide; larger data falls through to the cell picker
                // below.
                if (pd->GetNumberOfPoints() < 0xFFFFFFFFLL) {
                    auto found = std::find_if(m_meshes.begin(), m_meshes.end(),
                                              [a](const std::unique_ptr<Mesh>& m) { return m->actor.GetPointer() == a; });
                    if (found == m_meshes.end()) {
                        // Held by pointer, so that growing or erasing the list moves pointers and
                        // not whole meshes.
                        m_meshes.push_back(std::unique_ptr<Mesh>(new Mesh));
                        found = m_meshes.end() - 1;
                        (*found)->actor = a;
                    }
                    Mesh& m = **found;
                    vtkMatrix4x4* matrix = a->GetMatrix();
                    // Any one difference is enough: another data object, changed data or a moved
                    // actor. In a still scene a pick gets past here by comparing times.
                    if (m.data.GetPointer() != pd || m.tData != pd->GetMTime() || m.tMatrix != matrix->GetMTime()) {
                        m.data = pd;
                        m.tData = pd->GetMTime();
                        m.tMatrix = matrix->GetMTime();
                        Rebuild(m, pd, matrix);
                    }
                    m.iSeen = m_iSync;
                    continue;
                }
            }
            m_picker->AddPickList(a);
            m_bOtherData = true;
            // Looked up by data set, so two actors showing the same data share one locator.
            auto found = std::find_if(m_locators.begin(), m_locators.end(),
                                      [ds](const Locator& l) { return l.locator->GetDataSet() == ds; });
            if (found == m_locators.end()) {
                Locator l;
                l.locator = vtkSmartPointer<vtkStaticCellLocator>::New();
                l.locator->SetDataSet(ds);
                m_picker->AddLocator(l.locator);
                m_locators.push_back(l);
                found = m_locators.end() - 1;
            }
            found->locator->BuildLocator();  // rebuilt only when the data changed
            found->iSeen = m_iSync;
        }
        m_meshes.erase(std::remove_if(m_meshes.begin(), m_meshes.end(),
                                      [this](const std::unique_ptr<Mesh>& m) { return m->iSeen != m_iSync; }),
                       m_meshes.end());
        // The picker holds its own list of locators, so an unused one is taken out there before it
        // is erased here.
        for (auto l = m_locators.begin(); l != m_locators.end();) {
            if (l->iSeen != m_iSync) {
                m_picker->RemoveLocator(l->locator);
                l = m_locators.erase(l);
            } else {
                ++l;
            }
        }
    }

    bool Pick(const kit::Camera& k, LONG x, LONG y, kit::Hit* pHit) {
        vtkRenderer* r = Renderer();
        if (!r || k.lWidth <= 0 || k.lHeight <= 0) return false;
        // Done on each pick, so props added, hidden or moved since the last one are taken into
        // account.
        SyncPickables(r);
        float o[3], d[3];
        // The ray goes through the pixel's centre: pixel 0 is aimed at 0.5.
        if (!kit::PixelRay(k, x + 0.5, y + 0.5, o, d)) return false;
        refhost::CRay ray;
        ray.Init(o, d);
        refhost::RayHit best;
        bool bHit = false;
        float tMax = std::numeric_limits<float>::max();
        for (const std::unique_ptr<Mesh>& m : m_meshes) {
            refhost::RayHit hit;
            // tMax shrinks with each hit, so a later mesh replaces the best hit only from nearer.
            if (m->bvh.TriangleCount() && m->bvh.Intersect(ray, tMax, &hit)) {
                best = hit;
                tMax = hit.t;
                bHit = true;
            }
        }
        if (m_bOtherData) {
            // The cell picker works with the VTK camera and its clipping range, so the range has
            // to fit the props first.
            Reclip(r);
            // Display coordinates: from the window's bottom-left corner; the pixel's centre.
            const int* origin = r->GetOrigin();
            // Turns a row counted from the top into one counted from the bottom: in a view 600
            // high with origin 0, row 0 becomes 599.5.
            const double dx = origin[0] + x + 0.5, dy = origin[1] + (k.lHeight - y - 0.5);
            double p[3], n[3] = {0, 0, 0};
            if (m_picker->Pick(dx, dy, 0.0, r) && m_picker->GetCellId() >= 0 && m_picker->GetDataSet()) {
                m_picker->GetPickPosition(p);
                // The picked point's distance along the ray. It compares with the BVH's t as long
                // as d has length one.
                const double t = (p[0] - o[0]) * d[0] + (p[1] - o[1]) * d[1] + (p[2] - o[2]) * d[2];
                // Drops points behind the eye and those no nearer than the mesh hit, so a mesh
                // wins a tie. A cell without a usable normal, such as a line, is no hit either.
                if (Finite3(p) && t > 0 && t < tMax &&
                    CellNormal(m_picker->GetDataSet(), m_picker->GetCellId(), m_picker->GetProp3D(), n)) {
                    // Turned away from the viewer, along the ray.
                    if (n[0] * d[0] + n[1] * d[1] + n[2] * d[2] < 0)
                        for (double& v : n) v = -v;
                    for (int i = 0; i < 3; ++i) {
                        best.point[i] = static_cast<float>(p[i]);
                        best.normal[i] = static_cast<float>(n[i]);
                    }
                    bHit = true;
                }
            }
        }
        if (!bHit) return false;
        for (int i = 0; i < 3; ++i) {
            pHit->point[i] = best.point[i];
            pHit->normal[i] = best.normal[i];
        }
        return true;
    }

    // The unit geometric normal of a polygon cell in world space (Newell's method
    // over its corners, placed by the prop's matrix).
    bool CellNormal(vtkDataSet* ds, vtkIdType cell, vtkProp3D* prop, double* n) {
        // The normal is summed into n, so the caller passes it in as zeros.
        ds->GetCellPoints(cell, m_cellPoints);
        const vtkIdType np = m_cellPoints->GetNumberOfIds();
        if (np < 3) return false;
        vtkMatrix4x4* m = prop ? prop->GetMatrix() : nullptr;
        double first[3] = {0, 0, 0}, prev[3] = {0, 0, 0};
        // Runs one step past the last corner and uses the first again there, to include the
        // closing edge: a triangle adds edges 0-1, 1-2 and 2-0.
        for (vtkIdType i = 0; i <= np; ++i) {
            double q[4] = {0, 0, 0, 1};
            if (i < np) {
                ds->GetPoint(m_cellPoints->GetId(i), q);
                q[3] = 1;
                if (m) m->MultiplyPoint(q, q);
            } else {
                std::copy(first, first + 3, q);
            }
            if (i == 0) {
                std::copy(q, q + 3, first);
            } else {
                // Each edge adds its share of the polygon's projected areas, so corners slightly
                // off one plane still give a mean normal. The square (0,0), (1,0), (1,1), (0,1) at
                // z = 0 sums to (0, 0, 2), which is scaled to (0, 0, 1).
                n[0] += (prev[1] - q[1]) * (prev[2] + q[2]);
                n[1] += (prev[2] - q[2]) * (prev[0] + q[0]);
                n[2] += (prev[0] - q[0]) * (prev[1] + q[1]);
            }
            std::copy(q, q + 3, prev);
        }
        const double len = vtkMath::Norm(n);
        // Zero length means a cell without area. The negated comparison catches NaN as well.
        if (!(len > 0) || !std::isfinite(len)) return false;
        for (int i = 0; i < 3; ++i) n[i] /= len;
        return true;
    }

    bool Bounds(float* pMin, float* pMax) {
        vtkRenderer* r = Renderer();
        if (!r) return false;
        double b[6];
        r->ComputeVisiblePropBounds(b);
        if (!vtkMath::AreBoundsInitialized(b)) return false;
        // The limit lies just under the largest float, about 3.4e38, so the conversions below
        // cannot overflow.
        for (double v : b)
            if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
        for (int i = 0; i < 3; ++i) {
            // VTK orders bounds as xmin, xmax, ymin, ymax, zmin, zmax, so for y (i = 1) the
            // entries are 2 and 3.
            pMin[i] = static_cast<float>(b[2 * i]);
            pMax[i] = static_cast<float>(b[2 * i + 1]);
        }
        return true;
    }

    // ---- frames, the overlay and the timer -----------------------------------------
    void Redraw(bool bImmediate) {
        if (bImmediate) {
            Render();
        } else {
            // Flush or the next timer tick draws it, so several requests within one event cost one
            // frame.
            m_bFrameWanted = true;
        }
    }

    void Render() {
        // Clipping is fitted before drawing, or a prop that moved or grew since the last frame
        // could be cut off.
        if (vtkRenderer* r = Renderer()) Reclip(r);
        if (vtkRenderWindowInteractor* rwi = m_pStyle->GetInteractor()) rwi->Render();
        m_bFrameWanted = false;
    }

    void Overlay(const kit::OverlayShape* pShapes, int nShapes) {
        vtkRenderer* r = Renderer();
        if (!r) return;
        int w = 0, h = 0;
        Size(r, &w, &h);
        // Actors are created on demand and reused; the pool does not shrink. Those beyond nShapes
        // are hidden in the loop below, so a call with 0 shapes clears the overlay.
        while (m_overlay.size() < static_cast<size_t>(nShapes)) {
            OverlayActor a;
            a.points = vtkSmartPointer<vtkPoints>::New();
            a.lines = vtkSmartPointer<vtkCellArray>::New();
            a.data = vtkSmartPointer<vtkPolyData>::New();
            a.data->SetPoints(a.points);
            a.data->SetLines(a.lines);
            vtkNew<vtkCoordinate> pixels;
            // The points are viewport pixels, so the shapes do not move with the camera.
            pixels->SetCoordinateSystemToViewport();
            vtkNew<vtkPolyDataMapper2D> mapper;
            mapper->SetInputData(a.data);
            mapper->SetTransformCoordinate(pixels);
            a.actor = vtkSmartPointer<vtkActor2D>::New();
            a.actor->SetMapper(mapper);
            a.actor->PickableOff();
            r->AddViewProp(a.actor);
            m_overlay.push_back(a);
        }
        for (size_t i = 0; i < m_overlay.size(); ++i) {
            OverlayActor& a = m_overlay[i];
            if (i >= static_cast<size_t>(nShapes)) {
                a.actor->VisibilityOff();
                continue;
            }
            const kit::OverlayShape& s = pShapes[i];
            a.points->SetNumberOfPoints(s.nPoints);
            // One polyline cell per shape, running through its points in order; it replaces the
            // cell of the last call.
            a.lines->Reset();
            a.lines->InsertNextCell(s.nPoints);
            for (int j = 0; j < s.nPoints; ++j) {
                // Viewport pixels grow upward from the bottom edge.
                a.points->SetPoint(j, s.pPoints[2 * j], h - s.pPoints[2 * j + 1], 0.0);
                a.lines->InsertCellPoint(j);
            }
            // SetPoint does not touch the modification time, so without these calls the mapper
            // could go on drawing the old shape.
            a.points->Modified();
            a.lines->Modified();
            a.data->Modified();
            a.actor->GetProperty()->SetColor(s.color[0], s.color[1], s.color[2]);
            a.actor->GetProperty()->SetLineWidth(s.fLineWidth);
            a.actor->VisibilityOn();
        }
        m_bFrameWanted = true;
    }

    void DetachOverlay() {
        // The actors themselves stay in m_overlay, and Renderer() adds them to the next renderer.
        // The weak pointer is null when the old one is already gone.
        if (m_pRenderer)
            for (OverlayActor& a : m_overlay) m_pRenderer->RemoveViewProp(a.actor);
    }

    bool Held() const { return !m_walk.held.Empty(); }

    void Tick(double dSeconds) {
        // Held keys move the camera first, so that this frame already shows the step.
        StepHeld(dSeconds);
        // The component's own timer (the clock of a component without the
        // host-driven one) runs while its thread pumps messages.
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) (void)DispatchMessage(&msg);
        Render();
        // Told after the drawing on purpose: a frame the host asks for here sets m_bFrameWanted
        // again, and Render, had it come later, would clear that request.
        m_pHost->Frame(dSeconds);
        m_dLastFrame = Now();
    }

    // After an event: the frame it asked for, and the timer while something moves.
    void Flush() {
        // Draws at once instead of waiting for the timer, so that a drag follows the mouse.
        if (m_bFrameWanted) {
            const double now = Now();
            // The time since the last frame, or 1/60 second when there was none. After a pause,
            // say two seconds without input, 1/60 is used too, so that an animation does not leap
            // ahead.
            double dt = m_dLastFrame > 0 ? now - m_dLastFrame : 1.0 / 60;
            if (dt > 0.25) dt = 1.0 / 60;
            Tick(dt);
        }
        UpdateTimer();
    }

    void UpdateTimer() {
        // An animation, a wanted frame or a held key each keep the timer alive; when none is left
        // it stops, and an idle view costs nothing.
        const bool bWanted = m_pHost->Animating() || m_bFrameWanted || Held();
        if (bWanted && !m_iTimer) {
            vtkRenderWindowInteractor* rwi = m_pStyle->GetInteractor();
            // 16 milliseconds, about 60 ticks a second. Without an interactor the id stays 0, and
            // the next call tries again.
            if (rwi) m_iTimer = rwi->CreateRepeatingTimer(16);
            // Starts the clock here, so the first tick measures from now and not from the last
            // frame before the pause.
            m_dLastFrame = Now();
        } else if (!bWanted) {
            StopTimer();
        }
    }

    void StopTimer() {
        // The id 0 stands for no timer, which makes repeated calls harmless.
        if (!m_iTimer) return;
        if (vtkRenderWindowInteractor* rwi = m_pStyle->GetInteractor()) rwi->DestroyTimer(m_iTimer);
        m_iTimer = 0;
    }

    void OnTimer() {
        const double now = Now();
        double dt = now - m_dLastFrame;
        // Written so that NaN and negative steps also become 1/60.
        if (!(dt >= 0) || dt > 0.25) dt = 1.0 / 60;
        Tick(dt);
        // Run after the tick, so the timer ends with the last frame that was needed.
        UpdateTimer();
    }

    // ---- input ---------------------------------------------------------------------
    // The event position in the navigated view's pixels (origin top left).
    bool EventPixel(float* pX, float* pY) {
        vtkRenderWindowInteractor* rwi = m_pStyle->GetInteractor();
        vtkRenderer* r = Renderer();
        if (!rwi || !r) return false;
        // VTK counts event rows upward from the window's bottom. In a view 600 high with origin 0,
        // row 599 becomes 0 and row 0 becomes 599. A drag may leave the view, so the results can
        // be negative or too large.
        const int* e = rwi->GetEventPosition();
        const int* origin = r->GetOrigin();
        int w = 0, h = 0;
        Size(r, &w, &h);
        *pX = static_cast<float>(e[0] - origin[0]);
        *pY = static_cast<float>(origin[1] + h - 1 - e[1]);
        return true;
    }

    unsigned Modifiers() {
        vtkRenderWindowInteractor* rwi = m_pStyle->GetInteractor();
        if (!rwi) return 0;
        return (rwi->GetShiftKey() ? kit::kModShift : 0u) | (rwi->GetControlKey() ? kit::kModCtrl : 0u) |
               (rwi->GetAltKey() ? kit::kModAlt : 0u);
    }

    void ButtonDown(kit::Button button) {
        float x, y;
        if (!m_pInput || !EventPixel(&x, &y)) return;
        (void)Renderer();
        vtkRenderWindowInteractor* rwi = m_pStyle->GetInteractor();
        // The second press of a double click carries a repeat count above 0. It becomes a double
        // click and starts no drag.
        if (button == kit::Button::Left && rwi->GetRepeatCount() > 0) {
            DoubleClick(x, y);
            // Tells OnLeftButtonDoubleClick that this double click is done, in case VTK sends that
            // event as well.
            m_bDoubleClicked = true;
            return;
        }
        m_bDoubleClicked = false;
        // Every mouse button uses pointer 0, so a second button pressed during a drag ends the
        // first drag before its own begins.
        if (m_iPointer >= 0) m_pInput->PointerCancel(m_iPointer);
        m_iPointer = 0;
        m_pInput->PointerDown(0, kit::PointerKind::Mouse, button, Modifiers(), x, y, Now());
        // Grabbing the focus sends the following events to this style, so other observers do not
        // react to the drag. ButtonUp gives it back.
        m_pStyle->GrabFocus(m_pStyle->EventCallbackCommand);
        Flush();
    }

    void ButtonUp() {
        float x, y;
        // The release after a double click finds no pointer down and does nothing. Which button
        // came up is not asked: any release ends the drag.
        if (!m_pInput || m_iPointer < 0 || !EventPixel(&x, &y)) return;
        m_pInput->PointerUp(0, x, y, Now());
        m_iPointer = -1;
        m_pStyle->ReleaseFocus();
        Flush();
    }

    void Move() {
        float x, y;
        if (!m_pInput || !EventPixel(&x, &y)) return;
        if (m_iPointer >= 0) m_pInput->PointerMove(0, x, y);
        // Also called without a drag, so a frame that is still wanted is drawn on a plain mouse
        // move.
        Flush();
    }

    void Cancel() {
        if (m_pInput && m_iPointer >= 0) m_pInput->PointerCancel(m_iPointer);
        m_iPointer = -1;
        Flush();
    }

    void DoubleClick(float x, float y) {
        // A drag still open would fight with the move that the double click starts, so it is
        // cancelled first.
        if (m_iPointer >= 0) m_pInput->PointerCancel(m_iPointer);
        m_iPointer = -1;
        (void)m_pInput->DoubleClick(kit::Button::Left, Modifiers(), x, y);
        Flush();
    }

    void Wheel(float fNotches) {
        float x, y;
        if (!m_pInput || !EventPixel(&x, &y)) return;
        m_pInput->Wheel(x, y, fNotches, Modifiers());
        Flush();
    }

    static int KeyCode(vtkRenderWindowInteractor* rwi) {
        const char* sym = rwi->GetKeySym();
        // Keys with names are matched first, since several of them have no character code.
        if (sym) {
            static const struct {
                const char* name;
                int code;
            } kNamed[] = {{"Escape", kit::kKeyEscape}, {"Home", kit::kKeyHome},   {"Prior", kit::kKeyPageUp},
                          {"Next", kit::kKeyPageDown}, {"Left", kit::kKeyLeft},   {"Right", kit::kKeyRight},
                          {"Up", kit::kKeyUp},         {"Down", kit::kKeyDown},   {"F1", kit::kKeyF1},
                          {"bracketleft", '['},        {"bracketright", ']'}};
            for (const auto& k : kNamed)
                if (std::strcmp(sym, k.name) == 0) return k.code;
        }
        int c = static_cast<unsigned char>(rwi->GetKeyCode());
        // Letters are brought to lower case, so the table needs one code per letter; Shift is
        // passed separately by Modifiers.
        if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
        // With Ctrl held, a letter arrives as a control code: Ctrl+C is 3 and becomes 'c'. The
        // Ctrl test keeps Tab (9) and Enter (13) from turning into letters when pressed alone.
        if (c >= 1 && c <= 26 && rwi->GetControlKey()) c = c - 1 + 'a';  // ctrl+letter: the letter
        if (c > ' ' && c < 127) return c;
        // Last resort for a key whose character code did not help: a key symbol of one character
        // stands for itself.
        if (sym && std::strlen(sym) == 1) {
            c = static_cast<unsigned char>(sym[0]);
            if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
            return c;
        }
        // 0 means a key unknown here; KeyPress ignores it.
        return 0;
    }

    void KeyPress() {
        vtkRenderWindowInteractor* rwi = m_pStyle->GetInteractor();
        if (!rwi || !m_pInput) return;
        const int key = KeyCode(rwi);
        if (!key) return;
        (void)Renderer();
        // A null row means that the key is not bound. Host rows are carried out by HostRow; for
        // any other row the callback gets command 0 without text, so that the application can
        // refresh what it shows.
        const kit::Binding* row = m_pInput->Key(key, Modifiers());
        if (row && row->action == kit::Action::Host) HostRow(key, row->iParam);
        else if (row) Say(0, nullptr);
        Flush();
    }

    void KeyRelease() {
        vtkRenderWindowInteractor* rwi = m_pStyle->GetInteractor();
        if (!rwi) return;
        m_walk.held.Release(KeyCode(rwi));
        // A release asks for no frame, but the last key coming up may end the need for the timer.
        UpdateTimer();
    }

    void Say(int iCommand, const char* text) {
        if (m_callback) m_callback(iCommand, text);
    }

    void HostRow(int key, int iCommand) {
        // The walk's rows come first; when Act returns true the row was one of them and is
        // finished. It reports through the same Say, so the application hears about modes as it
        // does about other commands.
        if (m_walk.Act(m_v.Get(), m_v4.Get(), key, iCommand, [this](int c, const char* t) { Say(c, t); },
                       [this] { StartTerrain(); }))
            return;
        switch (iCommand) {
        case kit::kHostProjection: ToggleProjection(); break;
        case kit::kHostEscape:
            // With a callback the application decides what Esc does; without one the interactor's
            // own exit runs.
            if (m_callback) Say(iCommand, nullptr);
            else if (vtkRenderWindowInteractor* rwi = m_pStyle->GetInteractor()) rwi->ExitCallback();
            break;
        default: Say(iCommand, nullptr); break;
        }
    }

    void StartTerrain() {
        kit::StartTerrain(m_v.Get(), m_camera);
        m_bFrameWanted = true;
    }

    void FollowTerrain() {
        if (!m_walk.bTerrain) return;
        kit::Camera k;
        ReadCamera(&k);
        // Written back only when the kit reports that it changed the camera, so standing still on
        // level ground touches nothing.
        if (kit::FollowTerrain(m_v.Get(), &k)) WriteCamera(k);
    }

    void ToggleProjection() {
        kit::Camera k;
        ReadCamera(&k);
        if (k.projection == kit::Projection::Perspective) {
            // The height that shows the target's plane as the perspective view did.
            const float d = kit::GetDistance(k);
            // Twice the distance times the tangent of half the angle: distance 100 at 45 degrees
            // gives about 82.8. Things in the target's plane keep their size on screen.
            const float hgt = static_cast<float>(2.0 * d * std::tan(k.fFieldOfView * kPi / 360.0));
            // A distance of 0 gives no usable height, and the previous one stays.
            if (hgt > 0 && std::isfinite(hgt)) k.fHeight = hgt;
            k.projection = kit::Projection::Orthographic;
        } else {
            // Eye, target and angle were not touched by the switch to orthographic, so going back
            // needs no calculation.
            k.projection = kit::Projection::Perspective;
        }
        WriteCamera(k);
        m_bFrameWanted = true;
        // Said after the camera is written, because the callback may draw at once and should show
        // the new projection.
        Say(kit::kHostProjection, k.projection == kit::Projection::Orthographic ? "orthographic" : "perspective");
    }

    float SceneSize() {
        float mn[3], mx[3];
        // Falls back to 1 for an empty scene, so that the walk still has a scale.
        return Bounds(mn, mx) ? kit::GetSceneSize(mn, mx) : 1.0f;
    }

    // The walk of the held keys, one step per frame.
    void StepHeld(double dSeconds) {
        if (m_walk.held.Empty() || !m_v) return;
        // A drag has precedence; the keys stay held, and the walk goes on when the drag ends.
        if (m_pInput && m_pInput->Dragging() != kit::Action::None) return;
        // Keys can be held that move nothing in the current mode, and for those no frame is asked.
        if (!m_walk.held.Moves(m_walk.bFly)) return;
        (void)m_walk.held.Step(m_v.Get(), m_walk.bFly, m_walk.bAccel, m_dWalkSpeed, SceneSize(), dSeconds);
        // After the step, because the height above the ground depends on the new position.
        FollowTerrain();
        m_bFrameWanted = true;
    }

    // Points back to the owner and is not counted; the owner outlives this object.
    vtkVantorInteractorStyle* m_pStyle;
    std::unique_ptr<kit::CameraHost> m_pHost;
    std::unique_ptr<kit::InputMap> m_pInput;
    ComPtr<IVantor2> m_v;
    ComPtr<IVantor3> m_v3;
    ComPtr<IVantor4> m_v4;
    // The last valid camera, in the kit's floats. It answers reads and is put back when the VTK
    // camera becomes invalid.
    kit::Camera m_camera;
    vtkWeakPointer<vtkRenderer> m_pRenderer;
    // The VTK camera last read or written, with its time after that. While both match, m_camera
    // holds and nothing is read back.
    vtkWeakPointer<vtkCamera> m_pCamera;
    vtkMTimeType m_tCamera = 0;
    vtkMTimeType m_tPropsClipped = 0;  // the props' time at the last clip
    vtkWeakPointer<vtkRenderer> m_pClipRenderer;
    // The newest prop time when m_clipBounds was measured for m_pClipRenderer.
    vtkMTimeType m_tBoundsKey = 0;
    // A minimum above its maximum is VTK's mark for bounds not yet set.
    double m_clipBounds[6] = {1, -1, 1, -1, 1, -1};
    vtkNew<vtkCellPicker> m_picker;
    vtkNew<vtkIdList> m_cellPoints;
    struct Locator {
        vtkSmartPointer<vtkStaticCellLocator> locator;
        unsigned iSeen = 0;
    };
    std::vector<Locator> m_locators;
    std::vector<std::unique_ptr<Mesh>> m_meshes;
    // Set by SyncPickables when an actor needs the cell picker; Pick leaves that slower step out
    // otherwise.
    bool m_bOtherData = false;
    unsigned m_iSync = 0;
    std::vector<OverlayActor> m_overlay;
    // A frame was asked for and not drawn yet; Render clears it.
    bool m_bFrameWanted = false;
    int m_iTimer = 0;
    double m_dLastFrame = 0;
    // The pointer that is down, 0 for the mouse, or -1 when none is.
    int m_iPointer = -1;
    bool m_bDoubleClicked = false;
    kit::WalkRows m_walk;  // the held keys, the walk's modes and the saved bookmark
    // Set by SetWalkSpeed and handed to each walk step; 0 while no positive speed was given.
    double m_dWalkSpeed = 0;
    std::function<void(int, const char*)> m_callback;
};

namespace {

// No exception leaves an event handler.
template <class F>
void Guard(F&& f) noexcept {
    // VTK calls the handlers from its event loop, which is not prepared for exceptions. One thrown
    // in f ends that handler early, and what it did up to then stays.
    try {
        f();
    } catch (...) {
    }
}

}  // namespace

vtkVantorInteractorStyle::vtkVantorInteractorStyle() : m_pImpl(nullptr) {
    m_pImpl = new Impl(this);
}

vtkVantorInteractorStyle::~vtkVantorInteractorStyle() { delete m_pImpl; }

void vtkVantorInteractorStyle::PrintSelf(ostream& os, vtkIndent indent) {
    Superclass::PrintSelf(os, indent);
    os << indent << "Component: " << (m_pImpl->m_v ? "bound" : "none") << "\n";
}

HRESULT vtkVantorInteractorStyle::SetComponent(IUnknown* pVantor) {
    try {
        // Callers expect an HRESULT, so exceptions are turned into one: running out of memory is
        // told apart, everything else is E_FAIL.
        return m_pImpl->UseComponent(pVantor);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

IVantor2* vtkVantorInteractorStyle::GetComponent() { return m_pImpl->m_v.Get(); }
vantor::kit::CameraHost* vtkVantorInteractorStyle::GetCameraHost() { return m_pImpl->m_pHost.get(); }
vantor::kit::InputMap* vtkVantorInteractorStyle::GetInputMap() { return m_pImpl->m_pInput.get(); }
vtkRenderer* vtkVantorInteractorStyle::GetNavigatedRenderer() { return m_pImpl->Renderer(); }

void vtkVantorInteractorStyle::SetHostCommandCallback(std::function<void(int, const char*)> callback) {
    // Replaces the earlier callback; an empty function turns the reports off.
    m_pImpl->m_callback = std::move(callback);
}

// A merely wanted frame does not count here, although it does keep the timer running.
bool vtkVantorInteractorStyle::IsAnimating() { return m_pImpl->m_pHost->Animating() || m_pImpl->Held(); }
void vtkVantorInteractorStyle::Tick(double dSeconds) {
    // A negative, infinite or NaN step becomes 0: the frame is still drawn, but no time passes in
    // it.
    Guard([&] { m_pImpl->Tick(std::isfinite(dSeconds) && dSeconds > 0 ? dSeconds : 0.0); });
}
// Anything that is not a positive finite number sets the speed back to 0.
void vtkVantorInteractorStyle::SetWalkSpeed(double d) { m_pImpl->m_dWalkSpeed = std::isfinite(d) && d > 0 ? d : 0.0; }

void vtkVantorInteractorStyle::OnMouseMove() { Guard([&] { m_pImpl->Move(); }); }
void vtkVantorInteractorStyle::OnLeftButtonDown() { Guard([&] { m_pImpl->ButtonDown(kit::Button::Left); }); }
void vtkVantorInteractorStyle::OnLeftButtonUp() { Guard([&] { m_pImpl->ButtonUp(); }); }
void vtkVantorInteractorStyle::OnMiddleButtonDown() { Guard([&] { m_pImpl->ButtonDown(kit::Button::Middle); }); }
void vtkVantorInteractorStyle::OnMiddleButtonUp() { Guard([&] { m_pImpl->ButtonUp(); }); }
void vtkVantorInteractorStyle::OnRightButtonDown() { Guard([&] { m_pImpl->ButtonDown(kit::Button::Right); }); }
void vtkVantorInteractorStyle::OnRightButtonUp() { Guard([&] { m_pImpl->ButtonUp(); }); }
void vtkVantorInteractorStyle::OnLeftButtonDoubleClick() {
    Guard([&] {
        // The press that carried the repeat count did the seek already.
        if (m_pImpl->m_bDoubleClicked) return;
        float x, y;
        // Reached when the double click came without a repeat count on its second press, so the
        // seek is still to be done.
        if (m_pImpl->m_pInput && m_pImpl->EventPixel(&x, &y)) m_pImpl->DoubleClick(x, y);
    });
}
void vtkVantorInteractorStyle::OnMouseWheelForward() { Guard([&] { m_pImpl->Wheel(1.0f); }); }
void vtkVantorInteractorStyle::OnMouseWheelBackward() { Guard([&] { m_pImpl->Wheel(-1.0f); }); }
void vtkVantorInteractorStyle::OnKeyPress() { Guard([&] { m_pImpl->KeyPress(); }); }
void vtkVantorInteractorStyle::OnKeyRelease() { Guard([&] { m_pImpl->KeyRelease(); }); }
// The keys are the table's (OnKeyPress); VTK's own character keys stay off.
void vtkVantorInteractorStyle::OnChar() {}
void vtkVantorInteractorStyle::OnTimer() { Guard([&] { m_pImpl->OnTimer(); }); }
void vtkVantorInteractorStyle::OnConfigure() {
    Guard([&] {
        // A new window size needs a frame even when no camera moved.
        m_pImpl->m_bFrameWanted = true;
        m_pImpl->Flush();
    });
}

void vtkVantorInteractorStyle::SetInteractor(vtkRenderWindowInteractor* pInteractor) {
    // Setting the same interactor again must not break off a running drag.
    if (pInteractor == this->Interactor) return;
    Guard([&] {
        m_pImpl->StopTimer();
        m_pImpl->Cancel();
    });
    // Replaced last, because the calls above reach the old interactor through the style.
    Superclass::SetInteractor(pInteractor);
}
