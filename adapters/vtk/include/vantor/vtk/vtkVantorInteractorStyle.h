// vtkVantorInteractorStyle: Vantor's navigation as a VTK interactor style.
//
//   vtkNew<vtkVantorInteractorStyle> style;
//   interactor->SetInteractorStyle(style);
//
// The style creates the component (the Vantor library it links), hosts it with
// the host kit (vantor/kit) over the renderer it navigates, and forwards the
// interactor's events through the kit's input table (DefaultBindings: left
// drag orbits as a turntable, right or ctrl+left drag pans, middle drag zooms,
// shift+left drag zooms to a rectangle, the wheel zooms toward the pointer, a
// double click seeks, and the keys of the table).
//
// - Renderer: the default renderer when one is set (SetDefaultRenderer), else
//   the first renderer of the interactor's window.
// - Camera: the renderer's active vtkCamera, both ways: position, focal point
//   (the orbit centre), view up, the vertical view angle and, in parallel
//   projection, the parallel scale (half the view height). A camera changed by
//   the application is read back at the next call; every change the component
//   makes resets the clipping range to the visible props.
// - Picks: the ray through the pixel's centre; the triangles of visible poly
//   data (polygons fanned, strips split) through Vantor's BVH over their world
//   corners, one per actor, rebuilt when the data or the actor's placement
//   changes; other data sets through a vtkCellPicker with a
//   vtkStaticCellLocator each; the nearest hit, its geometric normal turned
//   away from the viewer. What was drawn last is picked: a prop's pipeline is
//   brought up to date only before its first pick.
// - Bounds: vtkRenderer::ComputeVisiblePropBounds.
// - Overlay: the crosshair, the pivot rings and the zoom band are vtkActor2D
//   lines (vtkPolyDataMapper2D) in the renderer.
// - Time: the host-driven clock when the component has one; frames are
//   rendered on demand, and a repeating interactor timer (CreateRepeatingTimer)
//   runs while something moves without input (transitions, inertia, held
//   keys), so an idle view costs nothing.
// - Keys: the table's rows; its window rows (walk, turn, pitch, roll, fly,
//   collision, terrain, acceleration, projection, bookmarks) are handled here;
//   help, print camera and Esc go to the host command callback (Esc without
//   one ends the interactor's loop).
//
// No exception leaves the style's event handlers; a component that cannot be
// created leaves the style inert (GetComponent() is null).
#pragma once

#include <vtkInteractorStyle.h>

#include <functional>

#include "vantor/vantor.h"

namespace vantor {
namespace kit {
class CameraHost;
class InputMap;
}  // namespace kit
}  // namespace vantor

class vtkRenderer;

class vtkVantorInteractorStyle : public vtkInteractorStyle {
public:
    static vtkVantorInteractorStyle* New();
    vtkTypeMacro(vtkVantorInteractorStyle, vtkInteractorStyle)
    void PrintSelf(ostream& os, vtkIndent indent) override;

    // Binds a component of one's own (any of its interfaces) instead of the
    // one the style creates; null goes back to the style's own.
    HRESULT SetComponent(IUnknown* pVantor);
    // The bound component (borrowed), null when none could be made.
    IVantor2* GetComponent();
    // The host the component is bound to (borrowed), for direct calls.
    vantor::kit::CameraHost* GetCameraHost();
    vantor::kit::InputMap* GetInputMap();
    // The renderer navigated now (see above); null before an interactor is set.
    vtkRenderer* GetNavigatedRenderer();

    // Called with a window row of the input table the style leaves to the
    // application (kHostHelp, kHostPrintCamera, kHostEscape), and after any
    // other row it handled (with its code), so a viewer can show a message.
    void SetHostCommandCallback(std::function<void(int iCommand, const char* pMessage)> callback);

    // Whether the component wants frames without input.
    bool IsAnimating();
    // Renders one frame dSeconds after the previous one and advances the
    // component's clock by it (what the style's timer does).
    void Tick(double dSeconds);
    // The distance walked per second with W/S, in world units; 0 (default): a
    // tenth of the visible props' diagonal.
    void SetWalkSpeed(double dUnitsPerSecond);

    void OnMouseMove() override;
    void OnLeftButtonDown() override;
    void OnLeftButtonUp() override;
    void OnMiddleButtonDown() override;
    void OnMiddleButtonUp() override;
    void OnRightButtonDown() override;
    void OnRightButtonUp() override;
    void OnLeftButtonDoubleClick() override;
    void OnMouseWheelForward() override;
    void OnMouseWheelBackward() override;
    void OnKeyPress() override;
    void OnKeyRelease() override;
    void OnChar() override;
    void OnTimer() override;
    void OnConfigure() override;

    void SetInteractor(vtkRenderWindowInteractor* pInteractor) override;

    class Impl;

protected:
    vtkVantorInteractorStyle();
    ~vtkVantorInteractorStyle() override;

private:
    vtkVantorInteractorStyle(const vtkVantorInteractorStyle&) = delete;
    void operator=(const vtkVantorInteractorStyle&) = delete;

    Impl* m_pImpl;
};
