#include "reference/Bvh.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <thread>
#include <utility>

namespace refhost {

// ---- ray and triangle -----------------------------------------------------------

void CRay::Init(const float* pOrigin, const float* pDir) {
    for (int i = 0; i < 3; ++i) {
        org[i] = pOrigin[i];
        // -0 becomes +0, so a zero component always gives +inf and the slab test's
        // NaN cases (origin on a box face) fall on the side that keeps the box.
        dir[i] = pDir[i] + 0.0f;
        inv[i] = 1.0f / dir[i];
    }
    kz = 0;
    if (std::fabs(dir[1]) > std::fabs(dir[kz])) kz = 1;
    if (std::fabs(dir[2]) > std::fabs(dir[kz])) kz = 2;
    kx = (kz + 1) % 3;
    ky = (kx + 1) % 3;
    if (dir[kz] < 0.0f) std::swap(kx, ky);  // keeps the winding of the sheared triangle
    sx = dir[kx] / dir[kz];
    sy = dir[ky] / dir[kz];
    sz = 1.0f / dir[kz];
}

bool IntersectTriangle(const CRay& r, const float* v0, const float* v1, const float* v2, float tMax, float* pT) {
    const float ax = v0[r.kx] - r.org[r.kx], ay = v0[r.ky] - r.org[r.ky], az = v0[r.kz] - r.org[r.kz];
    const float bx = v1[r.kx] - r.org[r.kx], by = v1[r.ky] - r.org[r.ky], bz = v1[r.kz] - r.org[r.kz];
    const float cx = v2[r.kx] - r.org[r.kx], cy = v2[r.ky] - r.org[r.ky], cz = v2[r.kz] - r.org[r.kz];
    const float Ax = ax - r.sx * az, Ay = ay - r.sy * az;
    const float Bx = bx - r.sx * bz, By = by - r.sy * bz;
    const float Cx = cx - r.sx * cz, Cy = cy - r.sy * cz;
    float U = Cx * By - Cy * Bx;
    float V = Ax * Cy - Ay * Cx;
    float W = Bx * Ay - By * Ax;
    // An edge function of exactly 0 is decided in double, so that the two
    // triangles sharing that edge agree on which side the ray passes.
    if (U == 0.0f || V == 0.0f || W == 0.0f) {
        U = static_cast<float>(static_cast<double>(Cx) * By - static_cast<double>(Cy) * Bx);
        V = static_cast<float>(static_cast<double>(Ax) * Cy - static_cast<double>(Ay) * Cx);
        W = static_cast<float>(static_cast<double>(Bx) * Ay - static_cast<double>(By) * Ax);
    }
    if ((U < 0.0f || V < 0.0f || W < 0.0f) && (U > 0.0f || V > 0.0f || W > 0.0f)) return false;
    const float det = U + V + W;
    if (det == 0.0f) return false;
    const float T = U * (r.sz * az) + V * (r.sz * bz) + W * (r.sz * cz);
    if (det > 0.0f) {
        if (T <= 0.0f || T >= tMax * det) return false;
    } else {
        if (T >= 0.0f || T <= tMax * det) return false;
    }
    const float t = T / det;
    if (!(t > 0.0f && t < tMax)) return false;
    *pT = t;
    return true;
}

void CompleteHit(const CRay& r, const float* v0, const float* v1, const float* v2, float t, RayHit* pHit) {
    pHit->t = t;
    double n[3];
    const double e1[3] = {double(v1[0]) - v0[0], double(v1[1]) - v0[1], double(v1[2]) - v0[2]};
    const double e2[3] = {double(v2[0]) - v0[0], double(v2[1]) - v0[1], double(v2[2]) - v0[2]};
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A hit implies a non-degenerate triangle in the ray's projection, so len > 0.
    double s = len > 0.0 ? 1.0 / len : 0.0;
    if (n[0] * r.dir[0] + n[1] * r.dir[1] + n[2] * r.dir[2] < 0.0) s = -s;
    for (int i = 0; i < 3; ++i) {
        pHit->normal[i] = static_cast<float>(n[i] * s);
        pHit->point[i] = static_cast<float>(static_cast<double>(r.org[i]) + static_cast<double>(t) * r.dir[i]);
    }
}

namespace {

// Slab test against one node; tNear is where the ray enters it. The far
// distance is widened by a few float roundings so that a ray grazing a face is
// not lost to rounding.
inline bool IntersectBox(const CRay& r, const BvhNode& n, float tMax, float* pNear) {
    constexpr float kWiden = 1.0f + 2.0f * (3.0f * FLT_EPSILON * 0.5f) / (1.0f - 3.0f * FLT_EPSILON * 0.5f);
    float t0 = 0.0f;
    float t1 = tMax;
    for (int a = 0; a < 3; ++a) {
        float tn = (n.bmin[a] - r.org[a]) * r.inv[a];
        float tf = (n.bmax[a] - r.org[a]) * r.inv[a];
        if (r.inv[a] < 0.0f) std::swap(tn, tf);
        tf *= kWiden;
        // Written so that a NaN (zero direction, origin on the face) changes nothing.
        t0 = tn > t0 ? tn : t0;
        t1 = tf < t1 ? tf : t1;
        if (t0 > t1) return false;
    }
    *pNear = t0;
    return true;
}

// ---- build ----------------------------------------------------------------------

struct PrimRef {
    float bmin[3];
    uint32_t id;
    float bmax[3];
    uint32_t bin;  // bin of the last binning pass over this primitive
    float Centroid(int a) const { return 0.5f * (bmin[a] + bmax[a]); }
};

struct Box {
    float bmin[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float bmax[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    void Grow(const float* lo, const float* hi) {
        for (int a = 0; a < 3; ++a) {
            bmin[a] = lo[a] < bmin[a] ? lo[a] : bmin[a];
            bmax[a] = hi[a] > bmax[a] ? hi[a] : bmax[a];
        }
    }
    void Grow(const Box& b) { Grow(b.bmin, b.bmax); }
    double HalfArea() const {
        const double dx = double(bmax[0]) - bmin[0], dy = double(bmax[1]) - bmin[1], dz = double(bmax[2]) - bmin[2];
        if (dx < 0.0 || dy < 0.0 || dz < 0.0) return 0.0;
        return dx * dy + dy * dz + dz * dx;
    }
    int WidestAxis() const {
        int w = 0;
        for (int a = 1; a < 3; ++a)
            if (bmax[a] - bmin[a] > bmax[w] - bmin[w]) w = a;
        return w;
    }
};

constexpr int kBins = 16;
constexpr uint32_t kMaxLeaf = 8;
constexpr double kTraversalCost = 3.0;  // relative to one triangle test: leaves of a few triangles, half the nodes
// Subtrees of at most this many triangles are built by worker threads.
constexpr uint32_t kParallelGrain = 16384;

struct Bin {
    Box box;
    Box centroids;
    uint32_t count = 0;
};

struct BuildItem {
    uint32_t node;
    uint32_t first;
    uint32_t count;
    uint32_t depth;
    Box centroids;
};

void SetBox(BvhNode* pNode, const Box& b) {
    for (int a = 0; a < 3; ++a) {
        pNode->bmin[a] = b.bmin[a];
        pNode->bmax[a] = b.bmax[a];
    }
}

void BoundsOf(const PrimRef* p, uint32_t n, Box* pBox, Box* pCentroids) {
    for (uint32_t i = 0; i < n; ++i) {
        pBox->Grow(p[i].bmin, p[i].bmax);
        const float c[3] = {p[i].Centroid(0), p[i].Centroid(1), p[i].Centroid(2)};
        pCentroids->Grow(c, c);
    }
}

// The split of one node: either a leaf, or the count and bounds of its two halves.
struct SplitOut {
    uint32_t nLeft = 0;
    Box leftBox, rightBox, leftCentroids, rightCentroids;
};

// Splits item's triangles (reordering them so that the left half comes first);
// false when the node stays a leaf. nodeBox is the bounds of the item's triangles.
template <class F>
void ParallelBlocks(uint32_t n, unsigned nThreads, const F& fn);

uint32_t ParallelPartition(PrimRef* prims, uint32_t n, uint32_t split, unsigned nThreads);

bool SplitStep(PrimRef* prims, const BuildItem& item, const float* nodeMin, const float* nodeMax, SplitOut* pOut,
               unsigned nThreads = 1) {
    const uint32_t n = item.count;
    const Box& cb = item.centroids;
    if (n == 1) return false;
    uint32_t nLeft = 0;
    SplitOut& o = *pOut;
    bool bBoundsKnown = false;
    const int axis = cb.WidestAxis();
    const float extent = cb.bmax[axis] - cb.bmin[axis];
    // 32 halvings reach a leaf from any count, so forced medians keep the depth bounded.
    const bool bForceMedian = item.depth + 1 >= CBvh::kMaxDepth - 32;
    if (!bForceMedian && extent > 0.0f) {
        // Binned along the widest centroid axis only: a third of the work of
        // all three axes for nearly the same tree.
        Bin bins[kBins];
        const float lo = cb.bmin[axis];
        const float scale = float(kBins) / extent;
        auto binOne = [&](PrimRef& p, Bin* pBins) {
            const float c[3] = {p.Centroid(0), p.Centroid(1), p.Centroid(2)};
            // Compared before the conversion: boxes near the float limits give an
            // infinite extent and so a NaN or infinite position, which counts as bin 0
            // or the last one rather than an undefined conversion.
            const float fBin = (c[axis] - lo) * scale;
            const int b = fBin >= float(kBins - 1) ? kBins - 1 : (fBin > 0.0f ? static_cast<int>(fBin) : 0);
            p.bin = static_cast<uint32_t>(b);
            pBins[b].box.Grow(p.bmin, p.bmax);
            pBins[b].centroids.Grow(c, c);
            ++pBins[b].count;
        };
        // Neighbouring triangles mostly fall in the same bin, so each update would
        // wait for the one before it; even and odd triangles go to two sets of bins
        // in the same step, which halves that chain. Min, max and counts merge exactly.
        auto binRange = [&](uint32_t first, uint32_t last, Bin* pBins) {
            uint32_t i = first;
            if (last - first >= 64) {
                Bin odd[kBins];
                for (; i + 1 < last; i += 2) {
                    binOne(prims[i], pBins);
                    binOne(prims[i + 1], odd);
                }
                for (int b = 0; b < kBins; ++b) {
                    pBins[b].box.Grow(odd[b].box);
                    pBins[b].centroids.Grow(odd[b].centroids);
                    pBins[b].count += odd[b].count;
                }
            }
            for (; i < last; ++i) binOne(prims[i], pBins);
        };
        if (nThreads > 1) {
            // The top nodes: each thread bins a block, the bins are merged.
            std::vector<Bin> part(size_t(nThreads) * kBins);
            ParallelBlocks(n, nThreads, [&](uint32_t b, uint32_t e, unsigned t) { binRange(b, e, &part[size_t(t) * kBins]); });
            for (unsigned t = 0; t < nThreads; ++t) {
                for (int b = 0; b < kBins; ++b) {
                    const Bin& q = part[size_t(t) * kBins + b];
                    bins[b].box.Grow(q.box);
                    bins[b].centroids.Grow(q.centroids);
                    bins[b].count += q.count;
                }
            }
        } else {
            binRange(0, n, bins);
        }
        double rightArea[kBins];
        uint32_t rightCount[kBins];
        Box acc;
        uint32_t cnt = 0;
        for (int b = kBins - 1; b > 0; --b) {
            acc.Grow(bins[b].box);
            cnt += bins[b].count;
            rightArea[b] = acc.HalfArea();
            rightCount[b] = cnt;
        }
        double bestCost = std::numeric_limits<double>::infinity();
        int bestSplit = 0;
        acc = Box();
        cnt = 0;
        for (int b = 0; b < kBins - 1; ++b) {
            acc.Grow(bins[b].box);
            cnt += bins[b].count;
            if (cnt == 0 || rightCount[b + 1] == 0) continue;
            const double cost = cnt * acc.HalfArea() + rightCount[b + 1] * rightArea[b + 1];
            if (cost < bestCost) {
                bestCost = cost;
                bestSplit = b + 1;
            }
        }
        Box nodeBox;
        nodeBox.Grow(nodeMin, nodeMax);
        const double nodeArea = nodeBox.HalfArea();
        const double splitCost = kTraversalCost + (nodeArea > 0.0 ? bestCost / nodeArea : double(n));
        if (n <= kMaxLeaf && splitCost >= double(n)) return false;
        const uint32_t split = static_cast<uint32_t>(bestSplit);
        nLeft = nThreads > 1 ? ParallelPartition(prims, n, split, nThreads)
                             : static_cast<uint32_t>(std::partition(prims, prims + n, [split](const PrimRef& p) { return p.bin < split; }) - prims);
        for (int b = 0; b < kBins; ++b) {
            (b < bestSplit ? o.leftBox : o.rightBox).Grow(bins[b].box);
            (b < bestSplit ? o.leftCentroids : o.rightCentroids).Grow(bins[b].centroids);
        }
        bBoundsKnown = true;
    } else if (!bForceMedian && n <= kMaxLeaf) {
        // Every centroid in one point: nothing to gain from splitting.
        return false;
    }
    if (nLeft == 0 || nLeft == n) {
        // Median split along the widest centroid axis (also for coincident centroids).
        nLeft = n / 2;
        std::nth_element(prims, prims + nLeft, prims + n,
                         [axis](const PrimRef& p, const PrimRef& q) { return p.Centroid(axis) < q.Centroid(axis); });
        bBoundsKnown = false;
    }
    if (!bBoundsKnown) {
        o.leftBox = o.rightBox = o.leftCentroids = o.rightCentroids = Box();
        BoundsOf(prims, nLeft, &o.leftBox, &o.leftCentroids);
        BoundsOf(prims + nLeft, n - nLeft, &o.rightBox, &o.rightCentroids);
    }
    o.nLeft = nLeft;
    return true;
}

// Applies a split to nodes: the item's node becomes a leaf, or gets two
// children, which are pushed to pChildren (right first, so the left is taken next).
void ApplySplit(std::vector<BvhNode>& nodes, const BuildItem& item, bool bSplit, const SplitOut& o,
                std::vector<BuildItem>* pChildren) {
    if (!bSplit) {
        nodes[item.node].first = item.first;
        nodes[item.node].count = item.count;
        return;
    }
    const uint32_t left = static_cast<uint32_t>(nodes.size());
    nodes.push_back(BvhNode{});
    nodes.push_back(BvhNode{});
    SetBox(&nodes[left], o.leftBox);
    SetBox(&nodes[left + 1], o.rightBox);
    nodes[item.node].first = left;
    nodes[item.node].count = 0;
    pChildren->push_back(BuildItem{left + 1, item.first + o.nLeft, item.count - o.nLeft, item.depth + 1, o.rightCentroids});
    pChildren->push_back(BuildItem{left, item.first, o.nLeft, item.depth + 1, o.leftCentroids});
}

// Builds the subtree of item into nodes (item.node indexes nodes, whose box is
// already set).
void BuildSubtree(PrimRef* refs, std::vector<BvhNode>& nodes, const BuildItem& root, uint32_t* pDepth) {
    std::vector<BuildItem> work;
    work.push_back(root);
    while (!work.empty()) {
        const BuildItem item = work.back();
        work.pop_back();
        *pDepth = std::max(*pDepth, item.depth);
        SplitOut o;
        const BvhNode& node = nodes[item.node];
        const float lo[3] = {node.bmin[0], node.bmin[1], node.bmin[2]}, hi[3] = {node.bmax[0], node.bmax[1], node.bmax[2]};
        const bool bSplit = SplitStep(refs + item.first, item, lo, hi, &o);
        ApplySplit(nodes, item, bSplit, o, &work);
    }
}

// fn(begin, end, t) over [0, n) in nThreads contiguous blocks, t the block's
// number (the calling thread takes block 0).
template <class F>
void ParallelBlocks(uint32_t n, unsigned nThreads, const F& fn) {
    auto block = [&](unsigned t) { fn(uint32_t(uint64_t(n) * t / nThreads), uint32_t(uint64_t(n) * (t + 1) / nThreads), t); };
    std::vector<std::thread> threads;
    try {
        for (unsigned t = 1; t < nThreads; ++t) threads.emplace_back(block, t);
    } catch (...) {
        for (unsigned t = static_cast<unsigned>(threads.size()) + 1; t < nThreads; ++t) block(t);
    }
    block(0);
    for (auto& th : threads) th.join();
}

// Partitions prims by bin < split in place on nThreads threads: each block is
// partitioned on its own, then the right-hand items left of the final boundary
// trade places with the left-hand items right of it, the k-th with the k-th.
// Returns the number of left-hand items.
uint32_t ParallelPartition(PrimRef* prims, uint32_t n, uint32_t split, unsigned nThreads) {
    std::vector<uint32_t> begin(nThreads + 1), mid(nThreads);
    for (unsigned t = 0; t <= nThreads; ++t) begin[t] = uint32_t(uint64_t(n) * t / nThreads);
    ParallelBlocks(n, nThreads, [&](uint32_t b, uint32_t e, unsigned t) {
        mid[t] = static_cast<uint32_t>(std::partition(prims + b, prims + e, [split](const PrimRef& p) { return p.bin < split; }) - prims);
    });
    uint32_t nLeft = 0;
    for (unsigned t = 0; t < nThreads; ++t) nLeft += mid[t] - begin[t];
    // Misplaced runs, in order: right-hand items in [0, nLeft), left-hand items in [nLeft, n).
    struct Run {
        uint32_t first, count;
    };
    std::vector<Run> wrongRight, wrongLeft;
    for (unsigned t = 0; t < nThreads; ++t) {
        const uint32_t rb = mid[t], re = std::min(begin[t + 1], nLeft);  // block t's right-hand part below nLeft
        if (rb < re) wrongRight.push_back(Run{rb, re - rb});
        const uint32_t lb = std::max(begin[t], nLeft), le = mid[t];  // block t's left-hand part at or above nLeft
        if (lb < le) wrongLeft.push_back(Run{lb, le - lb});
    }
    uint64_t nWrong = 0;
    for (const Run& r : wrongRight) nWrong += r.count;
    if (nWrong == 0) return nLeft;
    // Position of the k-th item of a run list.
    auto locate = [](const std::vector<Run>& runs, uint64_t k, size_t* pRun, uint32_t* pOffset) {
        size_t r = 0;
        while (k >= runs[r].count) k -= runs[r++].count;
        *pRun = r;
        *pOffset = static_cast<uint32_t>(k);
    };
    ParallelBlocks(static_cast<uint32_t>(nWrong), nThreads, [&](uint32_t b, uint32_t e, unsigned) {
        if (b == e) return;
        size_t ra, rb;
        uint32_t oa, ob;
        locate(wrongRight, b, &ra, &oa);
        locate(wrongLeft, b, &rb, &ob);
        for (uint32_t k = b; k < e; ++k) {
            std::swap(prims[wrongRight[ra].first + oa], prims[wrongLeft[rb].first + ob]);
            if (++oa == wrongRight[ra].count) ++ra, oa = 0;
            if (++ob == wrongLeft[rb].count) ++rb, ob = 0;
        }
    });
    return nLeft;
}

}  // namespace

void CBvh::Clear() {
    // Released, not only emptied: a large model's hierarchy is most of its memory.
    std::vector<BvhNode>().swap(m_nodes);
    decltype(m_leaves)().swap(m_leaves);
    decltype(m_ids)().swap(m_ids);
    m_pVertices = nullptr;
    m_depth = 0;
}

bool CBvh::Build(const float* pVertices, const uint32_t* pIndices, uint32_t nTriangles) noexcept {
    Clear();
    if (nTriangles == 0) return true;
    try {
        const unsigned hw = std::thread::hardware_concurrency();
        const bool bParallel = hw > 1 && nTriangles > 2 * kParallelGrain;
        const unsigned nThreads = bParallel ? std::min(8u, hw) : 1u;
        std::vector<PrimRef, UninitAllocator<PrimRef>> refs(nTriangles);
        BuildItem root{0, 0, nTriangles, 0, Box()};
        std::vector<Box> boxes(2 * size_t(nThreads));
        ParallelBlocks(nTriangles, nThreads, [&](uint32_t b, uint32_t e, unsigned t) {
            for (uint32_t i = b; i < e; ++i) {
                PrimRef& p = refs[i];
                const float* v0 = pVertices + 3 * size_t(pIndices[3 * size_t(i)]);
                const float* v1 = pVertices + 3 * size_t(pIndices[3 * size_t(i) + 1]);
                const float* v2 = pVertices + 3 * size_t(pIndices[3 * size_t(i) + 2]);
                for (int a = 0; a < 3; ++a) {
                    p.bmin[a] = std::min({v0[a], v1[a], v2[a]});
                    p.bmax[a] = std::max({v0[a], v1[a], v2[a]});
                }
                p.id = i;
                p.bin = 0;
            }
            BoundsOf(refs.data() + b, e - b, &boxes[2 * t], &boxes[2 * t + 1]);
        });
        Box rootBox;
        for (unsigned t = 0; t < nThreads; ++t) {
            rootBox.Grow(boxes[2 * t]);
            root.centroids.Grow(boxes[2 * t + 1]);
        }
        if (!bParallel) m_nodes.reserve(2 * size_t(nTriangles) - 1);
        m_nodes.push_back(BvhNode{});
        SetBox(&m_nodes[0], rootBox);

        uint32_t depth = 0;
        if (!bParallel) {
            BuildSubtree(refs.data(), m_nodes, root, &depth);
        } else {
            // The top of the tree level by level, the nodes of a level split side
            // by side; subtrees below the grain then on worker threads, each into
            // nodes of its own that are spliced in afterwards.
            std::vector<BuildItem> deferred, frontier{root};
            while (!frontier.empty()) {
                std::vector<BuildItem> big;
                for (const BuildItem& item : frontier) (item.count <= kParallelGrain ? deferred : big).push_back(item);
                frontier.clear();
                if (big.empty()) break;
                std::vector<SplitOut> outs(big.size());
                std::vector<uint8_t> split(big.size());
                std::atomic<size_t> next{0};
                // Nodes of more than a sixteenth of all triangles (the top levels) are
                // each split by all threads together, binning and partition alike, so
                // that no thread waits for one that holds a big node alone.
                const uint32_t sharedMin = nTriangles / (2 * nThreads);
                std::vector<size_t> rest;
                for (size_t i = 0; i < big.size(); ++i) {
                    const BvhNode& node = m_nodes[big[i].node];
                    if (big[i].count >= sharedMin)
                        split[i] = SplitStep(refs.data() + big[i].first, big[i], node.bmin, node.bmax, &outs[i], nThreads);
                    else
                        rest.push_back(i);
                }
                const unsigned nWorkers = std::min<unsigned>(nThreads, static_cast<unsigned>(rest.size()));
                if (nWorkers > 0) ParallelBlocks(nWorkers, nWorkers, [&](uint32_t, uint32_t, unsigned) {
                    for (size_t k; (k = next.fetch_add(1)) < rest.size();) {
                        const size_t i = rest[k];
                        const BvhNode& node = m_nodes[big[i].node];
                        split[i] = SplitStep(refs.data() + big[i].first, big[i], node.bmin, node.bmax, &outs[i]);
                    }
                });
                for (size_t i = 0; i < big.size(); ++i) {
                    depth = std::max(depth, big[i].depth);
                    ApplySplit(m_nodes, big[i], split[i] != 0, outs[i], &frontier);
                }
            }
            struct Part {
                BuildItem item;
                std::vector<BvhNode> nodes;
                uint32_t depth = 0;
                bool bFailed = false;
            };
            std::vector<Part> parts(deferred.size());
            for (size_t i = 0; i < deferred.size(); ++i) {
                parts[i].item = deferred[i];
                parts[i].item.node = 0;  // the subtree's root is its first node
            }
            // Largest first, so that no thread is left with a big one at the end.
            std::vector<size_t> order(parts.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return parts[a].item.count > parts[b].item.count; });
            std::atomic<size_t> next{0};
            ParallelBlocks(nThreads, nThreads, [&](uint32_t, uint32_t, unsigned) {
                for (size_t k; (k = next.fetch_add(1)) < parts.size();) {
                    const size_t i = order[k];
                    Part& part = parts[i];
                    try {
                        part.nodes.push_back(m_nodes[deferred[i].node]);
                        BuildSubtree(refs.data(), part.nodes, part.item, &part.depth);
                    } catch (...) {
                        part.bFailed = true;
                    }
                }
            });
            // Part i's local node k > 0 lands at base[i] + k; child links move with it.
            std::vector<uint32_t> base(parts.size());
            size_t nNodes = m_nodes.size();
            for (size_t i = 0; i < parts.size(); ++i) {
                if (parts[i].bFailed) throw std::bad_alloc();
                base[i] = static_cast<uint32_t>(nNodes) - 1;
                nNodes += parts[i].nodes.size() - 1;
                depth = std::max(depth, parts[i].depth);
            }
            m_nodes.resize(nNodes);
            ParallelBlocks(static_cast<uint32_t>(parts.size()), nThreads, [&](uint32_t b, uint32_t e, unsigned) {
                for (uint32_t i = b; i < e; ++i) {
                    std::vector<BvhNode>& local = parts[i].nodes;
                    for (size_t k = 0; k < local.size(); ++k) {
                        BvhNode node = local[k];
                        if (node.count == 0) node.first += base[i];
                        m_nodes[k == 0 ? deferred[i].node : base[i] + k] = node;
                    }
                    std::vector<BvhNode>().swap(local);
                }
            });
        }
        m_depth = depth;

        m_leaves.resize(nTriangles);
        m_ids.resize(nTriangles);
        ParallelBlocks(nTriangles, nThreads, [&](uint32_t b, uint32_t e, unsigned) {
            for (uint32_t i = b; i < e; ++i) {
                const uint32_t id = refs[i].id;
                m_ids[i] = id;
                for (int k = 0; k < 3; ++k) m_leaves[i].v[k] = pIndices[3 * size_t(id) + k];
            }
        });
        m_pVertices = pVertices;
    } catch (...) {
        Clear();
        return false;
    }
    return true;
}

bool CBvh::Intersect(const CRay& ray, float tMax, RayHit* pHit) const {
    if (m_nodes.empty()) return false;
    float tNear;
    if (!IntersectBox(ray, m_nodes[0], tMax, &tNear)) return false;

    struct Entry {
        uint32_t node;
        float tNear;
    };
    Entry stack[kMaxDepth + 1];
    int sp = 0;
    uint32_t idx = 0;
    float tHit = tMax;
    uint32_t hitIndex = UINT32_MAX;
    for (;;) {
        const BvhNode& node = m_nodes[idx];
        if (node.count != 0) {
            for (uint32_t i = node.first, e = node.first + node.count; i < e; ++i) {
                float t;
                if (IntersectTriangle(ray, LeafCorner(i, 0), LeafCorner(i, 1), LeafCorner(i, 2), tHit, &t)) {
                    tHit = t;
                    hitIndex = i;
                }
            }
        } else {
            uint32_t c0 = node.first;
            uint32_t c1 = node.first + 1;
            float d0, d1;
            const bool h0 = IntersectBox(ray, m_nodes[c0], tHit, &d0);
            const bool h1 = IntersectBox(ray, m_nodes[c1], tHit, &d1);
            if (h0 && h1) {
                if (d1 < d0) {
                    std::swap(c0, c1);
                    std::swap(d0, d1);
                }
                stack[sp++] = Entry{c1, d1};
                idx = c0;
                continue;
            }
            if (h0 || h1) {
                idx = h0 ? c0 : c1;
                continue;
            }
        }
        // Next pending node that can still beat the nearest hit.
        while (sp > 0 && stack[sp - 1].tNear > tHit) --sp;
        if (sp == 0) break;
        idx = stack[--sp].node;
    }
    if (hitIndex == UINT32_MAX) return false;
    CompleteHit(ray, LeafCorner(hitIndex, 0), LeafCorner(hitIndex, 1), LeafCorner(hitIndex, 2), tHit, pHit);
    pHit->triangle = m_ids[hitIndex];
    return true;
}

}  // namespace refhost
