// The OpenSceneGraph test host's input: an osgGA event handler that hands the
// mouse to the host kit's input mapping (vantor/kit/InputMap.h, the bindings
// vantor-demo view follows too) and maps the keys itself, with the same table's rows.
//
// Events arrive inside the viewer's frame. With the component's frame clock
// (IVantor5) the calls they stand for run at once; with the pump clock they run
// after the frame (RunPending), because an animated transition then renders
// frames of its own.
#pragma once

#include <osgGA/GUIEventHandler>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "osg/OsgHost.h"
#include "vantor/ComPtr.h"
#include "vantor/kit/InputMap.h"
#include "vantor/vantor.h"

namespace osghost {

// A row of the help: how the input is named and what it does.
struct NavBinding {
    const char* keys;
    const char* action;
};
// The kit's bindings table (vantor::kit::DefaultBindings), in the order of the
// help text, with this handler's words where it acts otherwise.
const std::vector<NavBinding>& NavBindings();
std::string NavBindingsText();

class CNavigator : public osgGA::GUIEventHandler {
public:
    // The component must be bound to host (and set to the clock it keeps);
    // bPrintCamera prints the camera after each change made by input.
    CNavigator(COsgHost& host, IVantor2* pVantor, bool bPrintCamera);
    ~CNavigator() override;

    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    // The calls of the events of the last frame, then the held keys' walk step.
    void RunPending();
    // Whether something changed since the last frame, so that another is due.
    bool Dirty() const { return m_bDirty || !m_held.empty(); }
    void ClearDirty() { m_bDirty = false; }
    bool Quit() const { return m_bQuit; }
    // With the frame clock, a change still moving prints once it has arrived:
    // the loop calls PrintCamera(nullptr) after each Advance.
    void PrintCamera(const char* why);
    // Where messages go besides the terminal (the window's message line), and
    // what H does instead of printing the bindings (a help overlay).
    void SetMessageSink(std::function<void(const std::string&)> sink) { m_onMessage = std::move(sink); }
    void SetHelpToggle(std::function<void()> toggle) { m_onHelp = std::move(toggle); }

private:
    void Post(std::function<void()> call) {
        if (m_v5) call();
        else m_pending.push_back(std::move(call));
    }
    void OnKey(int key, int mod);
    void Say(const char* text);
    void Seek(int x, int y, bool bAlign);
    void Held();
    void FollowTerrain();
    INT UpAxis() const;
    float WalkAmount(double dMetres) const;

    COsgHost& m_host;
    vantor::ComPtr<IVantor2> m_v;
    vantor::ComPtr<IVantor3> m_v3;
    vantor::ComPtr<IVantor4> m_v4;
    vantor::ComPtr<IVantor5> m_v5;  // set while the component keeps the frame clock
    const char* m_pszPendingPrint = nullptr;
    std::string m_bookmark;  // the one B kept last
    vantor::ComPtr<INavUtils> m_utils;
    vantor::ComPtr<INavTerrain> m_terrain;
    bool m_bPrintCamera;
    std::vector<std::function<void()>> m_pending;
    std::set<int> m_held;
    int m_iMod = 0;
    std::unique_ptr<vantor::kit::InputMap> m_pInput;  // the pointer's calls (run from RunPending)
    bool m_bPressed = false;                          // a button is down: moves are drags
    double m_dLastLeftPress = -1.0;
    int m_iLastPressX = 0, m_iLastPressY = 0;
    int m_iLastX = 0, m_iLastY = 0;
    bool m_bFly = false, m_bTerrain = false, m_bCollision = false, m_bAccel = true, m_bAnimate = true, m_bCrosshair = false;
    bool m_bTrackball = false, m_bInertia = false, m_bAutoRotate = false;
    bool m_bDirty = true;
    bool m_bQuit = false;
    float m_fSceneSize = 1.0f;
    std::function<void(const std::string&)> m_onMessage;
    std::function<void()> m_onHelp;
};

}  // namespace osghost
