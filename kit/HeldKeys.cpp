/*
 * Turns held keys into walking, flying and turning, and carries out the commands that switch these
 * modes. A key press reaches WalkRows::Act, which flips a mode, acts at once or adds the key to
 * the held set; Step later reads that set through Directions and sends one increment to the
 * component. Terrain following runs beside this: StartTerrain levels the view and settles an eye
 * height, and FollowTerrain shifts a camera by the correction the component reports.
 */
#include "vantor/kit/HeldKeys.h"

#include <algorithm>
#include <cmath>

#include "vantor/kit/InputMap.h"

namespace vantor {
namespace kit {

void HeldKeys::Directions(bool bFly, float* pFwd, float* pYaw, float* pPitch, float* pRoll) const {
    float fwd = 0, yaw = 0, pitch = 0, roll = 0;
    // Keys that share a direction count once, so W together with the up arrow still gives -1, and
    // opposite keys cancel to 0. Forward is the negative sign.
    if (IsHeld('w') || IsHeld(kKeyUp)) fwd -= 1;
    if (IsHeld('s') || IsHeld(kKeyDown)) fwd += 1;
    if (IsHeld(kKeyLeft)) yaw -= 1;
    if (IsHeld(kKeyRight)) yaw += 1;
    if (IsHeld(kKeyPageUp)) pitch += 1;
    if (IsHeld(kKeyPageDown)) pitch -= 1;
    // The mode is tested here and not just at the key press, so a Q still held after a switch to
    // walk mode stops rolling.
    if (bFly && IsHeld('q')) roll -= 1;
    if (bFly && IsHeld('e')) roll += 1;
    *pFwd = fwd;
    *pYaw = yaw;
    *pPitch = pitch;
    *pRoll = roll;
}

bool HeldKeys::Moves(bool bFly) const {
    float fwd, yaw, pitch, roll;
    Directions(bFly, &fwd, &yaw, &pitch, &roll);
    return fwd != 0 || yaw != 0 || pitch != 0 || roll != 0;
}

bool HeldKeys::Step(IVantor2* pVantor, bool bFly, bool bAccel, double dWalkSpeed, double dSceneSize,
                    double dSeconds) const {
    float fwd, yaw, pitch, roll;
    Directions(bFly, &fwd, &yaw, &pitch, &roll);
    if (!pVantor || (fwd == 0 && yaw == 0 && pitch == 0 && roll == 0)) return false;
    (void)pVantor->SetAccelEnabled(bAccel ? 1 : 0);
    const double size = dSceneSize;
    const double speed = dWalkSpeed > 0 ? dWalkSpeed : 0.1 * size;
    // The cap at half the scene size keeps metres / size at 0.5 or less, so the divisor below
    // cannot reach zero and f stays within 0.5 either way.
    const double metres = std::min(0.5 * size, bAccel ? speed : speed * dSeconds);
    // With no walking speed given and acceleration on, metres / size is 0.1 and the factor is 0.5
    // * (1 / 0.9 - 1), about 0.056. The size divides here, so it must not be zero.
    const float f = fwd * static_cast<float>(0.5 * (1.0 / (1.0 - metres / size) - 1.0));
    if (bFly) {
        const float turn = bAccel ? 0.01f : 0.0025f;
        (void)pVantor->Fly(f, yaw * turn, pitch * turn, roll * turn);
    } else {
        const float turn = bAccel ? 0.03f : 0.005f;
        if (f != 0 || yaw != 0) (void)pVantor->Navigate(f, yaw * turn);
        if (pitch != 0) (void)pVantor->Pitch(pitch * (bAccel ? 0.5f : 0.004f));
    }
    return true;
}

float GetSceneSize(const float* mn, const float* mx) {
    const float d = std::sqrt((mx[0] - mn[0]) * (mx[0] - mn[0]) + (mx[1] - mn[1]) * (mx[1] - mn[1]) +
                              (mx[2] - mn[2]) * (mx[2] - mn[2]));
    // A box from (0,0,0) to (3,4,0) gives 5. A single point, or bounds holding a NaN or infinity,
    // gives 1, so the result can serve as a divisor.
    return d > 0 && std::isfinite(d) ? d : 1.0f;
}

void GetUpVector(IVantor2* pVantor, float* pUp) {
    INT axis = 2;
    ComPtr<INavUtils> utils;
    if (pVantor && SUCCEEDED(ComPtr<IVantor2>(pVantor).As(utils))) (void)utils->GetCurrentUpAxis(&axis);
    if (axis < 0 || axis > 5) axis = 2;
    pUp[0] = pUp[1] = pUp[2] = 0.0f;
    // Axes come in plus and minus pairs: 2 gives index 1 and is even, so +Y; 5 gives index 2 and
    // is odd, so -Z.
    pUp[axis / 2] = axis % 2 ? -1.0f : 1.0f;
}

bool WalkRows::Act(IVantor2* pVantor, IVantor4* pVantor4, int key, int iCommand,
                   const std::function<void(int, const char*)>& say, const std::function<void()>& startTerrain) {
    switch (iCommand) {
    case kHostRoll:
        // Fly mode rolls for as long as the key is held, through Step; walk mode makes one fixed
        // Twist per call.
        if (bFly) {
            held.Press(key);
        } else {
            (void)pVantor->SetAccelEnabled(0);
            (void)pVantor->Twist(key == 'q' ? -5.0f : 5.0f);
        }
        return true;
    case kHostWalk:
    case kHostTurn:
    case kHostPitch: held.Press(key); return true;
    case kHostFly:
        bFly = !bFly;
        say(iCommand, bFly ? "fly mode: W/S forward and back, arrows and page up/down turn, Q/E roll" : "walk mode");
        return true;
    case kHostCollision:
        bCollision = !bCollision;
        (void)pVantor->SetCollisionDetectionEnabled(bCollision ? 1 : 0);
        say(iCommand, bCollision ? "collision detection on" : "collision detection off");
        return true;
    case kHostAccel:
        bAccel = !bAccel;
        say(iCommand, bAccel ? "acceleration on: walking speed follows the frame time" : "acceleration off: a fixed step per frame");
        return true;
    case kHostSaveBookmark:
        if (ReadBookmark(pVantor4, &bookmark)) say(iCommand, bookmark.c_str());
        return true;
    case kHostLoadBookmark:
        if (pVantor4 && !bookmark.empty()) (void)pVantor4->GoToBookmark(bookmark.c_str(), 1);
        return true;
    case kHostTerrain:
        bTerrain = !bTerrain;
        if (bTerrain) startTerrain();
        say(iCommand, bTerrain ? "terrain following on: the eye keeps its height above the ground" : "terrain following off");
        return true;
    default: return false;
    }
}

bool ReadBookmark(IVantor4* pVantor, std::string* pText) {
    LONG n = 0;
    // The size query is a buffer too small: E_INVALIDARG with the length needed.
    if (!pVantor) return false;
    const HRESULT hrSize = pVantor->GetBookmark(0, nullptr, &n);
    if ((FAILED(hrSize) && hrSize != E_INVALIDARG) || n <= 0) return false;
    std::string text(static_cast<size_t>(n), '\0');
    // The second call overwrites n, so the buffer's length is kept aside to reject a count larger
    // than what was allocated.
    const LONG nBuffer = n;
    if (FAILED(pVantor->GetBookmark(nBuffer, &text[0], &n)) || n <= 0 || n > nBuffer) return false;
    // The count includes the terminating null: 6 leaves 5 characters. The caller's string is
    // assigned after this point, so a failed read keeps its old text.
    text.resize(static_cast<size_t>(n - 1));
    *pText = text;
    return true;
}

void StartTerrain(IVantor2* pVantor, const Camera& camera) {
    if (!pVantor) return;
    ComPtr<IVantor2> v(pVantor);
    ComPtr<INavUtils> utils;
    INT axis = 2;
    if (SUCCEEDED(v.As(utils))) (void)utils->GetCurrentUpAxis(&axis);
    (void)v->Level(axis, 1, 1);
    ComPtr<INavTerrain> terrain;
    float fHeight = 0.0f, fAdjust = 0.0f;
    if (FAILED(v.As(terrain)) || FAILED(terrain->GetAboveHeight(&fHeight))) return;
    // A height already above zero is kept. Otherwise a downward correction tells how far the eye
    // stands above the ground: -1.7 is stored as a height of 1.7.
    if (fHeight <= 0.0f && SUCCEEDED(terrain->Update(camera.lWidth / 2, camera.lHeight / 2, &fAdjust)) &&
        std::isfinite(fAdjust) && fAdjust < 0.0f)
        (void)terrain->SetAboveHeight(-fAdjust);
}

bool FollowTerrain(IVantor2* pVantor, Camera* pCamera) {
    if (!pVantor) return false;
    ComPtr<IVantor2> v(pVantor);
    ComPtr<INavTerrain> terrain;
    float fAdjust = 0.0f;
    if (FAILED(v.As(terrain))) return false;
    // The shift is made on a copy, so a result that fails IsValid leaves the caller's camera
    // untouched.
    Camera k = *pCamera;
    if (FAILED(terrain->Update(k.lWidth / 2, k.lHeight / 2, &fAdjust)) || !std::isfinite(fAdjust) || fAdjust == 0.0f)
        return false;
    float up[3];
    GetUpVector(pVantor, up);
    // Eye and target move by the same amount, which keeps the viewing direction and distance.
    for (int i = 0; i < 3; ++i) {
        k.eye[i] += fAdjust * up[i];
        k.target[i] += fAdjust * up[i];
    }
    if (!IsValid(k)) return false;
    *pCamera = k;
    return true;
}

}  // namespace kit
}  // namespace vantor
