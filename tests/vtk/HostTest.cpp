// The VTK interactor style's host without a graphics context: every host call
// against the reference host's on the same camera, in a table of poses and
// both projections, the vtkCamera they drive, picks of the cell picker against
// the reference host's BVH, bounds, overlay actors, scripted interactor events
// and references.
#include <gtest/gtest.h>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkActor2DCollection.h>
#include <vtkAppendFilter.h>
#include <vtkDataSetMapper.h>
#include <vtkUnstructuredGrid.h>
#include <vtkCamera.h>
#include <vtkCommand.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSMPTools.h>
#include <vtkTransform.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "VtkScene.h"
#include "reference/ReferenceHost.h"
#include "support/HostComparison.h"
#include "vantor/ComPtr.h"
#include "vantor/kit/CameraHost.h"
#include "vantor/vtk/vtkVantorInteractorStyle.h"

using vantor::ComPtr;
using vantor::QueryTo;

namespace {

// VTK's threads (the locators are built in parallel) would come from TBB's
// pool, whose threads live until the process ends, so memcheck would count
// their stacks as possibly lost: these tests build on one thread.
const bool g_bSequential = vtkSMPTools::SetBackend("Sequential");

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using Box = vt::SceneBox;
const auto& kBoxes = vt::kComparisonBoxes;

// A VTK view with the style set in one line, and the reference host beside it
// holding the same triangles.
struct Rig {
    Rig(int w, int h) {
        for (const Box& b : kBoxes) EXPECT_EQ(S_OK, ref.Scene().AddBox(b.min, b.max));
        EXPECT_EQ(S_OK, ref.SetWindowSize(w, h));
        data = vtkhost::SceneToPolyData(ref.Scene(), nullptr);
        mapper->SetInputData(data);
        actor->SetMapper(mapper);
        renderer->AddActor(actor);
        window->SetSize(w, h);
        window->AddRenderer(renderer);
        interactor->SetRenderWindow(window);
        interactor->SetInteractorStyle(style);
    }
    ~Rig() { interactor->SetInteractorStyle(nullptr); }

    // The same camera in both hosts: eye, target and up, the view angle and the
    // orthographic height, one projection.
    void SameCamera(const float (&eye)[3], const float (&target)[3], const float (&up)[3], float fov, float height,
                    bool bOrtho) {
        vtkCamera* c = renderer->GetActiveCamera();
        c->SetPosition(eye[0], eye[1], eye[2]);
        c->SetFocalPoint(target[0], target[1], target[2]);
        c->SetViewUp(up[0], up[1], up[2]);
        c->SetViewAngle(fov);
        c->SetParallelScale(0.5 * height);
        c->SetParallelProjection(bOrtho ? 1 : 0);
        ASSERT_EQ(S_OK, ref.SetCamera(eye, target, up));
        ASSERT_EQ(S_OK, ref.SetFieldOfView(fov));
        ASSERT_EQ(S_OK, ref.SetOrthoHeight(height));
        ref.SetProjection(bOrtho ? refhost::Projection::Orthographic : refhost::Projection::Perspective);
    }

    IUnknown* View() { return style->GetCameraHost()->View(); }

    refhost::CReferenceHost ref;
    vtkSmartPointer<vtkPolyData> data;
    vtkNew<vtkPolyDataMapper> mapper;
    vtkNew<vtkActor> actor;
    vtkNew<vtkRenderer> renderer;
    vtkNew<vtkRenderWindow> window;
    vtkNew<vtkRenderWindowInteractor> interactor;
    vtkNew<vtkVantorInteractorStyle> style;
};

template <class I>
ComPtr<I> Get(IUnknown* p) {
    ComPtr<I> r;
    EXPECT_EQ(S_OK, QueryTo(p, r));
    return r;
}

using Ifaces = vt::HostIfaces;
using Reads = vt::HostReads;
Reads Read(Ifaces& h) { return vt::ReadHost(h); }
void ExpectSame(const Reads& a, const Reads& b, const std::string& what) { vt::ExpectSameReads(a, b, what); }

// What the vtkCamera holds is what the interfaces report: position, focal
// point, the up direction, the view angle, the parallel scale and projection.
void ExpectVtkCamera(vtkCamera* c, const Reads& r, const std::string& what) {
    SCOPED_TRACE(what);
    const double* p = c->GetPosition();
    const double* f = c->GetFocalPoint();
    double up[3];
    c->GetViewUp(up);
    // The orthogonal part of VTK's up, as the interfaces report it.
    double d[3] = {f[0] - p[0], f[1] - p[1], f[2] - p[2]};
    const double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& v : d) v /= dl;
    const double k = up[0] * d[0] + up[1] * d[1] + up[2] * d[2];
    for (int i = 0; i < 3; ++i) up[i] -= k * d[i];
    const double ul = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r.eye[i], p[i], 1e-5 * std::max(1.0, std::fabs(p[i]))) << "position " << i;
        EXPECT_NEAR(r.target[i], f[i], 1e-5 * std::max(1.0, std::fabs(f[i]))) << "focal point " << i;
        EXPECT_NEAR(r.up[i], up[i] / ul, 1e-5) << "view up " << i;
    }
    EXPECT_EQ(r.bOrtho, c->GetParallelProjection() != 0);
    if (r.bOrtho) {
        EXPECT_NEAR(r.height, 2.0 * c->GetParallelScale(), 1e-5 * r.height);
    } else {
        EXPECT_NEAR(r.fov, c->GetViewAngle(), 1e-5);
    }
}

