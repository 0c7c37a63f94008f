// A VTK application that navigates with Vantor: the style is set in one line,
// then scripted interactor events (as the window would send them) orbit, zoom
// toward the pointer, seek, zoom to a rectangle and walk into a wall, each
// checked on the rendered frame it reads back. Exit status 0 when every check
// holds and every host object was released.
#include <vtkActor.h>
#include <vtkCamera.h>
#include <vtkCommand.h>
#include <vtkCubeSource.h>
#include <vtkImageData.h>
#include <vtkMath.h>
#include <vtkNew.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkWindowToImageFilter.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "vantor/kit/CameraHost.h"
#include "vantor/vtk/vtkVantorInteractorStyle.h"

namespace {

// Check adds one for each failed check and main turns a nonzero count into exit status 1, so a
// failed check in one scene does not keep the later scenes from running.
int g_failures = 0;

// The measured values are printed for passes as well as failures, but not when both are exactly 0,
// because 0 is also the default for "no value given".
void Check(bool ok, const char* what, double a = 0, double b = 0) {
    std::printf("%s  %s", ok ? "ok    " : "FAILED", what);
    if (a != 0 || b != 0) std::printf(" (%g, %g)", a, b);
    std::printf("\n");
    if (!ok) ++g_failures;
}

// DisplayY, the indexing in Frame and the expected frame centre (200, 150) all rest on this size,
// so the window must really render at 400 x 300.
const int kW = 400, kH = 300;

struct App {
    App() {
        // Each row is xmin, xmax, ymin, ymax, zmin, zmax, with y up. The floor's top is y = 0 and
        // the wall's near face is z = -10; the limits in WalkIntoAWall depend on that face.
        double boxes[][6] = {
            {-20, 20, -1, 0, -20, 20},   // the floor
            {-10, 10, 0, 6, -12, -10},   // a wall
            {-1, 1, 0, 2, -1, 1},        // a box on the floor
        };
        const double colors[][3] = {{0.45, 0.6, 0.4}, {0.75, 0.35, 0.3}, {0.3, 0.4, 0.8}};
        for (int i = 0; i < 3; ++i) {
            vtkNew<vtkCubeSource> cube;
            cube->SetBounds(boxes[i]);
            vtkNew<vtkPolyDataMapper> mapper;
            mapper->SetInputConnection(cube->GetOutputPort());
            vtkNew<vtkActor> actor;
            actor->SetMapper(mapper);
            actor->GetProperty()->SetColor(colors[i][0], colors[i][1], colors[i][2]);
            // The renderer keeps its own reference to the actor, and the actor to its mapper, so
            // the vtkNew locals may end with each pass of the loop.
            renderer->AddActor(actor);
        }
        renderer->SetBackground(0.62, 0.72, 0.85);
        window->SetSize(kW, kH);
        window->AddRenderer(renderer);
        interactor->SetRenderWindow(window);
        interactor->SetInteractorStyle(style);  // the one line
        interactor->Initialize();
        // Orbit starts from this pose without setting it again, and compares against its eye x = 3
        // and z = 10 and its target (0, 1, 0).
        Pose(3, 4, 10, 0, 1, 0);
    }

    // Writes to the camera directly, not through the style. The clipping range has to follow the
    // new position and the render comes last, so that SurfaceAt reads depths belonging to this
    // pose.
    void Pose(double ex, double ey, double ez, double tx, double ty, double tz) {
        vtkCamera* c = renderer->GetActiveCamera();
        c->SetPosition(ex, ey, ez);
        c->SetFocalPoint(tx, ty, tz);
        c->SetViewUp(0, 1, 0);
        c->SetViewAngle(45);
        renderer->ResetCameraClippingRange();
        window->Render();
    }

    // Window pixels from the top left (the kit's convention) to VTK's display
    // pixels from the bottom left.
    static int DisplayY(int y) { return kH - 1 - y; }

    // The position and modifiers go into the interactor first, because observers read them from
    // there when the event fires. A repeat of 1 marks a double click.
    void Mouse(unsigned long event, int x, int y, int ctrl = 0, int shift = 0, int repeat = 0) {
        interactor->SetEventInformation(x, DisplayY(y), ctrl, shift, 0, repeat);
        interactor->InvokeEvent(event, nullptr);
    }

    void Key(unsigned long event, char key, const char* sym) {
        interactor->SetKeyEventInformation(0, 0, key, 0, sym);
        interactor->InvokeEvent(event, nullptr);
    }

