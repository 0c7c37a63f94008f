// The walk motions over the access interfaces (the controller's own tests);
// the object's front instantiates them over its own accesses.
#include "motion/WalkSteps.h"

template HRESULT CWalkController::Navigate(const CWalkHost<ICameraAccess, IViewAccess>&, float, float);
template HRESULT CWalkController::Explore(const CWalkHost<ICameraAccess, IViewAccess>&, float, float, float);
template HRESULT CWalkController::Fly(const CWalkHost<ICameraAccess, IViewAccess>&, float, float, float, float);
