// vantor-vtkviewer [options] [FILE...]: models in a VTK window, navigated by
// Vantor through vtkVantorInteractorStyle. PLY, OBJ, STL and glTF go through
// VTK's readers; every other format the shared model loading reads (Assimp's
// formats) comes in as the reference host's triangles; no file: the demo's
// built-in scene.
#include <vtkActor.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCompositeDataGeometryFilter.h>
#include <vtkGLTFReader.h>
#include <vtkNew.h>
#include <vtkOBJReader.h>
#include <vtkPLYReader.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkSTLReader.h>
#include <vtkSmartPointer.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>
#include <vtkTransform.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DisplayProbe.h"
#include "ViewerArgs.h"
#include "VtkScene.h"
#include "scene/BuiltinScene.h"
#include "scene/Model.h"
#include "text/ViewText.h"
#include "vantor/kit/CameraHost.h"
#include "vantor/kit/InputMap.h"
#include "vantor/vtk/vtkVantorInteractorStyle.h"

namespace {

const char kUsage[] =
    "usage: vantor-vtkviewer [--size WxH] [--ortho] [--print-camera] [--frames N] [--up x|y|z] [FILE...]\n"
    "  FILE            a model: PLY, OBJ, STL and glTF through VTK's readers, the other formats\n"
    "                  of vantor-demo (FBX, 3DS, COLLADA, ...) through its model loading;\n"
    "                  several are shown together; none: the demo's built-in scene\n"
    "  --size WxH      window size in pixels (default 960x600)\n"
    "  --ortho         start with an orthographic projection\n"
    "  --print-camera  print the camera after every change made by input\n"
    "  --frames N      render N frames and quit (for scripts)\n"
    "  --up x|y|z      the models' up axis (default: the file's, else y)\n";

// Hands the code back so that a caller can print and leave in one return statement. main uses 2
// for bad arguments or no display, 1 for files, memory or the component, and 3 for references left
// at exit.
int Fail(const std::string& message, int code) {
    std::fprintf(stderr, "vantor-vtkviewer: %s\n", message.c_str());
    return code;
}

// The text after the last dot in lower case, or empty when there is none. A dot in a directory
// name does not count: "dir/Part.STL" gives "stl", "a.b/model" gives "".
std::string LowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = path.substr(dot + 1);
    // The cast to unsigned char matters for non-ASCII bytes: tolower is undefined for negative
    // values other than EOF.
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// A file VTK reads itself: its triangles, or null with *pError set.
vtkSmartPointer<vtkPolyData> ReadWithVtk(const std::string& path, const std::string& ext, std::string* pError) {
    vtkSmartPointer<vtkPolyData> out;
    // VTK prints its readers' failures itself; this viewer says it in one line.
    vtkObject::GlobalWarningDisplayOff();
    if (ext == "ply") {
        vtkNew<vtkPLYReader> r;
        r->SetFileName(path.c_str());
        r->Update();
        out = r->GetOutput();
    } else if (ext == "obj") {
        vtkNew<vtkOBJReader> r;
        r->SetFileName(path.c_str());
        r->Update();
        out = r->GetOutput();
    } else if (ext == "stl") {
        vtkNew<vtkSTLReader> r;
        r->SetFileName(path.c_str());
        r->Update();
        out = r->GetOutput();
    } else {
        // Reached with gltf and glb, as main calls this function only for extensions that
        // ReadByVtk accepts. The reader's output is a tree of blocks, so the geometry filter
        // merges their surfaces into the one poly data the caller wants.
        vtkNew<vtkGLTFReader> r;
        r->SetFileName(path.c_str());
        vtkNew<vtkCompositeDataGeometryFilter> merge;
        merge->SetInputConnection(r->GetOutputPort());
        merge->Update();
        out = merge->GetOutput();
    }
    // Switched on again before the check below, so that both ways out leave VTK's messages
    // enabled.
    vtkObject::GlobalWarningDisplayOn();
    // Strips count as well as polygons. A file that holds just points or lines is reported as
    // unreadable, since it would show no surface.
    if (!out || out->GetNumberOfPolys() + out->GetNumberOfStrips() == 0) {
        *pError = path + ": cannot read it (damaged, not a ." + ext + " file, or no triangles)";
        return nullptr;
    }
    return out;
}

// Keep this in step with the branches of ReadWithVtk: an extension added here without a branch
// there would go to the glTF reader.
bool ReadByVtk(const std::string& ext) { return ext == "ply" || ext == "obj" || ext == "stl" || ext == "gltf" || ext == "glb"; }

// The modes the status line and the messages report (the style keeps its own).
struct Modes {
    // main's command callback flips these when the matching command arrives, and nothing reads
    // them back from the style, so their start values have to agree with the modes the style
    // starts in.
    bool bFly = false, bCollision = false, bAccel = true, bTerrain = false;
};

// The terrain height the component keeps, when it has one.
bool AboveGround(vtkVantorInteractorStyle* style, double* pAbove) {
    vantor::ComPtr<INavTerrain> terrain;
    float h = 0.0f;
    // Without a component, without INavTerrain or without a positive height there is no ground to
    // report, and *pAbove stays untouched. The negated comparison turns away NaN too.
    if (!style->GetComponent() || FAILED(vantor::QueryTo(style->GetComponent(), terrain)) ||
        FAILED(terrain->GetAboveHeight(&h)) || !(h > 0.0f))
        return false;
    *pAbove = h;
    return true;
}

// The status line of vantor-demo's view.
std::string StatusText(vtkVantorInteractorStyle* style, const Modes& m, const std::string& unit,
                       demo::CFrameMeter& frames, double now) {
    const vantor::kit::Camera& c = style->GetCameraHost()->CurrentCamera();
    demo::StatusInfo s;
    s.bOrthographic = c.projection != vantor::kit::Projection::Perspective;
    s.dDistance = vantor::kit::GetDistance(c);
    s.unit = unit;
    s.bFly = m.bFly;
    s.bTerrain = m.bTerrain;
    if (m.bTerrain) s.bGround = AboveGround(style, &s.dAbove);
    // The meter judges by the time passed in, so the text can change from drawing to idle although
    // no new frame came.
    s.bDrawing = frames.MsPerFrame(now, &s.dMsPerFrame);
    // Both stay 0 when the component has no IVantor3, which reads as no sequence views.
    INT nViews = 0, iView = 0;
    vantor::ComPtr<IVantor3> v3;
    if (style->GetComponent() && SUCCEEDED(vantor::QueryTo(style->GetComponent(), v3))) {
        (void)v3->NumSequenceViews(&nViews);
        (void)v3->SequenceView(&iView);
    }
    s.nViews = nViews;
    s.iView = iView;
    s.bCollision = m.bCollision;
    s.bAccel = m.bAccel;
    // Taken as on when there is no component to ask.
    LONG bAnimate = 1;
    if (style->GetComponent()) (void)style->GetComponent()->GetInterpolateCameraEnabled(&bAnimate);
    s.bAnimate = bAnimate != 0;
    return demo::StatusText(s);
}

void PrintCamera(vtkVantorInteractorStyle* style, const char* why) {
    const vantor::kit::Camera& c = style->GetCameraHost()->CurrentCamera();
    float up[3];
    // The up direction printed is the axis GetAxes works out from the camera, not the stored up
    // field.
    vantor::kit::GetAxes(c, nullptr, up, nullptr);
    std::printf("camera %s eye %.4f %.4f %.4f target %.4f %.4f %.4f up %.4f %.4f %.4f distance %.4f\n", why, c.eye[0],
                c.eye[1], c.eye[2], c.target[0], c.target[1], c.target[2], up[0], up[1], up[2],
                vantor::kit::GetDistance(c));
    // Output to a pipe is block buffered, so without the flush a script would get the line late.
    std::fflush(stdout);
}

// Seconds on a steady clock, which does not jump when the wall clock is set. The starting point
// means nothing; use differences.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

int main(int argc, char** argv) {
    // A negative nFrames means an interactive session; --frames replaces it with the count to
    // draw.
    int width = 960, height = 600, nFrames = -1;
    bool bOrtho = false, bPrintCamera = false;
    refhost::ModelUp up = refhost::ModelUp::FromFile;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::printf("%s\nkeys and mouse:\n%s", kUsage,
                        vantor::kit::BindingsText(vantor::kit::DefaultBindings()).c_str());
            return 0;
        } else if (a == "--size") {
            // The bounds test comes first, so ++i steps onto a value only when there is one. The
            // other options with a value follow the same order.
            if (i + 1 >= argc || !demo::ReadViewerSize(argv[++i], &width, &height)) return Fail(demo::kViewerSizeError, 2);
        } else if (a == "--frames") {
            if (i + 1 >= argc) return Fail(demo::kViewerFramesMissing, 2);
            if (!demo::ReadViewerFrames(argv[++i], &nFrames)) return Fail(demo::kViewerFramesError, 2);
        } else if (a == "--up") {
            if (i + 1 >= argc || !refhost::ParseModelUp(argv[++i], &up)) return Fail("--up wants x, y or z", 2);
        } else if (a == "--ortho") {
            bOrtho = true;
        } else if (a == "--print-camera") {
            bPrintCamera = true;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not come here, because the test asks for more than one character; it
            // is taken as a file name.
            std::fprintf(stderr, "vantor-vtkviewer: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else {
            files.push_back(a);
        }
    }

