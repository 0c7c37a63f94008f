#include "osg/OsgScene.h"

#include <osg/Geometry>
#include <osg/KdTree>
#include <osg/MatrixTransform>
#include <osg/ShadeModel>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace osghost {
namespace {

// Triangles per geometry: chunks are converted (and get their KdTrees) on
// several threads at once, and each is one draw call.
constexpr uint32_t kChunkTriangles = 1u << 19;
constexpr unsigned kMaxThreads = 8;
// Triangles per KdTree leaf: OSG's default of 4 makes the tree of 10 M
// triangles about 640 MB (nodes, and the build's arrays); 16 makes it about
// 480 MB, and a pick still tests only some tens of triangles.
constexpr unsigned kKdLeafTriangles = 16;

osg::Vec4ub ColorOf(COLORREF c) {
    return osg::Vec4ub(static_cast<unsigned char>(c & 0xFFu), static_cast<unsigned char>((c >> 8) & 0xFFu),
                       static_cast<unsigned char>((c >> 16) & 0xFFu), 255);
}

signed char NormalByte(float f) { return static_cast<signed char>(std::lround(std::max(-1.0f, std::min(1.0f, f)) * 127.0f)); }

// Triangles [t0, t1) of the scene as one indexed geometry, drawn with flat
// shading: a triangle takes its normal and colour from its last vertex (GL's
// provoking vertex), so vertices are shared where they can be. Each triangle is
// turned (keeping its winding) to end on a vertex that ends no other, and gets
// a copy of one of its corners only when all three already end one: about one
// vertex a triangle instead of three, so a third of the vertices to light and
// of the arrays. Normals are bytes and colours four bytes a vertex (GL scales
// both).
osg::ref_ptr<osg::Geometry> MakeChunk(const refhost::CScene& scene, uint32_t t0, uint32_t t1, const std::vector<COLORREF>& colors,
                                      bool bKdTree) {
    const std::vector<float>& sv = scene.Vertices();
    const std::vector<uint32_t>& si = scene.Indices();
    const bool bOneColor = colors.size() <= 1;
    // The scene vertices these triangles use lie in [lo, hi] (meshes are appended whole).
    uint32_t lo = UINT32_MAX, hi = 0;
    for (size_t k = size_t(t0) * 3; k < size_t(t1) * 3; ++k) lo = std::min(lo, si[k]), hi = std::max(hi, si[k]);
    if (t1 <= t0) lo = hi = 0;
    constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> local(size_t(hi - lo) + 1, kNone);  // scene vertex - lo to its vertex here
    std::vector<bool> ends(size_t(hi - lo) + 1, false);       // it ends a triangle already
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3bArray> n = new osg::Vec3bArray;
    osg::ref_ptr<osg::Vec4ubArray> c = new osg::Vec4ubArray;
    osg::ref_ptr<osg::DrawElementsUInt> idx = new osg::DrawElementsUInt(GL_TRIANGLES);
    const size_t nTriangles = t1 - t0;
    v->reserve(nTriangles + nTriangles / 4);
    n->reserve(v->capacity());
    if (!bOneColor) c->reserve(v->capacity());
    idx->reserve(nTriangles * 3);
    const osg::Vec4ub white = ColorOf(RGB(255, 255, 255));
    auto add = [&](uint32_t g) {
        v->push_back(osg::Vec3(sv[size_t(g) * 3], sv[size_t(g) * 3 + 1], sv[size_t(g) * 3 + 2]));
        n->push_back(osg::Vec3b(0, 0, 0));
        if (!bOneColor) c->push_back(white);
        return static_cast<uint32_t>(v->size() - 1);
    };
    auto shared = [&](uint32_t g) {
        uint32_t& l = local[g - lo];
        if (l == kNone) l = add(g);
        return l;
    };
    for (uint32_t t = t0; t < t1; ++t) {
        uint32_t g[3] = {si[size_t(t) * 3], si[size_t(t) * 3 + 1], si[size_t(t) * 3 + 2]};
        int last = -1;
        for (int k : {2, 0, 1})
            if (!ends[g[k] - lo]) {
                last = k;
                break;
            }
        // Turned to end on that corner: (a, b, c) keeps its winding as (b, c, a) and (c, a, b).
        const int k = last < 0 ? 2 : last;
        const uint32_t a = g[(k + 1) % 3], b = g[(k + 2) % 3], e = g[k];
        uint32_t le;
        if (last >= 0) {
            ends[e - lo] = true;
            le = shared(e);
        } else {
            le = add(e);  // every corner ends a triangle: a copy of the last one ends this one
        }
        const uint32_t la = shared(a), lb = shared(b);
        const osg::Vec3& pa = (*v)[la];
        const osg::Vec3& pb = (*v)[lb];
        const osg::Vec3& pe = (*v)[le];
        osg::Vec3 normal = (pb - pa) ^ (pe - pa);
        normal.normalize();
        (*n)[le] = osg::Vec3b(NormalByte(normal.x()), NormalByte(normal.y()), NormalByte(normal.z()));
        if (!bOneColor) (*c)[le] = ColorOf(t < colors.size() ? colors[t] : RGB(255, 255, 255));
        idx->push_back(la);
        idx->push_back(lb);
        idx->push_back(le);
    }
    if (bOneColor) c->push_back(ColorOf(colors.empty() ? RGB(255, 255, 255) : colors[0]));
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(v.get());
    geometry->setNormalArray(n.get(), osg::Array::BIND_PER_VERTEX);
    c->setNormalize(true);
    geometry->setColorArray(c.get(), bOneColor ? osg::Array::BIND_OVERALL : osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(idx.get());
    geometry->setUseDisplayList(false);
    geometry->setUseVertexBufferObjects(true);
    if (bKdTree && !idx->empty()) {
        osg::ref_ptr<osg::KdTree> kd = new osg::KdTree;
        osg::KdTree::BuildOptions options;
        options._targetNumTrianglesPerLeaf = kKdLeafTriangles;
        if (kd->build(options, geometry.get())) geometry->setShape(kd.get());
    }
    return geometry;
}

}  // namespace

osg::ref_ptr<osg::Geode> MakeFromScene(const refhost::CScene& scene, const std::vector<COLORREF>& colors, Shading shading,
                                       bool bKdTree) {
    const uint32_t nTriangles = scene.TriangleCount();
    const uint32_t nChunks = std::max(1u, (nTriangles + kChunkTriangles - 1) / kChunkTriangles);
    std::vector<osg::ref_ptr<osg::Geometry>> chunks(nChunks);
    std::atomic<uint32_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        for (uint32_t i; (i = next.fetch_add(1)) < nChunks;) {
            try {
                const uint32_t t0 = i * kChunkTriangles, t1 = std::min(nTriangles, t0 + kChunkTriangles);
                chunks[i] = MakeChunk(scene, t0, t1, colors, bKdTree);
            } catch (...) {
                std::lock_guard<std::mutex> hold(failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    const unsigned nThreads = std::min({std::max(1u, std::thread::hardware_concurrency()), kMaxThreads, nChunks});
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < nThreads; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads do it
        }
    }
    work();
    for (std::thread& t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    for (const osg::ref_ptr<osg::Geometry>& g : chunks) geode->addDrawable(g.get());
    // Each triangle's normal and colour are its last vertex's.
    geode->getOrCreateStateSet()->setAttribute(new osg::ShadeModel(osg::ShadeModel::FLAT));
    if (shading == Shading::Flat) geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    return geode;
}

osg::ref_ptr<osg::Geode> MakeBox(const float* a, const float* b, COLORREF color, Shading shading) {
    refhost::CScene scene;
    (void)scene.AddBox(a, b);
    return MakeFromScene(scene, {color}, shading, false);
}

char PluginUpAxis(const std::string& ext) { return ext == "3ds" || ext == "dae" || ext == "zae" ? 'z' : 'y'; }

osg::ref_ptr<osg::Node> StandUp(osg::Node* pNode, const std::string& ext) { return StandUp(pNode, PluginUpAxis(ext)); }

osg::ref_ptr<osg::Node> StandUp(osg::Node* pNode, char up) {
    if (!pNode || (up != 'x' && up != 'z')) return pNode;
    // z up: (x, y, z) to (x, z, -y), a quarter turn about x; x up: (x, y, z) to
    // (-y, x, z), a quarter turn about z. OSG matrices take row vectors.
    const osg::Matrixd m = up == 'z' ? osg::Matrixd(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1)
                                     : osg::Matrixd(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    osg::ref_ptr<osg::MatrixTransform> turn = new osg::MatrixTransform(m);
    turn->addChild(pNode);
    return turn;
}

}  // namespace osghost
