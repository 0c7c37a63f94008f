// vantor-osgviewer [options] [FILE...]: any model OpenSceneGraph's plugins read
// (or the demo's built-in scene) in an OpenGL window, navigated by Vantor
// through the OSG host with the bindings of vantor-demo view.
#include <osgDB/FileNameUtils>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgDB/WriteFile>
#include <osgText/Text>
#include <osgViewer/Viewer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "osg/OsgHost.h"
#include "osg/OsgNavigator.h"
#include "osg/OsgRateSink.h"
#include "DisplayProbe.h"
#include "osg/OsgScene.h"
#include "scene/BuiltinScene.h"
#include "scene/Model.h"
#include "vantor/ComPtr.h"
#include "vantor/vantor.h"

using vantor::ComPtr;

namespace {

const char kUsage[] =
    "usage: vantor-osgviewer [--size WxH] [--up x|y|z] [--ortho] [--print-camera] [--frames N] [FILE...]\n"
    "  FILE            a model: .glb, .gltf, .fbx, .obj, .ply, .stl, .3ds, .dae (vantor-demo's\n"
    "                  reader), or any other format an OpenSceneGraph plugin reads (.osgt, .osgb, ...);\n"
    "                  several are shown together; none: the demo's built-in scene\n"
    "  --size WxH      window size in pixels (default 960x600)\n"
    "  --up x|y|z      the models' up axis (default: what their format says; y for most)\n"
    "  --ortho         start with an orthographic projection\n"
    "  --help-overlay  start with the help shown in the window (H shows and hides it)\n"
    "  --screenshot F  write the last frame to image file F at exit (.png, .ppm, ...)\n"
    "  --print-camera  print the camera after every change made by input\n"
    "  --frames N      render N frames and quit (for scripts)\n";

// The formats vantor-demo reads: with its reader (its colours, and each format's
// own up axis), converted to OSG geometry; other files go to OSG's plugins.
bool ReadByDemo(const std::string& ext) {
    for (const char* e : {"glb", "gltf", "fbx", "obj", "ply", "stl", "3ds", "dae"})
        if (ext == e) return true;
    return false;
}

// Returns code so that main can print and leave in one statement: 2 for a bad command line, 1 for
// files, window or component, 3 for references left at exit.
int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "vantor-osgviewer: %s\n", message.c_str());
    return code;
}

// The window's text: the status line at the bottom, the last message at the
// top (for a few seconds) and the help overlay, drawn over the scene.
struct TextOverlay {
    TextOverlay() {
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
        help->setText(helpText);
        help->setAlignment(osgText::Text::LEFT_TOP);
        message->setAlignment(osgText::Text::LEFT_TOP);
        hud->addChild(geode.get());
    }
    // Places the text for a view of w x h pixels and sets the status line.
    void Update(int w, int h, const std::string& line, double now) {
        hud->setProjectionMatrix(osg::Matrixd::ortho2D(0, w, 0, h));
        status->setPosition(osg::Vec3(8, 8, 0));
        message->setPosition(osg::Vec3(8, static_cast<float>(h - 8), 0));
        help->setPosition(osg::Vec3(8, static_cast<float>(h - 34), 0));
        if (line != statusText) status->setText(statusText = line);
        const bool bMessage = now < messageUntil;
        if (bMessage != messageShown) message->setText((messageShown = bMessage) ? messageText : std::string());
        help->setNodeMask(helpShown ? ~0u : 0u);
    }
    void Say(const std::string& text, double now) {
        messageText = text;
        messageUntil = now + 4.0;
        messageShown = false;
    }
    osg::ref_ptr<osg::Camera> hud = new osg::Camera;
    osg::ref_ptr<osgText::Text> status = new osgText::Text, message = new osgText::Text, help = new osgText::Text;
    const std::string helpText = "keys and mouse (H hides this):\n" + osghost::NavBindingsText();
    std::string statusText, messageText;
    double messageUntil = -1.0;
    bool messageShown = false, helpShown = false;
};

