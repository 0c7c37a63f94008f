// vantor-osgviewer's window: an osgViewer viewer navigated by the
// OpenSceneGraph adapter (vantor::osg::Manipulator, set as the viewer's camera
// manipulator) with the settings of vantor-demo view, and the status line, the
// messages and the help overlay drawn over the scene with osgText.
//
// Keys are the manipulator's (the kit's bindings table); of the rows it leaves
// to the window, H and F1 show or hide the help, P prints the camera and Esc
// closes the help when it is shown, else ends the viewer.
#pragma once

#include <osg/Image>
#include <osg/Node>
#include <osg/ref_ptr>
#include <osgViewer/Viewer>

#include <chrono>
#include <string>

#include "vantor/osg/Manipulator.h"

namespace osgviewer {

struct ViewerSettings {
    int iWidth = 960, iHeight = 600;
    bool bOrtho = false;        // start orthographic
    bool bPrintCamera = false;  // print the camera at start, after each change and at the end
    bool bHelpShown = false;    // start with the help overlay shown
    bool bCapture = false;      // keep each frame's pixels (LastFrame)
    // Start at the demo's home view of its built-in village instead of the whole scene.
    bool bVillageHome = false;
    std::string title;  // the window's name
};

// The help rows: the kit's table, with this viewer's words where it acts otherwise.
std::string BindingsText();

class CViewerApp {
public:
    CViewerApp();
    ~CViewerApp();
    CViewerApp(const CViewerApp&) = delete;
    CViewerApp& operator=(const CViewerApp&) = delete;

    // Opens the window; false with *pError.
    bool Open(const ViewerSettings& settings, std::string* pError);
    // Shows pRoot and binds the navigation to it (once, after Open); false with *pError.
    bool SetScene(osg::Node* pRoot, std::string* pError);
    // One frame, with the text brought up to date.
    void Frame();
    // A frame when one is due (input, motion, a message to take down), else a
    // few milliseconds' wait; false once the viewer is done.
    bool FrameIfDue();
    bool Done() const;
    // Prints "camera WHY eye x y z target x y z up x y z distance d" (--print-camera).
    void PrintCamera(const char* why);
    // Ends the navigation: the host objects still alive after the component
    // was let go (0 when every one was released).
    long Close();

    osgViewer::Viewer* Viewer() const { return m_viewer.get(); }
    vantor::osg::Manipulator* Manipulator() const { return m_manipulator.get(); }
    bool HelpShown() const { return m_bHelpShown; }
    // The message shown at the top of the window, empty when none.
    std::string Message() const;
    const std::string& StatusLine() const { return m_statusText; }
    // Lines the viewer printed about the camera (P, and --print-camera), and messages it showed.
    int CamerasPrinted() const { return m_nPrinted; }
    int MessagesSaid() const { return m_nSaid; }
    // The last frame's pixels, row 0 at the bottom (with bCapture).
    const osg::Image* LastFrame() const;
    // Whether a software rasteriser draws the window (the scene is then drawn from its arrays).
    bool SoftwareRenderer() const { return m_bSoftware; }
    double Seconds() const;

private:
    struct Text;
    struct Capture;

    void OnCommand(int iCommand, const char* pMessage);
    void Say(const std::string& text);
    void UpdateText();
    std::string CameraKey() const;

    ViewerSettings m_settings;
    std::chrono::steady_clock::time_point m_tStart = std::chrono::steady_clock::now();
    osg::ref_ptr<osgViewer::Viewer> m_viewer;
    osg::ref_ptr<vantor::osg::Manipulator> m_manipulator;
    osg::ref_ptr<Capture> m_capture;
    Text* m_pText = nullptr;
    bool m_bHelpShown = false;
    bool m_bQuit = false;
    bool m_bSoftware = false;  // Mesa's software rasteriser draws the window
    std::string m_statusText;
    std::string m_messageText;
    double m_dMessageUntil = -1.0;
    bool m_bMessageShown = false;
    std::string m_lastPrinted;  // the camera the last line printed
    int m_nPrinted = 0;
    int m_nSaid = 0;
};

}  // namespace osgviewer
