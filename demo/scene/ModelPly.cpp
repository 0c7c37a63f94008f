// Binary PLY of triangles, the layout of large generated scenes, read on
// several threads: vertices and faces have fixed sizes, so every thread can
// find its share without parsing what comes before it.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "scene/ModelInternal.h"

namespace refhost {
namespace {

// Also serves as the validity test: 0 means an unknown name. "list" gives 0 too, which is how a
// vertex element with a list property is turned down.
int ScalarSize(const std::string& t) {
    if (t == "char" || t == "uchar" || t == "int8" || t == "uint8") return 1;
    if (t == "short" || t == "ushort" || t == "int16" || t == "uint16") return 2;
    if (t == "int" || t == "uint" || t == "float" || t == "int32" || t == "uint32" || t == "float32") return 4;
    if (t == "double" || t == "float64") return 8;
    return 0;
}

// unique_ptr calls its deleter only for a non-null pointer, so fclose never gets the null of a
// failed fopen.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

// Works in three stages: the header fixes the byte layout, the rest of the file is loaded whole
// into memory and checked against the declared counts, then vertices and faces are converted in
// parallel. Until the header is accepted, any surprise returns 0; after that, a mismatch between
// counts and data returns -1. On -1, pRaw may already be partly filled.
int ReadFastPly(const std::string& path, const ModelLoadOptions& options, RawModel* pRaw, std::string* pError) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        *pError = std::string("cannot open the file: ") + std::strerror(errno);
        return -1;
    }
    char magic[4] = {};
    if (std::fread(magic, 1, 4, f.get()) != 4 || std::memcmp(magic, "ply\n", 4) != 0) return 0;
    // The header: at most a few kilobytes of lines up to end_header.
    std::string header = "ply\n";
    // Read byte by byte so that the stream stops exactly at the first data byte, whose position is
    // taken further down. The size cap ends the search in a file that has no end_header.
    for (;;) {
        const int c = std::fgetc(f.get());
        if (c == EOF || header.size() > 65536) return 0;
        header.push_back(static_cast<char>(c));
        if (header.size() >= 11 && header.compare(header.size() - 11, 11, "end_header\n") == 0) break;
    }
    std::istringstream in(header);
    std::string line;
    std::getline(in, line);
    uint64_t nVertices = 0, nFaces = 0;
    int element = 0;  // 1 vertex, 2 face
    int vertexSize = 0, xyz[3] = {-1, -1, -1}, rgb[3] = {-1, -1, -1};
    int faceProperties = 0, indexSize = 0;
    bool bFormat = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string w;
        words >> w;
        if (w == "comment" || w == "obj_info" || w.empty()) continue;
        if (w == "end_header") break;
        if (w == "format") {
            std::string fmt, version;
            words >> fmt >> version;
            if (fmt != "binary_little_endian") return 0;
            bFormat = true;
        } else if (w == "element") {
            std::string name;
            uint64_t n = 0;
            if (!(words >> name >> n)) return 0;
            // Vertices must come first and faces second, each once, because the data offsets are
            // computed from that order. Any other element ends in 0.
            if (name == "vertex" && element == 0) {
                element = 1, nVertices = n;
            } else if (name == "face" && element == 1) {
                element = 2, nFaces = n;
            } else {
                return 0;
            }
        } else if (w == "property") {
            std::string type, name;
            words >> type;
            if (element == 1) {
                if (!(words >> name)) return 0;
                const int size = ScalarSize(type);
                if (!size) return 0;
                const char* axes[3] = {"x", "y", "z"};
                const char* channels[3] = {"red", "green", "blue"};
                for (int a = 0; a < 3; ++a) {
                    if (name == axes[a]) {
                        if (type != "float" && type != "float32") return 0;
                        // vertexSize is still the sum of the properties before this one, so it is
                        // this one's byte offset. For float x, y, z and uchar red, green, blue the
                        // offsets are 0, 4, 8, 12, 13, 14 and the final size is 15.
                        xyz[a] = vertexSize;
                    }
                    if (name == channels[a]) {
                        if (size != 1) return 0;
                        rgb[a] = vertexSize;
                    }
                }
                vertexSize += size;
            } else if (element == 2) {
                std::string countType, indexType;
                if (type != "list" || !(words >> countType >> indexType >> name)) return 0;
                // The face loops below read a one-byte count and four-byte indices, so other
                // widths are left to another reader.
                if (ScalarSize(countType) != 1 || (indexType != "int" && indexType != "uint" && indexType != "int32" && indexType != "uint32"))
                    return 0;
                indexSize = 4;
                ++faceProperties;
            } else {
                return 0;
            }
        } else {
            return 0;
        }
    }
    if (!bFormat || element != 2 || faceProperties != 1 || xyz[0] < 0 || xyz[1] < 0 || xyz[2] < 0) return 0;
    // Colours count only when all three channels are present; otherwise every face gets the
    // default colour.
    const bool bColors = rgb[0] >= 0 && rgb[1] >= 0 && rgb[2] >= 0;
    // One count byte and three indices: 1 + 3 * 4 = 13 bytes.
    const uint64_t faceSize = 1 + 3 * uint64_t(indexSize);
    const long start = std::ftell(f.get());
    std::fseek(f.get(), 0, SEEK_END);
    const long end = std::ftell(f.get());
    if (start < 0 || end < start) return 0;
    // The face limit is divided by three so that the position of any index in the list, three per
    // face, still fits in 32 bits.
    if (nVertices > 0xFFFFFFF0u || nFaces > 0xFFFFFFF0u / 3) {
        *pError = "the file declares more vertices or faces than the scene can number";
        return -1;
    }
    const uint64_t have = uint64_t(end - start);
    const uint64_t cbVertices = nVertices * uint64_t(vertexSize);
    // Only a lower bound, as each face takes at least its count byte. It keeps cbFaces from
    // wrapping below zero; the exact face sizes are checked later.
    if (have < cbVertices + nFaces) {
        *pError = "the file ends before its " + std::to_string(nVertices) + " vertices and " + std::to_string(nFaces) +
                  " faces (truncated?)";
        return -1;
    }
    std::unique_ptr<char[]> data(new char[have ? have : 1]);
    std::fseek(f.get(), start, SEEK_SET);
    if (std::fread(data.get(), 1, have, f.get()) != have) {
        *pError = "the file could not be read to its end";
        return -1;
    }
    f.reset();
    const char* pV = data.get();
    const char* pF = pV + cbVertices;
    const uint64_t cbFaces = have - cbVertices;
    // A matching total is not enough: a face of 2 and a face of 4 vertices take 9 + 17 = 26 bytes,
    // the same as two triangles. So each count byte is checked as well.
    bool bAllTriangles = cbFaces == nFaces * faceSize;
    for (uint64_t i = 0; bAllTriangles && i < nFaces; ++i) bAllTriangles = static_cast<unsigned char>(pF[i * faceSize]) == 3;
    // Polygons: faces of different sizes, read in order and cut into fans.
    std::vector<uint32_t> polygons;
    if (!bAllTriangles) {
        uint64_t at = 0;
        for (uint64_t i = 0; i < nFaces; ++i) {
            const unsigned n = at < cbFaces ? static_cast<unsigned char>(pF[at]) : 0;
            // The count is taken as 0 at the end of the data so that no byte past it is read; this
            // test then reports the missing face.
            if (at >= cbFaces || at + 1 + 4ull * n > cbFaces) {
                *pError = "the file ends before its " + std::to_string(nFaces) + " faces (truncated?)";
                return -1;
            }
            uint32_t first = 0, prev = 0;
            for (unsigned k = 0; k < n; ++k) {
                uint32_t v;
                std::memcpy(&v, pF + at + 1 + 4 * k, 4);
                if (k == 0) first = v;
                // Each vertex from the third on closes a triangle with the first and the previous
                // one: a, b, c, d becomes (a, b, c) and (a, c, d).
                if (k >= 2) polygons.insert(polygons.end(), {first, prev, v});
                prev = v;
            }
            // Such a face adds no triangle to the fans; it is only counted.
            if (n < 3) ++pRaw->nNonTriangles;
            at += 1 + 4ull * n;
        }
        if (at != cbFaces) {
            *pError = "the data after the header does not match it (" + std::to_string(nVertices) + " vertices of " +
                      std::to_string(vertexSize) + " bytes and " + std::to_string(nFaces) + " faces)";
            return -1;
        }
        // From here on nFaces is the number of triangles after cutting, which sizes the output and
        // the progress total.
        nFaces = polygons.size() / 3;
    }

    pRaw->format = "PLY (binary)";
    // Sized before the threads start, so that each block writes its own elements without a lock
    // and nothing is reallocated under them.
    pRaw->vertices.resize(3 * nVertices);
    pRaw->indices.resize(3 * nFaces);
    pRaw->colors.resize(nFaces);
    const unsigned nThreads = ModelThreads(options.nThreads);
    std::vector<COLORREF> vertexColors(bColors ? nVertices : 0);
    std::atomic<uint64_t> nDone{0};
    const uint64_t nWork = nVertices + nFaces;
    auto report = [&](uint64_t n) {
        // The atomic addition returns the new total, so blocks finishing together report different
        // values. The callback runs on whichever thread finished the block. Faces count only
        // beyond nVertices, as the vertex pass goes first.
        const uint64_t done = nDone += n;
        if (options.progress) options.progress("reading", double(done) / double(std::max<uint64_t>(1, nWork)), done > nVertices ? done - nVertices : 0);
    };
    ParallelFor(nVertices, nThreads, [&](uint64_t b, uint64_t e) {
        for (uint64_t v = b; v < e; ++v) {
            const char* p = pV + v * vertexSize;
            // Copied with memcpy because a vertex may start at an unaligned address, for example
            // every 15 bytes.
            for (int a = 0; a < 3; ++a) std::memcpy(&pRaw->vertices[3 * v + a], p + xyz[a], 4);
            if (bColors) {
                const auto c = [&](int k) { return uint32_t(static_cast<unsigned char>(p[rgb[k]])); };
                vertexColors[v] = c(0) | (c(1) << 8) | (c(2) << 16);
            }
        }
        report(e - b);
    });
    std::atomic<bool> bBadIndex{false};
    // Needs the vertex pass to be complete, since face colours are averaged from vertexColors.
    ParallelFor(nFaces, nThreads, [&](uint64_t b, uint64_t e) {
        bool bBad = false;
        for (uint64_t i = b; i < e; ++i) {
            uint32_t t[3];
            if (bAllTriangles)
                std::memcpy(t, pF + i * faceSize + 1, 12);
            else
                std::memcpy(t, &polygons[3 * i], 12);
            for (int k = 0; k < 3; ++k) {
                // Checked before t[k] is used to look up a colour. Once set, bBad stays set for
                // the rest of the block, which then skips the lookups; the whole read fails
                // afterwards anyway.
                bBad = bBad || t[k] >= nVertices;
                pRaw->indices[3 * i + k] = t[k];
            }
            COLORREF c = kModelDefaultColor;
            if (bColors && !bBad) {
                uint32_t r = 0, g = 0, bl = 0;
                for (int k = 0; k < 3; ++k) {
                    const COLORREF vc = vertexColors[t[k]];
                    r += vc & 0xFF, g += (vc >> 8) & 0xFF, bl += (vc >> 16) & 0xFF;
                }
                // Adding 1 rounds the average to the nearest value: a sum of 4 gives 1 and a sum
                // of 5 gives 2. The largest sum, 765, gives 255, so no channel spills into the
                // next.
                c = ((r + 1) / 3) | (((g + 1) / 3) << 8) | (((bl + 1) / 3) << 16);
            }
            pRaw->colors[i] = c;
        }
        if (bBad) bBadIndex = true;
        report(e - b);
    });
    if (bBadIndex) {
        *pError = "a face refers to a vertex the file does not have";
        return -1;
    }
    return 1;
}

}  // namespace refhost