    // Frames until nothing moves (transitions, inertia).
    void Settle() {
        // The cap of 600 steps is ten simulated seconds, so an animation that never ends makes a
        // check fail instead of hanging the run.
        for (int i = 0; i < 600 && style->IsAnimating(); ++i) style->Tick(1.0 / 60);
        // Runs even if the loop made no pass, so the style gets at least one Tick after the last
        // event.
        style->Tick(1.0 / 60);
    }

    // The surface point drawn at window pixel (x, y), from the frame's depth buffer.
    bool SurfaceAt(int x, int y, double* pWorld) {
        const float z = window->GetZbufferDataAtPoint(x, DisplayY(y));
        // A depth of 1 is the cleared far plane, meaning nothing was drawn there. The output is
        // left untouched in that case, so callers must test the result first.
        if (!(z < 1.0f)) return false;
        renderer->SetDisplayPoint(x + 0.5, DisplayY(y) + 0.5, z);  // the pixel's centre
        renderer->DisplayToWorld();
        const double* w = renderer->GetWorldPoint();
        // The renderer returns homogeneous coordinates; dividing by w gives the actual point.
        for (int i = 0; i < 3; ++i) pWorld[i] = w[i] / w[3];
        return true;
    }

    // Where a world point is drawn, window pixels from the top left (pixel centres at .5).
    void PixelOf(const double* p, double* pX, double* pY) {
        // The inverse of SurfaceAt. It flips with kH - y and not DisplayY because the value is
        // continuous: the centre of row 200 is display y 99.5, and 300 - 99.5 = 200.5.
        renderer->SetWorldPoint(p[0], p[1], p[2], 1.0);
        renderer->WorldToDisplay();
        const double* d = renderer->GetDisplayPoint();
        *pX = d[0];
        *pY = kH - d[1];
    }

    std::vector<unsigned char> Frame() {
        vtkNew<vtkWindowToImageFilter> grab;
        grab->SetInput(window);
        grab->ReadFrontBufferOff();
        grab->Update();
        vtkImageData* img = grab->GetOutput();
        const unsigned char* p = static_cast<const unsigned char*>(img->GetScalarPointer());
        // The source may carry more than three components per pixel, so its stride is n while the
        // result is packed as RGB.
        const int n = img->GetNumberOfScalarComponents();
        std::vector<unsigned char> rgb(static_cast<size_t>(kW) * kH * 3);
        for (int y = 0; y < kH; ++y)  // rows from the top
            for (int x = 0; x < kW; ++x)
                for (int k = 0; k < 3; ++k)
                    rgb[(static_cast<size_t>(y) * kW + x) * 3 + k] = p[(static_cast<size_t>(DisplayY(y)) * kW + x) * n + k];
        return rgb;
    }

    // The bytes are promoted to int before subtracting, so differences cannot wrap. The three
    // channels are summed: 10 + 10 + 4 = 24 still counts as equal, 25 as different.
    static bool Differs(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kW + x) * 3;
        return std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24;
    }

    // Members are destroyed in reverse order, so the style goes first and the renderer last.
    vtkNew<vtkRenderer> renderer;
    vtkNew<vtkRenderWindow> window;
    vtkNew<vtkRenderWindowInteractor> interactor;
    vtkNew<vtkVantorInteractorStyle> style;
};

void Orbit(App& app) {
    vtkCamera* c = app.renderer->GetActiveCamera();
    app.Mouse(vtkCommand::LeftButtonPressEvent, 200, 150);
    for (int i = 1; i <= 10; ++i) app.Mouse(vtkCommand::MouseMoveEvent, 200 + 12 * i, 150 + 4 * i);
    app.Mouse(vtkCommand::LeftButtonReleaseEvent, 320, 190);
    app.Settle();
    const double* p = c->GetPosition();
    // Only x and z are summed, so a drag that merely changed the eye's height would not pass.
    Check(std::fabs(p[0] - 3) + std::fabs(p[2] - 10) > 1, "orbit: a left drag turns the camera about the target");
    double right[3], up[3];
    c->GetViewUp(up);
    // The view's right vector has no y component exactly when the horizon is level, whatever the
    // pitch. It is normalised because up need not be perpendicular to the view direction, which
    // shortens the product.
    vtkMath::Cross(c->GetDirectionOfProjection(), up, right);
    Check(std::fabs(right[1] / vtkMath::Norm(right)) < 1e-4, "orbit: turntable, the horizon stays level", right[1]);
    const double* f = c->GetFocalPoint();
    Check(std::fabs(f[0]) + std::fabs(f[1] - 1) + std::fabs(f[2]) < 1e-4, "orbit: about the target");
}