struct Pose {
    const char* name;
    float eye[3], target[3], up[3];
    float fov, height;
    int w, h;
};
const Pose kPoses[] = {
    {"front, above", {3, 4, 10}, {0, 1, 0}, {0, 1, 0}, 45, 8, 800, 600},
    {"behind, tall window", {-6, 2, -9}, {1, 0.5f, 2}, {0, 1, 0}, 30, 14, 300, 500},
    {"nearly straight down, rolled up", {0.5f, 12, 0.2f}, {0, 0, 0}, {0.3f, 1, 0.1f}, 60, 20, 640, 480},
};

TEST(VtkHost, HostCallsMatchTheReferenceHostAndDriveTheVtkCamera) {
    for (const Pose& pose : kPoses) {
        for (bool bOrtho : {false, true}) {
            SCOPED_TRACE(std::string(pose.name) + (bOrtho ? ", orthographic" : ", perspective"));
            Rig rig(pose.w, pose.h);
            ASSERT_NO_FATAL_FAILURE(rig.SameCamera(pose.eye, pose.target, pose.up, pose.fov, pose.height, bOrtho));
            vtkCamera* c = rig.renderer->GetActiveCamera();
            {
                Ifaces v(rig.View()), r(rig.ref.View());
                double before[9];
                // The rows that put the eye on the target are left out: the kit's
                // float camera keeps the two a few float steps apart.
                vt::CompareHostCalls(
                    v, r, vt::HostCallTable(vt::kEyeOnTarget),
                    [&](const vt::HostCall&) {
                        c->GetPosition(before);
                        c->GetFocalPoint(before + 3);
                        c->GetViewUp(before + 6);
                    },
                    [&](const vt::HostCall& op, HRESULT hrVtk, const Reads& rv) {
                        ExpectVtkCamera(c, rv, op.name);
                        if (FAILED(hrVtk)) {
                            double after[9];
                            c->GetPosition(after);
                            c->GetFocalPoint(after + 3);
                            c->GetViewUp(after + 6);
                            for (int i = 0; i < 9; ++i) EXPECT_EQ(before[i], after[i]) << op.name << " left the camera alone";
                        }
                        // Every change keeps what VTK draws between the clipping planes.
                        const double* range = c->GetClippingRange();
                        EXPECT_TRUE(std::isfinite(range[0]) && std::isfinite(range[1]) && range[0] < range[1]) << op.name;
                    });
                // States taken from the VTK host restore the VTK camera.
                ComPtr<IHostCameraState> snap;
                ASSERT_EQ(S_OK, v.state->Clone(&snap));
                const Reads kept = Read(v);
                ASSERT_EQ(S_OK, v.camera->RotateAboutTarget(0, 1, 0, 90));
                ASSERT_EQ(S_OK, v.state->CopyFrom(snap.Get()));
                ExpectSame(Read(v), kept, "CopyFrom");
                ExpectVtkCamera(c, kept, "CopyFrom");
            }
            EXPECT_EQ(0, rig.ref.LiveReferences());
        }
    }
    EXPECT_EQ(0, vantor::kit::CameraHost::LiveObjects());
}

