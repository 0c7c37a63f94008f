#include "osg/OsgScene.h"

#include <osg/Geometry>
#include <osg/KdTree>
#include <osg/MatrixTransform>

namespace osghost {
namespace {

osg::Vec4 ColorOf(COLORREF c) {
    return osg::Vec4((c & 0xFFu) / 255.0f, ((c >> 8) & 0xFFu) / 255.0f, ((c >> 16) & 0xFFu) / 255.0f, 1.0f);
}

}  // namespace

osg::ref_ptr<osg::Geode> MakeMesh(const float* pVertices, uint32_t nVertices, const uint32_t* pIndices, uint32_t nIndices,
                                  const std::vector<COLORREF>& colors, Shading shading, bool bKdTree) {
    const uint32_t nTriangles = nIndices / 3;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
    v->reserve(size_t(nTriangles) * 3);
    n->reserve(size_t(nTriangles) * 3);
    c->reserve(size_t(nTriangles) * 3);
    for (uint32_t t = 0; t < nTriangles; ++t) {
        osg::Vec3 p[3];
        bool bOk = true;
        for (int k = 0; k < 3; ++k) {
            const uint32_t i = pIndices[3 * t + k];
            if (i >= nVertices) bOk = false;
            else p[k].set(pVertices[3 * i], pVertices[3 * i + 1], pVertices[3 * i + 2]);
        }
        if (!bOk) continue;
        osg::Vec3 normal = (p[1] - p[0]) ^ (p[2] - p[0]);
        normal.normalize();
        const osg::Vec4 col = ColorOf(colors.empty() ? RGB(255, 255, 255) : colors[colors.size() == 1 ? 0 : (t < colors.size() ? t : 0)]);
        for (int k = 0; k < 3; ++k) {
            v->push_back(p[k]);
            n->push_back(normal);
            c->push_back(col);
        }
    }
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(v.get());
    g->setNormalArray(n.get(), osg::Array::BIND_PER_VERTEX);
    g->setColorArray(c.get(), osg::Array::BIND_PER_VERTEX);
    g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v->size())));
    g->setUseVertexBufferObjects(true);
    if (bKdTree && !v->empty()) {
        osg::ref_ptr<osg::KdTree> kd = new osg::KdTree;
        osg::KdTree::BuildOptions options;
        if (kd->build(options, g.get())) g->setShape(kd.get());
    }
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(g.get());
    if (shading == Shading::Flat) geode->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    return geode;
}

osg::ref_ptr<osg::Geode> MakeBox(const float* a, const float* b, COLORREF color, Shading shading) {
    refhost::CScene scene;
    (void)scene.AddBox(a, b);
    return MakeFromScene(scene, {color}, shading, false);
}

osg::ref_ptr<osg::Geode> MakeFromScene(const refhost::CScene& scene, const std::vector<COLORREF>& colors, Shading shading,
                                       bool bKdTree) {
    const uint32_t n = scene.TriangleCount();
    std::vector<float> v(size_t(n) * 9);
    std::vector<uint32_t> idx(size_t(n) * 3);
    for (uint32_t t = 0; t < n; ++t) {
        scene.GetTriangle(t, &v[size_t(t) * 9]);
        for (uint32_t k = 0; k < 3; ++k) idx[size_t(t) * 3 + k] = 3 * t + k;
    }
    std::vector<COLORREF> perTriangle = colors;
    if (colors.size() != 1) perTriangle.resize(n, RGB(255, 255, 255));
    return MakeMesh(v.data(), n * 3, idx.data(), n * 3, perTriangle, shading, bKdTree);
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
