// The host kit with the real component, through the guide's 30-line example:
// its toy engine (a camera and a ray-sphere pick) hosts Vantor, and the kit's
// input mapping drives it. Each script's camera is compared with the component
// calls the input mapping documents, made directly on a second, identical rig.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/ManualClock.h"
#include "support/TestUtil.h"
#include "vantor/kit/CameraHost.h"
#include "vantor/kit/HeldKeys.h"
#include "vantor/kit/InputMap.h"

// The example is a whole program with its own main. Renaming it during the include avoids a clash
// with the test program's entry point and lets the last test call it as a function. The macro is
// removed right afterwards so that no later use of the name changes.
#define main kit_host_main
#include "../../docs/examples/kit_host.cpp"
#undef main

namespace {

namespace kit = vantor::kit;
using kit::Button;
using kit::PointerKind;

// An owned copy of one overlay shape, its points flattened to x, y pairs. The copy lets a test
// look at the shape after the overlay callback has returned.
struct Shape {
    kit::OverlayShape::Kind kind;
    std::vector<float> points;
};

// A toy engine hosting one component; overlays and redraws recorded.
struct Rig {
    // Sets the camera first, then builds the engine around it, the host around the engine, and the
    // input map last. The callbacks capture this, so a Rig must stay at its address while the host
    // lives.
    explicit Rig(kit::Projection projection) {
        camera.lWidth = 320;
        camera.lHeight = 200;
        camera.projection = projection;
        // The height of the orthographic view. The wheel test's expected 4 / 1.2^5 starts from
        // this value.
        camera.fHeight = 4.0f;
        kit::Engine e = ToyEngine(camera);
        e.bounds = [](float* pMin, float* pMax) {  // the example's unit sphere
            for (int i = 0; i < 3; ++i) pMin[i] = -1.0f, pMax[i] = 1.0f;
            return true;
        };
        // Each callback brings the full set of shapes, not an addition. The last entry of overlays
        // is therefore what is on screen, and an empty last entry means that the overlay was
        // cleared.
        e.overlay = [this](const kit::OverlayShape* p, int n) {
            std::vector<Shape> shapes;
            // pPoints holds two floats for each point, hence the range of 2 * nPoints.
            for (int i = 0; i < n; ++i) shapes.push_back({p[i].kind, std::vector<float>(p[i].pPoints, p[i].pPoints + 2 * p[i].nPoints)});
            overlays.push_back(shapes);
        };
        // The hook is tested before the call because calling an empty std::function throws.
        e.redraw = [this](bool, bool bImmediate) {
            ++nRedraws;
            if (bImmediate && onImmediate) onImmediate();
        };
        host = std::make_unique<kit::CameraHost>(std::move(e));
        v = vt::CreateVantor<IVantor2>();
        // If the component cannot be created, v stays null and binding is skipped. A constructor
        // cannot use the ASSERT macros, which return from the function, so the tests check v
        // themselves before using the rig.
        if (v) {
            EXPECT_EQ(S_OK, host->Bind(v.Get()));
            v4 = vt::Query<IVantor4>(v);
        }
        // The map is given plain pointers to the component and the host, so it is made after both
        // and reset before either.
        input = std::make_unique<kit::InputMap>(v.Get(), host.get());
    }
    // Takes the rig apart from the user inwards: the input map, the component's interfaces, then
    // the host. Doing this in the body, before the members are destroyed, keeps the camera,
    // overlays and hook alive in case a step calls back into the engine.
    ~Rig() {
        input.reset();
        v4 = nullptr;
        v = nullptr;
        host.reset();
    }
    // Where a world point appears, pixels.
    void Project(const float* p, double* pX, double* pY) const { ASSERT_TRUE(kit::WorldToPixel(camera, p, pX, pY)); }