// A camera the application changes is what the host reports next; one it
// makes invalid is not taken, and the last valid one goes back into VTK.
TEST(VtkHost, ReadsTheApplicationsCameraAndRefusesAnInvalidOne) {
    {
        Rig rig(640, 480);
        vtkCamera* c = rig.renderer->GetActiveCamera();
        Ifaces v(rig.View());
        struct Case {
            const char* name;
            std::function<void()> change;
            float eye[3], target[3], fov, height;
            bool bOrtho;
        } cases[] = {
            {"moved", [&] { c->SetPosition(5, 1, 0); c->SetFocalPoint(0, 1, 0); c->SetViewUp(0, 1, 0); },
             {5, 1, 0}, {0, 1, 0}, 30, 2, false},
            {"view angle", [&] { c->SetViewAngle(50); }, {5, 1, 0}, {0, 1, 0}, 50, 2, false},
            {"horizontal view angle", [&] { c->UseHorizontalViewAngleOn(); c->SetViewAngle(60); },
             {5, 1, 0}, {0, 1, 0}, static_cast<float>(2 * std::atan(std::tan(M_PI / 6) * 480 / 640) * 180 / M_PI), 2, false},
            {"parallel", [&] { c->UseHorizontalViewAngleOff(); c->SetViewAngle(30); c->SetParallelScale(4); c->ParallelProjectionOn(); },
             {5, 1, 0}, {0, 1, 0}, 30, 8, true},
            {"NaN position", [&] { c->SetPosition(kNaN, 0, 0); }, {5, 1, 0}, {0, 1, 0}, 30, 8, true},
        };
        for (const Case& k : cases) {
            k.change();
            const Reads r = Read(v);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(k.eye[i], r.eye[i], 1e-5) << k.name;
                EXPECT_NEAR(k.target[i], r.target[i], 1e-5) << k.name;
            }
            EXPECT_EQ(k.bOrtho, r.bOrtho) << k.name;
            if (k.bOrtho) EXPECT_NEAR(k.height, r.height, 1e-5) << k.name;
            else EXPECT_NEAR(k.fov, r.fov, 1e-4) << k.name;
            // Whatever came in, VTK's camera is valid and the one reported.
            const double* p = c->GetPosition();
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.eye[i], p[i], 1e-5) << k.name;
        }
    }
    EXPECT_EQ(0, vantor::kit::CameraHost::LiveObjects());
}

// Picks of the cell picker with its static locators against the reference
// host's BVH on the same triangles, over a grid of pixels, in both projections.
TEST(VtkHost, PicksAgreeWithTheReferenceHost) {
    for (const Pose& pose : kPoses) {
        for (bool bOrtho : {false, true}) {
            SCOPED_TRACE(std::string(pose.name) + (bOrtho ? ", orthographic" : ", perspective"));
            const int w = pose.w / 4, h = pose.h / 4;
            Rig rig(w, h);
            ASSERT_NO_FATAL_FAILURE(rig.SameCamera(pose.eye, pose.target, pose.up, pose.fov, pose.height, bOrtho));
            ComPtr<IHostView> view = Get<IHostView>(rig.View()), refView = Get<IHostView>(rig.ref.View());
            int nHits = 0, nMisses = 0;
            for (LONG y = 0; y < h; y += 5) {
                for (LONG x = 0; x < w; x += 5) {
                    float pv[3] = {0, 0, 0}, nv[3] = {0, 0, 0}, pr[3] = {0, 0, 0}, nr[3] = {0, 0, 0};
                    const POINT pt = {x, y};
                    const HRESULT hv = view->Pick(&pt, pv, nv), hr = refView->Pick(&pt, pr, nr);
                    ASSERT_EQ(SUCCEEDED(hr), SUCCEEDED(hv)) << x << ", " << y;
                    if (FAILED(hv)) {
                        ++nMisses;
                        continue;
                    }
                    ++nHits;
                    for (int i = 0; i < 3; ++i) {
                        EXPECT_NEAR(pr[i], pv[i], 1e-3 * std::max(1.0f, std::fabs(pr[i]))) << x << ", " << y;
                        EXPECT_NEAR(nr[i], nv[i], 1e-5) << x << ", " << y;
                    }
                }
            }
            EXPECT_GT(nHits, 10);
        }
    }
    EXPECT_EQ(0, vantor::kit::CameraHost::LiveObjects());
}

