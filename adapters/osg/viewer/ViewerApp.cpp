#include "ViewerApp.h"

#include <osg/Geometry>
#include <osgText/Text>
#include <osgViewer/GraphicsWindow>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "vantor/ComPtr.h"
#include "vantor/kit/CameraHost.h"
#include "vantor/kit/InputMap.h"

namespace kit = vantor::kit;
using vantor::ComPtr;

namespace osgviewer {
namespace {

// As vantor-demo view: the eye keeps 1.7 m above the ground when following it.
constexpr float kEyeHeight = 1.7f;
constexpr double kMessageSeconds = 4.0;

// Where this viewer acts otherwise than the table's words say.
const struct {
    int iCommand;
    const char* description;
} kOwnWords[] = {
    {kit::kHostSaveBookmark, "print the view as a bookmark and keep it (GetBookmark)"},
    {kit::kHostLoadBookmark, "go to the bookmark kept last (GoToBookmark)"},
    {kit::kHostEscape, "close the help, else quit"},
};

// Geometries drawn from their arrays as they are, without buffer objects or display lists.
struct ClientArrays : osg::NodeVisitor {
    ClientArrays() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Geometry& g) override {
        g.setUseDisplayList(false);
        g.setUseVertexBufferObjects(false);
    }
};

}  // namespace

std::string BindingsText() {
    std::vector<kit::Binding> rows = kit::DefaultBindings();
    for (kit::Binding& row : rows)
        for (const auto& own : kOwnWords)
            if (row.action == kit::Action::Host && row.iParam == own.iCommand) row.description = own.description;
    return kit::BindingsText(rows);
}

// The status line at the bottom, the last message at the top and the help
// overlay below it, white with a black outline, on a HUD camera of their own.
struct CViewerApp::Text {
    Text() {
        hud->setReferenceFrame(osg::Transform::ABSOLUTE_RF);
        hud->setViewMatrix(osg::Matrixd::identity());
        hud->setClearMask(0);
        hud->setRenderOrder(osg::Camera::POST_RENDER, 1);
        hud->setAllowEventFocus(false);
        hud->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
        osg::StateSet* ss = hud->getOrCreateStateSet();
        ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
        ss->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF | osg::StateAttribute::PROTECTED);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        for (osgText::Text* t : {status.get(), message.get(), help.get()}) {
            t->setCharacterSize(t == help.get() ? 13.0f : 15.0f);
            t->setColor(osg::Vec4(1, 1, 1, 1));
            t->setBackdropType(osgText::Text::OUTLINE);
            t->setBackdropColor(osg::Vec4(0, 0, 0, 1));
            t->setDataVariance(osg::Object::DYNAMIC);
            geode->addDrawable(t);
        }
        help->setText("keys and mouse (H hides this):\n" + BindingsText());
        help->setAlignment(osgText::Text::LEFT_TOP);
        message->setAlignment(osgText::Text::LEFT_TOP);
        hud->addChild(geode.get());
    }
    osg::ref_ptr<osg::Camera> hud = new osg::Camera;
    osg::ref_ptr<osgText::Text> status = new osgText::Text, message = new osgText::Text, help = new osgText::Text;
};

// Each frame's pixels, read after the frame is drawn.
struct CViewerApp::Capture : osg::Camera::DrawCallback {
    void operator()(osg::RenderInfo& info) const override {
        const osg::Viewport* vp = info.getCurrentCamera()->getViewport();
        if (vp)
            image->readPixels(static_cast<int>(vp->x()), static_cast<int>(vp->y()), static_cast<int>(vp->width()),
                              static_cast<int>(vp->height()), GL_RGB, GL_UNSIGNED_BYTE);
    }
    osg::ref_ptr<osg::Image> image = new osg::Image;
};

CViewerApp::CViewerApp() = default;

CViewerApp::~CViewerApp() {
    (void)Close();
    delete m_pText;
}

double CViewerApp::Seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_tStart).count();
}

