/*
 * Fills a CScene with a village, hills, a pond, trees and rocks, and records a colour for each
 * triangle and a list of named places. BuildBuiltinScene lays the terrain first and then the rest.
 * The shape functions build a CMesh and hand it to a CBuilder, which gathers parts, sends them to
 * the scene at each Flush and keeps the colour array in step with the scene's triangle indices.
 * Begin and Mark bracket the triangles of one landmark. The first failure stays in the builder and
 * is returned at the end. Placement uses fixed numbers and a seeded generator, so it is
 * repeatable.
 */
#include "scene/BuiltinScene.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace refhost {
namespace {

constexpr float kPiF = 3.14159265f;
constexpr float kHalfExtent = 240.0f;  // the terrain spans -240 .. 240 on x and z
// Cells along each side at detail 1, which makes a cell 480 / 320 = 1.5 units wide.
constexpr uint32_t kTerrainCells = 320;

// Rises smoothly from 0 at e0 to 1 at e1 and stays flat outside them. For e0 = 62, e1 = 115 and x
// = 75.25, t is 0.25 and the result 0.0625 * 2.5 = 0.156. The two edges must differ, as their
// difference is the divisor.
float SmoothStep(float e0, float e1, float x) {
    const float t = std::min(1.0f, std::max(0.0f, (x - e0) / (e1 - e0)));
    return t * t * (3.0f - 2.0f * t);
}

// A round Gaussian hill of height h at (cx, cz). At a distance of sigma it has fallen to about
// 0.61 of h, so a hill of 26 with sigma 45 is still 15.8 high 45 units out. A negative h digs a
// hollow.
float Bump(float x, float z, float cx, float cz, float h, float sigma) {
    const float dx = x - cx, dz = z - cz;
    return h * std::exp(-(dx * dx + dz * dz) / (2.0f * sigma * sigma));
}

// Where the dirt path runs: z as a function of x, east of the plaza.
float PathZ(float x) { return 6.0f * std::sin(x / 35.0f); }

// The pond's centre and water height are shared by the terrain's hollow, the shore colour, the
// water surface and the test that keeps trees out, so they move together.
constexpr float kPondX = -115.0f, kPondZ = 55.0f, kWaterLevel = -1.2f;

// Scrambles the bits so that neighbouring inputs, such as successive triangle indices, give
// unrelated values. Each step can be undone, so different inputs never collide; 0 stays 0.
uint32_t Hash(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

// A deterministic generator for placing trees and rocks.
class CRandom {
public:
    explicit CRandom(uint32_t seed) : m_state(seed) {}
    float Next() {  // [0, 1)
        m_state = m_state * 1664525u + 1013904223u;
        // Keeping the top 24 bits lets a float hold the number exactly, so the largest result is
        // 16777215 / 16777216 and never rounds up to 1.
        return static_cast<float>(Hash(m_state) >> 8) / 16777216.0f;
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }

private:
    uint32_t m_state;
};

COLORREF Rgb(int r, int g, int b) { return RGB(r, g, b); }

// Scales all three channels by one factor between 1 - amount and 1 + amount, so the brightness
// changes and the hue hardly does. The same seed gives the same shade each time.
COLORREF Jitter(COLORREF c, uint32_t seed, float amount) {
    const float f = 1.0f + amount * ((Hash(seed) & 0xFFFF) / 32767.5f - 1.0f);
    // The clamp keeps a channel within its byte: 240 * 1.07 is 256, which would otherwise spill
    // into the next channel.
    auto q = [&](uint32_t v) { return static_cast<uint32_t>(std::min(255.0f, std::max(0.0f, v * f))); };
    return q(c & 0xFF) | (q((c >> 8) & 0xFF) << 8) | (q((c >> 16) & 0xFF) << 16);
}

// Darkens a colour by a factor from 0 to 1, rounding down: 200 * 0.55 becomes 110. There is no
// clamp, so a factor above 1 could carry one channel into the next.
COLORREF Dim(COLORREF c, float f) {
    auto q = [&](uint32_t v) { return static_cast<uint32_t>(v * f); };
    return q(c & 0xFF) | (q((c >> 8) & 0xFF) << 8) | (q((c >> 16) & 0xFF) << 16);
}

// Collects triangles with their colours.
class CMesh {
public:
    // Returns the index of the new vertex for use in Triangle and Quad. Nothing checks those
    // indices, so they must come from the same mesh.
    uint32_t Vertex(float x, float y, float z) {
        m_v.insert(m_v.end(), {x, y, z});
        return static_cast<uint32_t>(m_v.size() / 3 - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) { m_i.insert(m_i.end(), {a, b, c}); }
    // The corners must go round the outline in order, since the quad is cut along the diagonal
    // from a to c.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    uint32_t TriangleCount() const { return static_cast<uint32_t>(m_i.size() / 3); }
    // Appends another mesh.
    void Append(const CMesh& m) {
        // The base is taken before the vertices are added. If this mesh already has 8 vertices,
        // index 3 of the other one becomes 11.
        const uint32_t base = static_cast<uint32_t>(m_v.size() / 3);
        m_v.insert(m_v.end(), m.m_v.begin(), m.m_v.end());
        for (uint32_t i : m.m_i) m_i.push_back(base + i);
    }
    HRESULT AddTo(CScene& scene) const {
        return scene.AddMesh(m_v.data(), static_cast<uint32_t>(m_v.size() / 3), m_i.data(), static_cast<uint32_t>(m_i.size()));
    }
    void Clear() {
        m_v.clear();
        m_i.clear();
    }

private:
    std::vector<float> m_v;
    std::vector<uint32_t> m_i;
};

// Gathers the parts of each landmark into one scene mesh (the scene copies its
// arrays whenever a mesh is added, so few large meshes are much cheaper).
class CBuilder {
public:
    CBuilder(CScene& scene, BuiltinSceneInfo& info) : m_scene(scene), m_info(info) {}

    HRESULT Status() const { return m_hr; }
    void Fail(HRESULT hr) {
        // Only the first failure is kept, so Status reports the original cause and not a later
        // effect of it.
        if (SUCCEEDED(m_hr)) m_hr = hr;
    }

    // Everything added from Begin to Mark belongs to the landmark of that name.
    void Begin() {
        // Parts still waiting belong to what came before, so they must reach the scene before the
        // first index is read.
        Flush();
        m_first = m_scene.TriangleCount();
    }
    uint32_t First() const { return m_first; }
    void Mark(const std::string& name, float x, float y, float z, float radius, COLORREF color) {
        // Without this flush the landmark's last parts would be missing from the triangle count
        // below.
        Flush();
        Landmark l;
        l.name = name;
        l.centre[0] = x, l.centre[1] = y, l.centre[2] = z;
        l.radius = radius;
        l.firstTriangle = m_first;
        l.nTriangles = m_scene.TriangleCount() - m_first;
        l.color = color;
        m_info.landmarks.push_back(l);
    }

    void Add(const CMesh& mesh, COLORREF color) {
        m_pending.Append(mesh);
        // The resize fills only the entries for the triangles just appended with this colour;
        // earlier parts keep theirs.
        m_pendingColors.resize(m_pending.TriangleCount(), color);
    }
    void Box(float x0, float y0, float z0, float x1, float y1, float z1, COLORREF color) {
        // Sorting the corners lets callers pass them in any order without turning the faces inside
        // out.
        const float lo[3] = {std::min(x0, x1), std::min(y0, y1), std::min(z0, z1)};
        const float hi[3] = {std::max(x0, x1), std::max(y0, y1), std::max(z0, z1)};
        CMesh m;
        for (int i = 0; i < 8; ++i) m.Vertex((i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]);
        // Corner i has bit 0 for max x, bit 1 for max y, bit 2 for max z; faces wind outward.
        static const uint32_t kFaces[36] = {1, 3, 7, 1, 7, 5, 0, 4, 6, 0, 6, 2, 2, 6, 7, 2, 7, 3,
                                            0, 1, 5, 0, 5, 4, 4, 5, 7, 4, 7, 6, 0, 2, 3, 0, 3, 1};
        for (int i = 0; i < 36; i += 3) m.Triangle(kFaces[i], kFaces[i + 1], kFaces[i + 2]);
        Add(m, color);
    }
    // Sends the gathered parts to the scene.
    void Flush() {
        if (m_pending.TriangleCount() == 0) return;
        // After a failure nothing more is sent to the scene, so callers can go on adding shapes
        // and check Status once at the end.
        if (SUCCEEDED(m_hr)) m_hr = m_pending.AddTo(m_scene);
        if (SUCCEEDED(m_hr)) {
            // Makes the colour array end exactly where the new triangles start. If the scene holds
            // 100 triangles after 12 were added, it is set to 88 entries and the insert brings it
            // to 100.
            m_info.colors.resize(m_scene.TriangleCount() - m_pendingColors.size());
            m_info.colors.insert(m_info.colors.end(), m_pendingColors.begin(), m_pendingColors.end());
        }
        // The parts are dropped on failure too, so they are not sent again by the next flush.
        m_pending.Clear();
        m_pendingColors.clear();
    }

    CScene& Scene() { return m_scene; }
    BuiltinSceneInfo& Info() { return m_info; }

private:
    CScene& m_scene;
    BuiltinSceneInfo& m_info;
    HRESULT m_hr = S_OK;
    uint32_t m_first = 0;
    CMesh m_pending;
    std::vector<COLORREF> m_pendingColors;
};

// ---- shapes -------------------------------------------------------------------

void Sphere(CBuilder& b, float cx, float cy, float cz, float r, int nLat, int nLon, COLORREF color) {
    CMesh m;
    for (int i = 0; i <= nLat; ++i) {
        const float th = kPiF * i / nLat;
        for (int j = 0; j < nLon; ++j) {
            const float ph = 2.0f * kPiF * j / nLon;
            m.Vertex(cx + r * std::sin(th) * std::cos(ph), cy + r * std::cos(th), cz + r * std::sin(th) * std::sin(ph));
        }
    }
    for (int i = 0; i < nLat; ++i) {
        for (int j = 0; j < nLon; ++j) {
            const uint32_t a = i * nLon + j, bb = i * nLon + (j + 1) % nLon;
            const uint32_t c = a + nLon, d = bb + nLon;
            // At the poles all points of a ring coincide, so the triangle with two corners there
            // is left out. The total is 2 * nLon * (nLat - 1), which is 9024 for the red sphere's
            // 48 by 96.
            if (i > 0) m.Triangle(a, bb, c);
            if (i + 1 < nLat) m.Triangle(bb, d, c);
        }
    }
    b.Add(m, color);
}

// A ring standing upright in the x-y plane.
void Torus(CBuilder& b, float cx, float cy, float cz, float R, float r, int nMajor, int nMinor, COLORREF color) {
    CMesh m;
    for (int i = 0; i < nMajor; ++i) {
        const float u = 2.0f * kPiF * i / nMajor;
        for (int j = 0; j < nMinor; ++j) {
            const float v = 2.0f * kPiF * j / nMinor;
            const float rr = R + r * std::cos(v);
            m.Vertex(cx + rr * std::cos(u), cy + rr * std::sin(u), cz + r * std::sin(v));
        }
    }
    for (int i = 0; i < nMajor; ++i) {
        for (int j = 0; j < nMinor; ++j) {
            const uint32_t a = i * nMinor + j, bb = ((i + 1) % nMajor) * nMinor + j;
            const uint32_t c = i * nMinor + (j + 1) % nMinor, d = ((i + 1) % nMajor) * nMinor + (j + 1) % nMinor;
            m.Quad(a, bb, d, c);
        }
    }
    b.Add(m, color);
}

// Upright cylinder (closed at the top) or cone (rTop 0).
void Cylinder(CBuilder& b, float cx, float y0, float cz, float rBottom, float rTop, float height, int n, COLORREF color) {
    CMesh m;
    for (int j = 0; j < n; ++j) {
        const float a = 2.0f * kPiF * j / n;
        m.Vertex(cx + rBottom * std::cos(a), y0, cz + rBottom * std::sin(a));
        m.Vertex(cx + rTop * std::cos(a), y0 + height, cz + rTop * std::sin(a));
    }
    const uint32_t top = m.Vertex(cx, y0 + height, cz);
    const uint32_t bottom = m.Vertex(cx, y0, cz);
    for (int j = 0; j < n; ++j) {
        // Bottom and top points alternate in the vertex list, so column j has its bottom at 2j and
        // its top at 2j + 1.
        const uint32_t a0 = 2 * j, a1 = 2 * j + 1, b0 = 2 * ((j + 1) % n), b1 = b0 + 1;
        if (rTop > 0.0f) {
            m.Quad(a0, b0, b1, a1);
            m.Triangle(a1, b1, top);
        } else {
            // In a cone the upper points all coincide with the apex, so one triangle per side is
            // enough and no lid is needed.
            m.Triangle(a0, b0, top);
        }
        m.Triangle(bottom, b0, a0);
    }
    b.Add(m, color);
}

// A rock: a jittered icosahedron, once subdivided.
void Rock(CBuilder& b, CRandom& rnd, float cx, float cy, float cz, float r, COLORREF color) {
    const float t = 1.618034f;
    std::vector<float> v = {-1, t, 0, 1, t, 0, -1, -t, 0, 1, -t, 0, 0, -1, t, 0, 1, t,
                            0, -1, -t, 0, 1, -t, t, 0, -1, t, 0, 1, -t, 0, -1, -t, 0, 1};
    std::vector<uint32_t> f = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
                               3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
    std::vector<uint32_t> f2;
    for (size_t i = 0; i < f.size(); i += 3) {
        uint32_t mid[3];
        for (int e = 0; e < 3; ++e) {
            const uint32_t a = f[i + e], c = f[i + (e + 1) % 3];
            // The three averages are worked out before the insert starts, so growing v does not
            // disturb the values being read from it.
            v.insert(v.end(), {0.5f * (v[3 * a] + v[3 * c]), 0.5f * (v[3 * a + 1] + v[3 * c + 1]), 0.5f * (v[3 * a + 2] + v[3 * c + 2])});
            mid[e] = static_cast<uint32_t>(v.size() / 3 - 1);
        }
        f2.insert(f2.end(), {f[i], mid[0], mid[2], mid[0], f[i + 1], mid[1], mid[2], mid[1], f[i + 2], mid[0], mid[1], mid[2]});
    }
    CMesh m;
    // One factor for the whole rock flattens it to between half and four fifths of its height.
    const float sy = rnd.Range(0.5f, 0.8f);
    for (size_t i = 0; i < v.size(); i += 3) {
        const float len = std::sqrt(v[i] * v[i] + v[i + 1] * v[i + 1] + v[i + 2] * v[i + 2]);
        // Dividing by the length puts corners and edge midpoints on a common sphere first; the
        // random factor then moves each between 0.8 and 1.15 of r.
        const float k = r * rnd.Range(0.8f, 1.15f) / len;
        m.Vertex(cx + v[i] * k, cy + v[i + 1] * k * sy, cz + v[i + 2] * k);
    }
    for (size_t i = 0; i < f2.size(); i += 3) m.Triangle(f2[i], f2[i + 1], f2[i + 2]);
    b.Add(m, color);
}

// ---- houses -------------------------------------------------------------------

struct Opening {
    float u0, u1;  // along the wall
    float v0, v1;  // height above the floor
};

// A wall from u0 to u1 along x (bAlongX) or z, of thickness t from w0, with openings.
void Wall(CBuilder& b, bool bAlongX, float u0, float u1, float w0, float t, float height, std::vector<Opening> openings,
          COLORREF color) {
    // The sweep needs the openings from left to right, but House lists the door first. The vector
    // is a copy, so the caller's order is untouched.
    std::sort(openings.begin(), openings.end(), [](const Opening& a, const Opening& c) { return a.u0 < c.u0; });
    auto box = [&](float ua, float ub, float va, float vb) {
        // Drops empty pieces, such as the sill of a door, whose opening starts at height 0.
        if (ub - ua <= 1e-4f || vb - va <= 1e-4f) return;
        if (bAlongX)
            b.Box(ua, va, w0, ub, vb, w0 + t, color);
        else
            b.Box(w0, va, ua, w0 + t, vb, ub, color);
    };
    float u = u0;
    for (const Opening& o : openings) {
        box(u, o.u0, 0.0f, height);
        box(o.u0, o.u1, 0.0f, o.v0);
        box(o.u0, o.u1, o.v1, height);
        u = o.u1;
    }
    box(u, u1, 0.0f, height);
}

enum class Side { North, South, East, West };  // the wall with the door: -z, +z, +x, -x

void House(CBuilder& b, int index, float cx, float cz, float sx, float sz, float height, Side door, COLORREF wall,
           COLORREF roof) {
    const float t = 0.35f;
    const float x0 = cx - 0.5f * sx, x1 = cx + 0.5f * sx, z0 = cz - 0.5f * sz, z1 = cz + 0.5f * sz;
    const float doorW = 1.8f, doorH = 2.8f, winW = 1.4f, winLo = 1.2f, winHi = 2.5f;
    b.Begin();
    auto openingsFor = [&](Side side, float a0, float a1) {
        std::vector<Opening> o;
        const float mid = 0.5f * (a0 + a1);
        if (side == door) {
            o.push_back({mid - 0.5f * doorW, mid + 0.5f * doorW, 0.0f, doorH});
            // On the door side the windows sit 0.3 of the wall's length from the middle, further
            // out than the 0.25 used on other walls, to leave room for the door.
            o.push_back({mid - 0.3f * (a1 - a0) - 0.5f * winW, mid - 0.3f * (a1 - a0) + 0.5f * winW, winLo, winHi});
            o.push_back({mid + 0.3f * (a1 - a0) - 0.5f * winW, mid + 0.3f * (a1 - a0) + 0.5f * winW, winLo, winHi});
        } else {
            for (float k : {-0.25f, 0.25f}) o.push_back({mid + k * (a1 - a0) - 0.5f * winW, mid + k * (a1 - a0) + 0.5f * winW, winLo, winHi});
        }
        return o;
    };
    // North and south walls run the full width; east and west fit between them.
    Wall(b, true, x0, x1, z0, t, height, openingsFor(Side::North, x0, x1), wall);
    Wall(b, true, x0, x1, z1 - t, t, height, openingsFor(Side::South, x0, x1), wall);
    Wall(b, false, z0 + t, z1 - t, x1 - t, t, height, openingsFor(Side::East, z0 + t, z1 - t), wall);
    Wall(b, false, z0 + t, z1 - t, x0, t, height, openingsFor(Side::West, z0 + t, z1 - t), wall);
    // Floor and a table inside.
    b.Box(x0 + t, 0.0f, z0 + t, x1 - t, 0.06f, z1 - t, Rgb(150, 110, 80));
    b.Box(cx - 1.0f, 0.06f, cz - 0.6f, cx + 1.0f, 0.9f, cz + 0.6f, Rgb(120, 80, 50));
    // Inside, out of the sun: faces turned toward the middle of the house are darker.
    b.Flush();
    {
        std::vector<COLORREF>& colors = b.Info().colors;
        for (uint32_t i = b.First(); i < b.Scene().TriangleCount(); ++i) {
            float v[9];
            b.Scene().GetTriangle(i, v);
            const float e1[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]}, e2[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
            const float nx = e1[1] * e2[2] - e1[2] * e2[1], nz = e1[0] * e2[1] - e1[1] * e2[0];
            const float mx = (v[0] + v[3] + v[6]) / 3.0f, mz = (v[2] + v[5] + v[8]) / 3.0f;
            // Positive when the horizontal part of the face normal points toward the middle of the
            // house. This depends on Box winding its faces outward.
            const bool bInner = nx * (cx - mx) + nz * (cz - mz) > 0.0f;
            // Catches what the normal test misses, such as the floor and table top, whose normals
            // are vertical. The 0.01 lets the inner wall surfaces count as inside.
            const bool bWithin = std::fabs(mx - cx) < 0.5f * sx - t + 0.01f && std::fabs(mz - cz) < 0.5f * sz - t + 0.01f;
            if (bInner || bWithin) colors[i] = Dim(colors[i], 0.55f);
        }
    }
    // A gable roof along the longer side, overhanging the walls.
    const float o = 0.6f, ridge = height + 0.45f * std::min(sx, sz);
    CMesh m;
    if (sx >= sz) {
        const uint32_t a = m.Vertex(x0 - o, height - 0.3f, z0 - o), c = m.Vertex(x1 + o, height - 0.3f, z0 - o);
        const uint32_t d = m.Vertex(x1 + o, ridge, cz), e = m.Vertex(x0 - o, ridge, cz);
        const uint32_t f = m.Vertex(x1 + o, height - 0.3f, z1 + o), g = m.Vertex(x0 - o, height - 0.3f, z1 + o);
        m.Quad(a, e, d, c);
        m.Quad(g, f, d, e);
    } else {
        const uint32_t a = m.Vertex(x0 - o, height - 0.3f, z0 - o), c = m.Vertex(x0 - o, height - 0.3f, z1 + o);
        const uint32_t d = m.Vertex(cx, ridge, z1 + o), e = m.Vertex(cx, ridge, z0 - o);
        const uint32_t f = m.Vertex(x1 + o, height - 0.3f, z1 + o), g = m.Vertex(x1 + o, height - 0.3f, z0 - o);
        m.Quad(a, c, d, e);
        m.Quad(g, e, d, f);
    }
    b.Add(m, roof);
    CMesh gables;
    if (sx >= sz) {
        for (float x : {x0, x1}) {
            // The triangle closes the wall's end under the roof, and its tip stops 0.2 below the
            // ridge so that it does not poke through.
            gables.Triangle(gables.Vertex(x, height, z0), gables.Vertex(x, height, z1), gables.Vertex(x, ridge - 0.2f, cz));
        }
    } else {
        for (float z : {z0, z1}) {
            gables.Triangle(gables.Vertex(x0, height, z), gables.Vertex(x1, height, z), gables.Vertex(cx, ridge - 0.2f, z));
        }
    }
    b.Add(gables, wall);
    const std::string name = "house " + std::to_string(index);
    b.Mark(name, cx, 0.5f * height, cz, 0.5f * std::sqrt(sx * sx + sz * sz + height * height), wall);

    // The doorway's centre on the outer face of its wall.
    float dx = cx, dz = cz;
    switch (door) {
    case Side::North: dz = z0; break;
    case Side::South: dz = z1; break;
    case Side::East: dx = x1; break;
    case Side::West: dx = x0; break;
    }
    // The door entry starts as a copy of the house entry, so it keeps the house's triangle range
    // and colour; only name, centre and radius change. For house 1 the centre is (0, 1.4, -35).
    Landmark l = b.Info().landmarks.back();
    l.name = name + " door";
    l.centre[0] = dx, l.centre[1] = 0.5f * doorH, l.centre[2] = dz;
    l.radius = 0.5f * doorW;
    b.Info().landmarks.push_back(l);
}

// Adds the ground straight to the scene, without the builder's gathering, and so has to fill in
// its own colours. The first matching rule in the chain decides the colour, so paving wins over
// path, shore, rock and grass in that order.
void Terrain(CBuilder& b, uint32_t nCells) {
    b.Begin();
    const uint32_t first = b.Scene().TriangleCount();
    const float cell = 2.0f * kHalfExtent / nCells;
    if (FAILED(b.Status())) return;
    const HRESULT hr = b.Scene().AddHeightfield(-kHalfExtent, -kHalfExtent, cell, cell, nCells, nCells,
                                                [](float x, float z) { return BuiltinTerrainHeight(x, z); });
    if (FAILED(hr)) return b.Fail(hr);
    std::vector<COLORREF>& colors = b.Info().colors;
    const uint32_t n = b.Scene().TriangleCount();
    colors.resize(n);
    for (uint32_t i = first; i < n; ++i) {
        float v[9];
        b.Scene().GetTriangle(i, v);
        const float x = (v[0] + v[3] + v[6]) / 3.0f, y = (v[1] + v[4] + v[7]) / 3.0f, z = (v[2] + v[5] + v[8]) / 3.0f;
        const float e1[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]}, e2[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
        const float nx = e1[1] * e2[2] - e1[2] * e2[1], ny = e1[2] * e2[0] - e1[0] * e2[2], nz = e1[0] * e2[1] - e1[1] * e2[0];
        // The cosine of the slope: 1 on level ground, and below 0.86 when steeper than about 31
        // degrees. The absolute value makes it independent of the winding.
        const float up = std::fabs(ny) / std::sqrt(nx * nx + ny * ny + nz * nz);
        const float r = std::sqrt(x * x + z * z);
        COLORREF c;
        if (r < 30.0f) {
            // The plaza's paving, in rings of stone.
            c = (static_cast<int>(r / 3.0f) % 2) ? Rgb(180, 168, 148) : Rgb(170, 158, 140);
        } else if (x > 25.0f && std::fabs(z - PathZ(x)) < 2.2f) {
            c = Rgb(156, 126, 88);
        } else if (y < kWaterLevel + 0.4f && std::fabs(x - kPondX) < 40.0f && std::fabs(z - kPondZ) < 40.0f) {
            c = Rgb(170, 160, 120);  // the pond's sandy shore
        } else if (up < 0.86f) {
            c = Rgb(128, 122, 110);  // steep: rock
        } else {
            // Grass darkens with height. At y = 14, k is 0.5 and the colour is (87, 135, 63).
            const float k = SmoothStep(0.0f, 28.0f, y);
            c = Rgb(static_cast<int>(104 - 34 * k), static_cast<int>(150 - 30 * k), static_cast<int>(66 - 6 * k));
        }
        // The triangle index is the seed, so the speckle is the same in each run; the paving gets
        // less of it than the rest.
        colors[i] = Jitter(c, i, r < 30.0f ? 0.03f : 0.07f);
    }
    // The radius is half the diagonal of the square, about 339, so it reaches the corners.
    b.Mark("terrain", 0.0f, 0.0f, 0.0f, kHalfExtent * 1.4142f, Rgb(100, 145, 65));
}

}  // namespace

// Returns the first entry with exactly this name, or null. The pointer refers to the entry inside
// landmarks, so it must not outlive it.
const Landmark* BuiltinSceneInfo::Find(const std::string& name) const {
    for (const Landmark& l : landmarks)
        if (l.name == name) return &l;
    return nullptr;
}

// Ground height at any point, used for the terrain and for setting the tower, trees, rocks and
// path points on it. A coarser terrain grid only samples this function, so its surface can differ
// slightly from the height returned.
float BuiltinTerrainHeight(float x, float z) {
    float h = Bump(x, z, 150.0f, -60.0f, 26.0f, 45.0f) + Bump(x, z, 118.0f, 8.0f, 9.0f, 30.0f) +
              Bump(x, z, 175.0f, 85.0f, 18.0f, 38.0f) + Bump(x, z, 90.0f, -175.0f, 22.0f, 50.0f) +
              Bump(x, z, -150.0f, -130.0f, 30.0f, 55.0f) + Bump(x, z, -185.0f, 140.0f, 16.0f, 40.0f) +
              Bump(x, z, 30.0f, 190.0f, 20.0f, 45.0f) + Bump(x, z, -60.0f, -205.0f, 14.0f, 35.0f);
    h += 2.2f * std::sin(x * 0.045f + 1.3f) * std::cos(z * 0.038f - 0.7f) + 1.1f * std::sin(x * 0.11f + z * 0.07f);
    const float r = std::sqrt(x * x + z * z);
    const float pond = Bump(x, z, kPondX, kPondZ, -5.0f, 14.0f);
    // The hills are faded to nothing within 62 units of the centre, which lets the village be
    // built at y = 0; its farthest wall corner is about 54 out. The pond is added after the fade
    // so its depth is not scaled.
    return SmoothStep(62.0f, 115.0f, r) * h + pond;
}

// Adds to whatever the scene already holds. A larger nDetail gives a coarser ground and leaves the
// other shapes alone. If it fails part way, the scene and *pInfo keep what was added until then.
HRESULT BuildBuiltinScene(CScene& scene, BuiltinSceneInfo* pInfo, uint32_t nDetail) {
    if (!pInfo) return E_POINTER;
    if (nDetail == 0) return E_INVALIDARG;
    try {
        BuiltinSceneInfo& info = *pInfo;
        // Triangles already in the scene get a grey entry, so that colour i still belongs to
        // triangle i once new ones follow.
        info.colors.resize(scene.TriangleCount(), Rgb(200, 200, 200));
        CBuilder b(scene, info);
        // Never fewer than 8 cells a side: detail 2 gives 160 cells of 3 units, and from 40 upward
        // the minimum applies.
        Terrain(b, std::max(8u, kTerrainCells / nDetail));

        // The village around the plaza; every door faces the plaza.
        House(b, 1, 0.0f, -40.0f, 16.0f, 10.0f, 7.0f, Side::South, Rgb(222, 206, 170), Rgb(150, 62, 48));
        House(b, 2, -38.0f, -8.0f, 10.0f, 14.0f, 6.0f, Side::East, Rgb(214, 190, 160), Rgb(96, 72, 60));
        House(b, 3, 38.0f, -12.0f, 12.0f, 12.0f, 6.5f, Side::West, Rgb(200, 208, 214), Rgb(70, 82, 110));
        House(b, 4, -32.0f, 34.0f, 12.0f, 10.0f, 6.0f, Side::East, Rgb(230, 214, 180), Rgb(140, 80, 50));
        House(b, 5, 34.0f, 32.0f, 10.0f, 10.0f, 5.5f, Side::West, Rgb(216, 196, 176), Rgb(120, 60, 60));

        // The fountain at the centre of the plaza.
        b.Begin();
        Cylinder(b, 0.0f, 0.0f, 0.0f, 4.0f, 4.0f, 0.8f, 48, Rgb(160, 156, 150));
        // The water disc is narrower than the basin and 0.02 higher, so it shows inside a stone
        // rim instead of coinciding with the basin's top.
        Cylinder(b, 0.0f, 0.0f, 0.0f, 3.6f, 3.6f, 0.82f, 48, Rgb(70, 130, 190));
        Cylinder(b, 0.0f, 0.8f, 0.0f, 0.5f, 0.35f, 2.2f, 16, Rgb(160, 156, 150));
        b.Mark("fountain", 0.0f, 1.0f, 0.0f, 4.0f, Rgb(70, 130, 190));

        // Objects to seek to.
        b.Begin();
        b.Box(16.8f, 0.0f, 8.8f, 19.2f, 1.0f, 11.2f, Rgb(150, 146, 140));
        Sphere(b, 18.0f, 3.2f, 10.0f, 2.2f, 48, 96, Rgb(222, 40, 36));
        b.Mark("red sphere", 18.0f, 3.2f, 10.0f, 2.2f, Rgb(222, 40, 36));

        b.Begin();
        b.Box(-19.0f, 0.0f, 7.4f, -17.0f, 0.6f, 8.6f, Rgb(150, 146, 140));
        // The ring's lowest point is 4.2 - 3.8 = 0.4, so it sits 0.2 deep in its 0.6 high base.
        Torus(b, -18.0f, 4.2f, 8.0f, 3.2f, 0.6f, 128, 32, Rgb(232, 182, 40));
        b.Mark("golden ring", -18.0f, 4.2f, 8.0f, 3.8f, Rgb(232, 182, 40));

        b.Begin();
        b.Box(5.2f, 0.0f, -16.8f, 6.8f, 9.0f, -15.2f, Rgb(60, 92, 210));
        {
            CMesh cap;
            const uint32_t a = cap.Vertex(5.2f, 9.0f, -16.8f), c = cap.Vertex(6.8f, 9.0f, -16.8f);
            const uint32_t d = cap.Vertex(6.8f, 9.0f, -15.2f), e = cap.Vertex(5.2f, 9.0f, -15.2f);
            const uint32_t top = cap.Vertex(6.0f, 10.6f, -16.0f);
            cap.Triangle(a, top, c), cap.Triangle(c, top, d), cap.Triangle(d, top, e), cap.Triangle(e, top, a);
            b.Add(cap, Rgb(80, 112, 230));
        }
        b.Mark("blue obelisk", 6.0f, 5.3f, -16.0f, 5.4f, Rgb(60, 92, 210));

        // A round tower on the hill east of the village, beside the path.
        const float tx = 118.0f, tz = 24.0f, ty = BuiltinTerrainHeight(tx, tz) - 1.0f;
        b.Begin();
        Cylinder(b, tx, ty, tz, 4.0f, 4.0f, 15.0f, 40, Rgb(176, 166, 152));
        Cylinder(b, tx, ty + 15.0f, tz, 4.8f, 0.0f, 5.0f, 40, Rgb(120, 58, 44));
        b.Mark("tower", tx, ty + 10.0f, tz, 10.5f, Rgb(176, 166, 152));

        // The pond.
        b.Begin();
        {
            CMesh water;
            const float s = 30.0f;
            // The order in which the four Vertex calls run does not matter, because each passes on
            // the index of its own corner.
            water.Quad(water.Vertex(kPondX - s, kWaterLevel, kPondZ - s), water.Vertex(kPondX - s, kWaterLevel, kPondZ + s),
                       water.Vertex(kPondX + s, kWaterLevel, kPondZ + s), water.Vertex(kPondX + s, kWaterLevel, kPondZ - s));
            b.Add(water, Rgb(60, 110, 170));
        }
        b.Mark("pond", kPondX, kWaterLevel, kPondZ, 20.0f, Rgb(60, 110, 170));

        // Trees and rocks on the hills, off the path and out of the pond.
        CRandom rnd(20240611u);
        b.Begin();
        int nTrees = 0;
        // The limit on tries ends the loop even if the rejections below leave too little room for
        // 220 trees.
        for (int tries = 0; nTrees < 220 && tries < 5000; ++tries) {
            const float x = rnd.Range(-225.0f, 225.0f), z = rnd.Range(-225.0f, 225.0f);
            // Rejected places draw no height or radius, so changing any of these tests shifts the
            // random sequence and with it all later trees and rocks.
            if (std::sqrt(x * x + z * z) < 78.0f) continue;
            if (x > 15.0f && std::fabs(z - PathZ(x)) < 7.0f) continue;
            if (std::fabs(x - kPondX) < 34.0f && std::fabs(z - kPondZ) < 34.0f) continue;
            if (std::fabs(x - tx) < 9.0f && std::fabs(z - tz) < 9.0f) continue;
            const float y = BuiltinTerrainHeight(x, z) - 0.2f, h = rnd.Range(5.0f, 9.5f), r = rnd.Range(1.6f, 2.6f);
            Cylinder(b, x, y, z, 0.3f, 0.25f, 0.35f * h, 8, Rgb(110, 80, 52));
            // The crown starts a little below the top of the trunk so that no gap shows. For h = 8
            // the trunk ends at 2.8 and the crown runs from 2.4 to 8.
            Cylinder(b, x, y + 0.3f * h, z, r, 0.0f, 0.7f * h, 12, Jitter(Rgb(46, 98, 50), static_cast<uint32_t>(tries), 0.15f));
            ++nTrees;
        }
        b.Mark("trees", 0.0f, 0.0f, 0.0f, kHalfExtent * 1.4142f, Rgb(46, 98, 50));
        b.Begin();
        for (int i = 0; i < 45; ++i) {
            float x, z;
            // Draws again until the place is outside the village and off the path, so exactly 45
            // rocks are made.
            do {
                x = rnd.Range(-220.0f, 220.0f), z = rnd.Range(-220.0f, 220.0f);
            } while (std::sqrt(x * x + z * z) < 70.0f || (x > 15.0f && std::fabs(z - PathZ(x)) < 5.0f));
            Rock(b, rnd, x, BuiltinTerrainHeight(x, z), z, rnd.Range(0.8f, 2.4f), Jitter(Rgb(132, 128, 120), i, 0.1f));
        }
        b.Mark("rocks", 0.0f, 0.0f, 0.0f, kHalfExtent * 1.4142f, Rgb(132, 128, 120));

        // Where the path starts and where it crosses the hill.
        const float p0 = 35.0f, p1 = 120.0f;
        // The two path entries are points only: their triangle count is 0, since the path is just
        // a colour on the terrain. At x = 35 the path runs at z = 6 * sin(1), about 5.05.
        Landmark path{"path", {p0, BuiltinTerrainHeight(p0, PathZ(p0)), PathZ(p0)}, 2.0f, 0, 0, Rgb(156, 126, 88)};
        info.landmarks.push_back(path);
        Landmark crest{"path crest", {p1, BuiltinTerrainHeight(p1, PathZ(p1)), PathZ(p1)}, 2.0f, 0, 0, Rgb(156, 126, 88)};
        info.landmarks.push_back(crest);
        b.Flush();
        // The shape functions return nothing, so this is where a failure from any earlier step
        // comes out. Build runs only when everything was added.
        if (FAILED(b.Status())) return b.Status();
        scene.Build();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace refhost
