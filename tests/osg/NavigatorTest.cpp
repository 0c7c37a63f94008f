// The viewer's event handler: OSG mouse and key events become the Vantor calls
// of vantor-demo view's bindings, seen in the camera they move.
#include <gtest/gtest.h>

#include <osg/Group>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "OsgRig.h"
#include "bindings/ViewBindings.h"
#include "osg/OsgNavigator.h"

namespace {

using GA = osgGA::GUIEventAdapter;
// Each rig is made at this size and each event's range is set to it, so the point 200, 150 used in
// the tables is the centre of the view.
constexpr int kW = 400;
constexpr int kH = 300;

// The centre is (0, 1, 0), which is also the target of the start pose. A pointer at the centre of
// the view therefore aims through the box, and viewing all is expected to leave the target there.
const float kBoxMin[3] = {-1, 0, -1}, kBoxMax[3] = {1, 2, 1};

// Rows fill this by position and leave out the trailing fields that keep their defaults.
// Reordering the fields changes the meaning of every table row, often without a compile error.
struct Input {
    GA::EventType type;
    float x, y;  // pixels from the top left
    int button = 0;
    int mod = 0;
    int key = 0;
    GA::ScrollingMotion scroll = GA::SCROLL_NONE;
    // The default of one second keeps the first press of a case from pairing with a click of the
    // case before it. Rows about click timing set their own values.
    double dt = 1.0;  // seconds since the event before
};

// An event as an OSG window delivers it (y growing upward).
osg::ref_ptr<GA> Event(const Input& in, double dTime = 0.0) {
    // The range makes one event unit one pixel. Tables measure y downward while the event grows
    // upward, so y is flipped once here: 120 from the top becomes 300 - 120 = 180.
    osg::ref_ptr<GA> e = new GA;
    e->setTime(dTime);
    e->setEventType(in.type);
    e->setInputRange(0, 0, kW, kH);
    e->setMouseYOrientation(GA::Y_INCREASING_UPWARDS);
    e->setX(in.x);
    e->setY(kH - in.y);
    e->setButton(in.button);
    e->setModKeyMask(in.mod);
    e->setKey(in.key);
    e->setScrollingMotion(in.scroll);
    return e;
}

// The check receives the host's pose before the first input and after the last one, so it judges
// the whole gesture and not its single events.
struct Case {
    const char* name;
    std::vector<Input> inputs;
    std::function<void(const osghost::CameraPose& before, const osghost::CameraPose& after)> check;
};

double Dist(const osghost::CameraPose& p) { return (p.target - p.eye).length(); }

// The tolerance bounds the length of the difference, not each component. A NaN in either vector
// fails too, as it never compares less than the tolerance.
void ExpectVec(const osg::Vec3d& a, const osg::Vec3d& b, double tol, const std::string& what) {
    EXPECT_LT((a - b).length(), tol) << what << ": (" << a.x() << ", " << a.y() << ", " << a.z() << ") vs (" << b.x() << ", "
                                     << b.y() << ", " << b.z() << ")";
}

const Case kCases[] = {
    {"left drag orbits about the target",
     {{GA::PUSH, 200, 150, GA::LEFT_MOUSE_BUTTON}, {GA::DRAG, 240, 150, GA::LEFT_MOUSE_BUTTON}, {GA::RELEASE, 240, 150, GA::LEFT_MOUSE_BUTTON}},
     [](const osghost::CameraPose& a, const osghost::CameraPose& b) {
         // A fixed target and an unchanged distance keep the eye on a sphere about the target. The
         // last expectation rules out a drag that did nothing.
         ExpectVec(b.target, a.target, 1e-4, "target");
         EXPECT_NEAR(Dist(a), Dist(b), 1e-4);
         EXPECT_GT((b.eye - a.eye).length(), 1.0);
     }},
    {"right drag pans",
     {{GA::PUSH, 200, 150, GA::RIGHT_MOUSE_BUTTON}, {GA::DRAG, 220, 170, GA::RIGHT_MOUSE_BUTTON}, {GA::RELEASE, 220, 170, GA::RIGHT_MOUSE_BUTTON}},
     [](const osghost::CameraPose& a, const osghost::CameraPose& b) {
         // Equal displacements of eye and target mean a pure translation: view direction and
         // distance are kept.
         ExpectVec(b.eye - a.eye, b.target - a.target, 1e-4, "eye and target move together");
         EXPECT_GT((b.eye - a.eye).length(), 0.1);
     }},
    {"ctrl+left drag pans",
     {{GA::PUSH, 200, 150, GA::LEFT_MOUSE_BUTTON, GA::MODKEY_CTRL}, {GA::DRAG, 180, 150, GA::LEFT_MOUSE_BUTTON, GA::MODKEY_CTRL},
      {GA::RELEASE, 180, 150, GA::LEFT_MOUSE_BUTTON, GA::MODKEY_CTRL}},
     [](const osghost::CameraPose& a, const osghost::CameraPose& b) {
         ExpectVec(b.eye - a.eye, b.target - a.target, 1e-4, "eye and target move together");
         EXPECT_GT((b.eye - a.eye).length(), 0.1);
     }},
    {"middle drag up zooms in",
     {{GA::PUSH, 200, 150, GA::MIDDLE_MOUSE_BUTTON}, {GA::DRAG, 200, 120, GA::MIDDLE_MOUSE_BUTTON}, {GA::RELEASE, 200, 120, GA::MIDDLE_MOUSE_BUTTON}},
     [](const osghost::CameraPose& a, const osghost::CameraPose& b) {
         // The pointer goes from 150 to 120 measured from the top, which is upward. Only the
         // distance may shrink; the target must hold still.
         ExpectVec(b.target, a.target, 1e-4, "target");
         EXPECT_LT(Dist(b), Dist(a) - 0.1);
     }},
    {"wheel zooms toward the pointer",
     {{GA::SCROLL, 200, 150, 0, 0, 0, GA::SCROLL_UP}},
     [](const osghost::CameraPose& a, const osghost::CameraPose& b) {
         // The view direction is kept; eye and target come 1.2 times closer to the point.
         ExpectVec((b.target - b.eye) * (1.0 / Dist(b)), (a.target - a.eye) * (1.0 / Dist(a)), 1e-4, "view direction");
         // From the start pose the offset is (3, 3, 9), so the distance is the root of 99, about
         // 9.95, and one wheel step should leave about 8.29.
         EXPECT_NEAR(Dist(b), Dist(a) / 1.2, 1e-3 * Dist(a));
     }},
    {"double-click seeks to the box",
     {{GA::DOUBLECLICK, 200, 150, GA::LEFT_MOUSE_BUTTON}},
     [](const osghost::CameraPose& a, const osghost::CameraPose& b) {
         for (int i = 0; i < 3; ++i) {
             EXPECT_GE(b.target[i], kBoxMin[i] - 1e-3);
             EXPECT_LE(b.target[i], kBoxMax[i] + 1e-3);
         }
         // A seek moves the target, so the old distance is measured from the old eye to the new
         // target. The eye must have covered more than 40 percent of the way.
         EXPECT_LT(Dist(b), 0.6 * (a.eye - b.target).length());
     }},
    {"two quick left clicks seek as a double-click does",
     {{GA::PUSH, 200, 150, GA::LEFT_MOUSE_BUTTON}, {GA::RELEASE, 200, 150, GA::LEFT_MOUSE_BUTTON, 0, 0, GA::SCROLL_NONE, 0.1},
      {GA::PUSH, 201, 150, GA::LEFT_MOUSE_BUTTON, 0, 0, GA::SCROLL_NONE, 0.1},
      {GA::RELEASE, 201, 150, GA::LEFT_MOUSE_BUTTON, 0, 0, GA::SCROLL_NONE, 0.1}},
     [](const osghost::CameraPose& a, const osghost::CameraPose& b) {
         // The presses are 0.1 + 0.1 = 0.2 seconds and one pixel apart, and no DOUBLECLICK event
         // is sent, so the pairing has to come from the handler's own reading of time and place.
         for (int i = 0; i < 3; ++i) {
             EXPECT_GE(b.target[i], kBoxMin[i] - 1e-3);
             EXPECT_LE(b.target[i], kBoxMax[i] + 1e-3);
         }
         EXPECT_LT(Dist(b), 0.6 * (a.eye - b.target).length());
     }},
    {"two slow left clicks do not",
     {{GA::PUSH, 200, 150, GA::LEFT_MOUSE_BUTTON}, {GA::RELEASE, 200, 150, GA::LEFT_MOUSE_BUTTON, 0, 0, GA::SCROLL_NONE, 0.3},
      {GA::PUSH, 200, 150, GA::LEFT_MOUSE_BUTTON, 0, 0, GA::SCROLL_NONE, 0.3},
      {GA::RELEASE, 200, 150, GA::LEFT_MOUSE_BUTTON, 0, 0, GA::SCROLL_NONE, 0.1}},
     [](const osghost::CameraPose& a, const osghost::CameraPose& b) {
         // Here the presses are 0.3 + 0.3 = 0.6 seconds apart. This also shows that a plain click
         // without movement leaves the camera alone.
         ExpectVec(b.eye, a.eye, 1e-4, "eye");
         ExpectVec(b.target, a.target, 1e-4, "target");
     }},
    {"3 looks along +Z", {{GA::KEYDOWN, 0, 0, 0, 0, '3'}, {GA::KEYUP, 0, 0, 0, 0, '3'}},
     [](const osghost::CameraPose&, const osghost::CameraPose& b) {
         osg::Vec3d d = b.target - b.eye;
         d.normalize();
         EXPECT_NEAR(1.0, std::fabs(d.z()), 1e-5);
     }},
    {"A views all", {{GA::KEYDOWN, 0, 0, 0, 0, 'a'}, {GA::KEYUP, 0, 0, 0, 0, 'a'}},
     [](const osghost::CameraPose&, const osghost::CameraPose& b) { ExpectVec(b.target, osg::Vec3d(0, 1, 0), 1e-4, "target"); }},
    {"O switches projection", {{GA::KEYDOWN, 0, 0, 0, 0, 'o'}, {GA::KEYUP, 0, 0, 0, 0, 'o'}},
     [](const osghost::CameraPose& a, const osghost::CameraPose& b) { EXPECT_NE(a.bOrtho, b.bOrtho); }},
    {"Q twists", {{GA::KEYDOWN, 0, 0, 0, 0, 'q'}, {GA::KEYUP, 0, 0, 0, 0, 'q'}},
     [](const osghost::CameraPose& a, const osghost::CameraPose& b) {
         // A twist rolls the camera about its view axis, so the eye stays and the up vector turns
         // by 5 degrees. The dot product is then cos 5, about 0.9962, for a turn either way.
         ExpectVec(b.eye, a.eye, 1e-4, "eye");
         EXPECT_NEAR(std::cos(5.0 * 3.14159265358979 / 180.0), osghost::camera::Axes(a).up * osghost::camera::Axes(b).up, 1e-4);
     }},
};

TEST(OsgNavigator, BindingsDriveTheCamera) {
    osg::ref_ptr<osg::Group> scene = new osg::Group;
    scene->addChild(osghost::MakeBox(kBoxMin, kBoxMax, RGB(200, 50, 50), osghost::Shading::Flat));
    // The last argument asks for no window: nothing is drawn, and the host is told its size
    // directly.
    ot::CRig rig(scene.get(), kW, kH, false);
    ASSERT_TRUE(rig.ok);
    {
        // The handler lives in this inner scope so that it is gone before the rig drops the
        // component and the references are counted.
        osg::ref_ptr<osghost::CNavigator> nav = new osghost::CNavigator(*rig.host, rig.v.Get(), false);
        // N first: transitions off, so each change is complete when its call returns.
        for (GA::EventType t : {GA::KEYDOWN, GA::KEYUP}) nav->handle(*Event({t, 0, 0, 0, 0, 'n'}), *rig.viewer);
        nav->RunPending();
        // Starts nonzero, so a call that returned success without writing the value would fail the
        // check below.
        LONG bAnimated = 1;
        ASSERT_EQ(S_OK, rig.v->GetInterpolateCameraEnabled(&bAnimated));
        EXPECT_EQ(0, bAnimated);
        // The clock runs on through all cases because one handler serves them all; restarting it
        // would make event times go backward.
        double dTime = 0.0;
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            osghost::CameraPose start;
            start.eye.set(3, 4, 9);
            start.target.set(0, 1, 0);
            ASSERT_EQ(S_OK, rig.host->SetPose(start));
            // Read back from the host instead of using the start pose, so both sides of a check
            // come from the same source.
            const osghost::CameraPose before = rig.host->Pose();
            for (const Input& in : c.inputs) {
                // The gap belongs before the event, so the clock advances first.
                dTime += in.dt;
                nav->handle(*Event(in, dTime), *rig.viewer);
                nav->RunPending();
            }
            c.check(before, rig.host->Pose());
        }
        // Esc asks to quit.
        EXPECT_FALSE(nav->Quit());
        nav->handle(*Event({GA::KEYDOWN, 0, 0, 0, 0, GA::KEY_Escape}), *rig.viewer);
        EXPECT_TRUE(nav->Quit());
    }
    // Explicit, because the host must still exist to be asked for its counts. The rig's destructor
    // calls it again, which does no harm on pointers already reset.
    rig.Release();
    ot::ExpectAllReleased(*rig.host);
}