bool CViewerApp::Open(const ViewerSettings& settings, std::string* pError) {
    m_settings = settings;
    m_bHelpShown = settings.bHelpShown;
    m_viewer = new osgViewer::Viewer;
    m_viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
    m_viewer->setUpViewInWindow(80, 80, settings.iWidth, settings.iHeight);
    m_viewer->getCamera()->setClearColor(osg::Vec4(0.62f, 0.72f, 0.85f, 1.0f));
    // The headlight with some ambient light, so that faces turned away keep their colour.
    m_viewer->getLight()->setAmbient(osg::Vec4(0.45f, 0.45f, 0.45f, 1.0f));
    // Esc is the table's (it closes the help first); the viewer's own Esc would end it at once.
    m_viewer->setKeyEventSetsDone(0);
    m_viewer->realize();
    if (!m_viewer->isRealized() || !m_viewer->getCamera()->getGraphicsContext()) {
        *pError = "cannot open an OpenGL window (is DISPLAY set?)";
        return false;
    }
    if (auto* gw = dynamic_cast<osgViewer::GraphicsWindow*>(m_viewer->getCamera()->getGraphicsContext()))
        gw->setWindowName(settings.title);
    // A software rasteriser draws from the application's memory: a buffer object
    // would only be a second copy of every array there (on 10 M triangles 570 MB).
    osg::GraphicsContext* gc = m_viewer->getCamera()->getGraphicsContext();
    if (gc->makeCurrent()) {
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        m_bSoftware = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") || std::strstr(renderer, "Software Rasterizer"));
        gc->releaseContext();
    }
    // The demo's field of view; near and far stay the viewer's, from the scene each frame.
    m_viewer->getCamera()->setProjectionMatrixAsPerspective(45.0, double(settings.iWidth) / settings.iHeight, 1.0, 10000.0);
    return true;
}

bool CViewerApp::SetScene(osg::Node* pRoot, std::string* pError) {
    const ViewerSettings& settings = m_settings;
    if (!m_viewer || m_manipulator) {
        *pError = "the window is not open, or shows a scene already";
        return false;
    }
    if (pRoot && m_bSoftware) {
        ClientArrays arrays;
        pRoot->accept(arrays);
    }
    m_viewer->setSceneData(pRoot);

    m_manipulator = new vantor::osg::Manipulator;
    IVantor2* v = m_manipulator->GetComponent();
    if (!v) {
        *pError = "cannot create or bind the Vantor component";
        return false;
    }
    // As vantor-demo view: the band zooms at the nearest surface in it (type 5), and
    // touch leaves inertia to the I key.
    kit::InputSettings input;
    input.fWheelFactor = 1.2f;
    input.bTouchInertia = false;
    input.iBandZoomAt = 5;
    m_manipulator->SetInputSettings(input);
    // The models stand upright for +y (OSG's own home looks along +y with z up):
    // the demo's home view of the village, or the scene seen as vantor-demo view
    // first shows a model, which ViewAll then frames.
    m_manipulator->setAutoComputeHomePosition(false);
    if (settings.bVillageHome) {
        m_manipulator->setHomePosition(osg::Vec3d(170, 75, 215), osg::Vec3d(0, 4, 0), osg::Vec3d(0, 1, 0));
    } else {
        const osg::BoundingSphere bs = pRoot ? pRoot->getBound() : osg::BoundingSphere();
        const osg::Vec3d c = bs.valid() ? osg::Vec3d(bs.center()) : osg::Vec3d();
        const double r = bs.valid() && bs.radius() > 0 ? bs.radius() : 1.0;
        osg::Vec3d from(0.55, 0.45, 0.70);  // as vantor-demo view: from the front (+z), the right and above
        from.normalize();
        m_manipulator->setHomePosition(c + from * (3 * r), c, osg::Vec3d(0, 1, 0));
    }
    m_viewer->setCameraManipulator(m_manipulator.get());  // hands it the scene and goes home

    // As vantor-demo view: walking moves eye and target together, the turntable
    // turns about +y (the models stand upright), the wheel zooms to the pointer.
    (void)v->SetNavYawEnabled(0);
    ComPtr<IVantor4> v4;
    if (SUCCEEDED(vantor::QueryTo(v, v4))) (void)v4->SetOrbitUpAxis(2);
    (void)v->SetCollisionMinDistance(1.0f);
    ComPtr<INavTerrain> terrain;
    if (SUCCEEDED(vantor::QueryTo(v, terrain))) (void)terrain->SetAboveHeight(kEyeHeight);
    if (!settings.bVillageHome) {
        (void)v->SetInterpolateCameraEnabled(0);
        (void)v->ViewAll();
    }
    (void)v->SetInterpolateCameraEnabled(1);
    (void)v->SetInterpolateCameraTime(0.6f);
    if (settings.bOrtho) m_manipulator->SetOrthographic(true);
    m_manipulator->SetHostCommandCallback([this](int iCommand, const char* pMessage) { OnCommand(iCommand, pMessage); });
    // Home is the start view; drags and jumps are steps of the view history
    // (ctrl+Z undoes one), as in vantor-demo.
    if (v4) {
        (void)v4->SetHomeView();
        (void)v4->SetGestureHistoryEnabled(1);
    }

    m_pText = new Text;
    m_viewer->getCamera()->addChild(m_pText->hud.get());
    if (settings.bCapture) {
        m_capture = new Capture;
        m_viewer->getCamera()->setFinalDrawCallback(m_capture.get());
    }
    return true;
}