    // No display: one line, before VTK opens anything (it would print its own).
    if (const std::string why = demo::X11Refusal(std::getenv("DISPLAY")); !why.empty())
        return Fail("cannot open a window: " + why, 2);

    // Every name is checked before the first model is loaded, so a mistake in the last one is
    // reported without waiting for the others.
    for (const std::string& f : files) {
        if (const std::string why = demo::ViewerFileProblem(f); !why.empty()) return Fail(why, 1);
    }

    std::vector<vtkSmartPointer<vtkActor>> actors;
    // Wraps poly data in an actor and keeps it in the list, which goes to the renderer later. With
    // bCellColors the data's cell scalars are the colours; otherwise the whole actor is light
    // grey.
    auto addActor = [&](vtkPolyData* data, bool bCellColors) {
        vtkNew<vtkPolyDataMapper> mapper;
        mapper->SetInputData(data);
        if (bCellColors) {
            mapper->SetScalarModeToUseCellData();
            // The scalars are finished RGB bytes; direct mode uses them as they are instead of
            // sending them through a lookup table.
            mapper->SetColorModeToDirectScalars();
        } else {
            // Scalars that came with the file would otherwise be mapped to colours and hide the
            // grey set below.
            mapper->ScalarVisibilityOff();
        }
        auto actor = vtkSmartPointer<vtkActor>::New();
        actor->SetMapper(mapper);
        if (!bCellColors) actor->GetProperty()->SetColor(0.8, 0.8, 0.78);
        actors.push_back(actor);
        return actor;
    };
    std::vector<std::string> warnings;
    // Lengths carry a unit only where every file names the same one (glTF: metres).
    std::vector<std::string> units;
    // Both branches push one entry to units, so units runs parallel to files and units[0] exists
    // whenever a file was given.
    for (const std::string& f : files) {
        const std::string ext = LowerExtension(f);
        if (ReadByVtk(ext)) {
            units.push_back(ext == "gltf" || ext == "glb" ? "m" : "");
            std::string error;
            vtkSmartPointer<vtkPolyData> data = ReadWithVtk(f, ext, &error);
            if (!data) return Fail(error, 1);
            vtkSmartPointer<vtkActor> actor = addActor(data, false);
            // Turned so that the chosen up axis is +y; glTF is y-up, the others are taken as y-up.
            vtkNew<vtkTransform> turn;
            // Turning by -90 degrees about x takes +z to +y, and by 90 degrees about z takes +x to
            // +y. With Y or FromFile the transform stays the identity.
            if (up == refhost::ModelUp::Z) turn->RotateX(-90);
            if (up == refhost::ModelUp::X) turn->RotateZ(90);
            actor->SetUserTransform(turn);
        } else {
            refhost::CScene scene;
            refhost::ModelInfo info;
            refhost::ModelLoadOptions options;
            // This loader gets the up axis itself, so the actor needs no turn as in the branch
            // above.
            options.up = up;
            std::string error;
            if (!refhost::LoadModel(f, options, scene, &info, &error)) return Fail(f + ": " + error, 1);
            units.push_back(info.units);
            for (const std::string& w : info.Warnings()) warnings.push_back(f + ": " + w);
            vtkSmartPointer<vtkPolyData> data = vtkhost::SceneToPolyData(scene, &info.colors);
            if (!data) return Fail("out of memory converting " + f, 1);
            addActor(data, true);
        }
    }
    if (files.empty()) {
        refhost::CScene scene;
        refhost::BuiltinSceneInfo info;
        if (FAILED(refhost::BuildBuiltinScene(scene, &info))) return Fail("out of memory building the built-in scene", 1);
        vtkSmartPointer<vtkPolyData> data = vtkhost::SceneToPolyData(scene, &info.colors);
        if (!data) return Fail("out of memory building the built-in scene", 1);
        addActor(data, true);
    }
    // Held back until all models are loaded, so a failed load prints its error alone.
    for (const std::string& w : warnings) std::fprintf(stderr, "vantor-vtkviewer: %s\n", w.c_str());
    // The unit carries its leading space so that it can be appended to a number: "mm" becomes "
    // mm", and no unit stays empty.
    std::string unit = files.empty() ? " m" : units[0].empty() ? "" : " " + units[0];
    // One differing file is enough to drop the unit: "m" with "mm", or "m" with an empty one,
    // shows bare numbers. Without files the list is empty and " m" stays.
    for (const std::string& u : units)
        if (u != units[0]) unit.clear();