// The inputs of one name of a binding row ("K", "shift+Home", "ctrl+left drag",
// "page up", "wheel"...); false for a name this test cannot press.
bool InputsOf(std::string name, std::vector<Input>* pInputs) {
    // Prefixes are peeled off until none is left, in either order, and gathered in the mask:
    // "ctrl+left drag" leaves "left drag" with the control bit set.
    int mod = 0;
    for (;;) {
        if (name.rfind("ctrl+", 0) == 0) mod |= GA::MODKEY_CTRL, name.erase(0, 5);
        else if (name.rfind("shift+", 0) == 0) mod |= GA::MODKEY_SHIFT, name.erase(0, 6);
        else break;
    }
    const std::pair<const char*, int> buttons[] = {
        {"left drag", GA::LEFT_MOUSE_BUTTON}, {"right drag", GA::RIGHT_MOUSE_BUTTON}, {"middle drag", GA::MIDDLE_MOUSE_BUTTON}};
    for (const auto& b : buttons)
        if (name == b.first) {
            *pInputs = {{GA::PUSH, 200, 150, b.second, mod}, {GA::DRAG, 240, 180, b.second, mod}, {GA::RELEASE, 240, 180, b.second, mod}};
            return true;
        }
    if (name == "wheel") {
        *pInputs = {{GA::SCROLL, 200, 150, 0, mod, 0, GA::SCROLL_UP}};
        return true;
    }
    if (name == "double-click") {
        *pInputs = {{GA::DOUBLECLICK, 200, 150, GA::LEFT_MOUSE_BUTTON, mod}};
        return true;
    }
    const std::pair<const char*, int> keys[] = {{"Home", GA::KEY_Home},       {"up", GA::KEY_Up},
                                                {"down", GA::KEY_Down},       {"left", GA::KEY_Left},
                                                {"right", GA::KEY_Right},     {"page up", GA::KEY_Page_Up},
                                                {"page down", GA::KEY_Page_Down}, {"F1", GA::KEY_F1},
                                                {"Esc", GA::KEY_Escape}};
    // Zero means no key was found. "K" gives 'k', "shift+K" gives 'K', and digits pass through the
    // lower-casing unchanged.
    int key = 0;
    for (const auto& k : keys)
        if (name == k.first) key = k.second;
    // OSG reports a letter by its character: lower case unless shifted.
    if (name.size() == 1) key = (mod & GA::MODKEY_SHIFT) ? name[0] : std::tolower(static_cast<unsigned char>(name[0]));
    // The caller's vector is left as it was, so the result must be checked before the inputs are
    // used.
    if (key == 0) return false;
    *pInputs = {{GA::KEYDOWN, 0, 0, 0, mod, key}, {GA::KEYUP, 0, 0, 0, mod, key}};
    return true;
}

