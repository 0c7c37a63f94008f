// Not built yet.
#include "object/Vantor.h"

float CVantor::LimitStepByCollision(float, float) { return 0.0f; }
void CVantor::AdjustOrthoHeight(float, BOOL) {}
