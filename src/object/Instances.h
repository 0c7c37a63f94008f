// The live objects of the process, in order of creation, and their lock. The
// lock also guards every object's thread-timer identifiers: a tick walks the
// list to find its timer's owner (frame/ThreadTimer.h).
#pragma once

#include <mutex>

#include "object/VantorArray.h"

class CVantor;

extern CVantorArray<CVantor*> g_aVantorInstances;
extern std::mutex g_mxVantorInstances;  // guards g_aVantorInstances and the timer identifiers