// The normal of a moved prop is its placed triangle's; a hidden prop is neither
// picked nor counted in the bounds; an empty view has the empty box.
TEST(VtkHost, PropsPlacedHiddenAndGoneInPicksAndBounds) {
    {
        Rig rig(200, 200);
        const float eye[3] = {0.5f, 30, 0.001f}, target[3] = {0.5f, 0, 0}, up[3] = {0, 0, -1};
        ASSERT_NO_FATAL_FAILURE(rig.SameCamera(eye, target, up, 45, 10, false));
        ComPtr<IHostView> view = Get<IHostView>(rig.View());
        float mn[3], mx[3];
        ASSERT_EQ(S_OK, view->UpdateBBox());
        ASSERT_EQ(S_OK, view->GetBBox(mn, mx));
        EXPECT_FLOAT_EQ(-20.0f, mn[0]);
        EXPECT_FLOAT_EQ(-1.0f, mn[1]);
        EXPECT_FLOAT_EQ(20.0f, mx[2]);
        EXPECT_FLOAT_EQ(6.0f, mx[1]);
        const POINT centre = {100, 100};
        float p[3], n[3];
        ASSERT_EQ(S_OK, view->Pick(&centre, p, n));
        EXPECT_NEAR(2.0f, p[1], 1e-4);  // the top of the small box
        EXPECT_NEAR(-1.0f, n[1], 1e-6);  // turned away from the viewer above
        // Tilted by 90 degrees about z: the top face now faces -x.
        vtkNew<vtkTransform> turn;
        turn->RotateZ(90);
        rig.actor->SetUserTransform(turn);
        ASSERT_EQ(S_OK, view->UpdateBBox());
        ASSERT_EQ(S_OK, view->GetBBox(mn, mx));
        EXPECT_NEAR(-6.0f, mn[0], 1e-4);
        EXPECT_NEAR(-20.0f, mn[1], 1e-4);
        ASSERT_EQ(S_OK, view->Pick(&centre, p, n));
        EXPECT_NEAR(20.0f, p[1], 1e-3);  // the floor slab, now upright, seen from its end
        EXPECT_NEAR(1.0f, std::fabs(n[1]), 1e-5);
        rig.actor->VisibilityOff();
        ASSERT_EQ(S_OK, view->UpdateBBox());
        ASSERT_EQ(S_OK, view->GetBBox(mn, mx));
        EXPECT_EQ(FLT_MAX, mn[0]);
        EXPECT_EQ(-FLT_MAX, mx[2]);
        p[0] = 12345;
        EXPECT_EQ(E_FAIL, view->Pick(&centre, p, n));
        EXPECT_EQ(12345, p[0]);
    }
    EXPECT_EQ(0, vantor::kit::CameraHost::LiveObjects());
}

// Data sets other than poly data are picked by the cell picker; the nearer hit
// of both kinds wins, and a data change is picked after it.
TEST(VtkHost, PicksMixPolyDataAndOtherDataSetsNearestFirst) {
    {
        Rig rig(200, 200);
        const float eye[3] = {0.5f, 30, 0.001f}, target[3] = {0.5f, 0, 0}, up[3] = {0, 0, -1};
        ASSERT_NO_FATAL_FAILURE(rig.SameCamera(eye, target, up, 45, 10, false));
        // A slab above the scene as an unstructured grid: y from 3 to 4, over the centre.
        refhost::CScene slab;
        const float mn[3] = {-1, 3, -1}, mx[3] = {2, 4, 1};
        ASSERT_EQ(S_OK, slab.AddBox(mn, mx));
        vtkNew<vtkAppendFilter> toGrid;
        toGrid->AddInputData(vtkhost::SceneToPolyData(slab, nullptr));
        toGrid->Update();
        vtkNew<vtkDataSetMapper> mapper;
        mapper->SetInputData(toGrid->GetOutput());
        vtkNew<vtkActor> grid;
        grid->SetMapper(mapper);
        rig.renderer->AddActor(grid);
        ComPtr<IHostView> view = Get<IHostView>(rig.View());
        const POINT centre = {100, 100};
        float p[3], n[3];
        struct Case {
            const char* name;
            std::function<void()> change;
            float y;  // the height of the hit
        } cases[] = {
            {"the grid above the box", [] {}, 4.0f},
            {"the grid hidden: the box", [&] { grid->VisibilityOff(); }, 2.0f},
            {"the grid back, the poly data raised above it", [&] {
                 grid->VisibilityOn();
                 rig.actor->SetPosition(0, 3, 0);
             }, 5.0f},
            {"the poly data's points moved down", [&] {
                 rig.actor->SetPosition(0, 0, 0);
                 vtkPoints* pts = rig.data->GetPoints();
                 for (vtkIdType i = 0; i < pts->GetNumberOfPoints(); ++i) {
                     double q[3];
                     pts->GetPoint(i, q);
                     pts->SetPoint(i, q[0], q[1] - 10, q[2]);
                 }
                 pts->Modified();
                 grid->VisibilityOff();
             }, -8.0f},
        };
        for (const Case& c : cases) {
            c.change();
            ASSERT_EQ(S_OK, view->Pick(&centre, p, n)) << c.name;
            EXPECT_NEAR(c.y, p[1], 1e-3) << c.name;
            EXPECT_NEAR(-1.0f, n[1], 1e-5) << c.name;  // turned away from the viewer above
        }
        view.Reset();
        rig.renderer->RemoveActor(grid);
    }
    EXPECT_EQ(0, vantor::kit::CameraHost::LiveObjects());
}