void ZoomToPointer(App& app) {
    app.Pose(3, 4, 10, 0, 1, 0);
    const int x = 150, y = 200;
    // Must be sampled before the wheel events; both later checks ask where this same world point
    // went.
    double before[3];
    if (!app.SurfaceAt(x, y, before)) return Check(false, "zoom: a surface under the pointer");
    const double d0 = app.renderer->GetActiveCamera()->GetDistance();
    for (int i = 0; i < 3; ++i) app.Mouse(vtkCommand::MouseWheelForwardEvent, x, y);
    app.Settle();
    Check(app.renderer->GetActiveCamera()->GetDistance() < d0 * 0.8, "zoom: three notches forward come closer");
    double px, py;
    app.PixelOf(before, &px, &py);
    Check(std::fabs(px - (x + 0.5)) <= 1 && std::fabs(py - (y + 0.5)) <= 1,
          "zoom: the point under the pointer stays under it within a pixel", px - x - 0.5, py - y - 0.5);
    double after[3];
    if (!app.SurfaceAt(x, y, after)) return Check(false, "zoom: a surface under the pointer after");
    vtkCamera* c = app.renderer->GetActiveCamera();
    const double depth = std::sqrt(vtkMath::Distance2BetweenPoints(c->GetPosition(), after));
    // The world size of one pixel at that depth, the view angle being vertical: at depth 10 and 45
    // degrees, 2 * 10 * tan(22.5°) / 300 is about 0.028.
    const double pixel = 2 * depth * std::tan(vtkMath::RadiansFromDegrees(c->GetViewAngle() / 2)) / kH;
    Check(std::sqrt(vtkMath::Distance2BetweenPoints(before, after)) <= 1.5 * pixel,
          "zoom: the frame shows the same surface point at that pixel",
          std::sqrt(vtkMath::Distance2BetweenPoints(before, after)), pixel);
}

void Seek(App& app) {
    app.Pose(3, 4, 10, 0, 1, 0);
    const int x = 250, y = 220;
    double point[3];
    if (!app.SurfaceAt(x, y, point)) return Check(false, "seek: a surface under the pointer");
    // Measured from the eye to the clicked point, not to the old target, since that is the
    // distance the seek should shorten.
    const double d0 = std::sqrt(vtkMath::Distance2BetweenPoints(app.renderer->GetActiveCamera()->GetPosition(), point));
    app.Mouse(vtkCommand::LeftButtonPressEvent, x, y, 0, 0, 1);  // the second click of a double click
    app.Mouse(vtkCommand::LeftButtonReleaseEvent, x, y);
    app.Settle();
    vtkCamera* c = app.renderer->GetActiveCamera();
    const double* f = c->GetFocalPoint();
    const double off = std::sqrt(vtkMath::Distance2BetweenPoints(f, point));
    Check(off < 0.02 * d0, "seek: the double-clicked point becomes the target", off);
    const double d1 = std::sqrt(vtkMath::Distance2BetweenPoints(c->GetPosition(), point));
    Check(d1 < 0.8 * d0, "seek: the eye comes closer to it", d1, d0);
    double px, py;
    app.PixelOf(point, &px, &py);
    Check(std::fabs(px - kW / 2.0) < 2 && std::fabs(py - kH / 2.0) < 2, "seek: the point is in the middle of the frame",
          px, py);
}

