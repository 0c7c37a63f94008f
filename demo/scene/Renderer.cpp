#include "scene/Renderer.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <exception>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "scene/ClusterLod.h"

namespace refhost {
namespace {

constexpr uint32_t kClusterSize = 64;
// Views of more clusters than this are drawn in two passes, the first of the
// nearest clusters up to this many triangles; tiles of this many pixels square
// hide what lies wholly behind them. A first pass of a few near facades hides
// most of a street (with 200 000 triangles it took in every cluster of a 10 M
// city's street view, leaving nothing to hide: 166 000 triangles drawn
// instead of 43 000).
constexpr size_t kOcclusionClusters = 4096;
constexpr uint64_t kOcclusionTriangles = 20000;
constexpr int kTile = 16;
constexpr int kBandRows = 8;
constexpr unsigned kSetupJobs = 64;
// Triangles reaching this far outside the window (in half-window units) are cut
// down to it, so that edge functions stay exact enough in float.
constexpr float kGuardBand = 4.0f;
constexpr COLORREF kDefaultColor = 0x00C8C8C8;

// Light: a sun from the upper left behind the default viewer, and the sky.
constexpr float kSun[3] = {-0.4472136f, 0.7745967f, 0.4472136f};
constexpr float kAmbient = 0.36f;
constexpr float kSkyLight = 0.14f;  // extra ambient for faces turned to the sky
constexpr float kDiffuse = 0.62f;
constexpr float kMaxHaze = 0.65f;

struct Vec3f {
    float x, y, z;
};
inline Vec3f Sub(const float* a, const Vec3f& b) { return {a[0] - b.x, a[1] - b.y, a[2] - b.z}; }
inline float Dot(const Vec3f& a, const Vec3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3f ToF(const DVec3& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

inline uint32_t Red(COLORREF c) { return c & 0xFF; }
inline uint32_t Green(COLORREF c) { return (c >> 8) & 0xFF; }
inline uint32_t Blue(COLORREF c) { return (c >> 16) & 0xFF; }
inline COLORREF Pack(float r, float g, float b) {
    auto q = [](float v) { return static_cast<uint32_t>(std::min(255.0f, std::max(0.0f, v)) + 0.5f); };
    return q(r) | (q(g) << 8) | (q(b) << 16);
}

// Runs jobs on a fixed set of worker threads and the calling thread. The
// workers start with the first round that needs them: a process that forks
// before it draws (the model reader's child) then has no other threads, whose
// locks (the sanitizers' allocator's among them) the child could inherit held.
class CWorkers {
public:
    explicit CWorkers(unsigned nExtra) : m_nExtra(nExtra) {}
    ~CWorkers() {
        {
            std::lock_guard<std::mutex> lk(m_mx);
            m_bStop = true;
        }
        m_cvWork.notify_all();
        for (auto& t : m_threads) t.join();
    }

    // fn(job) for every job in [0, nJobs); returns when all are done.
    void Run(unsigned nJobs, const std::function<void(unsigned)>& fn) {
        if (m_threads.empty() && m_nExtra > 0 && nJobs > 1) {
            try {
                m_threads.reserve(m_nExtra);
                for (unsigned i = 0; i < m_nExtra; ++i) m_threads.emplace_back([this] { Work(); });
            } catch (...) {
                // Out of threads or memory (a process limit): the workers that
                // started and the calling thread share the jobs from now on.
            }
            m_nExtra = static_cast<unsigned>(m_threads.size());
        }
        if (m_threads.empty() || nJobs <= 1) {
            for (unsigned j = 0; j < nJobs; ++j) fn(j);
            return;
        }
        {
            std::lock_guard<std::mutex> lk(m_mx);
            m_pFn = &fn;
            m_nJobs = nJobs;
            m_next.store(0);
            m_nFinished = 0;
            ++m_generation;
        }
        m_cvWork.notify_all();
        Drain(fn, nJobs);
        // Every worker takes part in every round, so none is left holding fn.
        std::unique_lock<std::mutex> lk(m_mx);
        m_cvDone.wait(lk, [&] { return m_nFinished == m_threads.size(); });
    }

private:
    void Drain(const std::function<void(unsigned)>& fn, unsigned nJobs) {
        for (;;) {
            const unsigned j = m_next.fetch_add(1);
            if (j >= nJobs) return;
            fn(j);
        }
    }
    void Work() {
        uint64_t seen = 0;
        for (;;) {
            std::unique_lock<std::mutex> lk(m_mx);
            m_cvWork.wait(lk, [&] { return m_bStop || m_generation != seen; });
            if (m_bStop) return;
            seen = m_generation;
            const std::function<void(unsigned)>* pFn = m_pFn;
            const unsigned nJobs = m_nJobs;
            lk.unlock();
            Drain(*pFn, nJobs);
            lk.lock();
            if (++m_nFinished == m_threads.size()) m_cvDone.notify_all();
        }
    }

    unsigned m_nExtra;
    std::vector<std::thread> m_threads;
    std::mutex m_mx;
    std::condition_variable m_cvWork;
    std::condition_variable m_cvDone;
    const std::function<void(unsigned)>* m_pFn = nullptr;
    unsigned m_nJobs = 0;
    std::atomic<unsigned> m_next{0};
    size_t m_nFinished = 0;
    uint64_t m_generation = 0;
    bool m_bStop = false;
};

// Per triangle, in the BVH's leaf order: the colour lit from the side its
// normal (the corners' counter-clockwise order) points to, and from the other side.
struct Tri {
    COLORREF lit[2];
};

// Sun and sky light on a face with the unit normal n.
COLORREF Light(COLORREF c, float nx, float ny, float nz) {
    const float light = kAmbient + kSkyLight * (0.5f + 0.5f * ny) +
                        kDiffuse * std::max(0.0f, nx * kSun[0] + ny * kSun[1] + nz * kSun[2]);
    return Pack(Red(c) * light, Green(c) * light, Blue(c) * light);
}

// Coarser versions of a cluster: level l stands in for the cluster when its
// bounding sphere is less than kLodPixels[l] pixels in radius, simplified to
// at most count / kLodTarget[l] triangles with points moved by about a
// pixel at that size (the error is relative to the cluster's extent, about
// twice its radius). Larger clusters, the near geometry, are drawn in full.
// A finer level for larger clusters kept two thirds of their triangles
// (buildings are few triangles each) for as much memory again as the others.
constexpr int kLodLevels = 2;
constexpr float kLodPixels[kLodLevels] = {4.0f, 2.0f};
constexpr uint32_t kLodTarget[kLodLevels] = {12, 40};
constexpr float kLodError[kLodLevels] = {1.0f / (2.0f * 4.0f), 1.0f / (2.0f * 2.0f)};
// Clusters of fewer triangles are not worth a coarser version.
constexpr uint32_t kLodMinTriangles = 8;
// Scenes of this many triangles or more get their levels of detail while the
// first frames are drawn.
constexpr uint32_t kBackgroundLevels = 1000000;

struct Cluster {
    float bmin[3];
    float bmax[3];
    uint32_t first;
    uint32_t count;
    uint32_t lodFirst[kLodLevels];  // into lodTris
    uint32_t lodCount[kLodLevels];  // 0: no coarser version at this level
};

// A triangle of a coarser cluster: scene vertex indices, and the leaf position
// of the cluster face whose colours it takes (the one it lies closest along).
struct LodTri {
    uint32_t v[3];
    uint32_t source;
};

// The renderer's culling tree: the scene BVH's nodes down to the clusters,
// depth first, so that a walk reads memory forwards. An interior node's left
// child follows it; leaves name their cluster.
struct CullNode {
    float bmin[3];
    uint32_t right;    // interior: the right child
    float bmax[3];
    uint32_t cluster;  // leaf: the cluster; interior: kInterior
};
constexpr uint32_t kInterior = UINT32_MAX;
// The frame's culling walk is split into about this many subtrees.
constexpr size_t kCullJobs = 64;

// A triangle in window coordinates, ready to fill.
struct ScreenTri {
    float x[3], y[3], q[3];  // q: 1 / depth (perspective) or -depth (orthographic); larger is nearer
    COLORREF color;
    int yMin, yMax;  // pixel rows whose centres the triangle may cover
};

// A vertex between view space and the window: clip coordinates and depth.
struct ClipVertex {
    float cx, cy, w, d;
};

// The view of one frame.
struct Frame {
    bool bPerspective;
    Vec3f eye, right, up, back;
    float px, py;  // view x, y to clip x, y
    float fNear;   // depth below which nothing is drawn
    float fW, fH;  // window size
    float fHazeDistance;
    COLORREF haze;
};

// Sky colours by the ray's height, -1 .. 1.
constexpr int kSkySteps = 1024;
const std::vector<COLORREF>& SkyTable() {
    static const std::vector<COLORREF> table = [] {
        std::vector<COLORREF> t(kSkySteps + 1);
        for (int i = 0; i <= kSkySteps; ++i) t[i] = CRenderer::SkyColor(2.0f * i / kSkySteps - 1.0f);
        return t;
    }();
    return table;
}

}  // namespace

struct CRenderer::Impl {
    explicit Impl(unsigned nThreadsIn) : nThreads(nThreadsIn), workers(nThreadsIn > 1 ? nThreadsIn - 1 : 0) {}
    ~Impl() { StopLevels(); }

    unsigned nThreads;

    CWorkers workers;
    std::vector<COLORREF> colors;
    bool bColorsChanged = true;
    uint32_t nPreparedTriangles = UINT32_MAX;
    std::vector<Tri, UninitAllocator<Tri>> tris;  // in the BVH's leaf order; first touched by the threads that light them
    std::vector<Cluster> clusters;    // subtrees of the BVH of at most kClusterSize triangles
    std::vector<CullNode> cull;
    std::vector<uint32_t> cullRoots;  // subtrees of the culling tree walked side by side, in depth-first order
    std::vector<LodTri> lodTris;
    bool bLod = true;
    bool bOcclusion = true;
    const CBvh* pBvh = nullptr;
    float sceneDiagonal = 1.0f;

    // Per frame, kept for their storage.
    std::vector<std::pair<float, uint32_t>> visible, visibleMerge;
    std::vector<std::vector<std::pair<float, uint32_t>>> jobVisible;  // per culling job
    uint32_t nLodDrawn = 0;
    std::atomic<uint32_t> nLodClusters{0};
    std::vector<std::vector<ScreenTri>> jobTris;           // per setup job
    // Clusters smaller than a pixel, drawn as one depth-tested pixel each: per setup job, per band.
    struct PixelDot {
        int x, y;
        float q;
        COLORREF color;
    };
    std::vector<std::vector<std::vector<PixelDot>>> dots;
    std::vector<std::vector<std::vector<uint32_t>>> bins;  // per setup job, per band: indices into jobTris
    std::vector<float> depth;
    std::vector<float> tileFar;  // per tile of kTile x kTile pixels: the farthest depth drawn
    unsigned nJobs = 0;  // setup jobs of the present frame

    // Sets up the clusters visible[v0 .. v1) for drawing.
    void SetUp(const Frame& f, unsigned job, unsigned nJobs, int nBands, size_t v0, size_t v1);
    void DrawTriangle(const Frame& f, const float* p0, const float* p1, const float* p2, const Tri& t, int iHaze, unsigned job,
                      int nBands);
    // Fills visible with the clusters inside the view, nearest first.
    void Cull(const Frame& f);
    void BuildCullTree(const std::vector<BvhNode>& nodes);
    // Levels of detail are made on a thread of their own after Prepare, and
    // taken into use by the first frame after they are done.
    struct LevelRef {
        uint32_t first[kLodLevels];
        uint32_t count[kLodLevels];
    };
    std::thread levelThread;
    std::atomic<bool> bLevelsStop{false}, bLevelsDone{false};
    std::vector<LevelRef> stagedRefs;
    std::vector<LodTri> stagedTris;
    void StartLevels();
    void StopLevels();
    void AdoptLevels(bool bWait);
    void BuildLevels();
    // Drops from visible[v0 ..] the clusters hidden behind what is drawn: those
    // whose box lies behind the farthest depth of every tile it covers.
    void CullHidden(const Frame& f, LONG lWidth, LONG lHeight, size_t v0);
    // The view's planes (set by Cull) and whether a node's box lies wholly outside one.
    struct Plane {
        Vec3f n;
        float c;
    };
    Plane planes[5];
    Vec3f absN[5];
    bool Outside(const Frame& f, const CullNode& nd, Vec3f* pR) const;
    std::vector<uint8_t> drawn;  // per cluster: drawn by the frame's first pass
    void Emit(const Frame& f, const ClipVertex* v, int n, COLORREF color, unsigned job, int nBands);
    void FillBand(int band, DWORD* pPixels, LONG lWidth, LONG lHeight, const Frame& f, bool bClear);
};

CRenderer::CRenderer(unsigned nThreads) {
    if (nThreads == 0) nThreads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    m_p = std::make_unique<Impl>(nThreads);
}

CRenderer::~CRenderer() = default;

void CRenderer::SetLevelsOfDetail(bool bOn) { m_p->bLod = bOn; }
bool CRenderer::GetLevelsOfDetail() const { return m_p->bLod; }
void CRenderer::SetOcclusionCulling(bool bOn) { m_p->bOcclusion = bOn; }
bool CRenderer::LevelsOfDetailBuiltIn() { return ClusterSimplifierBuiltIn(); }

void CRenderer::SetTriangleColors(std::vector<COLORREF> colors) {
    m_p->colors = std::move(colors);
    m_p->bColorsChanged = true;
}

void CRenderer::Prepare(const CScene& scene) {
    Impl& m = *m_p;
    m.StopLevels();
    m.tris.clear();
    m.clusters.clear();
    m.cull.clear();
    m.cullRoots.clear();
    m.lodTris.clear();
    m.pBvh = nullptr;
    m.nPreparedTriangles = scene.TriangleCount();
    m.bColorsChanged = false;
    // The renderer draws from the scene's hierarchy, which picks build anyway:
    // it culls with its boxes and reads the triangles in its leaf order.
    // Building it changes no geometry, only the scene's cache.
    if (!scene.IsBuilt() && FAILED(const_cast<CScene&>(scene).Build())) return;
    const CBvh& bvh = scene.Bvh();
    const uint32_t n = bvh.TriangleCount();
    if (n == 0 || bvh.Nodes().empty()) return;
    float bmin[3], bmax[3];
    for (int a = 0; a < 3; ++a) bmin[a] = bvh.Nodes()[0].bmin[a], bmax[a] = bvh.Nodes()[0].bmax[a];
    float ext[3];
    for (int a = 0; a < 3; ++a) ext[a] = std::max(bmax[a] - bmin[a], 1e-20f);
    m.sceneDiagonal = std::sqrt(ext[0] * ext[0] + ext[1] * ext[1] + ext[2] * ext[2]);
    m.tris.resize(n);
    m.pBvh = &bvh;
    // The culling tree (one thread) beside the lighting (the others): job 0 is taken first.
    const unsigned nJobs = std::min<unsigned>(kSetupJobs, std::max(1u, n / 4096));
    std::exception_ptr treeFailure;
    m.workers.Run(nJobs + 1, [&](unsigned job) {
        if (job == 0) {
            try {
                m.BuildCullTree(bvh.Nodes());
            } catch (...) {
                treeFailure = std::current_exception();  // out of memory: thrown on the calling thread, as before
            }
            return;
        }
        --job;
        const uint32_t i0 = static_cast<uint32_t>(uint64_t(n) * job / nJobs), i1 = static_cast<uint32_t>(uint64_t(n) * (job + 1) / nJobs);
        for (uint32_t i = i0; i < i1; ++i) {
            float v[9];
            bvh.LeafTriangle(i, v);
            const float e1[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
            const float e2[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
            float nx = e1[1] * e2[2] - e1[2] * e2[1], ny = e1[2] * e2[0] - e1[0] * e2[2], nz = e1[0] * e2[1] - e1[1] * e2[0];
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (len > 0.0f && std::isfinite(len)) {
                nx /= len, ny /= len, nz /= len;
            } else {
                nx = ny = nz = 0.0f;
            }
            const uint32_t id = bvh.LeafId(i);
            const COLORREF base = id < m.colors.size() ? m.colors[id] : kDefaultColor;
            m.tris[i].lit[0] = Light(base, nx, ny, nz);
            m.tris[i].lit[1] = Light(base, -nx, -ny, -nz);
        }
    });
    if (treeFailure) std::rethrow_exception(treeFailure);
    m.StartLevels();
    // Small scenes wait for theirs (a tenth of a second or less), so that
    // their frames are the same from the first.
    if (n < kBackgroundLevels) m.AdoptLevels(true);
}

void CRenderer::FinishPreparing() { m_p->AdoptLevels(true); }

void CRenderer::Impl::BuildCullTree(const std::vector<BvhNode>& nodes) {
    // Clusters: the largest subtrees of at most kClusterSize triangles. A
    // subtree's triangles are consecutive, from its leftmost leaf to its rightmost.
    std::vector<uint32_t, UninitAllocator<uint32_t>> first(nodes.size()), count(nodes.size());
    // Children follow their parents in the array, so a backward pass sees children first.
    for (size_t k = nodes.size(); k-- > 0;) {
        const BvhNode& nd = nodes[k];
        if (nd.count) {
            first[k] = nd.first, count[k] = nd.count;
        } else {
            first[k] = first[nd.first];
            count[k] = count[nd.first] + count[nd.first + 1];
        }
    }
    // Depth first; a right child patches its parent's link when it is reached.
    struct Item {
        uint32_t node;
        uint32_t parent;  // culling node whose right child this is, or kInterior
    };
    std::vector<Item> stack{{0, kInterior}};
    while (!stack.empty()) {
        const Item it = stack.back();
        stack.pop_back();
        const uint32_t k = it.node;
        const uint32_t c = static_cast<uint32_t>(cull.size());
        if (it.parent != kInterior) cull[it.parent].right = c;
        CullNode cn;
        for (int a = 0; a < 3; ++a) cn.bmin[a] = nodes[k].bmin[a], cn.bmax[a] = nodes[k].bmax[a];
        cn.right = 0;
        if (count[k] <= kClusterSize || nodes[k].count) {
            Cluster cl;
            for (int a = 0; a < 3; ++a) cl.bmin[a] = nodes[k].bmin[a], cl.bmax[a] = nodes[k].bmax[a];
            cl.first = first[k];
            cl.count = count[k];
            for (int l = 0; l < kLodLevels; ++l) cl.lodFirst[l] = cl.lodCount[l] = 0;
            cn.cluster = static_cast<uint32_t>(clusters.size());
            clusters.push_back(cl);
            cull.push_back(cn);
            continue;
        }
        cn.cluster = kInterior;
        cull.push_back(cn);
        stack.push_back({nodes[k].first + 1, c});
        stack.push_back({nodes[k].first, kInterior});
    }
    // The walk's subtrees: the top of the tree opened level by level (each
    // node replaced by its children in place, so the order stays depth first).
    cullRoots.assign(1, 0);
    while (cullRoots.size() < kCullJobs) {
        std::vector<uint32_t> next;
        for (uint32_t r : cullRoots) {
            if (cull[r].cluster == kInterior) {
                next.push_back(r + 1);
                next.push_back(cull[r].right);
            } else {
                next.push_back(r);
            }
        }
        if (next.size() == cullRoots.size()) break;
        cullRoots.swap(next);
    }
}

void CRenderer::Impl::StopLevels() {
    if (!levelThread.joinable()) return;
    bLevelsStop = true;
    levelThread.join();
    bLevelsStop = false;
}

void CRenderer::Impl::AdoptLevels(bool bWait) {
    if (!levelThread.joinable() || (!bWait && !bLevelsDone)) return;
    levelThread.join();
    if (stagedRefs.size() != clusters.size()) return;  // stopped, or out of memory
    for (size_t ci = 0; ci < clusters.size(); ++ci) {
        for (int l = 0; l < kLodLevels; ++l) {
            clusters[ci].lodFirst[l] = stagedRefs[ci].first[l];
            clusters[ci].lodCount[l] = stagedRefs[ci].count[l];
        }
    }
    std::vector<LevelRef>().swap(stagedRefs);
    lodTris.swap(stagedTris);
    std::vector<LodTri>().swap(stagedTris);
}

void CRenderer::Impl::StartLevels() {
    bLevelsDone = false;
    stagedRefs.clear();
    stagedTris.clear();
    if (clusters.empty()) return;
    try {
        levelThread = std::thread([this] {
            try {
                BuildLevels();
            } catch (...) {
                // Out of memory: the clusters are drawn in full.
                std::vector<LevelRef>().swap(stagedRefs);
                std::vector<LodTri>().swap(stagedTris);
            }
            bLevelsDone = true;
        });
    } catch (...) {
        // No thread to spare: no levels of detail.
    }
}

// Runs on a thread of its own, beside the frames drawn meanwhile (which read
// the clusters, as this does, and draw them in full until the levels are adopted).
void CRenderer::Impl::BuildLevels() {
    const CBvh& bvh = *pBvh;
    const unsigned nJobs = static_cast<unsigned>(std::min<size_t>(4 * kSetupJobs, std::max<size_t>(1, clusters.size() / 256)));
    std::vector<std::vector<LodTri>> parts(nJobs);
    std::vector<LevelRef> refs(clusters.size(), LevelRef{});
    std::atomic<unsigned> next{0};
    auto work = [&] {
        for (unsigned job; (job = next.fetch_add(1)) < nJobs && !bLevelsStop;) {
        const size_t c0 = clusters.size() * job / nJobs, c1 = clusters.size() * (job + 1) / nJobs;
        std::vector<uint32_t> in, out;
        std::vector<Vec3f> normals;
        std::vector<LodTri>& part = parts[job];
        auto unitNormal = [](const float* p0, const float* p1, const float* p2) {
            const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            Vec3f n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const float len = std::sqrt(Dot(n, n));
            const float s = len > 0.0f && std::isfinite(len) ? 1.0f / len : 0.0f;
            return Vec3f{n.x * s, n.y * s, n.z * s};
        };
        const float* pVertices = bvh.Vertices();
        for (size_t ci = c0; ci < c1 && !bLevelsStop; ++ci) {
            const Cluster& c = clusters[ci];
            LevelRef& ref = refs[ci];
            if (c.count < kLodMinTriangles) continue;
            in.clear();
            normals.clear();
            for (uint32_t i = c.first; i < c.first + c.count; ++i) {
                in.insert(in.end(), bvh.LeafIndices(i), bvh.LeafIndices(i) + 3);
                normals.push_back(unitNormal(bvh.LeafCorner(i, 0), bvh.LeafCorner(i, 1), bvh.LeafCorner(i, 2)));
            }
            // Each level simplifies the one before it.
            uint32_t nIn = c.count;
            for (int l = 0; l < kLodLevels; ++l) {
                out.clear();
                const uint32_t nTarget = std::max(1u, c.count / kLodTarget[l]);
                if (!SimplifyCluster(pVertices, in.data(), nIn, nTarget, kLodError[l], &out)) continue;
                const uint32_t n = static_cast<uint32_t>(out.size() / 3);
                ref.first[l] = static_cast<uint32_t>(part.size());
                ref.count[l] = n;
                for (uint32_t t = 0; t < n; ++t) {
                    LodTri lt;
                    for (int k = 0; k < 3; ++k) lt.v[k] = out[3 * t + k];
                    // The source face: most corners in common, then the nearest orientation.
                    const Vec3f nl = unitNormal(pVertices + 3 * size_t(lt.v[0]), pVertices + 3 * size_t(lt.v[1]), pVertices + 3 * size_t(lt.v[2]));
                    float best = -FLT_MAX;
                    lt.source = c.first;
                    for (uint32_t i = 0; i < c.count; ++i) {
                        const uint32_t* r = bvh.LeafIndices(c.first + i);
                        int shared = 0;
                        for (int k = 0; k < 3; ++k) shared += (r[k] == lt.v[0]) + (r[k] == lt.v[1]) + (r[k] == lt.v[2]);
                        const float score = 4.0f * static_cast<float>(shared) + Dot(nl, normals[i]);
                        if (score > best) best = score, lt.source = c.first + i;
                    }
                    part.push_back(lt);
                }
                in.swap(out);
                nIn = n;
            }
        }
        }
    };
    // A thread less than the frames use, so that drawing meanwhile keeps a core.
    std::vector<std::thread> threads;
    try {
        for (unsigned t = 2; t < nThreads; ++t) threads.emplace_back(work);
    } catch (...) {
        // Fewer helpers: the work is shared among those there are.
    }
    work();
    for (auto& t : threads) t.join();
    if (bLevelsStop) return;
    size_t nTotal = 0;
    for (const auto& part : parts) nTotal += part.size();
    stagedTris.reserve(nTotal);
    for (unsigned job = 0; job < nJobs; ++job) {
        const uint32_t base = static_cast<uint32_t>(stagedTris.size());
        const size_t c0 = clusters.size() * job / nJobs, c1 = clusters.size() * (job + 1) / nJobs;
        for (size_t ci = c0; ci < c1; ++ci)
            for (int l = 0; l < kLodLevels; ++l) refs[ci].first[l] += base;
        stagedTris.insert(stagedTris.end(), parts[job].begin(), parts[job].end());
        std::vector<LodTri>().swap(parts[job]);
    }
    stagedRefs.swap(refs);
}


COLORREF CRenderer::SkyColor(float fRayY) {
    // Zenith blue to a pale horizon; below the horizon a soft haze.
    const float zen[3] = {64.0f, 118.0f, 196.0f};
    const float hor[3] = {206.0f, 224.0f, 238.0f};
    const float low[3] = {168.0f, 176.0f, 178.0f};
    float c[3];
    if (fRayY >= 0.0f) {
        const float t = std::pow(std::min(1.0f, fRayY), 0.55f);
        for (int a = 0; a < 3; ++a) c[a] = hor[a] + (zen[a] - hor[a]) * t;
    } else {
        const float t = std::min(1.0f, -fRayY * 3.0f);
        for (int a = 0; a < 3; ++a) c[a] = hor[a] + (low[a] - hor[a]) * t;
    }
    return Pack(c[0], c[1], c[2]);
}

namespace {

Frame MakeFrame(const CameraData& d, LONG lWidth, LONG lHeight, float fSceneDiagonal) {
    Frame f;
    const ViewBasis b = CCameraModel::Basis(d);
    f.bPerspective = d.projection == Projection::Perspective;
    f.eye = ToF(d.eye);
    f.right = ToF(b.right);
    f.up = ToF(b.up);
    f.back = ToF(b.back);
    f.fW = static_cast<float>(lWidth);
    f.fH = static_cast<float>(lHeight);
    const double aspect = static_cast<double>(lWidth) / lHeight;
    if (f.bPerspective) {
        const double th = std::tan(0.5 * d.fov * kDegToRad);
        f.px = static_cast<float>(1.0 / (th * aspect));
        f.py = static_cast<float>(1.0 / th);
        // Close enough for a camera that stands right at a surface (zoomed in to its limit).
        const double dist = Length(d.target - d.eye);
        f.fNear = static_cast<float>(std::min(0.05, std::max(1e-6, 0.25 * dist)));
    } else {
        const double halfH = 0.5 * d.orthoHeight;
        f.px = static_cast<float>(1.0 / (halfH * aspect));
        f.py = static_cast<float>(1.0 / halfH);
        f.fNear = 0.0f;
    }
    f.fHazeDistance = 1.6f * fSceneDiagonal;
    f.haze = CRenderer::SkyColor(0.02f);
    return f;
}

inline ClipVertex ToClip(const Frame& f, const float* p) {
    const Vec3f r = Sub(p, f.eye);
    const float xv = Dot(r, f.right), yv = Dot(r, f.up), d = -Dot(r, f.back);
    ClipVertex c;
    c.cx = xv * f.px;
    c.cy = yv * f.py;
    c.w = f.bPerspective ? d : 1.0f;
    c.d = d;
    return c;
}

// Signed distances to the clip planes: near, then guard band x+, x-, y+, y-.
inline float PlaneDistance(const ClipVertex& v, int plane, float fNear) {
    switch (plane) {
    case 0: return v.d - fNear;
    case 1: return kGuardBand * v.w - v.cx;
    case 2: return kGuardBand * v.w + v.cx;
    case 3: return kGuardBand * v.w - v.cy;
    default: return kGuardBand * v.w + v.cy;
    }
}

inline unsigned OutCode(const ClipVertex& v, float fNear) {
    unsigned code = 0;
    for (int p = 0; p < 5; ++p)
        if (PlaneDistance(v, p, fNear) < 0.0f) code |= 1u << p;
    // Outside the window itself (for whole-triangle rejection).
    if (v.cx > v.w) code |= 1u << 5;
    if (v.cx < -v.w) code |= 1u << 6;
    if (v.cy > v.w) code |= 1u << 7;
    if (v.cy < -v.w) code |= 1u << 8;
    return code;
}

// The face's colour seen from the eye's side, in the haze of its distance (iHaze of 256).
inline COLORREF Shade(const Frame& f, const float* p0, const float* p1, const float* p2, const Tri& t, int iHaze) {
    const Vec3f toEye = f.bPerspective ? Vec3f{f.eye.x - p0[0], f.eye.y - p0[1], f.eye.z - p0[2]} : f.back;
    const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const float nx = e1[1] * e2[2] - e1[2] * e2[1], ny = e1[2] * e2[0] - e1[0] * e2[2], nz = e1[0] * e2[1] - e1[1] * e2[0];
    const COLORREF c = t.lit[nx * toEye.x + ny * toEye.y + nz * toEye.z < 0.0f ? 1 : 0];
    auto mix = [&](uint32_t a, uint32_t b) { return static_cast<uint32_t>(static_cast<int>(a) + ((static_cast<int>(b) - static_cast<int>(a)) * iHaze >> 8)); };
    return mix(Red(c), Red(f.haze)) | (mix(Green(c), Green(f.haze)) << 8) | (mix(Blue(c), Blue(f.haze)) << 16);
}

}  // namespace

void CRenderer::Impl::Emit(const Frame& f, const ClipVertex* v, int n, COLORREF color, unsigned job, int nBands) {
    float sx[8], sy[8], sq[8];
    for (int i = 0; i < n; ++i) {
        const float iw = 1.0f / v[i].w;
        sx[i] = (v[i].cx * iw + 1.0f) * 0.5f * f.fW;
        sy[i] = (1.0f - v[i].cy * iw) * 0.5f * f.fH;
        sq[i] = f.bPerspective ? iw : -v[i].d;
    }
    for (int i = 1; i + 1 < n; ++i) {
        ScreenTri s;
        const int k[3] = {0, i, i + 1};
        float ymin = FLT_MAX, ymax = -FLT_MAX, xmin = FLT_MAX, xmax = -FLT_MAX;
        for (int j = 0; j < 3; ++j) {
            s.x[j] = sx[k[j]];
            s.y[j] = sy[k[j]];
            s.q[j] = sq[k[j]];
            ymin = std::min(ymin, s.y[j]);
            ymax = std::max(ymax, s.y[j]);
            xmin = std::min(xmin, s.x[j]);
            xmax = std::max(xmax, s.x[j]);
        }
        // Rows whose centre y + 0.5 lies within [ymin, ymax].
        s.yMin = std::max(0, static_cast<int>(std::ceil(ymin - 0.5f)));
        s.yMax = std::min(static_cast<int>(f.fH) - 1, static_cast<int>(std::floor(ymax - 0.5f)));
        if (s.yMin > s.yMax) continue;
        // No column centre within [xmin, xmax] either (small far faces): nothing to fill.
        if (std::max(0.0f, std::ceil(xmin - 0.5f)) > std::min(f.fW - 1.0f, std::floor(xmax - 0.5f))) continue;
        s.color = color;
        std::vector<ScreenTri>& out = jobTris[job];
        const uint32_t index = static_cast<uint32_t>(out.size());
        out.push_back(s);
        const int b0 = s.yMin / kBandRows, b1 = std::min(nBands - 1, s.yMax / kBandRows);
        for (int b = b0; b <= b1; ++b) bins[job][b].push_back(index);
    }
}

void CRenderer::Impl::DrawTriangle(const Frame& f, const float* p0, const float* p1, const float* p2, const Tri& t, int iHaze,
                                   unsigned job, int nBands) {
    ClipVertex v[3] = {ToClip(f, p0), ToClip(f, p1), ToClip(f, p2)};
    const unsigned o0 = OutCode(v[0], f.fNear), o1 = OutCode(v[1], f.fNear), o2 = OutCode(v[2], f.fNear);
    if (o0 & o1 & o2) return;  // wholly behind the near plane or beside the window
    if (((o0 | o1 | o2) & 0x1F) == 0) {
        // Most faces of a far view cover no pixel centre: dropped before they are shaded.
        float xmin = FLT_MAX, xmax = -FLT_MAX, ymin = FLT_MAX, ymax = -FLT_MAX;
        for (int i = 0; i < 3; ++i) {
            const float iw = 1.0f / v[i].w;
            const float sx = (v[i].cx * iw + 1.0f) * 0.5f * f.fW, sy = (1.0f - v[i].cy * iw) * 0.5f * f.fH;
            xmin = std::min(xmin, sx), xmax = std::max(xmax, sx), ymin = std::min(ymin, sy), ymax = std::max(ymax, sy);
        }
        if (std::ceil(xmin - 0.5f) > std::floor(xmax - 0.5f) || std::ceil(ymin - 0.5f) > std::floor(ymax - 0.5f)) return;
        Emit(f, v, 3, Shade(f, p0, p1, p2, t, iHaze), job, nBands);
        return;
    }
    const COLORREF color = Shade(f, p0, p1, p2, t, iHaze);
    // Cut the triangle by the planes it crosses (Sutherland-Hodgman).
    ClipVertex a[8], b[8];
    int na = 3;
    a[0] = v[0], a[1] = v[1], a[2] = v[2];
    const unsigned crossed = (o0 | o1 | o2) & 0x1F;
    for (int p = 0; p < 5 && na > 0; ++p) {
        if (!(crossed & (1u << p))) continue;
        int nb = 0;
        for (int i = 0; i < na; ++i) {
            const ClipVertex& s = a[i];
            const ClipVertex& e = a[(i + 1) % na];
            const float ds = PlaneDistance(s, p, f.fNear), de = PlaneDistance(e, p, f.fNear);
            if (ds >= 0.0f) b[nb++] = s;
            if ((ds >= 0.0f) != (de >= 0.0f) && nb < 8) {
                const float u = ds / (ds - de);
                b[nb++] = {s.cx + (e.cx - s.cx) * u, s.cy + (e.cy - s.cy) * u, s.w + (e.w - s.w) * u, s.d + (e.d - s.d) * u};
            }
        }
        na = nb;
        for (int i = 0; i < na; ++i) a[i] = b[i];
    }
    if (f.bPerspective) {
        // The near plane keeps w positive; drop slivers that rounding put behind it.
        for (int i = 0; i < na; ++i)
            if (!(a[i].w > 0.0f)) return;
    }
    if (na >= 3) Emit(f, a, na, color, job, nBands);
}

void CRenderer::Impl::SetUp(const Frame& f, unsigned job, unsigned nJobs, int nBands, size_t v0, size_t v1) {
    jobTris[job].clear();
    for (auto& bin : bins[job]) bin.clear();
    for (auto& d : dots[job]) d.clear();
    const size_t n = v1 - v0;
    const size_t c0 = v0 + n * job / nJobs, c1 = v0 + n * (job + 1) / nJobs;
    if (c0 == c1) return;
    const float* pVertices = pBvh->Vertices();
    uint32_t nLod = 0;
    for (size_t ci = c0; ci < c1; ++ci) {
        const Cluster& c = clusters[visible[ci].second];
        // Haze by the distance of the cluster (a few metres across) from the eye.
        const float dx = 0.5f * (c.bmin[0] + c.bmax[0]) - f.eye.x, dy = 0.5f * (c.bmin[1] + c.bmax[1]) - f.eye.y,
                    dz = 0.5f * (c.bmin[2] + c.bmax[2]) - f.eye.z;
        const float haze = kMaxHaze * (1.0f - std::exp(-std::sqrt(dx * dx + dy * dy + dz * dz) / f.fHazeDistance));
        const int iHaze = static_cast<int>(haze * 256.0f);
        if (f.bPerspective) {
            const float hx = 0.5f * (c.bmax[0] - c.bmin[0]), hy = 0.5f * (c.bmax[1] - c.bmin[1]), hz = 0.5f * (c.bmax[2] - c.bmin[2]);
            const float radius = std::sqrt(hx * hx + hy * hy + hz * hz);
            const float depth = -(dx * f.back.x + dy * f.back.y + dz * f.back.z);
            if (depth > 4.0f * radius && depth > f.fNear) {
                const float pixels = radius * f.py * 0.5f * f.fH / depth;  // the bounding sphere's radius on the window
                // A cluster that covers less than a pixel (far away in a large model) is
                // one pixel of its first face's colour: drawing its faces would add nothing.
                if (pixels < 0.5f) {
                    const float centre[3] = {dx + f.eye.x, dy + f.eye.y, dz + f.eye.z};
                    const ClipVertex v = ToClip(f, centre);
                    const float sx = (v.cx / v.w + 1.0f) * 0.5f * f.fW, sy = (1.0f - v.cy / v.w) * 0.5f * f.fH;
                    if (sx >= 0.0f && sy >= 0.0f && sx < f.fW && sy < f.fH) {
                        const int x = static_cast<int>(sx), y = static_cast<int>(sy);
                        dots[job][y / kBandRows].push_back(
                            {x, y, 1.0f / v.w, Shade(f, pBvh->LeafCorner(c.first, 0), pBvh->LeafCorner(c.first, 1), pBvh->LeafCorner(c.first, 2), tris[c.first], iHaze)});
                    }
                    continue;
                }
                // A few pixels across: the coarsest version made for that size.
                int level = -1;
                for (int l = kLodLevels - 1; l >= 0 && bLod; --l) {
                    if (pixels < kLodPixels[l] && c.lodCount[l]) {
                        level = l;
                        break;
                    }
                }
                if (level >= 0) {
                    ++nLod;
                    for (uint32_t i = c.lodFirst[level], e = i + c.lodCount[level]; i < e; ++i) {
                        const LodTri& lt = lodTris[i];
                        DrawTriangle(f, pVertices + 3 * size_t(lt.v[0]), pVertices + 3 * size_t(lt.v[1]), pVertices + 3 * size_t(lt.v[2]),
                                     tris[lt.source], iHaze, job, nBands);
                    }
                    continue;
                }
            }
        }
        for (uint32_t i = c.first; i < c.first + c.count; ++i)
            DrawTriangle(f, pBvh->LeafCorner(i, 0), pBvh->LeafCorner(i, 1), pBvh->LeafCorner(i, 2), tris[i], iHaze, job, nBands);
    }
    nLodClusters += nLod;
}

void CRenderer::Impl::FillBand(int band, DWORD* pPixels, LONG lWidth, LONG lHeight, const Frame& f, bool bClear) {
    const int r0 = band * kBandRows, r1 = std::min<int>(lHeight, r0 + kBandRows);
    // Sky: the shade of each pixel's view ray.
    const float thx = f.bPerspective ? 1.0f / f.px : 0.4142f * f.fW / f.fH;
    const float thy = f.bPerspective ? 1.0f / f.py : 0.4142f;
    const std::vector<COLORREF>& sky = SkyTable();
    for (int y = r0; y < r1 && bClear; ++y) {
        const float sy = 1.0f - 2.0f * (y + 0.5f) / f.fH;
        float* z = &depth[static_cast<size_t>(y) * lWidth];
        DWORD* px = pPixels + static_cast<size_t>(y) * lWidth;
        for (int x = 0; x < lWidth; ++x) {
            const float sx = 2.0f * (x + 0.5f) / f.fW - 1.0f;
            const float dx = -f.back.x + f.right.x * sx * thx + f.up.x * sy * thy;
            const float dy = -f.back.y + f.right.y * sx * thx + f.up.y * sy * thy;
            const float dz = -f.back.z + f.right.z * sx * thx + f.up.z * sy * thy;
            const float ry = dy / std::sqrt(dx * dx + dy * dy + dz * dz);
            px[x] = sky[static_cast<int>((std::min(1.0f, std::max(-1.0f, ry)) + 1.0f) * 0.5f * kSkySteps)];
            z[x] = -std::numeric_limits<float>::infinity();
        }
    }
    for (unsigned job = 0; job < nJobs; ++job) {
        for (const PixelDot& d : dots[job][band]) {
            float& z = depth[static_cast<size_t>(d.y) * lWidth + d.x];
            if (d.q > z) {
                z = d.q;
                pPixels[static_cast<size_t>(d.y) * lWidth + d.x] = d.color;
            }
        }
    }
    for (unsigned job = 0; job < nJobs; ++job) {
        const std::vector<ScreenTri>& list = jobTris[job];
        for (uint32_t index : bins[job][band]) {
            const ScreenTri& t = list[index];
            float x0 = t.x[0], y0 = t.y[0], x1 = t.x[1], y1 = t.y[1], x2 = t.x[2], y2 = t.y[2];
            float q0 = t.q[0], q1 = t.q[1], q2 = t.q[2];
            float area = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
            if (area < 0.0f) {
                std::swap(x1, x2), std::swap(y1, y2), std::swap(q1, q2);
                area = -area;
            }
            if (!(area > 1e-12f)) continue;
            // Edge i is opposite vertex i: E(p) = (b - a) x (p - a), positive inside.
            const float ax[3] = {x1, x2, x0}, ay[3] = {y1, y2, y0};
            const float bx[3] = {x2, x0, x1}, by[3] = {y2, y0, y1};
            float dEdx[3], dEdy[3];
            for (int e = 0; e < 3; ++e) {
                dEdx[e] = -(by[e] - ay[e]);
                dEdy[e] = bx[e] - ax[e];
            }
            const float inv = 1.0f / area;
            const float dqdx = (q0 * dEdx[0] + q1 * dEdx[1] + q2 * dEdx[2]) * inv;
            const float dqdy = (q0 * dEdy[0] + q1 * dEdy[1] + q2 * dEdy[2]) * inv;
            const int ya = std::max(t.yMin, r0), yb = std::min(t.yMax, r1 - 1);
            const float xmin = std::min({x0, x1, x2}), xmax = std::max({x0, x1, x2});
            const int xa0 = std::max(0, static_cast<int>(std::ceil(xmin - 0.5f)));
            const int xb0 = std::min<int>(lWidth - 1, static_cast<int>(std::floor(xmax - 0.5f)));
            if (xa0 > xb0) continue;
            for (int y = ya; y <= yb; ++y) {
                const float py = y + 0.5f;
                const float px0 = xa0 + 0.5f;
                float E[3];
                for (int e = 0; e < 3; ++e) E[e] = (bx[e] - ax[e]) * (py - ay[e]) - (by[e] - ay[e]) * (px0 - ax[e]);
                // The span of this row, widened by a pixel each way; the exact test follows per pixel.
                float kLo = 0.0f, kHi = static_cast<float>(xb0 - xa0);
                bool bEmpty = false;
                for (int e = 0; e < 3; ++e) {
                    if (dEdx[e] > 0.0f) {
                        kLo = std::max(kLo, std::floor(-E[e] / dEdx[e]) - 1.0f);
                    } else if (dEdx[e] < 0.0f) {
                        kHi = std::min(kHi, std::ceil(E[e] / -dEdx[e]) + 1.0f);
                    } else if (E[e] < 0.0f) {
                        bEmpty = true;
                    }
                }
                if (bEmpty || kLo > kHi) continue;
                const int xa = xa0 + static_cast<int>(kLo), xb = xa0 + static_cast<int>(kHi);
                const float k = static_cast<float>(xa - xa0);
                float e0 = E[0] + dEdx[0] * k, e1 = E[1] + dEdx[1] * k, e2 = E[2] + dEdx[2] * k;
                float q = q0 + dqdx * (xa + 0.5f - x0) + dqdy * (py - y0);
                float* zrow = &depth[static_cast<size_t>(y) * lWidth];
                DWORD* prow = pPixels + static_cast<size_t>(y) * lWidth;
                for (int x = xa; x <= xb; ++x) {
                    if (e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f && q > zrow[x]) {
                        zrow[x] = q;
                        prow[x] = t.color;
                    }
                    e0 += dEdx[0], e1 += dEdx[1], e2 += dEdx[2];
                    q += dqdx;
                }
            }
        }
    }
}

namespace {

void DrawThickLine(DWORD* pPixels, LONG w, LONG h, float x0, float y0, float x1, float y1, float fWidth, COLORREF c) {
    const float len = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
    const int steps = std::max(1, static_cast<int>(std::ceil(len)));
    const int half = std::max(0, static_cast<int>(std::lround(fWidth)) - 1);
    const int lo = -(half / 2), hi = half - half / 2;
    for (int s = 0; s <= steps; ++s) {
        const float u = static_cast<float>(s) / steps;
        const int cx = static_cast<int>(std::floor(x0 + (x1 - x0) * u));
        const int cy = static_cast<int>(std::floor(y0 + (y1 - y0) * u));
        for (int dy = lo; dy <= hi; ++dy) {
            for (int dx = lo; dx <= hi; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (x >= 0 && x < w && y >= 0 && y < h) pPixels[static_cast<size_t>(y) * w + x] = c;
            }
        }
    }
}

void DrawOverlay(const CReferenceHost& host, DWORD* pPixels, LONG w, LONG h) {
    for (DWORD id : host.ElementIds()) {
        OverlayElement e;
        if (!host.GetElement(id, &e) || !e.bVisible || e.dwKind != HOST_OVERLAY_KIND_LINES || e.nCoordinates < 2) continue;
        std::vector<float> pos, scale, color, width;
        float p[2] = {0.0f, 0.0f}, s[2] = {1.0f, 1.0f};
        float rgb[3] = {1.0f, 1.0f, 1.0f};
        float fWidth = 1.0f;
        if (host.GetElementAttribute(id, HOST_OVERLAY_ATTR_POSITION, &pos) && pos.size() >= 2) p[0] = pos[0], p[1] = pos[1];
        if (host.GetElementAttribute(id, HOST_OVERLAY_ATTR_SCALE, &scale) && scale.size() >= 2) s[0] = scale[0], s[1] = scale[1];
        if (host.GetElementAttribute(id, HOST_OVERLAY_ATTR_COLOR, &color) && color.size() >= 3)
            rgb[0] = color[0], rgb[1] = color[1], rgb[2] = color[2];
        if (host.GetElementAttribute(id, HOST_OVERLAY_ATTR_LINE_WIDTH, &width) && !width.empty()) fWidth = width[0];
        if (!std::isfinite(fWidth) || fWidth < 1.0f) fWidth = 1.0f;
        fWidth = std::min(fWidth, 32.0f);
        const COLORREF c = Pack(rgb[0] * 255.0f, rgb[1] * 255.0f, rgb[2] * 255.0f);
        const size_t nPoints = e.points.size() / e.nCoordinates;
        for (size_t i = 0; i + 1 < nPoints; ++i) {
            const float* a = &e.points[i * e.nCoordinates];
            const float* b = &e.points[(i + 1) * e.nCoordinates];
            const float xa = (p[0] + a[0] * s[0]) * w, ya = (p[1] + a[1] * s[1]) * h;
            const float xb = (p[0] + b[0] * s[0]) * w, yb = (p[1] + b[1] * s[1]) * h;
            if (!std::isfinite(xa) || !std::isfinite(ya) || !std::isfinite(xb) || !std::isfinite(yb)) continue;
            // Far outside the window there is nothing to draw.
            const float lim = 4.0f * std::max(w, h);
            if (std::fabs(xa) > lim || std::fabs(ya) > lim || std::fabs(xb) > lim || std::fabs(yb) > lim) continue;
            DrawThickLine(pPixels, w, h, xa, ya, xb, yb, fWidth, c);
        }
    }
}

}  // namespace

void CRenderer::Render(const CReferenceHost& host, DWORD* pPixels, LONG lWidth, LONG lHeight) {
    Impl& m = *m_p;
    if (!pPixels || lWidth < 1 || lHeight < 1) return;
    const CScene& scene = host.Scene();
    if (m.bColorsChanged || m.nPreparedTriangles != scene.TriangleCount() || (m.pBvh && !scene.IsBuilt())) Prepare(scene);
    m.AdoptLevels(false);
    const Frame f = MakeFrame(host.Camera().Data(), lWidth, lHeight, m.sceneDiagonal);

    m.Cull(f);

    const int nBands = (lHeight + kBandRows - 1) / kBandRows;
    const unsigned nJobs = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(kSetupJobs, m.visible.size())));
    if (m.jobTris.size() < nJobs) m.jobTris.resize(nJobs);
    if (m.bins.size() < nJobs) m.bins.resize(nJobs);
    for (auto& b : m.bins) b.resize(nBands);
    if (m.dots.size() < nJobs) m.dots.resize(nJobs);
    for (auto& d : m.dots) d.resize(nBands);
    m.nJobs = nJobs;
    m.depth.resize(static_cast<size_t>(lWidth) * lHeight);

    m_stats.nTriangles = 0;
    m_stats.nDots = 0;
    m.nLodClusters = 0;
    auto pass = [&](size_t v0, size_t v1, bool bClear) {
        const unsigned nPassJobs = static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(nJobs, v1 - v0)));
        m.nJobs = nPassJobs;
        m.workers.Run(nPassJobs, [&](unsigned job) { m.SetUp(f, job, nPassJobs, nBands, v0, v1); });
        m.workers.Run(static_cast<unsigned>(nBands), [&](unsigned band) {
            m.FillBand(static_cast<int>(band), pPixels, lWidth, lHeight, f, bClear);
        });
        for (unsigned j = 0; j < nPassJobs; ++j) {
            m_stats.nTriangles += static_cast<uint32_t>(m.jobTris[j].size());
            for (const auto& d : m.dots[j]) m_stats.nDots += static_cast<uint32_t>(d.size());
        }
    };
    // Large views in two passes: the nearest clusters first, then of the rest
    // only those not hidden behind them (the image is the same, as the test is
    // conservative: a box wholly behind the farthest drawn depth of its tiles).
    size_t nFirst = m.visible.size();
    if (m.bOcclusion && m.visible.size() > kOcclusionClusters) {
        uint64_t nTris = 0;
        for (nFirst = 0; nFirst < m.visible.size() && nTris < kOcclusionTriangles; ++nFirst)
            nTris += m.clusters[m.visible[nFirst].second].count;
    }
    pass(0, nFirst, true);
    if (nFirst < m.visible.size()) {
        m.CullHidden(f, lWidth, lHeight, nFirst);
        if (nFirst < m.visible.size()) pass(nFirst, m.visible.size(), false);
    }
    DrawOverlay(host, pPixels, lWidth, lHeight);
    m_stats.nClusters = static_cast<uint32_t>(m.clusters.size());
    m_stats.nClustersDrawn = static_cast<uint32_t>(m.visible.size());
    m_stats.nLodClusters = m.nLodClusters;
}

bool CRenderer::Impl::Outside(const Frame& f, const CullNode& nd, Vec3f* pR) const {
    const Vec3f r{0.5f * (nd.bmin[0] + nd.bmax[0]) - f.eye.x, 0.5f * (nd.bmin[1] + nd.bmax[1]) - f.eye.y,
                  0.5f * (nd.bmin[2] + nd.bmax[2]) - f.eye.z};
    const Vec3f ext{0.5f * (nd.bmax[0] - nd.bmin[0]), 0.5f * (nd.bmax[1] - nd.bmin[1]), 0.5f * (nd.bmax[2] - nd.bmin[2])};
    *pR = r;
    for (int i = 0; i < 5; ++i)
        if (Dot(planes[i].n, r) + planes[i].c + Dot(absN[i], ext) < 0.0f) return true;
    return false;
}

void CRenderer::Impl::Cull(const Frame& f) {
    // Clusters inside the view, nearest first, so that nearer surfaces hide the rest early.
    const Vec3f dir{-f.back.x, -f.back.y, -f.back.z};
    planes[0] = {dir, -f.fNear};
    if (f.bPerspective) {
        planes[1] = {{dir.x - f.px * f.right.x, dir.y - f.px * f.right.y, dir.z - f.px * f.right.z}, 0.0f};
        planes[2] = {{dir.x + f.px * f.right.x, dir.y + f.px * f.right.y, dir.z + f.px * f.right.z}, 0.0f};
        planes[3] = {{dir.x - f.py * f.up.x, dir.y - f.py * f.up.y, dir.z - f.py * f.up.z}, 0.0f};
        planes[4] = {{dir.x + f.py * f.up.x, dir.y + f.py * f.up.y, dir.z + f.py * f.up.z}, 0.0f};
    } else {
        planes[1] = {{-f.px * f.right.x, -f.px * f.right.y, -f.px * f.right.z}, 1.0f};
        planes[2] = {{f.px * f.right.x, f.px * f.right.y, f.px * f.right.z}, 1.0f};
        planes[3] = {{-f.py * f.up.x, -f.py * f.up.y, -f.py * f.up.z}, 1.0f};
        planes[4] = {{f.py * f.up.x, f.py * f.up.y, f.py * f.up.z}, 1.0f};
    }
    for (int i = 0; i < 5; ++i) absN[i] = {std::fabs(planes[i].n.x), std::fabs(planes[i].n.y), std::fabs(planes[i].n.z)};
    visible.clear();
    if (!pBvh || cull.empty()) return;
    // Down the tree, its top subtrees side by side: a subtree whose box lies
    // wholly outside a plane of the view is left out with everything in it.
    // Each subtree's clusters are sorted by its job and the sorted runs merged,
    // in the same order whatever the timing.
    const unsigned nRoots = static_cast<unsigned>(cullRoots.size());
    if (jobVisible.size() < nRoots) jobVisible.resize(nRoots);
    workers.Run(nRoots, [&](unsigned job) {
        std::vector<std::pair<float, uint32_t>>& out = jobVisible[job];
        out.clear();
        uint32_t stack[2 * CBvh::kMaxDepth + 2];
        int sp = 0;
        stack[sp++] = cullRoots[job];
        while (sp > 0) {
            const CullNode& nd = cull[stack[--sp]];
            Vec3f r;
            if (Outside(f, nd, &r)) continue;
            if (nd.cluster != kInterior) {
                out.push_back({Dot(r, dir), nd.cluster});
                continue;
            }
            const uint32_t k = static_cast<uint32_t>(&nd - cull.data());
            stack[sp++] = nd.right;
            stack[sp++] = k + 1;
        }
        std::sort(out.begin(), out.end());
    });
    // Pairwise merges of neighbouring runs, a round at a time.
    std::vector<size_t> runs{0};
    for (unsigned j = 0; j < nRoots; ++j) runs.push_back(runs.back() + jobVisible[j].size());
    visible.resize(runs.back());
    visibleMerge.resize(runs.back());
    workers.Run(nRoots, [&](unsigned job) { std::copy(jobVisible[job].begin(), jobVisible[job].end(), visible.begin() + runs[job]); });
    while (runs.size() > 2) {
        const unsigned nPairs = static_cast<unsigned>((runs.size() - 1) / 2);
        const bool bOdd = (runs.size() - 1) % 2 != 0;
        workers.Run(nPairs + (bOdd ? 1 : 0), [&](unsigned p) {
            auto src = visible.begin(), dst = visibleMerge.begin();
            if (p == nPairs) {
                std::copy(src + runs[2 * p], src + runs[2 * p + 1], dst + runs[2 * p]);
                return;
            }
            std::merge(src + runs[2 * p], src + runs[2 * p + 1], src + runs[2 * p + 1], src + runs[2 * p + 2], dst + runs[2 * p]);
        });
        std::vector<size_t> next;
        for (size_t i = 0; i < runs.size(); i += 2) next.push_back(runs[i]);
        if (next.back() != runs.back()) next.push_back(runs.back());
        runs.swap(next);
        visible.swap(visibleMerge);
    }
}

void CRenderer::Impl::CullHidden(const Frame& f, LONG lWidth, LONG lHeight, size_t v0) {
    // The farthest depth (smallest q) of each tile; sky keeps -inf, so nothing is hidden there.
    const int tw = (lWidth + kTile - 1) / kTile, th = (lHeight + kTile - 1) / kTile;
    tileFar.assign(static_cast<size_t>(tw) * th, std::numeric_limits<float>::infinity());
    for (LONG y = 0; y < lHeight; ++y) {
        const float* z = &depth[static_cast<size_t>(y) * lWidth];
        float* row = &tileFar[static_cast<size_t>(y / kTile) * tw];
        for (LONG x = 0; x < lWidth; ++x) row[x / kTile] = std::min(row[x / kTile], z[x]);
    }
    // Down the culling tree again, its top subtrees side by side: a subtree
    // whose box lies behind what is drawn is left out with everything in it (a
    // box inside another is hidden when that one is), and so are the clusters
    // the first pass drew.
    drawn.assign(clusters.size(), 0);
    for (size_t i = 0; i < v0; ++i) drawn[visible[i].second] = 1;
    const Vec3f dir{-f.back.x, -f.back.y, -f.back.z};
    auto hidden = [&](const CullNode& c) {
        float qNear = -std::numeric_limits<float>::infinity();
        float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
        for (int k = 0; k < 8; ++k) {
            const float p[3] = {(k & 1) ? c.bmax[0] : c.bmin[0], (k & 2) ? c.bmax[1] : c.bmin[1], (k & 4) ? c.bmax[2] : c.bmin[2]};
            const ClipVertex v = ToClip(f, p);
            if (!(v.d > f.fNear)) return false;  // reaches the eye plane: too near to judge
            const float iw = 1.0f / v.w;
            const float sx = (v.cx * iw + 1.0f) * 0.5f * f.fW, sy = (1.0f - v.cy * iw) * 0.5f * f.fH;
            x0 = std::min(x0, sx), x1 = std::max(x1, sx), y0 = std::min(y0, sy), y1 = std::max(y1, sy);
            qNear = std::max(qNear, f.bPerspective ? iw : -v.d);
        }
        const int tx0 = std::max(0, static_cast<int>(std::floor(x0)) / kTile), tx1 = std::min(tw - 1, static_cast<int>(std::floor(x1)) / kTile);
        const int ty0 = std::max(0, static_cast<int>(std::floor(y0)) / kTile), ty1 = std::min(th - 1, static_cast<int>(std::floor(y1)) / kTile);
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx)
                if (!(qNear < tileFar[static_cast<size_t>(ty) * tw + tx])) return false;
        return true;
    };
    const unsigned nRoots = static_cast<unsigned>(cullRoots.size());
    if (jobVisible.size() < nRoots) jobVisible.resize(nRoots);
    workers.Run(nRoots, [&](unsigned job) {
        std::vector<std::pair<float, uint32_t>>& kept = jobVisible[job];
        kept.clear();
        uint32_t stack[2 * CBvh::kMaxDepth + 2];
        int sp = 0;
        stack[sp++] = cullRoots[job];
        while (sp > 0) {
            const uint32_t k = stack[--sp];
            const CullNode& nd = cull[k];
            Vec3f r;
            if ((nd.cluster != kInterior && drawn[nd.cluster]) || Outside(f, nd, &r) || hidden(nd)) continue;
            if (nd.cluster != kInterior) {
                kept.push_back({Dot(r, dir), nd.cluster});
                continue;
            }
            stack[sp++] = nd.right;
            stack[sp++] = k + 1;
        }
    });
    visible.resize(v0);
    for (unsigned job = 0; job < nRoots; ++job) visible.insert(visible.end(), jobVisible[job].begin(), jobVisible[job].end());
}

bool CRenderer::Project(const CReferenceHost& host, const float* p, double* pX, double* pY) {
    const CameraData& d = host.Camera().Data();
    const ViewBasis b = CCameraModel::Basis(d);
    const DVec3 r = DVec3::FromFloats(p) - d.eye;
    const double xv = Dot(r, b.right), yv = Dot(r, b.up), depth = -Dot(r, b.back);
    const double w = host.GetWindowWidth(), h = host.GetWindowHeight();
    const double aspect = w / h;
    double sx, sy;
    if (d.projection == Projection::Perspective) {
        if (!(depth > 0.0)) return false;
        const double th = std::tan(0.5 * d.fov * kDegToRad);
        sx = xv / depth / (th * aspect);
        sy = yv / depth / th;
    } else {
        if (!(depth > 0.0)) return false;
        const double halfH = 0.5 * d.orthoHeight;
        sx = xv / (halfH * aspect);
        sy = yv / halfH;
    }
    *pX = (sx + 1.0) * 0.5 * w;
    *pY = (1.0 - sy) * 0.5 * h;
    return true;
}

}  // namespace refhost
