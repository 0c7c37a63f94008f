// The walk's step limit and the orthographic follow-up over the access
// interfaces (the controllers' own tests), and the follow-up's process-wide
// reference height. The bodies are in motion/WalkSteps.h and motion/OrthoFollow.h.
#include <cfloat>

#include "motion/WalkSteps.h"

std::atomic<float> g_fOrthoRefHeight{-FLT_MAX};

template float CWalkController::LimitStepByCollision(const CWalkHost<ICameraAccess, IViewAccess>&, float, float, float);
template void FollowOrthoHeight(ICameraAccess&, float, bool, float);
