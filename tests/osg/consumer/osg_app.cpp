// An OpenSceneGraph application that navigates with Vantor: the manipulator is
// set in one line, then events put on the window's queue (as the window would
// put them) orbit, zoom toward the pointer, seek and draw the zoom band, each
// checked on the rendered frame it reads back. Exit status 0 when every check
// holds and every host object was released.
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Image>
#include <osg/KdTree>
#include <osgViewer/Viewer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vantor/kit/CameraHost.h"
#include "vantor/osg/Manipulator.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what, double a = 0, double b = 0) {
    std::printf("%s  %s", ok ? "ok    " : "FAILED", what);
    if (a != 0 || b != 0) std::printf(" (%g, %g)", a, b);
    std::printf("\n");
    if (!ok) ++g_failures;
}

const int kW = 400, kH = 300;
using GA = osgGA::GUIEventAdapter;

// A box of flat colour, 12 triangles.
osg::ref_ptr<osg::Geometry> Box(osg::Vec3 lo, osg::Vec3 hi, osg::Vec4 color) {
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    const osg::Vec3 c[8] = {{lo.x(), lo.y(), lo.z()}, {hi.x(), lo.y(), lo.z()}, {hi.x(), hi.y(), lo.z()},
                            {lo.x(), hi.y(), lo.z()}, {lo.x(), lo.y(), hi.z()}, {hi.x(), lo.y(), hi.z()},
                            {hi.x(), hi.y(), hi.z()}, {lo.x(), hi.y(), hi.z()}};
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    for (const auto& q : quads) {
        for (int i : {q[0], q[1], q[2], q[0], q[2], q[3]}) v->push_back(c[i]);
    }
    osg::ref_ptr<osg::Vec4Array> col = new osg::Vec4Array;
    col->push_back(color);
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(v.get());
    g->setColorArray(col.get(), osg::Array::BIND_OVERALL);
    g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v->size())));
    return g;
}

// The last frame's pixels (the viewer's camera reads them after drawing).
struct Capture : osg::Camera::DrawCallback {
    osg::ref_ptr<osg::Image> image = new osg::Image;
    void operator()(osg::RenderInfo&) const override { image->readPixels(0, 0, kW, kH, GL_RGB, GL_UNSIGNED_BYTE); }
    // Pixel (x, y) from the top left.
    const unsigned char* At(int x, int y) const { return image->data(x, kH - 1 - y); }
};

struct Rgb {
    int r, g, b;
};

bool Near(const unsigned char* p, Rgb c, int tol = 12) {
    return std::abs(p[0] - c.r) <= tol && std::abs(p[1] - c.g) <= tol && std::abs(p[2] - c.b) <= tol;
}

const Rgb kBoxColor{77, 102, 204}, kWallColor{191, 89, 77}, kSky{158, 184, 217};