// The visible vtkActor2D overlay lines of a renderer, as (x, y) viewport pixels.
std::vector<std::vector<double>> OverlayLines(vtkRenderer* r) {
    std::vector<std::vector<double>> lines;
    vtkActor2DCollection* actors = r->GetActors2D();
    actors->InitTraversal();
    while (vtkActor2D* a = actors->GetNextActor2D()) {
        auto* m = vtkPolyDataMapper2D::SafeDownCast(a->GetMapper());
        if (!a->GetVisibility() || !m || !m->GetInput()) continue;
        vtkPolyData* d = m->GetInput();
        std::vector<double> pts;
        for (vtkIdType i = 0; i < d->GetNumberOfPoints(); ++i) {
            pts.push_back(d->GetPoint(i)[0]);
            pts.push_back(d->GetPoint(i)[1]);
        }
        lines.push_back(pts);
    }
    return lines;
}

// The band and the crosshair are 2D actors at their pixels (y up from the
// bottom edge, as VTK's viewport counts); cleared, nothing stays.
TEST(VtkHost, OverlayShapesBecomeActorsAtTheirPixels) {
    {
        Rig rig(400, 300);
        const float eye[3] = {3, 4, 10}, target[3] = {0, 1, 0}, up[3] = {0, 1, 0};
        ASSERT_NO_FATAL_FAILURE(rig.SameCamera(eye, target, up, 45, 8, false));
        EXPECT_TRUE(OverlayLines(rig.renderer).empty());
        rig.style->GetCameraHost()->SetBand(10, 20, 110, 70);
        auto lines = OverlayLines(rig.renderer);
        ASSERT_EQ(1u, lines.size());
        ASSERT_EQ(10u, lines[0].size());  // a closed polyline of 5 points
        double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
        for (size_t i = 0; i < 10; i += 2) {
            xmin = std::min(xmin, lines[0][i]);
            xmax = std::max(xmax, lines[0][i]);
            ymin = std::min(ymin, lines[0][i + 1]);
            ymax = std::max(ymax, lines[0][i + 1]);
        }
        EXPECT_NEAR(10, xmin, 1);
        EXPECT_NEAR(110, xmax, 1);
        EXPECT_NEAR(300 - 70, ymin, 1);
        EXPECT_NEAR(300 - 20, ymax, 1);
        rig.style->GetCameraHost()->ClearBand();
        EXPECT_TRUE(OverlayLines(rig.renderer).empty());
        // The component's crosshair: lines through the middle of the view.
        ASSERT_EQ(S_OK, rig.style->GetComponent()->SetCrosshairsEnabled(1));
        rig.style->Tick(1.0 / 60);
        lines = OverlayLines(rig.renderer);
        ASSERT_FALSE(lines.empty());
        for (const auto& l : lines)
            for (size_t i = 0; i + 1 < l.size(); i += 2) {
                EXPECT_GE(l[i], 0);
                EXPECT_LE(l[i], 400);
                EXPECT_GE(l[i + 1], 0);
                EXPECT_LE(l[i + 1], 300);
            }
        ASSERT_EQ(S_OK, rig.style->GetComponent()->SetCrosshairsEnabled(0));
        rig.style->Tick(1.0 / 60);
        EXPECT_TRUE(OverlayLines(rig.renderer).empty());
    }
    EXPECT_EQ(0, vantor::kit::CameraHost::LiveObjects());
}

