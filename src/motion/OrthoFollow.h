// The orthographic follow-up of a step along the view axis: the view height
// scales as a perspective picture would for the same step, from a reference
// height shared by all objects of the process.
#pragma once

#include <atomic>

#include "object/CameraAccess.h"

// The orthographic reference height; -FLT_MAX until the first follow-up.
extern std::atomic<float> g_fOrthoRefHeight;

// After a step of fStep (view-space z, world units) on an orthographic camera:
// the height for the distance before the step, the camera's own distance or,
// with bUseCameraDistance false, fSceneSize. Nothing on a perspective camera,
// nor where no positive height results.
// Camera: ICameraAccess or CHostCameraAccess (instantiated in StepLimit.cpp).
template <class Camera>
void FollowOrthoHeight(Camera& camera, float fStep, bool bUseCameraDistance, float fSceneSize);
