#include "osg/OsgScene.h"

#include <osg/Geometry>
#include <osg/KdTree>
#include <osg/MatrixTransform>

#include <algorithm>
#include <atomic>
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

// Triangles [t0, t1) of the scene as one geometry: three vertices of their own
// per triangle, so that each keeps its face normal and colour. Normals are
// bytes and colours four bytes a vertex (GL scales both), which halves what the
// arrays and the driver's copies of them take beside float normals and colours.
osg::ref_ptr<osg::Geometry> MakeChunk(const refhost::CScene& scene, uint32_t t0, uint32_t t1, const std::vector<COLORREF>& colors,
                                      bool bKdTree) {
    const size_t nVertices = size_t(t1 - t0) * 3;
    const bool bOneColor = colors.size() <= 1;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array(static_cast<unsigned>(nVertices));
    osg::ref_ptr<osg::Vec3bArray> n = new osg::Vec3bArray(static_cast<unsigned>(nVertices));
    osg::ref_ptr<osg::Vec4ubArray> c = new osg::Vec4ubArray(bOneColor ? 1u : static_cast<unsigned>(nVertices));
    if (bOneColor) (*c)[0] = ColorOf(colors.empty() ? RGB(255, 255, 255) : colors[0]);
    float p[9];
    for (uint32_t t = t0; t < t1; ++t) {
        scene.GetTriangle(t, p);
        const size_t i = size_t(t - t0) * 3;
        for (int k = 0; k < 3; ++k) (*v)[i + k].set(p[3 * k], p[3 * k + 1], p[3 * k + 2]);
        osg::Vec3 normal = ((*v)[i + 1] - (*v)[i]) ^ ((*v)[i + 2] - (*v)[i]);
        normal.normalize();
        const osg::Vec3b nb(NormalByte(normal.x()), NormalByte(normal.y()), NormalByte(normal.z()));
        for (int k = 0; k < 3; ++k) (*n)[i + k] = nb;
        if (!bOneColor) {
            const osg::Vec4ub col = ColorOf(t < colors.size() ? colors[t] : RGB(255, 255, 255));
            for (int k = 0; k < 3; ++k) (*c)[i + k] = col;
        }
    }
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(v.get());
    g->setNormalArray(n.get(), osg::Array::BIND_PER_VERTEX);
    c->setNormalize(true);
    g->setColorArray(c.get(), bOneColor ? osg::Array::BIND_OVERALL : osg::Array::BIND_PER_VERTEX);
    g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(nVertices)));
    g->setUseDisplayList(false);
    g->setUseVertexBufferObjects(true);
    if (bKdTree && nVertices) {
        osg::ref_ptr<osg::KdTree> kd = new osg::KdTree;
        osg::KdTree::BuildOptions options;
        options._targetNumTrianglesPerLeaf = kKdLeafTriangles;
        if (kd->build(options, g.get())) g->setShape(kd.get());
    }
    return g;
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