    // The block below exists for its closing brace: window, interactor and style are destroyed
    // there, so the count of live host objects after it no longer includes those they held.
    int code = 0;
    {
        vtkNew<vtkRenderer> renderer;
        renderer->SetBackground(0.62, 0.72, 0.85);
        for (auto& a : actors) renderer->AddActor(a);
        vtkNew<vtkRenderWindow> window;
        window->SetSize(width, height);
        window->AddRenderer(renderer);
        window->SetWindowName(files.empty() ? "Vantor on VTK - H for help" : ("Vantor on VTK - " + files[0]).c_str());
        vtkNew<vtkRenderWindowInteractor> interactor;
        interactor->SetRenderWindow(window);
        vtkNew<vtkVantorInteractorStyle> style;
        // The style's constructor does not report a failed component, so it has to be asked for
        // here before anything uses it.
        if (!style->GetComponent()) return Fail("cannot create or bind the Vantor component", 1);
        interactor->SetInteractorStyle(style);  // the one line a VTK application writes

        // The status line, a message box at the top, the help overlay.
        vtkNew<vtkTextActor> status, message, help;
        status->GetTextProperty()->SetFontSize(14);
        status->GetTextProperty()->SetColor(0.88, 0.89, 0.92);
        status->GetTextProperty()->SetBackgroundColor(0.11, 0.12, 0.15);
        status->GetTextProperty()->SetBackgroundOpacity(1.0);
        status->SetPosition(4, 4);
        message->GetTextProperty()->SetFontSize(16);
        message->GetTextProperty()->SetBackgroundColor(0.11, 0.12, 0.15);
        message->GetTextProperty()->SetBackgroundOpacity(0.85);
        message->GetTextProperty()->SetVerticalJustificationToTop();
        // Normalized coordinates together with top justification keep the box near the upper edge
        // when the window is resized, and more lines grow downward. The help text below is placed
        // in the same way.
        message->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
        message->SetPosition(0.02, 0.97);
        help->GetTextProperty()->SetFontSize(13);
        help->GetTextProperty()->SetFontFamilyToCourier();
        help->GetTextProperty()->SetBackgroundColor(0.0, 0.0, 0.0);
        help->GetTextProperty()->SetBackgroundOpacity(0.75);
        help->GetTextProperty()->SetVerticalJustificationToTop();
        help->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
        help->SetPosition(0.03, 0.95);
        help->SetInput(demo::HelpText("Vantor on VTK: keys and mouse (H to close)", demo::ViewHelpRows()).c_str());
        help->VisibilityOff();
        message->VisibilityOff();
        renderer->AddActor2D(status);
        renderer->AddActor2D(message);
        renderer->AddActor2D(help);

        Modes modes;
        bool bQuit = false;
        // A time on the scale of Now(), in seconds.
        double dMessageUntil = 0;
        // Shows a text for three seconds. A new text replaces the one on screen and starts the
        // time again. It does not draw; the command callback renders after the switch, and a frame
        // or the refresh timer hides the box later.
        auto say = [&](const std::string& text) {
            message->SetInput(text.c_str());
            message->VisibilityOn();
            dMessageUntil = Now() + 3.0;
            if (bPrintCamera) std::printf("message %s\n", text.c_str());
        };
        style->SetHostCommandCallback([&](int iCommand, const char* text) {
            switch (iCommand) {
            case vantor::kit::kHostHelp:
                help->SetVisibility(!help->GetVisibility());
                // Read after the toggle, so the line names the new state.
                std::printf(help->GetVisibility() ? "help shown\n" : "help hidden\n");
                break;
            case vantor::kit::kHostPrintCamera: PrintCamera(style, "now"); break;
            case vantor::kit::kHostEscape:
                // Esc closes the help first; with the help closed it quits. bQuit ends the counted
                // loop of --frames, and TerminateApp ends the interactive event loop.
                if (help->GetVisibility()) {
                    help->VisibilityOff();
                } else {
                    bQuit = true;
                    interactor->TerminateApp();
                }
                break;
            // The messages of vantor-demo's view for the modes the style switched.
            case vantor::kit::kHostFly:
                modes.bFly = !modes.bFly;
                say(demo::FlyMessage(modes.bFly));
                break;
            case vantor::kit::kHostCollision: {
                modes.bCollision = !modes.bCollision;
                // Passed to the message as the distance kept; it stays 0 if the component writes
                // nothing.
                float d = 0.0f;
                (void)style->GetComponent()->GetCollisionMinDistance(&d);
                say(demo::CollisionMessage(modes.bCollision, d, unit));
                break;
            }
            case vantor::kit::kHostAccel:
                modes.bAccel = !modes.bAccel;
                say(demo::AccelMessage(modes.bAccel));
                break;
            case vantor::kit::kHostTerrain: {
                modes.bTerrain = !modes.bTerrain;
                double above = 0.0;
                // The ground is asked for only when the mode was just switched on, so above stays
                // 0 when it goes off.
                const bool bGround = modes.bTerrain && AboveGround(style, &above);
                say(demo::TerrainMessage(modes.bTerrain, bGround, above, unit));
                break;
            }
            case vantor::kit::kHostProjection: break;  // the status line says it
            case vantor::kit::kHostSaveBookmark:
                // The bookmark arrives as the command's text; null or empty means that the
                // component gave none.
                if (text && *text) {
                    std::printf("bookmark %s\n", text);
                    say("bookmark printed to the terminal");
                } else {
                    say("GetBookmark failed");
                }
                break;
            default:
                // Commands not named above are shown by their text. One without text says nothing
                // but still reaches the redraw below, which brings the status line up to date.
                if (text && *text) say(text);
                break;
            }
            std::fflush(stdout);
            interactor->Render();
        });
        // Each frame: the renderer's time for it (vantor-demo's "ms per frame");
        // before it, the status line and the message's time; with --print-camera,
        // the camera once it changed and the status line once it changed.
        demo::CFrameMeter frames;
        std::string lastCamera, shownStatus;
        double dFrameStart = 0.0;
        bool bOverlayOnly = false;  // a redraw of the status line alone is not a frame of the scene
        // Builds the line again and returns true only when it differs from the one shown. Both the
        // frame start and the refresh timer call it, and the timer uses the answer to decide
        // whether a redraw is worth it.
        auto updateStatus = [&](double now) {
            const std::string text = StatusText(style, modes, unit, frames, now);
            if (text == shownStatus) return false;
            shownStatus = text;
            status->SetInput(text.c_str());
            if (bPrintCamera) {
                std::printf("status %s\n", text.c_str());
                std::fflush(stdout);
            }
            return true;
        };
        // VTK's callback is a plain function with a void pointer, which cannot hold a capturing
        // lambda. The two functions therefore travel by the address of this struct, which has to
        // outlive the observers.
        struct Frame {
            std::function<void()> start, end;
        } frame;
        frame.start = [&] {
            dFrameStart = Now();
            updateStatus(dFrameStart);
            if (message->GetVisibility() && dFrameStart > dMessageUntil) message->VisibilityOff();
            if (bPrintCamera) {
                const vantor::kit::Camera& c = style->GetCameraHost()->CurrentCamera();
                char key[256];
                // The camera is compared as printed text, so movements below the fourth decimal do
                // not count as a change.
                std::snprintf(key, sizeof key, "%.4f %.4f %.4f %.4f %.4f %.4f %d", c.eye[0], c.eye[1], c.eye[2],
                              c.target[0], c.target[1], c.target[2], static_cast<int>(c.projection));
                if (lastCamera != key) {
                    // The first frame just stores its key; that camera is printed by the "start"
                    // line.
                    if (!lastCamera.empty()) PrintCamera(style, "input");
                    lastCamera = key;
                }
            }
        };
        frame.end = [&] {
            // Measures from the renderer's StartEvent to its EndEvent. Redraws made for the
            // overlay alone are left out.
            if (!bOverlayOnly) frames.Drawn(Now(), Now() - dFrameStart);
        };
        vtkNew<vtkCallbackCommand> beforeFrame, afterFrame;
        beforeFrame->SetClientData(&frame);
        beforeFrame->SetCallback([](vtkObject*, unsigned long, void* p, void*) { static_cast<Frame*>(p)->start(); });
        afterFrame->SetClientData(&frame);
        afterFrame->SetCallback([](vtkObject*, unsigned long, void* p, void*) { static_cast<Frame*>(p)->end(); });
        renderer->AddObserver(vtkCommand::StartEvent, beforeFrame);
        renderer->AddObserver(vtkCommand::EndEvent, afterFrame);

        interactor->Initialize();
        IVantor2* v = style->GetComponent();
        vtkCamera* camera = renderer->GetActiveCamera();
        if (files.empty()) {
            // The demo's home view of the village.
            camera->SetPosition(170, 75, 215);
            camera->SetFocalPoint(0, 4, 0);
            camera->SetViewUp(0, 1, 0);
            camera->SetViewAngle(45);
            (void)v->SetInterpolateCameraEnabled(1);
        } else {
            camera->SetViewAngle(45);
            // ViewAll starts from this direction: the eye at (0, 0.5, 1) looks down at the origin
            // by atan(0.5), about 27 degrees. Interpolation is off around the call and on again
            // for the user's own moves.
            camera->SetPosition(0, 0.5, 1);
            camera->SetFocalPoint(0, 0, 0);
            camera->SetViewUp(0, 1, 0);
            (void)v->SetInterpolateCameraEnabled(0);
            (void)v->ViewAll();
            (void)v->SetInterpolateCameraEnabled(1);
        }
        if (bOrtho) {
            // VTK's parallel scale is half the visible height, here the height the perspective
            // view shows at the focal point: distance times the tangent of half the view angle.
            // With 45 degrees and distance 100 that is about 41.4.
            camera->SetParallelScale(camera->GetDistance() * std::tan(camera->GetViewAngle() * 3.14159265358979 / 360.0));
            camera->ParallelProjectionOn();
        }
        renderer->ResetCameraClippingRange();
        vantor::ComPtr<IVantor4> v4;
        // Called after position and projection are settled, so that the home view is the view the
        // user starts with.
        if (SUCCEEDED(vantor::QueryTo(v, v4))) (void)v4->SetHomeView();
        PrintCamera(style, "start");
        interactor->Render();
        // Without --frames the event loop runs until the user quits; with it, frames are stepped
        // here and no events are waited for.
        if (nFrames < 0) {
            std::printf("Vantor on VTK: H shows the key bindings, Esc quits.\n");
            std::fflush(stdout);
            // Four times a second the status line (it turns to idle once frames
            // stop) and the message's time, redrawn only when they changed; the
            // style never sees this timer.
            struct Refresh {
                // Carries the function and its command through VTK's void pointer, as Frame does
                // above. The command is needed to set its abort flag.
                std::function<void(int)> f;
                vtkCommand* pCommand = nullptr;
            } refresh;
            const int iRefreshTimer = interactor->CreateRepeatingTimer(250);
            refresh.f = [&](int iTimer) {
                // Ticks with another id, such as the style's frame timer, pass on untouched. The
                // abort flag is set for this timer alone and stops the event before observers of
                // lower priority.
                if (iTimer != iRefreshTimer) return;
                refresh.pCommand->AbortFlagOn();
                const double now = Now();
                const bool bMessageGone = message->GetVisibility() && now > dMessageUntil;
                // updateStatus stands first because it also sets the new text; it has to run even
                // when an expired message already calls for a redraw.
                if (!updateStatus(now) && !bMessageGone) return;
                // Without this mark the redraw would be metered as a scene frame, and the refresh
                // itself could keep the status from turning idle. The expired message is hidden by
                // frame.start during the render.
                bOverlayOnly = true;
                interactor->Render();
                bOverlayOnly = false;
            };
            vtkNew<vtkCallbackCommand> onTimer;
            onTimer->SetClientData(&refresh);
            // For a TimerEvent the call data points to the timer's id.
            onTimer->SetCallback([](vtkObject*, unsigned long, void* p, void* call) {
                auto* self = static_cast<Refresh*>(p);
                if (call) self->f(*static_cast<int*>(call));
            });
            refresh.pCommand = onTimer;
            // Ahead of the style's own observer, which would take it for its frame timer.
            interactor->AddObserver(vtkCommand::TimerEvent, onTimer, 1.0f);
            // Blocks until TerminateApp. The observer and timer go right after it, since refresh
            // leaves scope at the end of this branch.
            interactor->Start();
            interactor->RemoveObserver(onTimer);
            interactor->DestroyTimer(iRefreshTimer);
        } else {
            // Starts at 1 because the Render above drew the first frame: --frames 3 makes two
            // ticks. The fixed step of 1/60 second passes the same animation time on slow and fast
            // machines.
            for (int i = 1; i < nFrames && !bQuit; ++i) style->Tick(1.0 / 60);
        }
        if (bPrintCamera) PrintCamera(style, "end");
        // The observers point at frame on this stack, so they are taken off before it goes.
        renderer->RemoveObserver(beforeFrame);
        renderer->RemoveObserver(afterFrame);
        interactor->SetInteractorStyle(nullptr);
    }
    if (vantor::kit::CameraHost::LiveObjects() != 0) code = Fail("host references still held at exit", 3);
    return code;
}
