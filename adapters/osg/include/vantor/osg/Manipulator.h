// vantor::osg::Manipulator: Vantor's navigation as an osgGA camera manipulator.
//
//   viewer.setCameraManipulator(new vantor::osg::Manipulator);
//
// A manipulator, not an event handler: an osgViewer view owns one camera
// manipulator, hands it the scene (setNode), its home position and every event,
// and reads the view matrix from it each frame (getInverseMatrix), so the
// navigation neither fights the viewer's default trackball nor writes the
// camera behind the viewer's back.
//
// The manipulator creates the component (the Vantor library it links), hosts it
// with the host kit (vantor/kit) over its own camera value, and forwards the
// events through the kit's input table (DefaultBindings: left drag orbits as a
// turntable, right or ctrl+left drag pans, middle drag zooms, shift+left drag
// zooms to a rectangle, the wheel zooms toward the pointer, a double click
// seeks, and the keys of the table). A second left press within 0.4 s and 4
// pixels of the first is a double click too: OSG's X11 window reports none.
//
// - Camera: eye, target (the orbit centre) and up are the manipulator's; the
//   viewer reads them as the view matrix. The vertical field of view, or the
//   orthographic view height, is read from and written to the projection
//   matrix of the view's camera; the viewport is the camera's. A matrix set by
//   the application (setByMatrix, home) keeps the target's distance.
// - Picks: the ray through the pixel's centre, with
//   osgUtil::LineSegmentIntersector over the scene node; geometries without a
//   KdTree get one first (osg::KdTreeBuilder), so a pick costs microseconds,
//   not milliseconds. The normal is the geometric one, turned away from the viewer.
// - Bounds: the scene node's (osg::ComputeBoundsVisitor).
// - Overlay: the crosshair, the pivot rings and the zoom band are HUD lines: a
//   post-render camera kept as a child of the view's camera.
// - Time: the host-driven clock; each FRAME event advances the component by
//   the time since the last one. While something moves without input
//   (transitions, inertia, held keys) the manipulator asks for frames, so a
//   viewer run on demand works too.
// - Keys: the table's rows; its window rows (walk, turn, pitch, roll, fly,
//   collision, terrain, acceleration, projection, bookmarks) are handled here;
//   help, print camera and Esc go to the host command callback (Esc is
//   otherwise the viewer's own: it ends the viewer). The callback also hears
//   the table's toggles the component performs (command 0, with a message
//   saying the new state).
// - Crosshair: while it is shown, it follows the pointer.
//
// No exception leaves the manipulator's methods; a component that cannot be
// created leaves the manipulator inert (GetComponent() is null).
#pragma once

#include <osgGA/CameraManipulator>

#include <functional>

#include "vantor/vantor.h"

namespace vantor {
namespace kit {
class CameraHost;
class InputMap;
struct InputSettings;
}  // namespace kit

namespace osg {

class Manipulator : public osgGA::CameraManipulator {
public:
    Manipulator();

    const char* className() const override { return "VantorManipulator"; }

    // Binds a component of one's own (any of its interfaces) instead of the
    // one the manipulator creates; null goes back to a new one of its own.
    HRESULT SetComponent(IUnknown* pVantor);
    // The bound component (borrowed), null when none could be made.
    IVantor2* GetComponent() const;
    // The host the component is bound to (borrowed), for direct calls.
    vantor::kit::CameraHost* GetCameraHost() const;
    vantor::kit::InputMap* GetInputMap() const;

    // Called with a window row of the input table the manipulator leaves to
    // the application (kHostHelp, kHostPrintCamera, kHostEscape), and after any
    // other row it handled (with its code), so a viewer can show a message.
    void SetHostCommandCallback(std::function<void(int iCommand, const char* pMessage)> callback);

    // The input mapping's settings (wheel factor, taps, the band's zoom
    // point); a drag in progress ends.
    void SetInputSettings(const vantor::kit::InputSettings& settings);
    // Orthographic or perspective projection, as the table's O key does: the
    // orthographic view height shows the target's plane as the perspective did.
    void SetOrthographic(bool bOrthographic);

    // Whether the component wants frames without input.
    bool IsAnimating() const;
    // The distance walked per second with W/S, in world units; 0 (default): a
    // tenth of the scene's diagonal.
    void SetWalkSpeed(double dUnitsPerSecond);

    // ---- osgGA::CameraManipulator -------------------------------------------------
    void setByMatrix(const ::osg::Matrixd& matrix) override;
    void setByInverseMatrix(const ::osg::Matrixd& matrix) override;
    ::osg::Matrixd getMatrix() const override;
    ::osg::Matrixd getInverseMatrix() const override;
    void setNode(::osg::Node* pNode) override;
    const ::osg::Node* getNode() const override;
    ::osg::Node* getNode() override;
    void home(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    void home(double dTime) override;
    void init(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
    bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;

    class Impl;

protected:
    ~Manipulator() override;

private:
    Manipulator(const Manipulator&) = delete;
    Manipulator& operator=(const Manipulator&) = delete;

    Impl* m_pImpl;
};

}  // namespace osg
}  // namespace vantor