void CViewerApp::OnCommand(int iCommand, const char* pMessage) {
    switch (iCommand) {
    case kit::kHostHelp: m_bHelpShown = !m_bHelpShown; break;
    case kit::kHostEscape:
        if (m_bHelpShown) m_bHelpShown = false;
        else m_bQuit = true;
        break;
    case kit::kHostPrintCamera: PrintCamera("now"); break;
    case kit::kHostSaveBookmark:
        if (pMessage) {
            std::printf("bookmark %s\n", pMessage);
            std::fflush(stdout);
            Say("bookmark kept (J goes back to it)");
        }
        break;
    default:
        if (pMessage) Say(pMessage);
        break;
    }
    if (m_viewer) m_viewer->requestRedraw();
}

void CViewerApp::Say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    m_messageText = text;
    ++m_nSaid;
    m_dMessageUntil = Seconds() + kMessageSeconds;
    m_bMessageShown = false;
}

std::string CViewerApp::Message() const { return m_bMessageShown ? m_messageText : std::string(); }

void CViewerApp::UpdateText() {
    const kit::Camera& k = m_manipulator->GetCameraHost()->CurrentCamera();
    const osg::Viewport* vp = m_viewer->getCamera()->getViewport();
    const double w = vp ? vp->width() : k.lWidth, h = vp ? vp->height() : k.lHeight;
    Text& t = *m_pText;
    t.hud->setProjectionMatrix(osg::Matrixd::ortho2D(0, w, 0, h));
    t.status->setPosition(osg::Vec3(8, 8, 0));
    t.message->setPosition(osg::Vec3(8, static_cast<float>(h - 8), 0));
    t.help->setPosition(osg::Vec3(8, static_cast<float>(h - 34), 0));
    char line[160];
    std::snprintf(line, sizeof line, "%s   distance %.2f   H help",
                  k.projection == kit::Projection::Orthographic ? "orthographic" : "perspective", kit::GetDistance(k));
    if (line != m_statusText) t.status->setText(m_statusText = line);
    const bool bMessage = Seconds() < m_dMessageUntil;
    if (bMessage != m_bMessageShown) t.message->setText((m_bMessageShown = bMessage) ? m_messageText : std::string());
    t.help->setNodeMask(m_bHelpShown ? ~0u : 0u);
}

void CViewerApp::Frame() {
    if (!m_viewer || !m_pText) return;
    // The events first, so that the text shows what they did in this frame.
    m_viewer->advance();
    m_viewer->eventTraversal();
    UpdateText();
    m_viewer->updateTraversal();
    m_viewer->renderingTraversals();
    if (m_settings.bPrintCamera && !m_manipulator->IsAnimating() && !m_lastPrinted.empty() && CameraKey() != m_lastPrinted)
        PrintCamera("moved");
}

bool CViewerApp::FrameIfDue() {
    if (Done()) return false;
    if (m_viewer->checkNeedToDoFrame() || m_bMessageShown != (Seconds() < m_dMessageUntil)) {
        Frame();
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !Done();
}

bool CViewerApp::Done() const { return m_bQuit || !m_viewer || m_viewer->done(); }

std::string CViewerApp::CameraKey() const {
    const kit::Camera& k = m_manipulator->GetCameraHost()->CurrentCamera();
    float up[3] = {0, 1, 0};
    kit::GetAxes(k, nullptr, up, nullptr);
    char line[320];
    std::snprintf(line, sizeof line, "eye %.4f %.4f %.4f target %.4f %.4f %.4f up %.4f %.4f %.4f distance %.4f%s", k.eye[0],
                  k.eye[1], k.eye[2], k.target[0], k.target[1], k.target[2], up[0], up[1], up[2], kit::GetDistance(k),
                  k.projection == kit::Projection::Orthographic ? " orthographic" : "");
    return line;
}

void CViewerApp::PrintCamera(const char* why) {
    if (!m_manipulator) return;
    m_lastPrinted = CameraKey();
    ++m_nPrinted;
    std::printf("camera %s %s\n", why, m_lastPrinted.c_str());
    std::fflush(stdout);
}

const osg::Image* CViewerApp::LastFrame() const {
    return m_capture && m_capture->image->data() ? m_capture->image.get() : nullptr;
}

long CViewerApp::Close() {
    if (!m_viewer) return kit::CameraHost::LiveObjects();
    m_viewer->getCamera()->setFinalDrawCallback(nullptr);
    if (m_pText) m_viewer->getCamera()->removeChild(m_pText->hud.get());
    // The manipulator's last reference goes with the viewer's: the component,
    // then every host object it held.
    m_viewer->setCameraManipulator(nullptr, false);
    m_manipulator = nullptr;
    m_viewer = nullptr;
    return kit::CameraHost::LiveObjects();
}

}  // namespace osgviewer
