/*
 * Builds triangle meshes (a grid of city blocks, a height field, or a copy of the built-in scene)
 * and writes them as binary PLY or GLB. A mesh is three parallel arrays: three floats per vertex,
 * one COLORREF per vertex and three 32-bit indices per triangle, and both the generators and the
 * writers rely on that layout. GenGridSide turns a wanted triangle count into a side length, which
 * Generate checks against the 32-bit index range before City or Field appends geometry.
 * WriteGenMesh then picks the format from the file name and deletes the output if writing fails.
 */
#include "scene/SceneGen.h"

#include "scene/BuiltinScene.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace refhost {
namespace {

constexpr uint32_t kLots = 4;                              // buildings along each side of a block
// 162 triangles and 132 vertices per block. GenTriangles, the limit check and the reservations in
// Generate use these totals, so they must change together with what City appends.
constexpr uint64_t kCityBlockTriangles = 2 + kLots * kLots * 10;  // ground quad, boxes without a floor
constexpr uint64_t kCityBlockVertices = 4 + kLots * kLots * 8;

// Each step can be undone (shifts of at least 15 with xor, odd multipliers), so different inputs
// give different results. Zero maps to zero. The same seed gives the same city on every run.
inline uint32_t Hash(uint32_t x) {
    x ^= x >> 16, x *= 0x7FEB352Du, x ^= x >> 15, x *= 0x846CA68Bu, x ^= x >> 16;
    return x;
}
// Keeps the low 24 bits, which a float holds exactly, so the result is at least 0 and stays below
// 1.
inline float Unit(uint32_t h) { return static_cast<float>(h & 0xFFFFFF) / 16777216.0f; }
inline COLORREF Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// Depends on the position alone and stays within -40 to 40, the sum of the three amplitudes.
float Height(float x, float z) {
    return 30.0f * std::sin(x / 150.0f) * std::cos(z / 170.0f) + 8.0f * std::sin(x / 37.0f + z / 53.0f) +
           2.0f * std::sin(x / 9.0f) * std::sin(z / 11.0f);
}

COLORREF HeightColor(float h) {
    // Grass in the valleys, rock higher up, snow on the tops.
    if (h < 10.0f) return Rgb(84, 140, 62);
    if (h < 26.0f) return Rgb(128, 116, 92);
    return Rgb(236, 238, 242);
}

// Appends n x n blocks centred on the origin, each a ground quad at height 0 followed by 16 boxes.
// Each box has its own eight vertices, because colour is stored per vertex and neighbours differ.
void City(uint32_t n, GenMesh* m) {
    // Corner numbers are bit sets: bit 0 picks the high x, bit 1 the high y, bit 2 the high z,
    // matching the loop that pushes the corners. Ten triangles cover four walls and the roof,
    // wound so that their right-hand normals point outwards; 2, 6, 7 on the roof gives +y.
    static const uint32_t kBox[30] = {1, 3, 7, 1, 7, 5, 0, 4, 6, 0, 6, 2, 2, 6, 7, 2, 7, 3, 4, 5, 7, 4, 7, 6, 0, 2, 3, 0, 3, 1};
    static const COLORREF kFacades[6] = {Rgb(196, 180, 160), Rgb(170, 120, 96), Rgb(150, 160, 172),
                                         Rgb(214, 206, 190), Rgb(120, 130, 140), Rgb(188, 150, 110)};
    const float half = 0.5f * kGenBlock * n;
    for (uint32_t bz = 0; bz < n; ++bz) {
        for (uint32_t bx = 0; bx < n; ++bx) {
            const float x0 = bx * kGenBlock - half, z0 = bz * kGenBlock - half;
            uint32_t base = static_cast<uint32_t>(m->vertices.size() / 3);
            const float g[12] = {x0, 0, z0, x0, 0, z0 + kGenBlock, x0 + kGenBlock, 0, z0 + kGenBlock, x0 + kGenBlock, 0, z0};
            m->vertices.insert(m->vertices.end(), g, g + 12);
            for (int k = 0; k < 4; ++k) m->colors.push_back(Rgb(108, 108, 112));
            // Starting along z and then going along x makes the quad's normal point up, as on the
            // roofs.
            const uint32_t q[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            m->indices.insert(m->indices.end(), q, q + 6);
            for (uint32_t lz = 0; lz < kLots; ++lz) {
                for (uint32_t lx = 0; lx < kLots; ++lx) {
                    // Numbers the lots through the whole city, 16 to a block, so no two share a
                    // seed. The 1 added keeps the first lot off zero, which Hash would leave at
                    // zero.
                    const uint32_t h = Hash((bz * n + bx) * 16 + lz * kLots + lx + 1);
                    const float lot = (kGenBlock - 20.0f) / kLots;
                    // Width and depth are 0.7 to 0.9 of the lot, so a box centred in its lot never
                    // touches its neighbour.
                    const float w = lot * (0.7f + 0.2f * Unit(h)), d = lot * (0.7f + 0.2f * Unit(h >> 3));
                    // The product of two values below 1 favours low buildings: heights run from 6
                    // to just under 60, and two halves give 6 + 54 * 0.25 = 19.5.
                    const float height = 6.0f + 54.0f * Unit(Hash(h)) * Unit(Hash(h + 1));
                    const float cx = x0 + 10.0f + (lx + 0.5f) * lot, cz = z0 + 10.0f + (lz + 0.5f) * lot;
                    const float lo[3] = {cx - 0.5f * w, 0.0f, cz - 0.5f * d}, hi[3] = {cx + 0.5f * w, height, cz + 0.5f * d};
                    // Taken again for each box, since the ground quad and earlier boxes have moved
                    // the end of the vertex list.
                    base = static_cast<uint32_t>(m->vertices.size() / 3);
                    for (int i = 0; i < 8; ++i) {
                        m->vertices.push_back((i & 1) ? hi[0] : lo[0]);
                        m->vertices.push_back((i & 2) ? hi[1] : lo[1]);
                        m->vertices.push_back((i & 4) ? hi[2] : lo[2]);
                        m->colors.push_back(kFacades[h % 6]);
                    }
                    for (uint32_t i : kBox) m->indices.push_back(base + i);
                }
            }
        }
    }
}

// Cells are one unit wide and share their corner vertices: n = 2 gives 9 vertices and 8 triangles,
// with x and z from -1 to 1.
void Field(uint32_t n, GenMesh* m) {
    const float half = 0.5f * n;
    for (uint32_t j = 0; j <= n; ++j) {
        for (uint32_t i = 0; i <= n; ++i) {
            const float x = i - half, z = j - half, y = Height(x, z);
            m->vertices.push_back(x), m->vertices.push_back(y), m->vertices.push_back(z);
            m->colors.push_back(HeightColor(y));
        }
    }
    for (uint32_t j = 0; j < n; ++j) {
        for (uint32_t i = 0; i < n; ++i) {
            // Rows are n + 1 vertices long. With n = 2, the cell at j = 1, i = 0 has v00 = 3, v10
            // = 4, v01 = 6 and v11 = 7.
            const uint32_t v00 = j * (n + 1) + i, v10 = v00 + 1, v01 = v00 + n + 1, v11 = v01 + 1;
            const uint32_t t[6] = {v00, v01, v11, v00, v11, v10};
            m->indices.insert(m->indices.end(), t, t + 6);
        }
    }
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};

// Only s is lowered, so tail must be given in lower case.
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    // Without this, the subtraction below would wrap for a string shorter than the tail.
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
    return true;
}

// Records are packed by hand, since a struct could gain padding the header doesn't declare.
// Numbers are copied in the machine's own byte order, which has to be little-endian to match the
// header.
bool WritePly(FILE* f, const GenMesh& m) {
    const size_t nV = m.vertices.size() / 3, nF = m.indices.size() / 3;
    char header[512];
    const int len = std::snprintf(header, sizeof header,
                                  "ply\nformat binary_little_endian 1.0\ncomment vantor-scenegen\nelement vertex %zu\n"
                                  "property float x\nproperty float y\nproperty float z\nproperty uchar red\n"
                                  "property uchar green\nproperty uchar blue\nelement face %zu\n"
                                  "property list uchar int vertex_indices\nend_header\n",
                                  nV, nF);
    if (std::fwrite(header, 1, len, f) != size_t(len)) return false;
    std::vector<char> buf;
    constexpr size_t kChunk = 1 << 16;
    // Sized for the 15-byte vertex records; the 13-byte face records reuse the same space.
    buf.reserve(kChunk * 15);
    for (size_t v0 = 0; v0 < nV; v0 += kChunk) {
        buf.clear();
        for (size_t v = v0; v < std::min(nV, v0 + kChunk); ++v) {
            char rec[15];
            std::memcpy(rec, &m.vertices[3 * v], 12);
            rec[12] = static_cast<char>(m.colors[v] & 0xFF);
            rec[13] = static_cast<char>((m.colors[v] >> 8) & 0xFF);
            rec[14] = static_cast<char>((m.colors[v] >> 16) & 0xFF);
            buf.insert(buf.end(), rec, rec + 15);
        }
        if (std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) return false;
    }
    for (size_t f0 = 0; f0 < nF; f0 += kChunk) {
        buf.clear();
        for (size_t i = f0; i < std::min(nF, f0 + kChunk); ++i) {
            char rec[13];
            // The list length that precedes the three indices of each face.
            rec[0] = 3;
            std::memcpy(rec + 1, &m.indices[3 * i], 12);
            buf.insert(buf.end(), rec, rec + 13);
        }
        if (std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) return false;
    }
    return true;
}

bool WriteGlb(FILE* f, const GenMesh& m) {
    const size_t nV = m.vertices.size() / 3, nI = m.indices.size();
    // Bounds of the finite coordinates (JSON has no NaN; a scene with them is for tests of readers).
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (size_t v = 0; v < nV; ++v) {
        for (int a = 0; a < 3; ++a) {
            const float c = m.vertices[3 * v + a];
            // An axis without any finite value keeps lo above hi, which the next loop turns into
            // 0, 0.
            if (std::isfinite(c)) lo[a] = std::min(lo[a], c), hi[a] = std::max(hi[a], c);
        }
    }
    for (int a = 0; a < 3; ++a)
        if (lo[a] > hi[a]) lo[a] = hi[a] = 0.0f;
    // Positions, colours and indices lie in this order, and the view offsets in the JSON must
    // match the writes below. For 8 vertices and 30 indices: 96 + 32 + 120 = 248 bytes.
    const size_t cbPos = 12 * nV, cbCol = 4 * nV, cbIdx = 4 * nI, cbBin = cbPos + cbCol + cbIdx;
    char json[2048];
    const int len = std::snprintf(
        json, sizeof json,
        "{\"asset\":{\"version\":\"2.0\",\"generator\":\"vantor-scenegen\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
        "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"COLOR_0\":1},"
        "\"indices\":2,\"mode\":4}]}],\"buffers\":[{\"byteLength\":%zu}],\"bufferViews\":["
        "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":%zu,\"target\":34962},"
        "{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu,\"target\":34962},"
        "{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu,\"target\":34963}],\"accessors\":["
        "{\"bufferView\":0,\"componentType\":5126,\"count\":%zu,\"type\":\"VEC3\",\"min\":[%.9g,%.9g,%.9g],\"max\":[%.9g,%.9g,%.9g]},"
        "{\"bufferView\":1,\"componentType\":5121,\"normalized\":true,\"count\":%zu,\"type\":\"VEC4\"},"
        "{\"bufferView\":2,\"componentType\":5125,\"count\":%zu,\"type\":\"SCALAR\"}]}",
        cbBin, cbPos, cbPos, cbCol, cbPos + cbCol, cbIdx, nV, double(lo[0]), double(lo[1]), double(lo[2]), double(hi[0]),
        double(hi[1]), double(hi[2]), nV, nI);
    // snprintf returns the length it needed, so a value of the buffer size or more means the text
    // was cut short.
    if (len <= 0 || len >= int(sizeof json)) return false;
    // Padded with spaces, which JSON ignores, to a multiple of four. The binary chunk needs no
    // padding, as all its parts are made of 4-byte values.
    std::string chunk(json, len);
    while (chunk.size() % 4) chunk.push_back(' ');
    auto u32 = [&](uint32_t v) { return std::fwrite(&v, 4, 1, f) == 1; };
    // File header, then an 8-byte chunk header before each chunk. The sum is made in 64 bits so
    // that a size the 32-bit length field can't hold is refused before anything is written.
    const uint64_t total = 12 + 8 + chunk.size() + 8 + cbBin;
    if (total > 0xFFFFFFFFu) return false;
    // The && chain stops at the first failed write, so nothing lands at a wrong offset after it.
    bool ok = u32(0x46546C67u) && u32(2) && u32(static_cast<uint32_t>(total));
    ok = ok && u32(static_cast<uint32_t>(chunk.size())) && u32(0x4E4F534Au) && std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
    ok = ok && u32(static_cast<uint32_t>(cbBin)) && u32(0x004E4942u);
    ok = ok && std::fwrite(m.vertices.data(), 4, 3 * nV, f) == 3 * nV;
    std::vector<uint32_t> rgba(nV);
    for (size_t v = 0; v < nV; ++v) rgba[v] = m.colors[v] | 0xFF000000u;  // r, g, b, a bytes in order
    ok = ok && std::fwrite(rgba.data(), 4, nV, f) == nV;
    ok = ok && std::fwrite(m.indices.data(), 4, nI, f) == nI;
    return ok;
}

}  // namespace

