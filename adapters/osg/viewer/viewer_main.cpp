// vantor-osgviewer [options] [FILE...]: any model OpenSceneGraph's plugins read
// (or the demo's built-in scene) in an OpenGL window, navigated by Vantor
// through the OpenSceneGraph adapter (vantor::osg::Manipulator) with the
// bindings of vantor-demo view.
#include <osgDB/FileNameUtils>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <future>
#include <new>
#include <string>
#include <vector>

#include "DisplayProbe.h"
#include "ViewerArgs.h"
#include "osg/OsgScene.h"
#include "ViewerApp.h"
#include "scene/BuiltinScene.h"
#include "scene/Model.h"

namespace {

// Turns the command line into settings, checks what can be checked cheaply, then loads the scene
// on a second thread while the main thread opens the window. The two meet at the future: the
// loader hands back a group, or null with its reason in a shared error string, and only then does
// the window get the scene. A frame loop follows until the viewer is done or the frame count is
// reached. Exit codes are 2 for bad options or no display, 1 for files, scene, window or
// screenshot, and 3 for host objects that outlive the close.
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
    // The comparison is exact, so callers pass the extension in lower case and without its dot:
    // "glb" matches, "GLB" or ".glb" does not.
    for (const char* e : {"glb", "gltf", "fbx", "obj", "ply", "stl", "3ds", "dae"})
        if (ext == e) return true;
    return false;
}

// Hands the code back unchanged, so that a caller can report and leave main in one statement.
int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "vantor-osgviewer: %s\n", message.c_str());
    return code;
}