// The last frame's pixels, for --screenshot.
struct FrameCapture : osg::Camera::DrawCallback {
    void operator()(osg::RenderInfo& info) const override {
        const osg::Viewport* vp = info.getCurrentCamera()->getViewport();
        if (vp) image->readPixels(static_cast<int>(vp->x()), static_cast<int>(vp->y()), static_cast<int>(vp->width()),
                                  static_cast<int>(vp->height()), GL_RGB, GL_UNSIGNED_BYTE);
    }
    osg::ref_ptr<osg::Image> image = new osg::Image;
};

// Null on failure, with the reason in *pError. The local scene may go out of scope because
// MakeFromScene copies its triangles.
osg::ref_ptr<osg::Node> BuiltinScene(std::string* pError) {
    refhost::CScene scene;
    refhost::BuiltinSceneInfo info;
    if (FAILED(refhost::BuildBuiltinScene(scene, &info))) {
        *pError = "out of memory building the built-in scene";
        return nullptr;
    }
    return osghost::MakeFromScene(scene, info.colors, osghost::Shading::Lit);
}

}  // namespace

int main(int argc, char** argv) {
    const auto tStart = std::chrono::steady_clock::now();
    int width = 960, height = 600, frames = -1;
    bool bOrtho = false, bPrintCamera = false;
    char up = 0;  // 0: each format's own
    bool bHelpShown = false;
    std::string screenshot;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf("%s\nkeys and mouse:\n%s", kUsage, osghost::NavBindingsText().c_str());
            return 0;
        } else if (a == "--size") {
            char x = 0, tail = 0;
            if (i + 1 >= argc || std::sscanf(argv[++i], "%d%c%d%c", &width, &x, &height, &tail) != 3 || (x != 'x' && x != 'X') ||
                width < 16 || height < 16 || width > 8192 || height > 8192)
                return Fail("--size wants WIDTHxHEIGHT, each 16 to 8192 pixels", 2);
        } else if (a == "--frames") {
            char* end = nullptr;
            if (i + 1 >= argc) return Fail("--frames wants a number of frames", 2);
            const long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end || n < 1 || n > 1000000) return Fail("--frames wants a number from 1 to 1000000", 2);
            frames = static_cast<int>(n);
        } else if (a == "--up") {
            if (i + 1 >= argc || std::strlen(argv[i + 1]) != 1 || !std::strchr("xyzXYZ", argv[i + 1][0]))
                return Fail("--up wants x, y or z", 2);
            up = static_cast<char>(std::tolower(static_cast<unsigned char>(argv[++i][0])));
        } else if (a == "--help-overlay") {
            bHelpShown = true;
        } else if (a == "--screenshot") {
            if (i + 1 >= argc || !*argv[i + 1]) return Fail("--screenshot wants an image file name", 2);
            screenshot = argv[++i];
            if (!osgDB::Registry::instance()->getReaderWriterForExtension(osgDB::getLowerCaseFileExtension(screenshot)))
                return Fail("--screenshot: no OpenSceneGraph plugin writes ." + osgDB::getLowerCaseFileExtension(screenshot) + " files", 2);
        } else if (a == "--ortho") {
            bOrtho = true;
        } else if (a == "--print-camera") {
            bPrintCamera = true;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "vantor-osgviewer: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            files.push_back(a);
        }
    }

    // No display: one line, before OpenSceneGraph opens anything (it would print its own).
    if (const std::string why = demo::X11Refusal(std::getenv("DISPLAY")); !why.empty())
        return Fail("cannot open a window: " + why, 2);

    // Files are checked first; the scene is then read or built while the window opens.
    for (const std::string& f : files) {
        struct stat st;
        if (stat(f.c_str(), &st) != 0) return Fail(f + ": no such file", 1);
        if (!S_ISREG(st.st_mode)) return Fail(f + ": not a file", 1);
        const std::string ext = osgDB::getLowerCaseFileExtension(f);
        if (!ReadByDemo(ext) && !osgDB::Registry::instance()->getReaderWriterForExtension(ext))
            return Fail(f + ": no OpenSceneGraph plugin reads ." + ext + " files", 1);
    }
    std::string loadError;
    std::future<osg::ref_ptr<osg::Group>> loading = std::async(std::launch::async, [&files, &loadError, up] {
        osg::ref_ptr<osg::Group> root = new osg::Group;
        // Models keep their own axes (the OBJ reader would turn y-up files to z-up)
        // except where the plugin gives z-up (StandUp): the camera's up is the
        // world's +y, as in vantor-demo.
        osg::ref_ptr<osgDB::Options> options = new osgDB::Options("noRotation");
        // Picks (seek, collision, terrain) search a KdTree per geometry instead of every
        // triangle: on a million triangles 2 us instead of 10 ms per pick.
        options->setBuildKdTreesHint(osgDB::Options::BUILD_KDTREES);
        for (const std::string& f : files) {
            if (ReadByDemo(osgDB::getLowerCaseFileExtension(f))) {
                refhost::CScene scene;
                refhost::ModelInfo info;
                refhost::ModelLoadOptions load;
                load.up = up == 'x' ? refhost::ModelUp::X : up == 'y' ? refhost::ModelUp::Y : up == 'z' ? refhost::ModelUp::Z
                                                                                             : refhost::ModelUp::FromFile;
                std::string error;
                if (!refhost::LoadModel(f, load, scene, &info, &error)) {
                    loadError = f + ": " + error;
                    return osg::ref_ptr<osg::Group>();
                }
                for (const std::string& w : info.Warnings()) std::fprintf(stderr, "vantor-osgviewer: %s: %s\n", f.c_str(), w.c_str());
                // Upright already: the reader turned the model's up axis to +y.
                root->addChild(osghost::MakeFromScene(scene, info.colors, osghost::Shading::Lit).get());
                continue;
            }
            osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(f, options.get());
            if (!node) {
                loadError = f + ": cannot read it (damaged, or not a ." + osgDB::getLowerCaseFileExtension(f) + " file)";
                return osg::ref_ptr<osg::Group>();
            }
            // Upright for the camera's +y, whatever axis the plugin gives.
            root->addChild((up ? osghost::StandUp(node.get(), up) : osghost::StandUp(node.get(), osgDB::getLowerCaseFileExtension(f))).get());
        }
        if (files.empty()) {
            osg::ref_ptr<osg::Node> node = BuiltinScene(&loadError);
            if (!node) return osg::ref_ptr<osg::Group>();
            root->addChild(node.get());
        }
        if (!root->getBound().valid()) {
            loadError = "the model holds no geometry";
            return osg::ref_ptr<osg::Group>();
        }
        return root;
    });

    osg::ref_ptr<osgViewer::Viewer> viewer = new osgViewer::Viewer;
    viewer->setThreadingModel(osgViewer::Viewer::SingleThreaded);
    viewer->setUpViewInWindow(80, 80, width, height);
    viewer->getCamera()->setClearColor(osg::Vec4(0.62f, 0.72f, 0.85f, 1.0f));
    // The headlight with some ambient light, so that faces turned away keep their colour.
    viewer->getLight()->setAmbient(osg::Vec4(0.45f, 0.45f, 0.45f, 1.0f));
    viewer->realize();
    osg::ref_ptr<osg::Group> root = loading.get();
    if (!root) return Fail(loadError, 1);
    if (!viewer->isRealized() || !viewer->getCamera()->getGraphicsContext())
        return Fail("cannot open an OpenGL window (is DISPLAY set?)", 1);
    viewer->setSceneData(root.get());
    if (auto* gw = dynamic_cast<osgViewer::GraphicsWindow*>(viewer->getCamera()->getGraphicsContext()))
        gw->setWindowName(files.empty() ? "Vantor on OpenSceneGraph - H for help" : "Vantor on OpenSceneGraph - " + files[0]);

    int code = 0;
    {
        osghost::COsgHost host(viewer.get());
        // Start view, A and Home: the bounding sphere with a margin.
        host.SetFitMargin(1.08f);
        osghost::CameraPose pose;
        if (files.empty()) {
            // The demo's home view of the village.
            pose.eye.set(170, 75, 215);
            pose.target.set(0, 4, 0);
            (void)host.SetPose(pose);
        }
        ComPtr<IClassFactory> factory;
        ComPtr<IVantor2> v;
        ComPtr<INavUtils> utils;
        if (FAILED(DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
            FAILED(factory->CreateInstance(nullptr, IID_IVantor2, reinterpret_cast<void**>(&v))) || FAILED(v.As(utils)) ||
            FAILED(v->SetView3DObjectInterface(host.View())))
            return Fail("cannot create or bind the Vantor component", 1);
        factory.Reset();
        // The frame clock: the loop hands the component each frame's time, so it needs
        // neither a timer client nor the message pump. A component without it keeps
        // its own timers, which tick for a client while the loop pumps messages.
        ComPtr<IVantor5> v5;
        if (FAILED(v.As(v5)) || FAILED(v5->SetClockMode(1))) v5.Reset();
        osghost::CRateSink sink;
        if (!v5) (void)utils->RegisterInterestInTimer(&sink);
        if (!files.empty()) {
            (void)v->SetInterpolateCameraEnabled(0);
            (void)v->ViewAll();
        }
        if (bOrtho) host.SetOrthographic(true, true);
        // Home is the start view; drags and jumps are steps of the view history
        // (ctrl+Z undoes one), as in vantor-demo.
        {
            ComPtr<IVantor4> v4;
            if (SUCCEEDED(v.As(v4))) {
                (void)v4->SetHomeView();
                (void)v4->SetGestureHistoryEnabled(1);
            }
        }
        osg::ref_ptr<osghost::CNavigator> nav = new osghost::CNavigator(host, v.Get(), bPrintCamera);
        viewer->addEventHandler(nav.get());
        viewer->setKeyEventSetsDone(0);
        // The status line, messages and help in the window.
        TextOverlay text;
        text.helpShown = bHelpShown;
        viewer->getCamera()->addChild(text.hud.get());
        auto seconds = [tStart] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count(); };
        nav->SetMessageSink([&text, seconds](const std::string& m) { text.Say(m, seconds()); });
        nav->SetHelpToggle([&text] { text.helpShown = !text.helpShown; });
        auto frame = [&] {
            const osghost::CameraPose& p = host.Pose();
            char line[160];
            std::snprintf(line, sizeof line, "%s   distance %.2f   H help", p.bOrtho ? "orthographic" : "perspective",
                          (p.eye - p.target).length());
            text.Update(host.Width(), host.Height(), line, seconds());
            host.Frame();
        };
        osg::ref_ptr<FrameCapture> capture;
        if (!screenshot.empty()) {
            capture = new FrameCapture;
            viewer->getCamera()->setFinalDrawCallback(capture.get());
        }
        frame();
        if (bPrintCamera) {
            const double dStart = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
            std::printf("first frame after %.3f s\n", dStart);
        }
        nav->PrintCamera("start");
        if (frames < 0) std::printf("Vantor on OpenSceneGraph: H shows the key bindings, Esc quits.\n");
        std::fflush(stdout);
        int nFrames = 1;
        auto tLast = std::chrono::steady_clock::now();
        while (!viewer->done() && !nav->Quit() && (frames < 0 || nFrames < frames)) {
            nav->RunPending();
            if (v5) {
                // Transitions, inertia and auto-rotate move on by the frame's time;
                // what they ask to redraw is drawn now or by the frame below.
                const auto tNow = std::chrono::steady_clock::now();
                (void)v5->Advance(std::chrono::duration<double>(tNow - tLast).count());
                tLast = tNow;
                nav->PrintCamera(nullptr);
            } else {
                // The component's timer ticks while the thread pumps its messages.
                MSG msg;
                while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) (void)DispatchMessage(&msg);
            }
            if (nav->Dirty() || frames >= 0 || viewer->checkNeedToDoFrame()) {
                nav->ClearDirty();
                frame();
                ++nFrames;
            } else {
                viewer->eventTraversal();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        nav->PrintCamera("end");
        if (capture && (!capture->image->data() || !osgDB::writeImageFile(*capture->image, screenshot)))
            code = Fail("cannot write the screenshot " + screenshot, 1);
        viewer->getCamera()->setFinalDrawCallback(nullptr);
        viewer->getCamera()->removeChild(text.hud.get());
        viewer->removeEventHandler(nav.get());
        nav = nullptr;
        if (!v5) (void)utils->UnregisterInterestInTimer(&sink);
        v5.Reset();
        utils.Reset();
        v.Reset();
        if (host.LiveReferences() != 0) code = Fail("host references still held at exit", 3);
    }
    return code;
}
