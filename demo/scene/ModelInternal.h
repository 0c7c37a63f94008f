// Between the file readers and the scene: the triangles of a model as read,
// before checking and turning.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/Model.h"

namespace refhost {

struct RawModel {
    std::vector<float> vertices;   // x, y, z in the file's axes, node transforms applied
    std::vector<uint32_t> indices;  // three per face
    std::vector<COLORREF> colors;   // one per face
    uint64_t nNonTriangles = 0;
    std::string format;
    char cUp = 0;  // the up axis the file states ('x', 'y', 'z', upper case for the negative axis), 0 when it states none
    // Where the reader has already turned the file's up axis to y: the axis it turned, for the report.
    char cTurnedByReader = 0;
    std::string units;  // the length unit the file names ("m", "cm", ...), empty when it names none
};

// fn(begin, end) over [0, n) in contiguous blocks on up to nThreads threads.
void ParallelFor(uint64_t n, unsigned nThreads, const std::function<void(uint64_t, uint64_t)>& fn);
unsigned ModelThreads(unsigned nRequested);

// Makes the pages of [p, p + cb) present on up to nThreads threads. A large
// array's first touch, one page fault after another on one thread, costs more
// than filling it (a quarter of a second for a 10 M-triangle model's arrays).
void PrefaultOnThreads(void* p, size_t cb, unsigned nThreads);
// Reads cb bytes of the file at offset into p on up to nThreads threads; false
// when the file ends first, cannot be read or is seen to change meanwhile.
// Read, not mapped: a mapped file that shrinks under its reader ends the
// process (SIGBUS).
bool ReadOnThreads(int fd, uint64_t offset, void* p, uint64_t cb, unsigned nThreads);
// v.resize(n) with the new pages made present on several threads first.
template <class T>
void ResizeOnThreads(std::vector<T>& v, size_t n, unsigned nThreads) {
    if (n > v.size()) {
        v.reserve(n);
        PrefaultOnThreads(v.data() + v.size(), (n - v.size()) * sizeof(T), nThreads);
    }
    v.resize(n);
}

// The colour of a face without vertex or material colour.
constexpr COLORREF kModelDefaultColor = 0x00C8C8C8;

// Binary little-endian PLY of float x, y, z (and optionally uchar red, green,
// blue, alpha) vertices and faces of "list uchar int|uint" indices, read on
// several threads. Returns 1 when read, 0 when the file is not of that layout
// (another reader should try it) and -1 with *pError set when it is but is
// damaged.
int ReadFastPly(const std::string& path, const ModelLoadOptions& options, RawModel* pRaw, std::string* pError);

// Binary glTF 2.0 of triangle meshes (positions, indices, vertex colours or
// base colours, node transforms), read on several threads. Returns 1 when
// read, 0 when the file is not binary glTF or uses what this reader leaves to
// Assimp, and -1 with *pError set when it is damaged.
int ReadFastGlb(const std::string& path, const ModelLoadOptions& options, RawModel* pRaw, std::string* pError);

// Assimp's readers, in this process. False with *pError set when the file
// cannot be read. LoadModel runs them through ReadInChild.
bool ReadWithAssimp(const std::string& path, const ModelLoadOptions& options, RawModel* pRaw, std::string* pError);

// A reader of model files, as ReadWithAssimp.
using ModelReader = bool (*)(const std::string& path, const ModelLoadOptions& options, RawModel* pRaw, std::string* pError);

// What a reader run in a child process may take: wall-clock and processor
// time, and address space on top of what the process already has.
struct ModelChildLimits {
    double dSeconds = 10.0;
    double dCpuSeconds = 10.0;
    uint64_t cbMemory = 1ull << 30;
};
// 10 s and a second a megabyte of the file; 1 GB and 48 bytes a byte of the
// file, at most half the machine's memory (at least 1 GB).
ModelChildLimits ModelChildLimitsFor(uint64_t cbFile);

// Runs command (a program whose main is ModelReaderMain) with the file and
// the limits, and hands back its model. A crash, an abort, a hang or an
// allocation beyond the limit in the reader ends that process only: false with
// one line in *pError naming what happened (pszReader names the reader in it).
// Progress is relayed to options.progress.
bool ReadInChild(const std::vector<std::string>& command, const std::string& path, const ModelLoadOptions& options,
                 const ModelChildLimits& limits, const char* pszReader, RawModel* pRaw, std::string* pError);

// The main of such a program: reads the file with reader within the limits it
// is given and answers on file descriptor 3.
int ModelReaderMain(int argc, char** argv, ModelReader reader);

// ReadWithAssimp in vantor-model-reader, with ModelChildLimitsFor the file.
bool ReadWithAssimpInChild(const std::string& path, const ModelLoadOptions& options, RawModel* pRaw, std::string* pError);

}  // namespace refhost
