// The lock the frame controllers publish their thread timers under, for the
// controllers compiled into these tests (the component keeps its own).
#include "object/Instances.h"

CVantorArray<CVantor*> g_aVantorInstances;
std::mutex g_mxVantorInstances;