    // The camera that the engine shows and the component moves through the host. The tests read
    // the outcome of a script directly from it. It is declared first and so destroyed last.
    kit::Camera camera;
    std::unique_ptr<kit::CameraHost> host;
    ComPtr<IVantor2> v;
    ComPtr<IVantor4> v4;
    std::unique_ptr<kit::InputMap> input;
    // One entry for each overlay callback, oldest first.
    std::vector<std::vector<Shape>> overlays;
    int nRedraws = 0;
    std::function<void()> onImmediate;
};

// Compares eye, target, up axis and view height. The up axis comes from GetAxes, so a difference
// in roll is caught even when eye and target agree. A tolerance of 0.0 demands an exact match,
// which the tests use where nothing may have moved.
void ExpectSameCamera(const kit::Camera& a, const kit::Camera& b, double tol, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_VEC3_NEAR(a.eye, b.eye, tol);
    EXPECT_VEC3_NEAR(a.target, b.target, tol);
    float ua[3], ub[3];
    kit::GetAxes(a, nullptr, ua, nullptr);
    kit::GetAxes(b, nullptr, ub, nullptr);
    EXPECT_VEC3_NEAR(ua, ub, tol);
    EXPECT_NEAR(a.fHeight, b.fHeight, tol);
}

class KitHost : public ::testing::Test {
protected:
    // Runs after the test body has returned and its rigs are destroyed. A host object still alive
    // at this point means that a reference was not released.
    void TearDown() override { EXPECT_EQ(0, kit::CameraHost::LiveObjects()) << "a host object outlived the component"; }
    // Lives as long as the test. Where time matters, the tests move it on themselves instead of
    // waiting, so inertia does not depend on the speed of the machine.
    vt::ManualClock clock;
};

const kit::Projection kProjections[] = {kit::Projection::Perspective, kit::Projection::Orthographic};

// Mouse, wheel and key rows of the default table give the calls the header documents.
TEST_F(KitHost, InputRowsGiveTheDocumentedComponentCalls) {
    // A script of user input and the component calls it should amount to. They run on separate
    // rigs, and the resulting cameras are compared rather than the calls themselves.
    struct Case {
        const char* name;
        std::function<void(kit::InputMap&)> script;
        std::function<void(IVantor2*, IVantor4*)> calls;
        // Applied to both rigs before the script. Style 1 is the turntable, which also gets the
        // level horizon check at the end.
        INT iOrbitStyle = 0;
    };
    // The rig's view size. Drags reach the component as fractions of it: 30 pixels across are 30 /
    // 320 = 0.09375, and 10 pixels up are -10 / 200 = -0.05.
    const float w = 320.0f, h = 200.0f;
    const Case cases[] = {
        {"left drag: Orbit",
         [](kit::InputMap& m) {
             m.PointerDown(1, PointerKind::Mouse, Button::Left, 0, 100, 80, 0.0);
             m.PointerMove(1, 130, 70);
             m.PointerMove(1, 170, 90);
             // The release is where the last move ended, so it adds no further Orbit.
             m.PointerUp(1, 170, 90, 0.2);
         },
         [&](IVantor2* v, IVantor4* v4) {
             v->MotionStarting();
             v4->BeginGesture();
             // Each move counts from the previous position, not from the press: 100 to 130 and
             // then 130 to 170 give 30 and 40, with 80 to 70 to 90 giving -10 and 20.
             v4->Orbit(30 / w, -10 / h);
             v4->Orbit(40 / w, 20 / h);
             v4->EndGesture();
         }},
        {"left drag, turntable: Orbit",
         [](kit::InputMap& m) {
             m.PointerDown(1, PointerKind::Mouse, Button::Left, 0, 100, 80, 0.0);
             m.PointerMove(1, 160, 40);
             // This release is 30 pixels right of and 10 above the last move. That remainder must
             // not be lost, so a second Orbit is expected.
             m.PointerUp(1, 190, 30, 0.2);
         },
         [&](IVantor2* v, IVantor4* v4) {
             v->MotionStarting();
             v4->BeginGesture();
             v4->Orbit(60 / w, -40 / h);
             v4->Orbit(30 / w, -10 / h);
             v4->EndGesture();
         },
         1},
        {"ctrl+left drag and right drag: Pan",
         [](kit::InputMap& m) {
             m.PointerDown(1, PointerKind::Mouse, Button::Left, kit::kModCtrl, 100, 80, 0.0);
             m.PointerMove(1, 140, 60);
             m.PointerUp(1, 140, 60, 0.2);
             m.PointerDown(1, PointerKind::Mouse, Button::Right, 0, 10, 10, 0.3);
             // There is no move between press and release, so the whole pan comes from the
             // release: 10 to 5 across and 10 to 30 down.
             m.PointerUp(1, 5, 30, 0.4);
         },
         [&](IVantor2* v, IVantor4* v4) {
             v->MotionStarting();
             v4->BeginGesture();
             v->Pan(40 / w, -20 / h);
             v4->EndGesture();
             v->MotionStarting();
             v4->BeginGesture();
             v->Pan(-5 / w, 20 / h);
             v4->EndGesture();
         }},
        {"middle drag: Zoom",
         [](kit::InputMap& m) {
             m.PointerDown(2, PointerKind::Mouse, Button::Middle, 0, 100, 100, 0.0);
             m.PointerMove(2, 100, 80);
             m.PointerUp(2, 100, 80, 0.1);
         },
         [&](IVantor2* v, IVantor4* v4) {
             v->MotionStarting();
             v4->BeginGesture();
             // Only the vertical part of the drag zooms. Going up 20 of 200 pixels is -0.1, and
             // the factor of -2 turns it into a zoom of 0.2.
             v->Zoom(-2.0f * (-20 / h));
             v4->EndGesture();
         }},
        {"wheel: ZoomToPixel per notch",
         [](kit::InputMap& m) {
             // The position has fractions on purpose: the component takes whole pixels, so 200.7
             // and 50.2 must become 200 and 50.
             m.Wheel(200.7f, 50.2f, 2, 0);
             m.Wheel(200.7f, 50.2f, -1, 0);
         },
         [&](IVantor2* v, IVantor4* v4) {
             v->MotionStarting();
             // Two notches in one event are two zooms by 1.2 after a single MotionStarting, 1.44
             // in all. The notch back uses 1 / 1.2, which undoes one of them exactly in
             // proportion.
             v4->ZoomToPixel(200, 50, 1.2f);
             v4->ZoomToPixel(200, 50, 1.2f);
             v->MotionStarting();
             v4->ZoomToPixel(200, 50, 1.0f / 1.2f);
         }},
        {"double-click: Seek, ctrl: aligned",
         [](kit::InputMap& m) {
             m.DoubleClick(Button::Left, 0, 170, 95);
             m.DoubleClick(Button::Left, kit::kModCtrl, 150, 110);
         },
         [&](IVantor2* v, IVantor4*) {
             float p[3];
             // The two clicks differ only in the pixel and the fourth argument, which is 1 when
             // ctrl is held. The point written to p is not compared.
             v->Seek(170, 95, 0.5f, 0, p);
             v->Seek(150, 110, 0.5f, 1, p);
         }},
        {"keys: align, level, undo roll, view all",
         [](kit::InputMap& m) {
             m.Key('3', 0);
             // An upper-case L without a modifier must find the same row as the lower-case key.
             m.Key('L', 0);
             m.Key('u', 0);
             m.Key('a', 0);
         },
         [&](IVantor2* v, IVantor4*) {
             // Views are numbered from 0, so key 3 asks for view 2.
             v->AlignView(2);
             INT up = 0;
             vt::Query<INavUtils>(ComPtr<IVantor2>(v))->GetCurrentUpAxis(&up);
             v->Level(up, 1, 1);
             // The up axis is asked for again rather than reused, so UndoRoll gets the axis that
             // holds after the view has been levelled.
             vt::Query<INavUtils>(ComPtr<IVantor2>(v))->GetCurrentUpAxis(&up);
             v->UndoRoll(up);
             v->ViewAll();
         }},
    };
    for (kit::Projection projection : kProjections)
        for (const Case& c : cases) {
            const std::string what = std::string(c.name) + (projection == kit::Projection::Perspective ? ", perspective" : ", orthographic");
            // New rigs for every case and projection, so both cameras start from the same pose and
            // no earlier gesture carries over.
            Rig scripted(projection), direct(projection);
            ASSERT_TRUE(scripted.v && direct.v);
            for (Rig* r : {&scripted, &direct}) {
                // With acceleration off a step is fixed, so equal arguments give equal moves on
                // both rigs.
                r->v->SetAccelEnabled(0);
                ASSERT_EQ(S_OK, r->v4->SetOrbitStyle(c.iOrbitStyle));
            }
            c.script(*scripted.input);
            c.calls(direct.v.Get(), direct.v4.Get());
            ExpectSameCamera(scripted.camera, direct.camera, 1e-6, what);
            // Two cameras that never moved would match as well. The summed change from a default
            // camera guards against a script whose input had no effect.
            const kit::Camera start;
            double moved = std::fabs(scripted.camera.fHeight - start.fHeight);
            for (int i = 0; i < 3; ++i) moved += std::fabs(scripted.camera.eye[i] - start.eye[i]) + std::fabs(scripted.camera.target[i] - start.target[i]);
            EXPECT_GT(moved, 1e-3) << what << ": the script moved nothing";
            if (c.iOrbitStyle == 1) {
                float right[3];
                kit::GetAxes(scripted.camera, right, nullptr, nullptr);
                // A right axis with no y part lies flat, which is what a turntable orbit must keep
                // however far it turns.
                EXPECT_NEAR(0.0f, right[1], 1e-5) << what << ": the horizon stays level";
            }
        }
}

// The wheel keeps the point under the pointer there, in both projections.
TEST_F(KitHost, ZoomToPixelKeepsThePointUnderThePixel) {
    // The middle of the 320 by 200 view and two pixels off it. In the middle a plain zoom would
    // pass too; the other two show that the zoom is about the pointer.
    const POINT pixels[] = {{160, 100}, {172, 92}, {149, 111}};
    for (kit::Projection projection : kProjections)
        for (const POINT& px : pixels) {
            SCOPED_TRACE(::testing::Message() << (projection == kit::Projection::Perspective ? "perspective " : "orthographic ")
                                              << px.x << "," << px.y);
            Rig r(projection);
            ASSERT_TRUE(r.v);
            kit::Hit hit;
            // The world point is picked once, before any zoom, and followed through all the
            // notches. An error that builds up from step to step would therefore show.
            ASSERT_TRUE(ToyEngine(r.camera).pick(r.camera, px.x, px.y, &hit)) << "the pixel sees the sphere";
            // The notches add up to 1 + 2 - 1 + 3 = 5, and 1.2^5 is about 2.488. The orthographic
            // height must end at 4 / 2.488, about 1.61. The perspective check is looser and asks
            // only for a distance below 5.
            for (float notches : {1.0f, 2.0f, -1.0f, 3.0f}) {
                r.input->Wheel(static_cast<float>(px.x) + 0.25f, static_cast<float>(px.y) + 0.75f, notches, 0);
                double x = 0, y = 0;
                r.Project(hit.point, &x, &y);
                // The pointer was given at 0.25 and 0.75 within the pixel, yet the point is
                // expected at 0.5. The zoom holds the pixel's centre, not the exact pointer
                // position.
                EXPECT_NEAR(px.x + 0.5, x, 0.01);
                EXPECT_NEAR(px.y + 0.5, y, 0.01);
            }
            // Five notches in all: 1.2^5 closer (perspective) or a smaller view (orthographic).
            if (projection == kit::Projection::Perspective)
                EXPECT_LT(kit::GetDistance(r.camera), 10.0f / 2.0f);
            else
                EXPECT_NEAR(4.0f / std::pow(1.2f, 5.0f), r.camera.fHeight, 1e-4);
        }
}

// A shift+left drag shows the band in the overlay, then zooms to the rectangle.
TEST_F(KitHost, ZoomBandIsDrawnThroughTheOverlayThenZoomsToTheRectangle) {
    for (kit::Projection projection : kProjections) {
        Rig scripted(projection), direct(projection);
        ASSERT_TRUE(scripted.v && direct.v);
        kit::InputMap& m = *scripted.input;
        // The drag goes from the lower right to the upper left, so the press is not the corner
        // that the zoom rectangle starts from.
        m.PointerDown(1, PointerKind::Mouse, Button::Left, kit::kModShift, 220, 140, 0.0);
        m.PointerMove(1, 150, 100);
        m.PointerMove(1, 100, 60);
        EXPECT_EQ(kit::Action::ZoomBand, m.Dragging());
        ASSERT_FALSE(scripted.overlays.empty());
        const std::vector<Shape>& shown = scripted.overlays.back();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ(kit::OverlayShape::Kind::Band, shown[0].kind);
        // A closed outline of five x, y points. It starts at the press, passes the other corners
        // and repeats the first point to close.
        const std::vector<float> band = {220, 140, 100, 140, 100, 60, 220, 60, 220, 140};
        EXPECT_EQ(band, shown[0].points);
        const kit::Camera start;
        // A zero tolerance: while the band is being dragged the eye must not change at all.
        EXPECT_VEC3_NEAR(scripted.camera.eye, start.eye, 0.0) << "the band alone moves nothing";
        m.PointerUp(1, 100, 60, 0.5);
        ASSERT_FALSE(scripted.overlays.empty());
        EXPECT_TRUE(scripted.overlays.back().empty()) << "the band is gone after the release";
        // The arguments are top, left, bottom and right as fractions of the view: 0.3, 0.3125, 0.7
        // and 0.6875. The corners are put in order first, so the direction of the drag makes no
        // difference.
        ASSERT_EQ(S_OK, direct.v->ZoomWindow(60 / 200.0f, 100 / 320.0f, 140 / 200.0f, 220 / 320.0f));
        ExpectSameCamera(scripted.camera, direct.camera, 1e-6, "zoom to the rectangle");
        EXPECT_GT(std::fabs(scripted.camera.eye[0] - start.eye[0]) + std::fabs(scripted.camera.fHeight - start.fHeight), 1e-3);
    }
}

// Touch: one finger orbits, a double tap seeks, each as the documented calls.
TEST_F(KitHost, OneFingerOrbitsAndADoubleTapSeeks) {
    for (kit::Projection projection : kProjections) {
        Rig scripted(projection), direct(projection);
        ASSERT_TRUE(scripted.v && direct.v);
        kit::InputMap& m = *scripted.input;
        m.PointerDown(7, PointerKind::Touch, Button::None, 0, 100, 100, 0.0);
        m.PointerMove(7, 130, 90);
        // The finger lifts 20 pixels further right at the same height, which is the second Orbit
        // of 20 / 320 and 0.
        m.PointerUp(7, 150, 90, 0.1);
        direct.v->MotionStarting();
        direct.v4->BeginGesture();
        direct.v4->Orbit(30 / 320.0f, -10 / 200.0f);
        direct.v4->Orbit(20 / 320.0f, 0.0f);
        direct.v4->EndGesture();
        ExpectSameCamera(scripted.camera, direct.camera, 1e-6, "one-finger orbit");
        // Two taps 0.2 s and 5 pixels apart; a third tap later starts over.
        m.PointerDown(8, PointerKind::Touch, Button::None, 0, 160, 100, 1.0);
        m.PointerUp(8, 161, 101, 1.05);
        // The finger shifted by one pixel between down and up. The exact comparison below shows
        // that so small a shift counts as part of a tap and does not orbit.
        const kit::Camera afterOneTap = scripted.camera;
        ExpectSameCamera(afterOneTap, direct.camera, 0.0, "one tap does nothing");
        m.PointerDown(9, PointerKind::Touch, Button::None, 0, 163, 104, 1.2);
        m.PointerUp(9, 164, 104, 1.25);
        // Plays the two taps on the direct rig as two empty gestures, so that both components have
        // seen a gesture begin and end before the seek.
        for (IVantor4* v4 : {direct.v4.Get()}) {
            direct.v->MotionStarting();
            v4->BeginGesture();
            v4->EndGesture();
            v4->BeginGesture();
            v4->EndGesture();
        }
        float p[3];
        ASSERT_EQ(S_OK, direct.v->Seek(163, 104, 0.5f, 0, p));  // where the second tap landed
        ExpectSameCamera(scripted.camera, direct.camera, 1e-6, "double tap: Seek");
        EXPECT_GT(std::fabs(scripted.camera.target[0] - afterOneTap.target[0]) + std::fabs(scripted.camera.target[1] - afterOneTap.target[1]), 1e-3)
            << "the seek moved the target onto the sphere";
    }
}

// Two fingers: a pinch in then out comes back to the start; a drag carries the
// point under the centroid along.
TEST_F(KitHost, PinchZoomsAboutTheCentroidAndTwoFingersPanThePointUnderThem) {
    for (kit::Projection projection : kProjections) {
        SCOPED_TRACE(projection == kit::Projection::Perspective ? "perspective" : "orthographic");
        Rig r(projection);
        ASSERT_TRUE(r.v);
        kit::InputMap& m = *r.input;
        const kit::Camera start = r.camera;
        // Fingers symmetric about (190, 80): the centroid stays put.
        m.PointerDown(1, PointerKind::Touch, Button::None, 0, 170, 80, 0.0);
        m.PointerDown(2, PointerKind::Touch, Button::None, 0, 210, 80, 0.01);
        // Half the distance between the fingers, in pixels. Each change scales by the ratio of new
        // to old spread, so the ratios multiply to 1 once the spread is back at 20.
        const float spreads[] = {30, 45, 80, 120, 80, 60, 20};
        for (float s : spreads) {
            // The fingers move one at a time, as touch events arrive. Going from 20 to 30, the
            // centroid is at 185 after the first move and back at 190 after the second, so the
            // passing shift must cancel out.
            m.PointerMove(1, 190 - s, 80);
            m.PointerMove(2, 190 + s, 80);
        }
        // ... and back to the first spread.
        m.PointerMove(1, 170, 80);
        m.PointerMove(2, 210, 80);
        m.PointerUp(1, 170, 80, 0.5);
        m.PointerUp(2, 210, 80, 0.5);
        // The tolerance is wider than for single gestures, because the rounding of many small
        // moves adds up.
        ExpectSameCamera(r.camera, start, 2e-5, "pinch in and out");

        // A two-finger drag with the spread held: the point at the target's depth
        // under the centroid moves with it.
        float o[3], d[3];
        // The ray through the centroid's pixel, from which the world point to follow is worked
        // out.
        ASSERT_TRUE(kit::PixelRay(r.camera, 190, 80, o, d));
        float back[3];
        kit::GetAxes(r.camera, nullptr, nullptr, back);
        float toTarget[3] = {r.camera.target[0] - o[0], r.camera.target[1] - o[1], r.camera.target[2] - o[2]};
        // The distance along the ray to the plane through the target that faces the viewer:
        // (toTarget . back) / (d . back). The two minus signs cancel. It holds in both
        // projections, because only the ray's origin and direction differ.
        const float depth = -(toTarget[0] * back[0] + toTarget[1] * back[1] + toTarget[2] * back[2]) /
                            (d[0] * back[0] + d[1] * back[1] + d[2] * back[2]) * -1.0f;
        const float point[3] = {o[0] + d[0] * depth, o[1] + d[1] * depth, o[2] + d[2] * depth};
        m.PointerDown(3, PointerKind::Touch, Button::None, 0, 170, 80, 1.0);
        m.PointerDown(4, PointerKind::Touch, Button::None, 0, 210, 80, 1.0);
        // Five steps of 8 and 5 pixels carry both fingers 40 right and 25 down. The spread is 40
        // pixels again after each pair of moves, so no zoom is left over.
        for (int step = 1; step <= 5; ++step) {
            m.PointerMove(3, 170.0f + 8.0f * step, 80.0f + 5.0f * step);
            m.PointerMove(4, 210.0f + 8.0f * step, 80.0f + 5.0f * step);
        }
        double x = 0, y = 0;
        // The point began under (190, 80) and must now appear at (230, 105), having followed the
        // centroid.
        r.Project(point, &x, &y);
        EXPECT_NEAR(190.0 + 40.0, x, 0.01);
        EXPECT_NEAR(80.0 + 25.0, y, 0.01);
        m.PointerUp(3, 210, 105, 1.2);
        m.PointerUp(4, 250, 105, 1.2);
    }
}

// A host's own table: the rows it gives are the only ones that act.
TEST_F(KitHost, AHostsOwnTableDecidesTheDrags) {
    using T = kit::Binding::Trigger;
    // Each row gives the trigger, its button or key, the modifiers, the action and its parameter,
    // then the two texts used for help. Plain left drag pans here, where the default table orbits.
    const std::vector<kit::Binding> table = {
        {T::Drag, static_cast<int>(Button::Left), 0, kit::Action::Pan, 0, "left drag", "pan"},
        {T::Key, 'v', kit::kModAlt, kit::Action::ViewAll, 0, "alt+V", "view all"},
    };
    Rig scripted(kit::Projection::Perspective), direct(kit::Projection::Perspective);
    ASSERT_TRUE(scripted.v && direct.v);
    // A second map on the scripted rig, with the table above. The rig's own map receives no input
    // in this test.
    kit::InputMap m(scripted.v.Get(), scripted.host.get(), table);
    m.PointerDown(1, PointerKind::Mouse, Button::Left, 0, 100, 100, 0.0);
    m.PointerMove(1, 132, 90);
    m.PointerUp(1, 132, 90, 0.1);
    direct.v->MotionStarting();
    direct.v4->BeginGesture();
    direct.v->Pan(32 / 320.0f, -10 / 200.0f);
    direct.v4->EndGesture();
    ExpectSameCamera(scripted.camera, direct.camera, 1e-6, "left drag pans");
    const kit::Camera before = scripted.camera;
    m.PointerDown(1, PointerKind::Mouse, Button::Right, 0, 100, 100, 0.2);  // no row: nothing
    m.PointerMove(1, 150, 150);
    m.PointerUp(1, 150, 150, 0.3);
    // The table has no wheel or double-click row, so these do nothing, just like the right drag.
    m.Wheel(100, 100, 3, 0);
    m.DoubleClick(Button::Left, 0, 160, 100);
    EXPECT_EQ(nullptr, m.Key('a', 0)) << "the default table's rows are gone";
    ExpectSameCamera(scripted.camera, before, 0.0, "rows the table does not have");
    // Upper-case V finds the row written with a lower-case v. Key returns the row it used, or null
    // when there is none.
    const kit::Binding* row = m.Key('V', kit::kModAlt);
    ASSERT_NE(nullptr, row);
    EXPECT_EQ(kit::Action::ViewAll, row->action);
    const std::string help = kit::BindingsText(table);
    // Each help line is two spaces, the input padded to 28 characters, a space and the meaning.
    // "left drag" has 9 characters and gets 19 spaces; "alt+V" has 5 and gets 23.
    EXPECT_EQ("  left drag" + std::string(28 - 9, ' ') + " pan\n  alt+V" + std::string(28 - 5, ' ') + " view all\n", help);
}

// A key's row: exact modifiers first, else the key's plain row; nothing is performed.
TEST_F(KitHost, KeysFindTheirRowsByKeyAndModifiers) {
    // Find only looks up the table, so the map needs neither a component nor a host here.
    kit::InputMap m(nullptr, nullptr);
    // Shift+A has no row of its own and falls back to the plain A row, while shift+Home and
    // ctrl+Home each have one. Z alone finds nothing, because its rows all need a modifier and the
    // fallback goes only to a plain row.
    const struct {
        int iKey;
        unsigned modifiers;
        kit::Action expected;
    } cases[] = {
        {'a', 0, kit::Action::ViewAll},
        {'A', kit::kModShift, kit::Action::ViewAll},
        {kit::kKeyHome, kit::kModShift, kit::Action::SetHome},
        {kit::kKeyHome, kit::kModCtrl, kit::Action::GoHome},
        {'z', 0, kit::Action::None},
        {'z', kit::kModCtrl, kit::Action::PreviousView},
        {'z', kit::kModCtrl | kit::kModShift, kit::Action::NextView},
        {'4', 0, kit::Action::AlignView},
        {'w', kit::kModShift, kit::Action::Host},
        {kit::kKeyEscape, 0, kit::Action::Host},
        {'%', 0, kit::Action::None},
    };
    for (const auto& c : cases) {
        const kit::Binding* row = m.Find(c.iKey, c.modifiers);
        // A missing row is read as Action::None, so the table can list keys without a binding
        // beside the others.
        EXPECT_EQ(c.expected, row ? row->action : kit::Action::None) << c.iKey << " with " << c.modifiers;
    }
    EXPECT_EQ(3, m.Find('4', 0)->iParam) << "4 looks along -X";
    EXPECT_EQ(vantor::kit::kHostEscape, m.Find(kit::kKeyEscape, 0)->iParam);
}

// Fingers beyond two are ignored; lifting one of two goes back to orbiting with
// the other, from where it is; a cancelled band does not zoom.
TEST_F(KitHost, ExtraFingersLiftedFingersAndCancelledBands) {
    Rig scripted(kit::Projection::Perspective), direct(kit::Projection::Perspective);
    ASSERT_TRUE(scripted.v && direct.v);
    kit::InputMap& m = *scripted.input;
    // Two fingers go down without moving. The third one's press, move and release must leave the
    // camera exactly as it was.
    m.PointerDown(1, PointerKind::Touch, Button::None, 0, 100, 100, 0.0);
    m.PointerDown(2, PointerKind::Touch, Button::None, 0, 140, 100, 0.0);
    m.PointerDown(3, PointerKind::Touch, Button::None, 0, 200, 50, 0.0);  // ignored
    m.PointerMove(3, 250, 20);
    m.PointerUp(3, 250, 20, 0.1);
    ExpectSameCamera(scripted.camera, direct.camera, 0.0, "a third finger");
    m.PointerUp(2, 140, 100, 0.2);
    // The finger left over starts again from where it rests, (100, 100), so its move to (130, 110)
    // is an orbit of 30 / 320 and 10 / 200.
    m.PointerMove(1, 130, 110);  // orbits by its move since the lift
    m.PointerUp(1, 130, 110, 0.3);
    // A single gesture is enough on the direct rig, because the phases before the lift moved
    // nothing.
    direct.v->MotionStarting();
    direct.v4->BeginGesture();
    direct.v4->Orbit(30 / 320.0f, 10 / 200.0f);
    direct.v4->EndGesture();
    ExpectSameCamera(scripted.camera, direct.camera, 1e-6, "one finger left");
    const kit::Camera before = scripted.camera;
    m.PointerDown(4, PointerKind::Mouse, Button::Left, kit::kModShift, 20, 20, 1.0);
    m.PointerMove(4, 200, 150);
    // A cancel ends the drag as a release would, but without the zoom. The overlay must still be
    // cleared, which the last check covers.
    m.PointerCancel(4);
    EXPECT_EQ(kit::Action::None, m.Dragging());
    ExpectSameCamera(scripted.camera, before, 0.0, "a cancelled band");
    ASSERT_FALSE(scripted.overlays.empty());
    EXPECT_TRUE(scripted.overlays.back().empty()) << "the cancelled band is gone";
}

// A flick's release carries on under the component's inertia, by the clock.
TEST_F(KitHost, ATouchReleaseCarriesInertia) {
    Rig r(kit::Projection::Perspective);
    ASSERT_TRUE(r.v);
    kit::InputMap& m = *r.input;
    m.PointerDown(1, PointerKind::Touch, Button::None, 0, 100, 100, 0.0);
    // The engine's frames come between the moves and drive the component's clock.
    for (int i = 1; i <= 4; ++i) {
        // The clock advances before the frame, so the frame sees the new time. The 16 ms match the
        // 0.016 s passed to Frame.
        PlatformAdvanceClock(16);
        r.host->Frame(0.016);
        m.PointerMove(1, 100.0f + 12.0f * i, 100);
    }
    // The release is at the last move's position, 100 + 4 * 12 = 148, so any later motion comes
    // from inertia and not from a remaining drag.
    m.PointerUp(1, 148, 100, 0.07);
    // A copy of the pose at the release, to measure the motion that follows without any input.
    const kit::Camera released = r.camera;
    EXPECT_TRUE(r.host->Animating()) << "inertia wants frames";
    for (int i = 0; i < 10; ++i) {
        PlatformAdvanceClock(16);
        r.host->Frame(0.016);
    }
    // A sideways drag swings the eye around the target, so its x and z positions are the ones that
    // change.
    EXPECT_GT(std::fabs(r.camera.eye[0] - released.eye[0]) + std::fabs(r.camera.eye[2] - released.eye[2]), 1e-3)
        << "the orbit went on after the finger left";
    EXPECT_NEAR(kit::GetDistance(released), kit::GetDistance(r.camera), 1e-4) << "an orbit keeps the distance";
}

// An animated change plays through the engine's frames (the frame clock) to the
// pose of the plain one.
TEST_F(KitHost, ATransitionPlaysThroughFramesToThePlainChange) {
    for (kit::Projection projection : kProjections) {
        Rig animated(projection), plain(projection);
        ASSERT_TRUE(animated.v && plain.v);
        // Both cameras are moved off centre first, so that ViewAll has a change to make.
        // Interpolation is switched on afterwards, so this pan is not animated.
        for (Rig* r : {&animated, &plain}) r->v->Pan(0.3f, -0.2f);
        ASSERT_EQ(S_OK, animated.v->SetInterpolateCameraEnabled(1));
        ASSERT_EQ(S_OK, animated.v->SetInterpolateCameraTime(0.2f));
        std::vector<float> xs;
        ASSERT_EQ(S_OK, animated.v->ViewAll());
        // A transition of 0.2 s at 30 frames a second takes about 6 frames. The limit of 100 only
        // keeps the test from running forever if it never ends.
        for (int i = 0; i < 100 && animated.host->Animating(); ++i) {
            xs.push_back(animated.camera.target[0]);
            animated.host->Frame(1.0 / 30);
        }
        EXPECT_FALSE(animated.host->Animating()) << "the transition ended";
        ASSERT_EQ(S_OK, plain.v->ViewAll());
        ExpectSameCamera(animated.camera, plain.camera, 1e-5, "the end of the transition");
        int nBetween = 0;
        // Counts the recorded frames whose target x is away from both 0 and the final value. A
        // change made in one jump to the end would not supply enough of them.
        for (float x : xs) nBetween += std::fabs(x) > 1e-4f && std::fabs(x - plain.camera.target[0]) > 1e-4f ? 1 : 0;
        EXPECT_GE(nBetween, 2) << "interim frames between the poses";
    }
}

// The held keys' bookmark read takes the component's answer to its size query
// (a buffer too small) and gives the text that puts the view back.
TEST_F(KitHost, TheBookmarkReadGivesTheTextThatRestoresTheView) {
    Rig rig(kit::Projection::Perspective);
    ASSERT_TRUE(rig.v4);
    std::string text = "unchanged";
    // Without a component the read fails and leaves the caller's string alone.
    EXPECT_FALSE(kit::ReadBookmark(nullptr, &text));
    EXPECT_EQ("unchanged", text);
    const kit::Camera before = rig.camera;
    ASSERT_TRUE(kit::ReadBookmark(rig.v4.Get(), &text));
    EXPECT_NE(std::string::npos, text.find("vantor-bookmark"));
    // The text is read into a buffer sized by the component's answer. A terminator counted in that
    // size must not stay in the string, where it would become part of the text.
    EXPECT_EQ(std::string::npos, text.find('\0'));
    // Moves the view away, so that going to the bookmark has something to restore.
    ASSERT_EQ(S_OK, rig.v->Pan(0.3f, -0.2f));
    ASSERT_EQ(S_OK, rig.v4->GoToBookmark(text.c_str(), 0));
    ExpectSameCamera(before, rig.camera, 1e-5, "back at the bookmark");
}

// The example program itself: it hosts, zooms, and releases every host object.
TEST_F(KitHost, TheExampleRunsAndReleasesEverything) {
    // Zero is the program's success result. The fixture's TearDown then checks that none of its
    // host objects is left.
    EXPECT_EQ(0, kit_host_main());
}

}  // namespace
