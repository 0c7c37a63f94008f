/*
 * Loads a model file into a scene and holds the threading, reading and memory helpers that this
 * needs. LoadModel rejects paths that cannot hold a model, then offers the file to its readers in
 * turn until one has filled a RawModel. Finish takes that over: it checks indices, drops unusable
 * faces, packs the vertices, turns the up axis to +y and measures the bounds. The scene is touched
 * last, after those checks, so a refused model does not reach it. Work on large arrays is split by
 * ParallelFor, whose joins let each pass rely on the results of the one before.
 */
#include "scene/Model.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

#include "scene/ModelInternal.h"

#ifndef MADV_POPULATE_WRITE
// For system headers that lack the constant. A kernel that does not know the request answers with
// an error, which PrefaultOnThreads ignores.
#define MADV_POPULATE_WRITE 23
#endif

namespace refhost {

// An explicit request is taken as it is, even above 8. hardware_concurrency may return 0 when the
// count is unknown, and the outer max turns that into 1; 16 hardware threads give 8.
unsigned ModelThreads(unsigned nRequested) {
    if (nRequested) return nRequested;
    return std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

void PrefaultOnThreads(void* p, size_t cb, unsigned nThreads) {
    // Whole pages only: the partial ones at the ends are shared with other data.
    const uintptr_t kPage = 4096;
    // The start rounds up and the end rounds down, so a range from 0x1001 to 0x5FFF keeps 0x2000
    // to 0x5000. A range inside one page can end up with e below b, which the test on the unsigned
    // values catches before e - b would wrap.
    const uintptr_t b = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
    const uintptr_t e = (reinterpret_cast<uintptr_t>(p) + cb) & ~(kPage - 1);
    if (e <= b || e - b < (uintptr_t(4) << 20)) return;
    // A hint: where the kernel has no MADV_POPULATE_WRITE the pages come as they are touched.
    const uint64_t cbWhole = e - b;
    ParallelFor(cbWhole, nThreads, [&](uint64_t b0, uint64_t b1) {
        // ParallelFor splits by bytes, not pages. Rounding both ends of a block down makes one
        // block's end its neighbour's start, so no page is missed or requested twice; the last
        // block keeps its end, which is already on a page boundary.
        b0 &= ~uint64_t(kPage - 1);
        b1 = b1 == cbWhole ? b1 : b1 & ~uint64_t(kPage - 1);
        if (b1 > b0) madvise(reinterpret_cast<void*>(b + b0), b1 - b0, MADV_POPULATE_WRITE);
    });
}

namespace {
// The change time is compared too because a program can set the modification time back after
// writing, and doing so moves the change time.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}
}  // namespace

bool ReadOnThreads(int fd, uint64_t offset, void* p, uint64_t cb, unsigned nThreads) {
    // Written meanwhile (its times or size changed): refused rather than read
    // half old, half new, as far as the file system's clock tells.
    struct stat before, after;
    if (fstat(fd, &before) != 0) return false;
    // Shared stop flag: the first block that fails makes the others give up before their next
    // pread.
    std::atomic<bool> bShort{false};
    ParallelFor(cb, nThreads, [&](uint64_t b, uint64_t e) {
        while (b < e && !bShort) {
            // pread takes its own offset and leaves the descriptor's position alone, so the
            // threads can share fd. A call asks for at most 1 GiB and may return less; the loop
            // goes on from where it stopped.
            const ssize_t n = pread(fd, static_cast<char*>(p) + b, static_cast<size_t>(std::min<uint64_t>(e - b, 1u << 30)),
                                    static_cast<off_t>(offset + b));
            if (n < 0 && errno == EINTR) continue;
            // Zero means the file ended before cb bytes were read, which counts as a failure just
            // like an error.
            if (n <= 0) {
                bShort = true;
                return;
            }
            b += static_cast<uint64_t>(n);
        }
    });
    return !bShort && fstat(fd, &after) == 0 && SameFile(before, after);
}

// Splits 0..n into contiguous, non-overlapping ranges, runs the first on the calling thread and
// returns when they are done. fn must cope with running on several threads at once and must not
// throw, since an exception leaving a worker thread ends the program.
void ParallelFor(uint64_t n, unsigned nThreads, const std::function<void(uint64_t, uint64_t)>& fn) {
    // Below this a thread costs more than the work.
    constexpr uint64_t kGrain = 1u << 15;
    // Rounded up: n = 100000 gives 4 blocks of 25000 even with 8 threads. Zero threads or zero
    // items give 0 blocks, handled by the serial path below.
    const uint64_t nBlocks = std::min<uint64_t>(nThreads, (n + kGrain - 1) / kGrain);
    if (nBlocks <= 1) {
        if (n) fn(0, n);
        return;
    }
    std::vector<std::thread> threads;
    try {
        // b is captured by value because the loop changes it while the threads run. Block b ends
        // at the same expression at which block b + 1 begins, so rounding leaves no gap.
        for (uint64_t b = 1; b < nBlocks; ++b) threads.emplace_back([&, b] { fn(n * b / nBlocks, n * (b + 1) / nBlocks); });
    } catch (...) {
        // No thread to spare: the calling thread does the rest.
        for (uint64_t b = threads.size() + 1; b < nBlocks; ++b) fn(n * b / nBlocks, n * (b + 1) / nBlocks);
    }
    fn(0, n / nBlocks);
    for (auto& t : threads) t.join();
}

std::vector<std::string> ModelInfo::Warnings() const {
    std::vector<std::string> w;
    char line[160];
    if (nNonFinite) {
        std::snprintf(line, sizeof line, "%llu face%s with a NaN or infinite coordinate dropped",
                      static_cast<unsigned long long>(nNonFinite), nNonFinite == 1 ? "" : "s");
        w.push_back(line);
    }
    if (nDegenerate) {
        std::snprintf(line, sizeof line, "%llu face%s of zero area dropped", static_cast<unsigned long long>(nDegenerate),
                      nDegenerate == 1 ? "" : "s");
        w.push_back(line);
    }
    if (nNonTriangles) {
        std::snprintf(line, sizeof line, "%llu point%s and lines skipped (only faces are shown)",
                      static_cast<unsigned long long>(nNonTriangles), nNonTriangles == 1 ? "" : "s");
        w.push_back(line);
    }
    return w;
}

// Relies on glibc's malloc_trim; memory still allocated is unaffected.
void ReleaseFreeMemory() { malloc_trim(0); }

// On failure *pUp keeps its value. ModelUp::FromFile cannot be had from text.
bool ParseModelUp(const std::string& text, ModelUp* pUp) {
    if (text == "x" || text == "X") return *pUp = ModelUp::X, true;
    if (text == "y" || text == "Y") return *pUp = ModelUp::Y, true;
    if (text == "z" || text == "Z") return *pUp = ModelUp::Z, true;
    return false;
}

NavDefaults NavDefaultsFor(const float* pMin, const float* pMax) {
    float size = 0.0f;
    for (int a = 0; a < 3; ++a) size = std::max(size, pMax[a] - pMin[a]);
    // Metres between 17 m and 17 km: a person's eye height. Smaller models are
    // seen as a person sees a room, larger ones (in centimetres or millimetres,
    // or whole regions) scaled up to match.
    float eye = 1.7f;
    // A point, inverted bounds or an infinite size would give useless speeds, so they count as 1
    // across: eye height 0.1.
    if (!(size > 0.0f) || !std::isfinite(size)) size = 1.0f;
    // The scales meet at both limits: 17 * 0.1 and 17000 * 1e-4 are each 1.7, so settings do not
    // jump. A model 3 across gets eye height 0.3 and walking speed 0.75.
    if (size < 17.0f) eye = size * 0.1f;
    if (size > 17000.0f) eye = size * 1e-4f;
    return NavDefaults{eye, eye * 2.5f, eye * 0.6f, eye * 0.25f};
}

namespace {

// Turns a point of the file's axes so that its up axis becomes +y (rotations only).
inline void TurnUp(char up, float* p) {
    // Copied first, as the assignments below overwrite p. Lower case names a positive up axis,
    // upper case a negative one: 'z' takes (0, 0, 1) to (0, 1, 0), and 'Z' does so for (0, 0, -1).
    const float x = p[0], y = p[1], z = p[2];
    switch (up) {
    case 'z': p[0] = x, p[1] = z, p[2] = -y; break;
    case 'Z': p[0] = x, p[1] = -z, p[2] = y; break;
    case 'x': p[0] = -y, p[1] = x, p[2] = z; break;
    case 'X': p[0] = y, p[1] = -x, p[2] = z; break;
    case 'Y': p[0] = x, p[1] = -y, p[2] = -z; break;
    default: break;
    }
}

bool Finite3(const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// 0 kept, 1 non-finite corner, 2 zero area.
inline int Classify(const float* a, const float* b, const float* c) {
    if (!Finite3(a) || !Finite3(b) || !Finite3(c)) return 1;
    // Edges and cross product are in double: edges of 1e-23 have products near 1e-46, which float
    // would round to zero, dropping a real triangle. The test is for exact zero, so thin slivers
    // stay.
    const double e1[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double e2[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    if (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0) return 2;
    return 0;
}

// Checks, compacts and turns the model, then adds it to the scene.
bool Finish(RawModel& raw, const ModelLoadOptions& options, CScene& scene, ModelInfo* pInfo, std::string* pError) {
    const unsigned nThreads = ModelThreads(options.nThreads);
    const uint64_t nVertices = raw.vertices.size() / 3;
    const uint64_t nFaces = raw.indices.size() / 3;
    std::atomic<bool> bOutOfRange{false};
    // Must come before the faces are classified, which reads vertices through these indices.
    ParallelFor(raw.indices.size(), nThreads, [&](uint64_t b, uint64_t e) {
        bool bBad = false;
        for (uint64_t k = b; k < e; ++k) bBad |= raw.indices[k] >= nVertices;
        if (bBad) bOutOfRange = true;
    });
    if (bOutOfRange) {
        *pError = "a face refers to a vertex the file does not have";
        return false;
    }
    // Drop faces with a non-finite corner or no area, in place.
    std::vector<uint8_t> keep(nFaces);
    std::atomic<uint64_t> nNonFinite{0}, nDegenerate{0};
    ParallelFor(nFaces, nThreads, [&](uint64_t b, uint64_t e) {
        uint64_t nf = 0, nd = 0;
        for (uint64_t f = b; f < e; ++f) {
            const uint32_t* t = &raw.indices[3 * f];
            const int c = Classify(&raw.vertices[3 * size_t(t[0])], &raw.vertices[3 * size_t(t[1])], &raw.vertices[3 * size_t(t[2])]);
            // One byte per face, so threads writing neighbouring entries do not share an object,
            // as they would with the packed bits of vector<bool>.
            keep[f] = c == 0;
            nf += c == 1;
            nd += c == 2;
        }
        nNonFinite += nf;
        nDegenerate += nd;
    });
    uint64_t nKept = nFaces;
    if (nNonFinite + nDegenerate > 0) {
        nKept = 0;
        // Serial, because each face's slot depends on how many were kept before it. nKept never
        // passes f, so nothing unread is overwritten: with face 1 of 4 dropped, faces 2 and 3 move
        // to slots 1 and 2, their colours with them.
        for (uint64_t f = 0; f < nFaces; ++f) {
            if (!keep[f]) continue;
            if (nKept != f) {
                for (int k = 0; k < 3; ++k) raw.indices[3 * nKept + k] = raw.indices[3 * f + k];
                raw.colors[nKept] = raw.colors[f];
            }
            ++nKept;
        }
    }
    // Swapping with an empty vector frees the storage; clear() would keep it.
    std::vector<uint8_t>().swap(keep);
    raw.indices.resize(3 * nKept);
    raw.colors.resize(nKept);
    pInfo->nNonFinite = nNonFinite;
    pInfo->nDegenerate = nDegenerate;
    pInfo->nNonTriangles = raw.nNonTriangles;
    if (nKept == 0) {
        if (nFaces == 0)
            *pError = raw.nNonTriangles ? "the model has points or lines but no faces" : "the model has no faces";
        else
            *pError = "none of the model's " + std::to_string(nFaces) + " faces is usable (NaN, infinite or of zero area)";
        return false;
    }
    // The face limit keeps 3 * nKept within 32 bits. The vertex limit, which counts unused
    // vertices too, leaves UINT32_MAX free as the "unused" mark in remap.
    if (nKept > 0xFFFFFFF0u / 3 || nVertices > 0xFFFFFFF0u) {
        *pError = "the model has more than 1 431 655 760 faces, more than the scene can number";
        return false;
    }
    // Only vertices of kept faces count, for the bounds and the limit check;
    // they keep their order. Marked side by side (atomic flags: faces share vertices).
    std::unique_ptr<std::atomic<uint8_t>[]> used(new std::atomic<uint8_t>[nVertices]);
    ParallelFor(nVertices, nThreads, [&](uint64_t b, uint64_t e) {
        for (uint64_t v = b; v < e; ++v) used[v].store(0, std::memory_order_relaxed);
    });
    // Relaxed order is enough: threads can only store the same 1, and the joins in ParallelFor
    // make the flags visible to the count below.
    ParallelFor(raw.indices.size(), nThreads, [&](uint64_t b, uint64_t e) {
        for (uint64_t k = b; k < e; ++k) used[raw.indices[k]].store(1, std::memory_order_relaxed);
    });
    uint32_t nUsed = 0;
    for (uint64_t v = 0; v < nVertices; ++v) nUsed += used[v].load(std::memory_order_relaxed);
    std::vector<float> vertices;
    if (nUsed == nVertices) {
        vertices.swap(raw.vertices);
    } else {
        std::vector<uint32_t> remap(nVertices, UINT32_MAX);
        // Used flags 1, 0, 1 give new numbers 0, none, 1, so an index of 2 becomes 1.
        uint32_t next = 0;
        for (uint64_t v = 0; v < nVertices; ++v)
            if (used[v].load(std::memory_order_relaxed)) remap[v] = next++;
        ParallelFor(raw.indices.size(), nThreads, [&](uint64_t b, uint64_t e) {
            for (uint64_t k = b; k < e; ++k) raw.indices[k] = remap[raw.indices[k]];
        });
        vertices.resize(3 * size_t(nUsed));
        ParallelFor(nVertices, nThreads, [&](uint64_t b, uint64_t e) {
            for (uint64_t v = b; v < e; ++v) {
                if (remap[v] == UINT32_MAX) continue;
                float* p = &vertices[3 * size_t(remap[v])];
                p[0] = raw.vertices[3 * v], p[1] = raw.vertices[3 * v + 1], p[2] = raw.vertices[3 * v + 2];
            }
        });
    }
    used.reset();
    std::vector<float>().swap(raw.vertices);

    // The up axis: the user's choice, else the file's, else y.
    char up = 'y';
    switch (options.up) {
    case ModelUp::X: up = 'x', pInfo->upSource = "--up"; break;
    case ModelUp::Y: up = 'y', pInfo->upSource = "--up"; break;
    case ModelUp::Z: up = 'z', pInfo->upSource = "--up"; break;
    case ModelUp::FromFile:
        // The reader has already rotated the points, so 'y' makes TurnUp do nothing. An explicit
        // choice above is still applied, to the points as the reader left them.
        if (raw.cTurnedByReader) {
            up = 'y';
            pInfo->upSource = raw.cTurnedByReader == 'z' ? "the file (z-up by the format's definition)" : "the file";
        } else if (raw.cUp) {
            up = raw.cUp;
            pInfo->upSource = "the file";
        } else {
            pInfo->upSource = "not stated by the file: y assumed (--up x|z to change)";
        }
        break;
    }
    // The sign is dropped for display: 'Z' is reported as 'z'.
    pInfo->cUp = static_cast<char>(up >= 'a' ? up : up - 'A' + 'a');
    if (options.up == ModelUp::FromFile && raw.cTurnedByReader) pInfo->cUp = raw.cTurnedByReader;
    bool bTooLarge = false;
    std::mutex mx;
    for (int a = 0; a < 3; ++a) pInfo->bmin[a] = FLT_MAX, pInfo->bmax[a] = -FLT_MAX;
    // Turns the points in place and gathers bounds per block, taking the lock once at the block's
    // end rather than per vertex.
    ParallelFor(nUsed, nThreads, [&](uint64_t b, uint64_t e) {
        float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        for (uint64_t v = b; v < e; ++v) {
            float* p = &vertices[3 * v];
            TurnUp(up, p);
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
        }
        std::lock_guard<std::mutex> lk(mx);
        for (int a = 0; a < 3; ++a) {
            pInfo->bmin[a] = std::min(pInfo->bmin[a], lo[a]);
            pInfo->bmax[a] = std::max(pInfo->bmax[a], hi[a]);
        }
    });
    for (int a = 0; a < 3; ++a)
        if (!(std::fabs(pInfo->bmin[a]) <= kMaxModelCoordinate && std::fabs(pInfo->bmax[a]) <= kMaxModelCoordinate)) bTooLarge = true;
    if (bTooLarge) {
        char line[160];
        const float m = std::max({std::fabs(pInfo->bmin[0]), std::fabs(pInfo->bmin[1]), std::fabs(pInfo->bmin[2]),
                                  std::fabs(pInfo->bmax[0]), std::fabs(pInfo->bmax[1]), std::fabs(pInfo->bmax[2])});
        std::snprintf(line, sizeof line, "coordinates reach %.3g, too large to navigate (at most %.0g)", double(m),
                      double(kMaxModelCoordinate));
        *pError = line;
        return false;
    }
    // Too small: the host's camera keeps its eye at least kMinModelExtent / 10
    // from the target (and a few float steps of the coordinates), so a smaller
    // model could not be framed or approached.
    float extent = 0.0f, far = 0.0f;
    for (int a = 0; a < 3; ++a) {
        extent = std::max(extent, pInfo->bmax[a] - pInfo->bmin[a]);
        far = std::max({far, std::fabs(pInfo->bmin[a]), std::fabs(pInfo->bmax[a])});
    }
    // The larger limit wins. At coordinates of 1e6 it is 16 * 1.19e-7 * 1e6, about 1.9, so a model
    // 1 across is refused there; within about 5 of the origin kMinModelExtent decides.
    const float least = std::max(kMinModelExtent, kMinModelExtentSteps * FLT_EPSILON * far);
    if (!(extent >= least)) {
        char line[200];
        if (least > kMinModelExtent)
            std::snprintf(line, sizeof line, "the model is %.3g across at coordinates of %.3g: too small to navigate there (at least %.3g)",
                          double(extent), double(far), double(least));
        else
            std::snprintf(line, sizeof line, "the model is %.3g across: too small to navigate (at least %.0e; scale it up)", double(extent),
                          double(kMinModelExtent));
        *pError = line;
        return false;
    }
    // Moved into the scene (no copy of the model's largest arrays) when it is empty.
    const HRESULT hr = scene.AddMesh(std::move(vertices), std::move(raw.indices));
    if (FAILED(hr)) {
        *pError = hr == E_OUTOFMEMORY ? "not enough memory for the model" : "the model's faces could not be added";
        return false;
    }
    pInfo->nTriangles = static_cast<uint32_t>(nKept);
    pInfo->colors = std::move(raw.colors);
    // Copied, not moved: the units line below still reads raw.format.
    pInfo->format = raw.format;
    // glTF's unit is the metre by definition.
    pInfo->units = !raw.units.empty() || raw.format.compare(0, 4, "glTF") != 0 ? raw.units : "m";
    return true;
}

}  // namespace

bool LoadModel(const std::string& path, const ModelLoadOptions& options, CScene& scene, ModelInfo* pInfo,
               std::string* pError) {
    *pInfo = ModelInfo();
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        *pError = "no such file";
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *pError = "a folder, not a model file";
        return false;
    }
    if (st.st_size == 0) {
        *pError = "the file is empty";
        return false;
    }
    try {
        RawModel raw;
        // A result of 0 passes the file to the next reader, a negative one ends the load, and any
        // other goes straight to Finish.
        int r = ReadFastPly(path, options, &raw, pError);
        if (r == 0) r = ReadFastGlb(path, options, &raw, pError);
        if (r < 0) return false;
        // Third-party readers run apart: a file that crashes or exhausts them costs the viewer nothing.
        if (r == 0 && !ReadWithAssimpInChild(path, options, &raw, pError)) return false;
        return Finish(raw, options, scene, pInfo, pError);
    } catch (const std::bad_alloc&) {
        *pError = "not enough memory for the model";
        return false;
    }
}

}  // namespace refhost