// Rounds to the nearest side, at least 1, so the real count differs from the request: a city of
// 1,000,000 gives side 79 and 1,011,042 triangles.
uint32_t GenGridSide(GenKind kind, uint64_t nTriangles) {
    const double per = kind == GenKind::City ? double(kCityBlockTriangles) : 2.0;
    return std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(std::sqrt(double(nTriangles) / per))));
}

uint64_t GenTriangles(GenKind kind, uint32_t nSide) {
    return uint64_t(nSide) * nSide * (kind == GenKind::City ? kCityBlockTriangles : 2);
}

// Gives each triangle three vertices of its own, so that its one colour isn't shared with a
// neighbour. Triangles beyond the colour list become light grey.
bool GenerateVillage(GenMesh* pMesh) {
    try {
        CScene scene;
        BuiltinSceneInfo info;
        if (FAILED(BuildBuiltinScene(scene, &info))) return false;
        const uint32_t n = scene.TriangleCount();
        pMesh->vertices.resize(size_t{9} * n);
        pMesh->indices.resize(size_t{3} * n);
        pMesh->colors.resize(size_t{3} * n);
        for (uint32_t i = 0; i < n; ++i) {
            scene.GetTriangle(i, &pMesh->vertices[size_t{9} * i]);
            for (uint32_t k = 0; k < 3; ++k) {
                pMesh->indices[size_t{3} * i + k] = 3 * i + k;
                pMesh->colors[size_t{3} * i + k] = i < info.colors.size() ? info.colors[i] : RGB(200, 200, 200);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool Generate(GenKind kind, uint32_t nSide, GenMesh* pMesh) {
    const uint64_t nV = kind == GenKind::City ? uint64_t(nSide) * nSide * kCityBlockVertices : uint64_t(nSide + 1) * (nSide + 1);
    // Vertex numbers and the index count have to fit 32 bits. The index count is the tighter
    // limit: a city passes up to side 2972, a field up to 26754.
    if (nSide == 0 || nV > 0xFFFFFFF0u || 3 * GenTriangles(kind, nSide) > 0xFFFFFFF0u) return false;
    try {
        *pMesh = GenMesh();
        // Reserving the exact totals first avoids regrowth, and a mesh too big for memory usually
        // fails here, before any geometry is made.
        pMesh->vertices.reserve(3 * nV);
        pMesh->colors.reserve(nV);
        pMesh->indices.reserve(3 * GenTriangles(kind, nSide));
        if (kind == GenKind::City)
            City(nSide, pMesh);
        else
            Field(nSide, pMesh);
    } catch (const std::bad_alloc&) {
        *pMesh = GenMesh();
        return false;
    }
    return true;
}

bool WriteGenMesh(const std::string& path, const GenMesh& mesh, std::string* pError) {
    const bool bPly = EndsWith(path, ".ply"), bGlb = EndsWith(path, ".glb");
    if (!bPly && !bGlb) {
        *pError = path + ": the name must end in .ply or .glb";
        return false;
    }
    // The owner closes the file if a writer throws, for instance when its buffer can't be
    // allocated.
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        *pError = path + ": cannot create the file: " + std::strerror(errno);
        return false;
    }
    bool ok = bPly ? WritePly(f.get(), mesh) : WriteGlb(f.get(), mesh);
    // release comes first so the file isn't closed twice. fclose stands left of && so that it runs
    // even after a failed write, and its result counts because buffered data may only fail to
    // reach the disk here.
    ok = std::fclose(f.release()) == 0 && ok;
    if (!ok) {
        // Removes the partial file so that a reader can't take it for a complete mesh.
        std::remove(path.c_str());
        *pError = path + (bGlb && mesh.indices.size() > 800000000u ? ": too large for a binary glTF file (4 GB)" : ": could not be written");
        return false;
    }
    return true;
}

}  // namespace refhost
