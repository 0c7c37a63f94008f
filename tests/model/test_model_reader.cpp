// test_model_reader MODE FILE SECONDS CPU BYTES: a model-reading program as
// vantor-model-reader is, with a reader that misbehaves as MODE says, for the
// tests of reading in a process of its own.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scene/ModelInternal.h"

using refhost::ModelLoadOptions;

namespace {

bool CrashingReader(const std::string&, const ModelLoadOptions&, refhost::RawModel*, std::string*) {
    // The volatile pointee keeps the compiler from dropping the null read, so the process dies by
    // a signal and no result is returned.
    volatile int* p = nullptr;
    return *p == 1;
}
bool AbortingReader(const std::string&, const ModelLoadOptions&, refhost::RawModel*, std::string*) { std::abort(); }
bool SleepingReader(const std::string&, const ModelLoadOptions&, refhost::RawModel*, std::string*) {
    // pause() returns after a handled signal, hence the loop. Waiting uses almost no CPU time, so
    // elapsed time is what runs out here, unlike in SpinningReader.
    for (;;) pause();
}
bool SpinningReader(const std::string&, const ModelLoadOptions&, refhost::RawModel*, std::string*) {
    // The volatile counter gives the endless loop a side effect, so it can't be optimised away.
    for (volatile unsigned long i = 0;; i = i + 1) {
    }
}
bool GreedyReader(const std::string&, const ModelLoadOptions&, refhost::RawModel*, std::string*) {
    std::vector<std::unique_ptr<char[]>> blocks;
    for (;;) {
        blocks.emplace_back(new char[64 << 20]);
        // Writing to each 64 MiB block makes its pages really used, not just reserved; the vector
        // keeps every block, so usage only grows.
        std::memset(blocks.back().get(), 1, 64 << 20);
    }
}
bool CatchingReader(const std::string&, const ModelLoadOptions&, refhost::RawModel*, std::string* pError) {
    *pError = "std::bad_alloc";  // as Assimp reports an allocation it caught
    return false;
}
bool RefusingReader(const std::string&, const ModelLoadOptions&, refhost::RawModel*, std::string* pError) {
    *pError = "not a readable test file: bad magic";
    return false;
}
bool GoodReader(const std::string&, const ModelLoadOptions& o, refhost::RawModel* pRaw, std::string*) {
    // The callback is optional, so it is tested before the call.
    if (o.progress) o.progress("reading", 1.0, 1);
    // Three corners, x y z each: (0,0,0), (1,0,0) and (0,1,0), joined by the indices into one
    // triangle.
    pRaw->vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    pRaw->indices = {0, 1, 2};
    pRaw->colors = {0x00030201};
    pRaw->nNonTriangles = 4;
    pRaw->format = "test format";
    pRaw->cUp = 'z';
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const struct {
        const char* mode;
        refhost::ModelReader reader;
    } readers[] = {{"crash", &CrashingReader}, {"abort", &AbortingReader}, {"sleep", &SleepingReader}, {"spin", &SpinningReader},
                   {"greedy", &GreedyReader},  {"caught", &CatchingReader}, {"refuse", &RefusingReader}, {"good", &GoodReader}};
    // Passing argv + 1 drops the program name: MODE takes its place and FILE becomes argument 1.
    for (const auto& r : readers)
        if (argc > 1 && std::strcmp(argv[1], r.mode) == 0) return refhost::ModelReaderMain(argc - 1, argv + 1, r.reader);
    // Reached when the mode is absent or matches no entry; no reader has run.
    return 2;
}
