// LeakSanitizer reads this hook at exit: blocks that OpenSceneGraph's reader
// plugins keep for the process (osgdb_ply copies each property's name and never
// frees it) are theirs, not ours. Other builds never call it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:osgdb_\n";
}