struct App {
    App() {
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        box = Box({-1, 0, -1}, {1, 2, 1}, {0.3f, 0.4f, 0.8f, 1});
        geode->addDrawable(Box({-20, -1, -20}, {20, 0, 20}, {0.45f, 0.6f, 0.4f, 1}));
        geode->addDrawable(Box({-10, 0, -12}, {10, 6, -10}, {0.75f, 0.35f, 0.3f, 1}));
        geode->addDrawable(box.get());
        geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);  // the read-back follows each frame
        viewer.setUpViewInWindow(0, 0, kW, kH);
        viewer.getCamera()->setClearColor({kSky.r / 255.0f, kSky.g / 255.0f, kSky.b / 255.0f, 1});
        viewer.getCamera()->setFinalDrawCallback(capture.get());
        viewer.setSceneData(geode.get());
        viewer.setCameraManipulator(manipulator.get());  // the one line
        viewer.realize();
        viewer.getCamera()->setProjectionMatrixAsPerspective(45, double(kW) / kH, 0.1, 1000);
        manipulator->setHomePosition({3, 4, 10}, {0, 1, 0}, {0, 1, 0});
        manipulator->setAutoComputeHomePosition(false);
        manipulator->home(0.0);
        Frames(2);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) viewer.frame();
    }
    // Frames until the component rests (at most 5 s of them).
    void Settle() {
        for (int i = 0; i < 600 && (i < 2 || manipulator->IsAnimating()); ++i) viewer.frame();
    }

    osgGA::EventQueue* Queue() { return viewer.getEventQueue(); }
    // Window pixels from the top left to the queue's mouse coordinates.
    osg::Vec2 ToQueue(float x, float y) {
        const GA* s = Queue()->getCurrentEventState();
        const float fx = s->getXmin() + x / kW * (s->getXmax() - s->getXmin());
        const float fy = s->getMouseYOrientation() == GA::Y_INCREASING_UPWARDS
                             ? s->getYmax() - y / kH * (s->getYmax() - s->getYmin())
                             : s->getYmin() + y / kH * (s->getYmax() - s->getYmin());
        return {fx, fy};
    }
    void Move(float x, float y) {
        const osg::Vec2 q = ToQueue(x, y);
        Queue()->mouseMotion(q.x(), q.y());
        Frames(1);
    }
    void Press(float x, float y, unsigned button) {
        const osg::Vec2 q = ToQueue(x, y);
        Queue()->mouseButtonPress(q.x(), q.y(), button);
        Frames(1);
    }
    void Release(float x, float y, unsigned button) {
        const osg::Vec2 q = ToQueue(x, y);
        Queue()->mouseButtonRelease(q.x(), q.y(), button);
        Frames(1);
    }

    osg::Vec3d Eye() { return manipulator->getMatrix().getTrans(); }
    osg::Vec3d Target() {
        const vantor::kit::Camera& c = manipulator->GetCameraHost()->CurrentCamera();
        return {c.target[0], c.target[1], c.target[2]};
    }
    int CountColor(Rgb c) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) n += Near(capture->At(x, y), c);
        return n;
    }
    std::vector<unsigned char> Pixels() {
        return std::vector<unsigned char>(capture->image->data(), capture->image->data() + kW * kH * 3);
    }

    osg::ref_ptr<osg::Geometry> box;
    osg::ref_ptr<Capture> capture = new Capture;
    osg::ref_ptr<vantor::osg::Manipulator> manipulator = new vantor::osg::Manipulator;
    osgViewer::Viewer viewer;
};