// Interactor events as a window sends them (display pixels from the bottom
// left), through the style and the kit's table to the vtkCamera.
void Event(vtkRenderWindowInteractor* rwi, unsigned long event, int x, int y, int ctrl = 0, int shift = 0,
           int repeat = 0) {
    rwi->SetEventInformation(x, y, ctrl, shift, 0, repeat);
    rwi->InvokeEvent(event, nullptr);
}

TEST(VtkHost, ScriptedEventsOrbitLevelAndZoomTowardThePointer) {
    {
        Rig rig(400, 300);
        const float eye[3] = {3, 4, 10}, target[3] = {0, 1, 0}, up[3] = {0, 1, 0};
        ASSERT_NO_FATAL_FAILURE(rig.SameCamera(eye, target, up, 45, 8, false));
        IVantor2* v = rig.style->GetComponent();
        ASSERT_NE(nullptr, v);
        ASSERT_EQ(S_OK, v->SetInterpolateCameraEnabled(0));
        vtkCamera* c = rig.renderer->GetActiveCamera();
        vtkRenderWindowInteractor* rwi = rig.interactor;
        // A left drag across and down orbits as a turntable: the horizon stays level.
        Event(rwi, vtkCommand::LeftButtonPressEvent, 200, 150);
        for (int i = 1; i <= 10; ++i) Event(rwi, vtkCommand::MouseMoveEvent, 200 + 12 * i, 150 - 4 * i);
        Event(rwi, vtkCommand::LeftButtonReleaseEvent, 320, 110);
        const double* p = c->GetPosition();
        EXPECT_GT(std::fabs(p[0] - 3) + std::fabs(p[2] - 10), 1.0) << "the drag turned the camera";
        double right[3];
        const double* d = c->GetDirectionOfProjection();
        double u[3];
        c->GetViewUp(u);
        vtkMath::Cross(d, u, right);
        EXPECT_NEAR(0.0, right[1] / vtkMath::Norm(right), 1e-5) << "the view's right axis stays horizontal";
        const double* f = c->GetFocalPoint();
        EXPECT_NEAR(0.0, f[0], 1e-4);
        EXPECT_NEAR(1.0, f[1], 1e-4);
        // The wheel zooms toward the pointer: the point under it stays under it.
        ComPtr<IHostView> view = Get<IHostView>(rig.View());
        const POINT pt = {150, 200};  // window pixels from the top left
        float before[3], n[3];
        ASSERT_EQ(S_OK, view->Pick(&pt, before, n));
        const double distBefore = c->GetDistance();
        for (int i = 0; i < 3; ++i) Event(rwi, vtkCommand::MouseWheelForwardEvent, 150, 300 - 1 - 200);
        EXPECT_LT(c->GetDistance(), distBefore);
        float after[3];
        ASSERT_EQ(S_OK, view->Pick(&pt, after, n));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(before[i], after[i], 0.05) << i;
        // A double click seeks the point under the pointer.
        Event(rwi, vtkCommand::LeftButtonPressEvent, 150, 99, 0, 0, 1);
        Event(rwi, vtkCommand::LeftButtonReleaseEvent, 150, 99);
        f = c->GetFocalPoint();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(before[i], f[i], 0.05) << "seek's target " << i;
    }
    EXPECT_EQ(0, vantor::kit::CameraHost::LiveObjects());
}