// The names of a row: "Q, E" is two, "1 to 6" six.
std::vector<std::string> NamesOf(const std::string& keys) {
    std::vector<std::string> names;
    // A missing separator yields npos, which min cuts to the length. For "Q, E" the pieces start
    // at 0 and 3, then i becomes 6, past the length of 4, and the loop ends. An empty string gives
    // one empty name.
    for (size_t i = 0; i <= keys.size();) {
        const size_t j = std::min(keys.find(", ", i), keys.size());
        names.push_back(keys.substr(i, j - i));
        i = j + 2;
    }
    // A range is recognised by its shape alone: six characters with " to " in the middle, so both
    // ends are single characters. "1 to 6" expands to "1", "2" and so on through "6".
    if (names.size() == 1 && names[0].size() == 6 && names[0].compare(1, 4, " to ") == 0) {
        const char first = names[0][0], last = names[0][5];
        names.clear();
        for (char c = first; c <= last; ++c) names.emplace_back(1, c);
    }
    return names;
}

// Whether the handler acts on the inputs: a drag as it moves, a key, a click or
// the wheel by the calls it makes or the walk it steps (or by quitting). dTime is the clock of the events.
bool Acts(osghost::CNavigator& nav, osgViewer::Viewer& viewer, const std::vector<Input>& inputs, double& dTime) {
    // Work left from earlier inputs is finished and its mark cleared, so that what is read later
    // stems from these inputs alone.
    nav.RunPending();
    nav.ClearDirty();
    const bool bQuitBefore = nav.Quit();
    bool bActs = false;
    for (const Input& in : inputs) {
        dTime += in.dt;
        nav.handle(*Event(in, dTime), viewer);
        // The effects of the press are cleared away so that the drag must set the mark by itself.
        if (in.type == GA::PUSH) {
            nav.RunPending();
            nav.ClearDirty();
        } else if (in.type == GA::DRAG) {
            // Read at once, before the release can add to it. This value stands as the result for
            // a gesture that starts with a press.
            bActs = nav.Dirty();
        } else if (in.type == GA::KEYDOWN) {
            // This must run between key down and key up, since a walk steps only while its key is
            // held.
            nav.RunPending();  // a held key walks
        }
    }
    nav.RunPending();
    // Other gestures are judged once at the end. Quitting counts only if it happened during this
    // call. The inputs must not be empty, as the first one is read here.
    if (inputs.front().type != GA::PUSH) bActs = nav.Dirty() || (nav.Quit() && !bQuitBefore);
    return bActs;
}