// Called on the loader thread when no file was named. On failure it returns null with *pError set,
// which the loader passes on as its own result.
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
    // Holds its own copy of the start time, so the loader thread can call a copy of it too; every
    // time printed counts from the program's start.
    auto seconds = [tStart] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count(); };
    // A negative frame count means no limit; the frame loop tests the sign.
    int width = 960, height = 600, frames = -1;
    bool bOrtho = false, bPrintCamera = false;
    char up = 0;  // 0: each format's own
    bool bHelpShown = false;
    std::string screenshot;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            // Answered as soon as it is met: later arguments are not looked at, and no display is
            // needed.
            std::printf("%s\nkeys and mouse:\n%s", kUsage, osgviewer::BindingsText().c_str());
            return 0;
        } else if (a == "--size") {
            if (i + 1 >= argc || !demo::ReadViewerSize(argv[++i], &width, &height)) return Fail(demo::kViewerSizeError, 2);
        } else if (a == "--frames") {
            if (i + 1 >= argc) return Fail(demo::kViewerFramesMissing, 2);
            if (!demo::ReadViewerFrames(argv[++i], &frames)) return Fail(demo::kViewerFramesError, 2);
        } else if (a == "--up") {
            // The length test also keeps out an empty argument, whose terminating null strchr
            // would find in the list.
            if (i + 1 >= argc || std::strlen(argv[i + 1]) != 1 || !std::strchr("xyzXYZ", argv[i + 1][0]))
                return Fail("--up wants x, y or z", 2);
            // Folded to lower case because the loader compares with 'x', 'y' and 'z' only.
            up = static_cast<char>(std::tolower(static_cast<unsigned char>(argv[++i][0])));
        } else if (a == "--help-overlay") {
            bHelpShown = true;
        } else if (a == "--screenshot") {
            if (i + 1 >= argc || !*argv[i + 1]) return Fail("--screenshot wants an image file name", 2);
            screenshot = argv[++i];
            // Looked up now, so that an extension without a plugin ends the run before anything is
            // loaded, not after the last frame.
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
            // A lone "-" lands here as well, since an option needs more than one character.
            files.push_back(a);
        }
    }

    // No display: one line, before OpenSceneGraph opens anything (it would print its own).
    if (const std::string why = demo::X11Refusal(std::getenv("DISPLAY")); !why.empty())
        return Fail("cannot open a window: " + why, 2);

    // Files are checked first; the scene is then read or built while the window opens.
    for (const std::string& f : files) {
        if (const std::string why = demo::ViewerFileProblem(f); !why.empty()) return Fail(why, 1);
        const std::string ext = osgDB::getLowerCaseFileExtension(f);
        // Only formats outside the demo reader's list need a plugin; the lookup loads its library
        // when it is not loaded yet.
        if (!ReadByDemo(ext) && !osgDB::Registry::instance()->getReaderWriterForExtension(ext))
            return Fail(f + ": no OpenSceneGraph plugin reads ." + ext + " files", 1);
    }
    std::string loadError;
    // files and loadError are captured by reference, so they must be declared before the future:
    // its destructor waits for the loader, also when main returns early. The main thread leaves
    // loadError alone until get() has returned.
    std::future<osg::ref_ptr<osg::Group>> loading = std::async(std::launch::async, [&files, &loadError, up, bPrintCamera, seconds] {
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
                // With up still 0 none of the letters match and the file's own axis is used; --up
                // Z arrives here as 'z' and picks ModelUp::Z.
                load.up = up == 'x' ? refhost::ModelUp::X : up == 'y' ? refhost::ModelUp::Y : up == 'z' ? refhost::ModelUp::Z
                                                                                             : refhost::ModelUp::FromFile;
                std::string error;
                if (!refhost::LoadModel(f, load, scene, &info, &error)) {
                    loadError = f + ": " + error;
                    return osg::ref_ptr<osg::Group>();
                }
                for (const std::string& w : info.Warnings()) std::fprintf(stderr, "vantor-osgviewer: %s: %s\n", f.c_str(), w.c_str());
                // Taken before the conversion, so the two printed times are cumulative: read by
                // 1.2 s and geometry by 1.5 s means 0.3 s of converting.
                const double dRead = seconds();
                // Upright already: the reader turned the model's up axis to +y.
                root->addChild(osghost::MakeFromScene(scene, info.colors, osghost::Shading::Lit).get());
                if (bPrintCamera)
                    std::printf("%s: %u triangles read by %.3f s, OSG geometry by %.3f s\n", f.c_str(), info.nTriangles, dRead, seconds());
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
        // A file can be read without error and still hold nothing to draw; its bounding sphere is
        // then invalid, and there would be nothing to frame the camera on.
        if (!root->getBound().valid()) {
            loadError = "the model holds no geometry";
            return osg::ref_ptr<osg::Group>();
        }
        return root;
    });

    osgviewer::ViewerSettings settings;
    settings.iWidth = width;
    settings.iHeight = height;
    settings.bOrtho = bOrtho;
    settings.bPrintCamera = bPrintCamera;
    settings.bHelpShown = bHelpShown;
    // Capturing reads back the pixels of every frame, so it is switched on only when a screenshot
    // needs them.
    settings.bCapture = !screenshot.empty();
    settings.bVillageHome = files.empty();
    settings.title = files.empty() ? "Vantor on OpenSceneGraph - H for help" : "Vantor on OpenSceneGraph - " + files[0];
    osgviewer::CViewerApp app;
    // The window opens while the scene is read or built.
    std::string error;
    // The result is kept rather than acted on here: the loader has to finish in any case, and its
    // error is reported ahead of the window's.
    const bool bOpen = app.Open(settings, &error);
    osg::ref_ptr<osg::Group> root;
    try {
        // Waits for the loader and rethrows here what was thrown there.
        root = loading.get();
    } catch (const std::bad_alloc&) {
        return Fail("out of memory reading the models", 1);
    }
    if (!root) return Fail(loadError, 1);
    if (!bOpen) return Fail(error, 1);
    if (!app.SetScene(root.get(), &error)) return Fail(error, 1);

    // Must follow SetScene, as Frame does nothing until the text overlay exists.
    app.Frame();
    if (bPrintCamera) std::printf("first frame after %.3f s\n", seconds());
    // This also starts the "moved" lines: Frame compares the camera with the last one printed and
    // stays silent while there is none.
    if (bPrintCamera) app.PrintCamera("start");
    if (frames < 0) std::printf("Vantor on OpenSceneGraph: H shows the key bindings, Esc closes them or quits.\n");
    std::fflush(stdout);
    // The frame drawn above counts, so --frames 3 goes round the loop twice.
    int nFrames = 1;
    while (!app.Done() && (frames < 0 || nFrames < frames)) {
        // With a frame count every pass draws, which keeps the count exact; FrameIfDue may only
        // sleep for a few milliseconds when nothing has changed.
        if (frames >= 0) {
            app.Frame();
            ++nFrames;
        } else {
            (void)app.FrameIfDue();
        }
    }
    // Has to come before Close, which drops the manipulator the camera is read from.
    if (bPrintCamera) app.PrintCamera("end");
    int code = 0;
    // LastFrame is null when no pixels were read, and that counts as a failed write.
    if (!screenshot.empty() && (!app.LastFrame() || !osgDB::writeImageFile(*app.LastFrame(), screenshot)))
        code = Fail("cannot write the screenshot " + screenshot, 1);
    // Close returns the number of host objects still alive; code 3 replaces a screenshot failure's
    // 1 when both happen.
    if (app.Close() != 0) code = Fail("host references still held at exit", 3);
    return code;
}