// After each camera change the clipping range holds every visible prop,
// however it changed since the last one: moved, its data changed, hidden.
TEST(VtkHost, TheClippingRangeFollowsThePropsAfterEachCameraChange) {
    {
        Rig rig(320, 240);
        const float eye[3] = {3, 4, 30}, target[3] = {0, 1, 0}, up[3] = {0, 1, 0};
        ASSERT_NO_FATAL_FAILURE(rig.SameCamera(eye, target, up, 45, 8, false));
        Ifaces v(rig.View());
        vtkCamera* c = rig.renderer->GetActiveCamera();
        // The distances along the view direction of the nearest and farthest
        // corner of the visible props' box.
        auto depths = [&](double* pNear, double* pFar) {
            double b[6];
            rig.renderer->ComputeVisiblePropBounds(b);
            const double* p = c->GetPosition();
            const double* d = c->GetDirectionOfProjection();
            *pNear = 1e300;
            *pFar = -1e300;
            for (int i = 0; i < 8; ++i) {
                const double q[3] = {b[i & 1], b[2 + ((i >> 1) & 1)], b[4 + ((i >> 2) & 1)]};
                const double t = (q[0] - p[0]) * d[0] + (q[1] - p[1]) * d[1] + (q[2] - p[2]) * d[2];
                *pNear = std::min(*pNear, t);
                *pFar = std::max(*pFar, t);
            }
        };
        struct Case {
            const char* name;
            std::function<void()> change;
        } cases[] = {
            {"as it is", [] {}},
            {"moved far behind the target", [&] { rig.actor->SetPosition(0, 0, -400); }},
            {"its points moved toward the eye", [&] {
                 rig.actor->SetPosition(0, 0, 0);
                 vtkPoints* pts = rig.data->GetPoints();
                 for (vtkIdType i = 0; i < pts->GetNumberOfPoints(); ++i) {
                     double q[3];
                     pts->GetPoint(i, q);
                     pts->SetPoint(i, q[0] * 0.1, q[1] * 0.1, q[2] * 0.1 + 20);
                 }
                 pts->Modified();
             }},
        };
        for (const Case& k : cases) {
            k.change();
            ASSERT_EQ(S_OK, v.camera->RotateAboutTarget(0, 1, 0, 1)) << k.name;
            double dn, df;
            depths(&dn, &df);
            const double* range = c->GetClippingRange();
            EXPECT_GE(range[1], df - 1e-6 * df) << k.name << ": the farthest corner is drawn";
            EXPECT_LE(range[0], std::max(dn, 0.0) + 1e-6) << k.name << ": the nearest corner in front is drawn";
            EXPECT_LT(range[1], 10 * (df + 1)) << k.name << ": the range fits the props";
        }
    }
    EXPECT_EQ(0, vantor::kit::CameraHost::LiveObjects());
}

void Key(vtkRenderWindowInteractor* rwi, unsigned long event, char key) {
    const char sym[2] = {key, 0};
    rwi->SetKeyEventInformation(0, 0, key, 0, sym);
    rwi->InvokeEvent(event, nullptr);
}

// T turns terrain following on at the eye's height above the ground; a walk
// with W then rises over the box and comes down behind it.
TEST(VtkHost, HeldKeysWalkAndFollowTheTerrain) {
    {
        Rig rig(320, 240);
        const float eye[3] = {-6, 3, 0.2f}, target[3] = {30, 3, 0.2f}, up[3] = {0, 1, 0};
        ASSERT_NO_FATAL_FAILURE(rig.SameCamera(eye, target, up, 45, 8, false));
        rig.style->SetWalkSpeed(2.0);
        vtkRenderWindowInteractor* rwi = rig.interactor;
        for (char k : {'g', 't'}) {  // acceleration off (a fixed step per frame), terrain following on
            Key(rwi, vtkCommand::KeyPressEvent, k);
            Key(rwi, vtkCommand::KeyReleaseEvent, k);
        }
        vtkCamera* c = rig.renderer->GetActiveCamera();
        Key(rwi, vtkCommand::KeyPressEvent, 'w');
        double highest = 0, xAtHighest = 0;
        for (int i = 0; i < 600 && c->GetPosition()[0] < 4; ++i) {
            rig.style->Tick(1.0 / 60);
            if (c->GetPosition()[1] > highest) {
                highest = c->GetPosition()[1];
                xAtHighest = c->GetPosition()[0];
            }
        }
        Key(rwi, vtkCommand::KeyReleaseEvent, 'w');
        EXPECT_GT(c->GetPosition()[0], 3.0) << "W walked forward";
        EXPECT_NEAR(5.0, highest, 0.05) << "3 above the box's top";
        EXPECT_LT(std::fabs(xAtHighest), 1.2) << "over the box";
        EXPECT_NEAR(3.0, c->GetPosition()[1], 0.05) << "3 above the floor behind it";
        EXPECT_NEAR(0.2, c->GetPosition()[2], 1e-3) << "straight ahead";
        EXPECT_FALSE(rig.style->IsAnimating()) << "nothing moves once the key is up";
    }
    EXPECT_EQ(0, vantor::kit::CameraHost::LiveObjects());
}

}  // namespace