void ZoomBand(App& app) {
    app.Pose(3, 4, 10, 0, 1, 0);
    app.style->Tick(1.0 / 60);
    const std::vector<unsigned char> plain = app.Frame();
    const int x0 = 100, y0 = 80, x1 = 220, y1 = 170;
    double centre[3];
    // Pixel (160, 125), read before the drag so that the point can be followed to its place in the
    // zoomed frame.
    if (!app.SurfaceAt((x0 + x1) / 2, (y0 + y1) / 2, centre)) return Check(false, "band: a surface in the rectangle");
    app.Mouse(vtkCommand::LeftButtonPressEvent, x0, y0, 0, 1);
    // Six steps of 20 by 15 pixels. Multiplying before dividing makes the last one land exactly on
    // (x1, y1).
    for (int i = 1; i <= 6; ++i)
        app.Mouse(vtkCommand::MouseMoveEvent, x0 + (x1 - x0) * i / 6, y0 + (y1 - y0) * i / 6, 0, 1);
    // Grabbed while the button is still down, since the release ends the band.
    const std::vector<unsigned char> band = app.Frame();
    int nEdge = 0, nEdgeChanged = 0, nInsideChanged = 0, nInside = 0;
    for (int x = x0 + 2; x < x1 - 2; ++x) {
        for (int y : {y0, y1}) {
            ++nEdge;
            bool changed = false;
            // An edge counts as drawn if it shows within one row of the expected one, which allows
            // for rounding and line placement.
            for (int dy = -1; dy <= 1; ++dy) changed = changed || App::Differs(plain, band, x, y + dy);
            nEdgeChanged += changed;
        }
        for (int y = y0 + 8; y < y1 - 8; y += 4) {
            ++nInside;
            nInsideChanged += App::Differs(plain, band, x, y);
        }
    }
    Check(nEdgeChanged > 0.9 * nEdge, "band: the rectangle's edges are drawn in the frame", nEdgeChanged, nEdge);
    // No tolerance here: a tinted or filled rectangle would change these pixels. The sampled rows
    // start 8 pixels in, clear of the edge lines.
    Check(nInsideChanged == 0, "band: inside it the frame is the scene's", nInsideChanged, nInside);
    app.Mouse(vtkCommand::LeftButtonReleaseEvent, x1, y1, 0, 1);
    app.Settle();
    double px, py;
    app.PixelOf(centre, &px, &py);
    Check(std::fabs(px - kW / 2.0) < 0.05 * kW && std::fabs(py - kH / 2.0) < 0.05 * kH,
          "band: the rectangle's middle is the frame's", px, py);
    const std::vector<unsigned char> after = app.Frame();
    int nBandLeft = 0;
    // The scene itself has moved by now, so comparing with the plain frame would prove nothing. A
    // pixel counts as left over if the band had changed it and it still looks as it did then; up
    // to a fifth may match by chance.
    for (int x = x0 + 2; x < x1 - 2; ++x) nBandLeft += !App::Differs(band, after, x, y0) && App::Differs(plain, band, x, y0);
    Check(nBandLeft < 0.2 * (x1 - x0), "band: gone after the release", nBandLeft);
}

void WalkIntoAWall(App& app) {
    // In front of the wall (its face at z = -10), looking at it.
    app.Pose(0, 1.5, -2, 0, 1.5, -20);  // the target behind the wall: only the collision stops the walk
    IVantor2* v = app.style->GetComponent();
    (void)v->SetCollisionMinDistance(1.0f);
    app.style->SetWalkSpeed(3.0);
    app.Key(vtkCommand::KeyPressEvent, 'g', "g");  // acceleration off: a fixed step per frame
    app.Key(vtkCommand::KeyReleaseEvent, 'g', "g");
    app.Key(vtkCommand::KeyPressEvent, 'c', "c");  // collision detection on
    app.Key(vtkCommand::KeyReleaseEvent, 'c', "c");
    LONG bCollision = 0;
    (void)v->GetCollisionDetectionEnabled(&bCollision);
    Check(bCollision != 0, "walk: C turns collision detection on");
    app.Key(vtkCommand::KeyPressEvent, 'w', "w");
    // The key stays down for 400 steps, about 6.7 simulated seconds, with the release sent only
    // afterwards.
    for (int i = 0; i < 400; ++i) app.style->Tick(1.0 / 60);
    app.Key(vtkCommand::KeyReleaseEvent, 'w', "w");
    app.Settle();
    const double* p = app.renderer->GetActiveCamera()->GetPosition();
    // Without this, a camera that never left z = -2 would pass the collision check below.
    Check(p[2] < -6, "walk: W walks toward the wall", p[2]);
    // The wall's face at -10 plus the minimum distance of 1 gives -9, with 0.02 of slack.
    Check(p[2] >= -9.0 - 0.02, "walk: collision stops the eye before the wall", p[2]);
    double point[3] = {0, 0, 0};
    // Had the eye gone through, the centre pixel would show background or something beyond z =
    // -10.
    const bool bSurface = app.SurfaceAt(kW / 2, kH / 2, point);
    Check(bSurface && point[2] > -10.05, "walk: the wall is still in front, not passed", point[2]);
}

}  // namespace

int main() {
    {
        // Lives in an inner block so that it is destroyed before LiveObjects is read; counted
        // inside the block, its objects would still be alive.
        App app;
        if (!app.style->GetComponent()) {
            std::printf("FAILED  the style has no component\n");
            return 1;
        }
        (void)app.style->GetComponent()->SetInterpolateCameraEnabled(1);
        // Orbit must come first because it relies on the constructor's pose; the others set their
        // own. The walk leaves its speed, acceleration and collision settings changed, so it comes
        // last.
        Orbit(app);
        ZoomToPointer(app);
        Seek(app);
        ZoomBand(app);
        WalkIntoAWall(app);
        // Detaches the style while the window and renderer still exist, dropping the interactor's
        // reference to it.
        app.interactor->SetInteractorStyle(nullptr);
    }
    Check(vantor::kit::CameraHost::LiveObjects() == 0, "every host object released");
    return g_failures == 0 ? 0 : 1;
}