// The same hands work in both windows: the viewer binds exactly the keys and
// buttons of vantor-demo view, in the same order.
// Touch events reach the kit's mapping: one finger orbits, two spreading apart zoom in.
TEST(OsgNavigator, FingersOrbitAndPinch) {
    osg::ref_ptr<osg::Group> scene = new osg::Group;
    scene->addChild(osghost::MakeBox(kBoxMin, kBoxMax, RGB(200, 50, 50), osghost::Shading::Flat));
    ot::CRig rig(scene.get(), kW, kH, false);
    ASSERT_TRUE(rig.ok);
    {
        osg::ref_ptr<osghost::CNavigator> nav = new osghost::CNavigator(*rig.host, rig.v.Get(), false);
        for (GA::EventType t : {GA::KEYDOWN, GA::KEYUP}) nav->handle(*Event({t, 0, 0, 0, 0, 'n'}), *rig.viewer);
        nav->RunPending();
        struct Finger {
            unsigned id;
            GA::TouchPhase phase;
            float x, y;  // pixels from the top left
        };
        double dTime = 0.0;
        // One event carries all the fingers, and its own pointer position is that of the first.
        // Each call moves the clock on by 0.05 seconds.
        auto touch = [&](GA::EventType type, std::initializer_list<Finger> fingers) {
            osg::ref_ptr<GA> e = Event({type, fingers.begin()->x, fingers.begin()->y}, dTime += 0.05);
            // Event() flips only the pointer position, so touch points are flipped here.
            for (const Finger& f : fingers) e->addTouchPoint(f.id, f.phase, f.x, kH - f.y);
            nav->handle(*e, *rig.viewer);
            nav->RunPending();
        };
        osghost::CameraPose start;
        start.eye.set(3, 4, 9);
        start.target.set(0, 1, 0);
        ASSERT_EQ(S_OK, rig.host->SetPose(start));
        osghost::CameraPose a = rig.host->Pose();
        touch(GA::PUSH, {{1, GA::TOUCH_BEGAN, 200, 150}});
        touch(GA::DRAG, {{1, GA::TOUCH_MOVED, 260, 150}});
        touch(GA::RELEASE, {{1, GA::TOUCH_ENDED, 260, 150}});
        osghost::CameraPose b = rig.host->Pose();
        ExpectVec(b.target, a.target, 1e-4, "one finger: target");
        EXPECT_NEAR(Dist(a), Dist(b), 1e-4);
        EXPECT_GT((b.eye - a.eye).length(), 1.0) << "one finger orbits";
        // The pinch is measured from where the orbit left the camera.
        a = b;
        // New ids mark these as other fingers than the one lifted before. They part from 40 to 80
        // pixels about a midpoint that stays at 200, 150.
        touch(GA::PUSH, {{2, GA::TOUCH_BEGAN, 180, 150}, {3, GA::TOUCH_BEGAN, 220, 150}});
        touch(GA::DRAG, {{2, GA::TOUCH_MOVED, 160, 150}, {3, GA::TOUCH_MOVED, 240, 150}});
        touch(GA::RELEASE, {{2, GA::TOUCH_ENDED, 160, 150}, {3, GA::TOUCH_ENDED, 240, 150}});
        b = rig.host->Pose();
        // The spread doubles, while the check asks only for a distance below two thirds of the old
        // one.
        EXPECT_LT(Dist(b), Dist(a) / 1.5) << "spreading two fingers to twice their distance zooms in";
    }
    rig.Release();
}