void Run() {
    App app;
    Check(app.manipulator->GetComponent() != nullptr, "the manipulator made and bound a component");
    // Without inertia a drag ends where the pointer stops, whatever the frame times.
    {
        IVantor4* v4 = nullptr;
        if (app.manipulator->GetComponent() &&
            SUCCEEDED(app.manipulator->GetComponent()->QueryInterface(IID_IVantor4, reinterpret_cast<void**>(&v4)))) {
            (void)v4->SetInertiaEnabled(0);
            v4->Release();
        }
    }
    const int boxBefore = app.CountColor(kBoxColor);
    Check(boxBefore > 500 && app.CountColor(kSky) > 500, "the first frame shows the box and the sky", boxBefore);
    Check(Near(app.capture->At(kW / 2, kH / 2 + 10), kBoxColor), "the box is in the middle of the view");

    // Orbit: a left drag turns the eye about the target, at the same distance;
    // the viewer draws with the manipulator's matrix.
    {
        const osg::Vec3d eye0 = app.Eye(), t0 = app.Target();
        const std::vector<unsigned char> before = app.Pixels();
        app.Press(200, 150, 1);
        for (int i = 1; i <= 4; ++i) app.Move(200 + 10 * i, 150);
        app.Release(240, 150, 1);
        app.Settle();
        const osg::Vec3d eye1 = app.Eye();
        Check((eye1 - eye0).length() > 0.5, "orbit: the eye moved", (eye1 - eye0).length());
        Check(std::fabs((eye1 - t0).length() - (eye0 - t0).length()) < 1e-3 * (eye0 - t0).length(),
              "orbit: its distance from the target kept", (eye1 - t0).length(), (eye0 - t0).length());
        Check(std::fabs(eye1.y() - eye0.y()) < 1e-3, "orbit: a turntable, about the vertical", eye1.y(), eye0.y());
        const osg::Matrixd view = app.viewer.getCamera()->getViewMatrix(), mine = app.manipulator->getInverseMatrix();
        double diff = 0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) diff = std::max(diff, std::fabs(view(r, c) - mine(r, c)));
        Check(diff < 1e-9, "orbit: the viewer's camera has the manipulator's matrix", diff);
        Check(app.Pixels() != before, "orbit: the frame changed");
    }

    // Zoom toward the pointer: the surface point under the pointer stays under it and comes nearer.
    {
        const float px = 215, py = 175;
        app.Move(px, py);
        const osg::Vec3d eye0 = app.Eye();
        app.Queue()->mouseScroll(GA::SCROLL_UP);
        app.Frames(1);
        app.Queue()->mouseScroll(GA::SCROLL_UP);
        app.Settle();
        Check((app.Eye() - eye0).length() > 0.1, "zoom: the eye moved", (app.Eye() - eye0).length());
        // The box corner region under the pointer: the pixel keeps its colour and the box grew.
        Check(Near(app.capture->At(static_cast<int>(px), static_cast<int>(py)), kBoxColor), "zoom: the box still under the pointer");
        const int boxAfter = app.CountColor(kBoxColor);
        Check(boxAfter > boxBefore * 1.2, "zoom: the box fills more of the frame", boxAfter, boxBefore);
        Check(app.box->getShape() && dynamic_cast<osg::KdTree*>(app.box->getShape()),
              "picks: the geometry got a KdTree");
    }

    // Seek: a double click on the wall flies there; the target ends on the wall's face.
    {
        app.Settle();
        // A pixel well inside the wall's picture (its 9 x 9 neighbours the wall's too).
        osg::Vec2 w(-1, -1);
        for (int y = 5; y < kH - 5 && w.x() < 0; y += 2)
            for (int x = 5; x < kW - 5 && w.x() < 0; x += 2) {
                bool all = true;
                for (int dy = -4; dy <= 4 && all; ++dy)
                    for (int dx = -4; dx <= 4 && all; ++dx) all = Near(app.capture->At(x + dx, y + dy), kWallColor);
                if (all) w.set(static_cast<float>(x), static_cast<float>(y));
            }
        Check(w.x() >= 0, "seek: the wall is on the screen", w.x(), w.y());
        const osg::Vec3d eye0 = app.Eye();
        const osg::Vec2 q = app.ToQueue(w.x(), w.y());
        app.Queue()->mouseDoubleButtonPress(q.x(), q.y(), 1);
        app.Frames(1);
        app.Queue()->mouseButtonRelease(q.x(), q.y(), 1);
        app.Settle();
        const osg::Vec3d t = app.Target();
        Check(std::fabs(t.z() + 10) < 0.05, "seek: the target is on the wall's face", t.z());
        Check((app.Eye() - t).length() < 0.75 * (eye0 - t).length(), "seek: the eye came nearer to it",
              (app.Eye() - t).length(), (eye0 - t).length());
        Check(Near(app.capture->At(kW / 2, kH / 2), kWallColor), "seek: the wall is in the middle of the view");
    }

    // The band: shift+left drag shows a rectangle over the frame, exactly along its edges.
    {
        app.Settle();
        const std::vector<unsigned char> before = app.Pixels();
        app.Queue()->getCurrentEventState()->setModKeyMask(GA::MODKEY_LEFT_SHIFT);
        app.Press(100, 80, 1);
        app.Move(200, 150);
        app.Move(300, 220);
        app.Frames(1);
        auto changed = [&](int x, int y) {
            const unsigned char* p = app.capture->At(x, y);
            const unsigned char* b = &before[3 * (static_cast<size_t>(kH - 1 - y) * kW + x)];
            return std::memcmp(p, b, 3) != 0;
        };
        auto edge = [&](int x, int y) { return changed(x, y) || changed(x, y - 1) || changed(x, y + 1) || changed(x - 1, y) || changed(x + 1, y); };
        int onEdges = 0, inside = 0;
        for (int x = 120; x <= 280; x += 10) onEdges += edge(x, 80) + edge(x, 220);
        for (int y = 100; y <= 200; y += 10) onEdges += edge(100, y) + edge(300, y);
        for (int y = 100; y <= 200; y += 10)
            for (int x = 120; x <= 280; x += 10) inside += changed(x, y);
        Check(onEdges >= 50, "band: drawn along its four edges", onEdges);
        Check(inside == 0, "band: nothing inside it changed", inside);
        const osg::Vec3d eye0 = app.Eye();
        app.Release(300, 220, 1);
        app.Queue()->getCurrentEventState()->setModKeyMask(0);
        app.Settle();
        Check((app.Eye() - eye0).length() > 0.1, "band: the release zooms to the rectangle", (app.Eye() - eye0).length());
    }
}

}  // namespace

int main() {
    Run();
    const LONG live = vantor::kit::CameraHost::LiveObjects();
    Check(live == 0, "every host object released", live);
    return g_failures ? 1 : 0;
}
