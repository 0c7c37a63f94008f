// vantor::kit held keys: the walk and fly of keys held down, one step per
// frame, and the few component round trips the key rows share (bookmark, up
// axis, terrain following). The windows keep the keys held (the table's
// kHostWalk, kHostTurn, kHostPitch rows and, in fly mode, kHostRoll) and call
// Step once a frame.
//
// Step, for the held keys:
//   forward  'w' or Up -1, 's' or Down +1; yaw Left -1, Right +1;
//   pitch    PageUp +1, PageDown -1; roll (fly only) 'q' -1, 'e' +1.
// Nothing is called when they cancel out. Otherwise SetAccelEnabled(accel),
// then a step of speed metres (speed = the walk speed, or 0.1 x the scene size
// when none is set), times the frame time with acceleration off (the component
// scales it itself with acceleration on), at most half the scene size, given
// as f = fwd x 0.5 (1 / (1 - metres / size) - 1):
//   fly   Fly(f, yaw t, pitch t, roll t), t = 0.01 (accel) or 0.0025
//   walk  Navigate(f, yaw t), t = 0.03 or 0.005, when f or yaw is non-zero;
//         then Pitch(pitch x (0.5 or 0.004)) when pitch is non-zero.
// Component calls' results are not looked at.
#pragma once

#include <functional>
#include <set>
#include <string>

#include "vantor/ComPtr.h"
#include "vantor/kit/Camera.h"
#include "vantor/vantor.h"

namespace vantor {
namespace kit {

class HeldKeys {
public:
    void Press(int iKey) { m_keys.insert(iKey); }
    bool Release(int iKey) { return m_keys.erase(iKey) != 0; }  // whether it was held
    void Clear() { m_keys.clear(); }
    bool Empty() const { return m_keys.empty(); }
    bool IsHeld(int iKey) const { return m_keys.count(iKey) != 0; }

    // Whether the held keys move the view (they may cancel out).
    bool Moves(bool bFly) const;
    // One frame's step; dSceneSize > 0. Answers whether it called the component.
    bool Step(IVantor2* pVantor, bool bFly, bool bAccel, double dWalkSpeed, double dSceneSize,
              double dSeconds) const;

private:
    void Directions(bool bFly, float* pFwd, float* pYaw, float* pPitch, float* pRoll) const;

    std::set<int> m_keys;
};

// The walk's window rows that every viewer shares (kHostRoll to kHostLoadBookmark
// but kHostProjection, and kHostTerrain): the held keys, fly or walk, collision,
// acceleration, terrain following and the saved bookmark, each toggle with its
// message. The viewer keeps the rest (projection, camera print, help, Esc).
struct WalkRows {
    // Acts on the row iCommand for key; false, with nothing done, for a row the
    // viewer handles. say(iCommand, text) shows a message (the saved bookmark's
    // text for kHostSaveBookmark); startTerrain runs when following is switched on.
    bool Act(IVantor2* pVantor, IVantor4* pVantor4, int key, int iCommand,
             const std::function<void(int, const char*)>& say, const std::function<void()>& startTerrain);

    HeldKeys held;
    bool bFly = false, bCollision = false, bAccel = true, bTerrain = false;
    std::string bookmark;
};

// The diagonal of the box mn..mx, or 1 when it is empty or not finite.
float GetSceneSize(const float* pMin, const float* pMax);

// The world axis nearest the view's up (GetCurrentUpAxis; z when unknown), as a unit vector.
void GetUpVector(IVantor2* pVantor, float* pUp);

// The component's bookmark of the present view, without its terminator;
// false (and *pText unchanged) when it has none.
bool ReadBookmark(IVantor4* pVantor, std::string* pText);

// Terrain following starts level, at the eye's present height above the ground
// (measured below the view's centre when no height is set). camera is the
// window's live camera value: Level writes it, so its viewport is read after.
void StartTerrain(IVantor2* pVantor, const Camera& camera);

// After a walk step: eye and target of *pCamera rise or sink with the ground
// below the view's centre. Answers whether *pCamera changed (and is valid).
bool FollowTerrain(IVantor2* pVantor, Camera* pCamera);

}  // namespace kit
}  // namespace vantor