TEST(OsgNavigator, BindsTheKeysOfVantorDemoView) {
    const std::vector<demo::ViewBinding>& theirs = demo::ViewBindingTable();
    const std::vector<osghost::NavBinding>& ours = osghost::NavBindings();
    // Must stop the test on a mismatch, because the loop below indexes both tables with one
    // counter.
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) EXPECT_STREQ(theirs[i].keys, ours[i].keys) << i;

    // And the handler acts on every one of them (twice, so toggles end where they began).
    osg::ref_ptr<osg::Group> scene = new osg::Group;
    scene->addChild(osghost::MakeBox(kBoxMin, kBoxMax, RGB(200, 50, 50), osghost::Shading::Flat));
    ot::CRig rig(scene.get(), kW, kH, false);
    ASSERT_TRUE(rig.ok);
    {
        osg::ref_ptr<osghost::CNavigator> nav = new osghost::CNavigator(*rig.host, rig.v.Get(), false);
        double dTime = 0.0;
        std::vector<Input> inputs;
        ASSERT_TRUE(InputsOf("N", &inputs));
        ASSERT_TRUE(Acts(*nav, *rig.viewer, inputs, dTime));  // transitions off: no call animates
        ASSERT_TRUE(InputsOf("V", &inputs));
        // The counter-check: it shows that Acts can answer false, without which the expectations
        // below would prove little.
        EXPECT_FALSE(Acts(*nav, *rig.viewer, inputs, dTime)) << "V is bound to nothing";
        for (const demo::ViewBinding& row : theirs)
            for (const std::string& name : NamesOf(row.keys)) {
                SCOPED_TRACE(name);
                ASSERT_TRUE(InputsOf(name, &inputs)) << "a name this test cannot press";
                EXPECT_TRUE(Acts(*nav, *rig.viewer, inputs, dTime)) << "press 1";
                // Once the quit flag is set, a second Esc could not show as a change, so the
                // second press is skipped.
                if (!nav->Quit()) {
                    EXPECT_TRUE(Acts(*nav, *rig.viewer, inputs, dTime)) << "press 2";
                }
            }
    }
    rig.Release();
    ot::ExpectAllReleased(*rig.host);
}

}  // namespace
