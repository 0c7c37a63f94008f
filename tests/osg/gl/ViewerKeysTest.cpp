// Every key row of the bindings table acts in vantor-osgviewer's window: the
// viewer (CViewerApp, on the manipulator) gets each key on its window's event
// queue, as the X11 window puts them, and the row's documented effect shows:
// the camera moves, a message tells the new state, the help opens or closes,
// the camera is printed, or the viewer ends.
#include <gtest/gtest.h>

#include <osg/Group>

#include <cmath>
#include <string>
#include <vector>

#include "ViewerApp.h"
#include "osg/OsgScene.h"
#include "vantor/ComPtr.h"
#include "vantor/kit/CameraHost.h"
#include "vantor/kit/InputMap.h"

namespace {

namespace kit = vantor::kit;
using GA = osgGA::GUIEventAdapter;

constexpr int kW = 320, kH = 240;

enum class Effect { Camera, Message, Help, Print };

// What a row's key does in the viewer.
Effect EffectOf(const kit::Binding& b) {
    switch (b.action) {
    case kit::Action::ToggleOrbitStyle:
    case kit::Action::ToggleInertia:
    case kit::Action::ToggleAutoRotate:
    case kit::Action::ToggleCrosshair:
    case kit::Action::TogglePivot:
    case kit::Action::ToggleTransitions:
    case kit::Action::SetHome:
    case kit::Action::RecordView: return Effect::Message;
    case kit::Action::Host:
        switch (b.iParam) {
        case kit::kHostFly:
        case kit::kHostTerrain:
        case kit::kHostCollision:
        case kit::kHostAccel:
        case kit::kHostSaveBookmark: return Effect::Message;
        case kit::kHostHelp: return Effect::Help;
        case kit::kHostPrintCamera: return Effect::Print;
        default: return Effect::Camera;  // roll, walk, turn, pitch, bookmark, projection
        }
    default: return Effect::Camera;  // view all, home, align, level, undo roll, the views and ctrl+Z
    }
}

bool IsToggle(const kit::Binding& b) { return EffectOf(b) != Effect::Camera || b.iParam == kit::kHostProjection; }
bool IsHeld(const kit::Binding& b) {
    return b.action == kit::Action::Host && (b.iParam == kit::kHostWalk || b.iParam == kit::kHostTurn || b.iParam == kit::kHostPitch);
}
bool IsRedo(const kit::Binding& b) { return b.action == kit::Action::NextView; }

// The kit's key code as OSG's X11 window reports it: ctrl+letter as the control character.
int OsgKey(int code, unsigned mods) {
    switch (code) {
    case kit::kKeyEscape: return GA::KEY_Escape;
    case kit::kKeyHome: return GA::KEY_Home;
    case kit::kKeyPageUp: return GA::KEY_Page_Up;
    case kit::kKeyPageDown: return GA::KEY_Page_Down;
    case kit::kKeyLeft: return GA::KEY_Left;
    case kit::kKeyRight: return GA::KEY_Right;
    case kit::kKeyUp: return GA::KEY_Up;
    case kit::kKeyDown: return GA::KEY_Down;
    case kit::kKeyF1: return GA::KEY_F1;
    default:
        if ((mods & kit::kModCtrl) && code >= 'a' && code <= 'z') return code - 'a' + 1;
        if ((mods & kit::kModShift) && code >= 'a' && code <= 'z') return code - 'a' + 'A';
        return code;
    }
}

std::string CameraText(const kit::Camera& k) {
    char s[256];
    std::snprintf(s, sizeof s, "%.5f %.5f %.5f / %.5f %.5f %.5f / %.4f %.4f %.4f / %d", k.eye[0], k.eye[1], k.eye[2], k.target[0],
                  k.target[1], k.target[2], k.up[0], k.up[1], k.up[2], static_cast<int>(k.projection));
    return s;
}

struct Viewer {
    Viewer() {
        osg::ref_ptr<osg::Group> root = new osg::Group;
        const float floor0[3] = {-20, -1, -20}, floor1[3] = {20, 0, 20};
        const float box0[3] = {-2, 0, -2}, box1[3] = {2, 3, 2};
        root->addChild(osghost::MakeBox(floor0, floor1, RGB(90, 150, 90), osghost::Shading::Lit));
        root->addChild(osghost::MakeBox(box0, box1, RGB(200, 80, 60), osghost::Shading::Lit));
        osgviewer::ViewerSettings s;
        s.iWidth = kW;
        s.iHeight = kH;
        s.title = "vantor-osgviewer keys";
        ok = app.Open(s, &error) && app.SetScene(root.get(), &error);
        if (ok) Settle();
    }
    osgGA::EventQueue* Queue() { return app.Viewer()->getEventQueue(); }
    const kit::Camera& Camera() { return app.Manipulator()->GetCameraHost()->CurrentCamera(); }
    IVantor2* V() { return app.Manipulator()->GetComponent(); }
    // Frames until nothing moves (at most 600).
    void Settle() {
        for (int i = 0; i < 600 && (i < 2 || app.Manipulator()->IsAnimating()); ++i) app.Frame();
    }
    osg::Vec2 ToQueue(float x, float y) {
        const GA* s = Queue()->getCurrentEventState();
        const float fx = s->getXmin() + x / kW * (s->getXmax() - s->getXmin());
        const float fy = s->getMouseYOrientation() == GA::Y_INCREASING_UPWARDS ? s->getYmax() - y / kH * (s->getYmax() - s->getYmin())
                                                                                : s->getYmin() + y / kH * (s->getYmax() - s->getYmin());
        return {fx, fy};
    }
    void Drag(float x0, float y0, float x1, float y1) {
        osg::Vec2 q = ToQueue(x0, y0);
        Queue()->mouseButtonPress(q.x(), q.y(), 1);
        app.Frame();
        for (int i = 1; i <= 4; ++i) {
            q = ToQueue(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
            Queue()->mouseMotion(q.x(), q.y());
            app.Frame();
        }
        Queue()->mouseButtonRelease(q.x(), q.y(), 1);
        app.Frame();
    }
    // A key with its modifiers pressed first, as the window reports them; held
    // keys stay down for a few frames.
    void Press(const kit::Binding& b, int frames = 1) {
        const int key = OsgKey(b.iCode, b.modifiers);
        const int unmodified = b.iCode > ' ' && b.iCode < 127 ? b.iCode : key;
        // The window sets the modifier mask of the events from the keyboard's state.
        const int mask = ((b.modifiers & kit::kModCtrl) ? GA::MODKEY_LEFT_CTRL : 0) | ((b.modifiers & kit::kModShift) ? GA::MODKEY_LEFT_SHIFT : 0);
        if (b.modifiers & kit::kModCtrl) Queue()->keyPress(GA::KEY_Control_L);
        if (b.modifiers & kit::kModShift) Queue()->keyPress(GA::KEY_Shift_L);
        Queue()->getCurrentEventState()->setModKeyMask(mask);
        Queue()->keyPress(key, Queue()->getTime(), unmodified);
        for (int i = 0; i < frames; ++i) app.Frame();
        shown = app.Message();
        Queue()->keyRelease(key, Queue()->getTime(), unmodified);
        Queue()->getCurrentEventState()->setModKeyMask(0);
        if (b.modifiers & kit::kModShift) Queue()->keyRelease(GA::KEY_Shift_L);
        if (b.modifiers & kit::kModCtrl) Queue()->keyRelease(GA::KEY_Control_L);
        Settle();
    }
    osgviewer::CViewerApp app;
    std::string shown;  // the window's message after the last key's frames
    std::string error;
    bool ok = false;
};

TEST(OsgViewerKeys, EveryKeyOfTheTableActsInTheWindow) {
    Viewer w;
    ASSERT_TRUE(w.ok) << w.error;
    int n = 0;
    for (const kit::Binding& b : kit::DefaultBindings()) {
        if (b.trigger != kit::Binding::Trigger::Key || b.iCode == kit::kKeyEscape) continue;
        const std::string name = std::string(b.keys ? b.keys : "(further key of the row above)") + " code " + std::to_string(b.iCode) +
                                 " mods " + std::to_string(b.modifiers);
        SCOPED_TRACE(name);
        // From a view that every camera key changes: an orbit (a step of the
        // gesture history), a zoom toward the pointer and a roll, away from
        // home, the whole view, the bookmark and the recorded views. The press moves each time: two presses at one place
        // would be a double click.
        const float x = 60.0f + 12.0f * static_cast<float>(n++ % 10);
        w.Drag(x, 100, x + 40, 120);
        w.Queue()->mouseScroll(n % 2 ? GA::SCROLL_UP : GA::SCROLL_DOWN);  // where the drag ended
        (void)w.V()->Twist(7.0f);
        w.Settle();
        if (IsRedo(b)) {
            vantor::ComPtr<IVantor3> v3;
            ASSERT_TRUE(SUCCEEDED(vantor::QueryTo(w.V(), v3)));
            ASSERT_EQ(S_OK, v3->PreviousView());
            w.Settle();
        }
        for (int press = 0; press < (IsToggle(b) ? 2 : 1); ++press) {
            const std::string camera = CameraText(w.Camera());
            const int said = w.app.MessagesSaid(), printed = w.app.CamerasPrinted();
            const bool bHelp = w.app.HelpShown();
            w.Press(b, IsHeld(b) ? 12 : 1);
            EXPECT_FALSE(w.app.Done()) << "press " << press;
            switch (EffectOf(b)) {
            case Effect::Camera: EXPECT_NE(camera, CameraText(w.Camera())) << "press " << press << ": the camera did not move"; break;
            case Effect::Message:
                EXPECT_EQ(said + 1, w.app.MessagesSaid()) << "press " << press;
                EXPECT_FALSE(w.shown.empty()) << "press " << press << ": no message in the window";
                break;
            case Effect::Help: EXPECT_NE(bHelp, w.app.HelpShown()) << "press " << press; break;
            case Effect::Print: EXPECT_EQ(printed + 1, w.app.CamerasPrinted()) << "press " << press; break;
            }
        }
    }
    // Esc closes the help first, then ends the viewer.
    const kit::Binding* esc = nullptr;
    for (const kit::Binding& b : kit::DefaultBindings())
        if (b.trigger == kit::Binding::Trigger::Key && b.iCode == kit::kKeyEscape) esc = &b;
    ASSERT_NE(nullptr, esc);
    const kit::Binding help{kit::Binding::Trigger::Key, 'h', 0, kit::Action::Host, kit::kHostHelp, "H", ""};
    w.Press(help);
    ASSERT_TRUE(w.app.HelpShown());
    w.Press(*esc);
    EXPECT_FALSE(w.app.HelpShown()) << "Esc closes the help";
    EXPECT_FALSE(w.app.Done()) << "Esc with the help shown only closes it";
    w.Press(*esc);
    EXPECT_TRUE(w.app.Done()) << "Esc without the help ends the viewer";
    EXPECT_EQ(0, w.app.Close()) << "host objects still alive";
}

// Two left presses at one place within the double-click time seek, as a double
// click would (OSG's X11 window reports none): the target lands on the box.
TEST(OsgViewerKeys, TwoQuickPressesSeek) {
    Viewer w;
    ASSERT_TRUE(w.ok) << w.error;
    (void)w.V()->SetInterpolateCameraEnabled(0);
    const kit::Camera before = w.Camera();
    const osg::Vec2 q = w.ToQueue(kW / 2.0f, kH / 2.0f);
    for (int i = 0; i < 2; ++i) {
        w.Queue()->mouseButtonPress(q.x(), q.y(), 1);
        w.Queue()->mouseButtonRelease(q.x(), q.y(), 1);
    }
    w.app.Frame();
    w.Settle();
    const kit::Camera& after = w.Camera();
    EXPECT_NE(CameraText(before), CameraText(after));
    // On the box's surface (the box spans -2..2, 0..3, -2..2) or the floor's top.
    const float* t = after.target;
    const bool bOnBox = std::fabs(t[0]) <= 2.01f && t[1] >= -0.01f && t[1] <= 3.01f && std::fabs(t[2]) <= 2.01f &&
                        (std::fabs(std::fabs(t[0]) - 2) < 0.01f || std::fabs(t[1] - 3) < 0.01f || std::fabs(std::fabs(t[2]) - 2) < 0.01f);
    EXPECT_TRUE(bOnBox || std::fabs(t[1]) < 0.01f) << CameraText(after);
    EXPECT_LT(kit::GetDistance(after), kit::GetDistance(before));
    EXPECT_EQ(0, w.app.Close());
}

}  // namespace
