// Process-wide values shared by all navigation objects.
#include <cfloat>

#include "object/Vantor.h"

CVantorArray<CVantor*> g_aVantorInstances;
std::mutex g_mxVantorInstances;
