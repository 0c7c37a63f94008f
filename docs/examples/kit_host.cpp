// Host Vantor in 30 lines. A toy engine (a camera, and a unit sphere at the
// origin picked by a ray) gives the host kit its camera and its pick; the kit
// implements every host interface over them. The program creates the
// component, binds it, turns the wheel once through the kit's input mapping,
// reports the frame it drew, and ends with every host object released (exit
// status 0).
#include <cmath>

#include "vantor/kit/CameraHost.h"
#include "vantor/kit/InputMap.h"

// What the engine gives: the camera it draws with, and the surface under a pixel.
vantor::kit::Engine ToyEngine(vantor::kit::Camera& camera) {
    vantor::kit::Engine e;
    e.pCamera = &camera;
    e.pick = [](const vantor::kit::Camera& c, LONG x, LONG y, vantor::kit::Hit* pHit) {
        float o[3], d[3];  // the ray through the pixel's centre (d is a unit vector)
        if (!vantor::kit::PixelRay(c, x + 0.5, y + 0.5, o, d)) return false;
        const float b = o[0] * d[0] + o[1] * d[1] + o[2] * d[2], q = b * b - (o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - 1);
        const float t = q < 0 ? -1 : -b - std::sqrt(q);  // the nearer hit, if any in front
        for (int i = 0; i < 3 && t >= 0; ++i) pHit->point[i] = pHit->normal[i] = o[i] + t * d[i];
        return t >= 0;
    };
    return e;
}

int main() {
    {
        vantor::kit::Camera camera;
        vantor::kit::CameraHost host(ToyEngine(camera));
        vantor::ComPtr<IClassFactory> pFactory;
        vantor::ComPtr<IVantor> pNav;
        if (FAILED(DllGetClassObject(CLSID_Vantor, IID_IClassFactory, reinterpret_cast<void**>(&pFactory))) ||
            FAILED(pFactory->CreateInstance(nullptr, IID_IVantor, reinterpret_cast<void**>(&pNav))) || FAILED(host.Bind(pNav.Get()))) return 1;
        vantor::kit::InputMap input(pNav.Get(), &host);
        input.Wheel(320, 240, 1, 0);  // one notch: zoom toward the pixel under the pointer
        host.Frame(1.0 / 60);         // the engine drew a frame with camera
    }
    return vantor::kit::CameraHost::LiveObjects() == 0 ? 0 : 1;
}
