// Model files: a coloured cube and a two-storey house built here and written by
// Assimp's exporters in every format the demo reads, then read back into the
// reference host's scene; picks on a loaded model; files that must be refused.
#include <gtest/gtest.h>

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "reference/ReferenceHost.h"
#include "scene/BuiltinScene.h"
#include "scene/Model.h"
#include "scene/ModelInternal.h"
#include "scene/SceneGen.h"

using refhost::CScene;
using refhost::LoadModel;
using refhost::ModelInfo;
using refhost::ModelLoadOptions;

namespace {

constexpr COLORREF kGrey = 0x00C8C8C8;  // faces without a colour of their own

COLORREF Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// A model in the terms of the tests: boxes and prisms of one colour each.
struct Part {
    std::vector<float> v;      // x, y, z
    std::vector<unsigned> f;   // three per triangle
    COLORREF color;
};

Part Box(float x0, float y0, float z0, float x1, float y1, float z1, COLORREF c) {
    Part p{{}, {1, 3, 7, 1, 7, 5, 0, 4, 6, 0, 6, 2, 2, 6, 7, 2, 7, 3, 0, 1, 5, 0, 5, 4, 4, 5, 7, 4, 7, 6, 0, 2, 3, 0, 3, 1}, c};
    for (int i = 0; i < 8; ++i) {
        p.v.push_back((i & 1) ? x1 : x0);
        p.v.push_back((i & 2) ? y1 : y0);
        p.v.push_back((i & 4) ? z1 : z0);
    }
    return p;
}

struct TestModel {
    const char* name;
    std::vector<Part> parts;
    float bmin[3], bmax[3];
};

// A cube with a colour per face (six parts of two triangles), off the origin so
// that a turned axis shows in the bounds.
TestModel Cube() {
    TestModel m{"cube", {}, {1, 0, -3}, {3, 2, -1}};
    const Part box = Box(1, 0, -3, 3, 2, -1, 0);
    const COLORREF colors[6] = {Rgb(230, 30, 30), Rgb(30, 200, 40), Rgb(40, 60, 220), Rgb(240, 220, 20), Rgb(200, 40, 200), Rgb(20, 200, 210)};
    for (int side = 0; side < 6; ++side) {
        Part p{box.v, {}, colors[side]};
        p.f.assign(box.f.begin() + 6 * side, box.f.begin() + 6 * side + 6);
        m.parts.push_back(p);
    }
    return m;
}

// Two storeys of 8 x 3 x 6 m and a gabled roof, y up.
TestModel House() {
    TestModel m{"house", {}, {-4, 0, -3}, {4, 8.5f, 3}};
    m.parts.push_back(Box(-4, 0, -3, 4, 3, 3, Rgb(210, 190, 150)));
    m.parts.push_back(Box(-4, 3, -3, 4, 6, 3, Rgb(170, 200, 220)));
    // Roof: two slopes and two gables over the ridge along x.
    Part roof{{-4, 6, -3, 4, 6, -3, 4, 8.5f, 0, -4, 8.5f, 0, -4, 6, 3, 4, 6, 3}, {0, 3, 2, 0, 2, 1, 4, 5, 2, 4, 2, 3, 0, 4, 3, 1, 2, 5}, Rgb(150, 40, 30)};
    m.parts.push_back(roof);
    return m;
}

size_t TriangleCount(const TestModel& m) {
    size_t n = 0;
    for (const Part& p : m.parts) n += p.f.size() / 3;
    return n;
}

std::map<COLORREF, size_t> ExpectedColors(const TestModel& m, bool bColored) {
    std::map<COLORREF, size_t> c;
    for (const Part& p : m.parts) c[bColored ? p.color : kGrey] += p.f.size() / 3;
    return c;
}

// The model as an Assimp scene: a mesh and material per part (or vertex
// colours), every mesh under the root node.
std::unique_ptr<aiScene> ToAssimp(const TestModel& m, bool bVertexColors) {
    auto s = std::make_unique<aiScene>();
    const unsigned n = static_cast<unsigned>(m.parts.size());
    s->mRootNode = new aiNode("root");
    s->mRootNode->mNumMeshes = n;
    s->mRootNode->mMeshes = new unsigned[n];
    s->mNumMeshes = n;
    s->mMeshes = new aiMesh*[n];
    s->mNumMaterials = n;
    s->mMaterials = new aiMaterial*[n];
    for (unsigned i = 0; i < n; ++i) {
        const Part& p = m.parts[i];
        s->mRootNode->mMeshes[i] = i;
        aiMesh* mesh = new aiMesh;
        s->mMeshes[i] = mesh;
        mesh->mName = std::string(m.name) + "_" + std::to_string(i);
        mesh->mMaterialIndex = i;
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mNumVertices = static_cast<unsigned>(p.v.size() / 3);
        mesh->mVertices = new aiVector3D[mesh->mNumVertices];
        for (unsigned k = 0; k < mesh->mNumVertices; ++k) mesh->mVertices[k] = aiVector3D(p.v[3 * k], p.v[3 * k + 1], p.v[3 * k + 2]);
        const aiColor4D c((p.color & 0xFF) / 255.0f, ((p.color >> 8) & 0xFF) / 255.0f, ((p.color >> 16) & 0xFF) / 255.0f, 1.0f);
        if (bVertexColors) {
            mesh->mColors[0] = new aiColor4D[mesh->mNumVertices];
            for (unsigned k = 0; k < mesh->mNumVertices; ++k) mesh->mColors[0][k] = c;
        }
        mesh->mNumFaces = static_cast<unsigned>(p.f.size() / 3);
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f].mIndices = new unsigned[3]{p.f[3 * f], p.f[3 * f + 1], p.f[3 * f + 2]};
        }
        aiMaterial* mat = new aiMaterial;
        const aiString name(std::string("paint_") + std::to_string(i));
        mat->AddProperty(&name, AI_MATKEY_NAME);
        const aiColor3D rgb(c.r, c.g, c.b);
        mat->AddProperty(&rgb, 1, AI_MATKEY_COLOR_DIFFUSE);
        s->mMaterials[i] = mat;
    }
    return s;
}

// The model as one mesh with a colour per vertex, for our own writers.
refhost::GenMesh ToGenMesh(const TestModel& m) {
    refhost::GenMesh mesh;
    for (const Part& p : m.parts) {
        const uint32_t base = static_cast<uint32_t>(mesh.vertices.size() / 3);
        mesh.vertices.insert(mesh.vertices.end(), p.v.begin(), p.v.end());
        mesh.colors.insert(mesh.colors.end(), p.v.size() / 3, p.color);
        for (unsigned i : p.f) mesh.indices.push_back(base + i);
    }
    return mesh;
}

class ModelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vantor-model-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_dir = tmpl;
    }
    void TearDown() override {
        for (const std::string& f : m_files) std::remove(f.c_str());
        // Exporters write companions (.mtl, .bin) beside their files.
        std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(0, std::system(cmd.c_str()));
    }
    std::string Path(const std::string& name) {
        m_files.push_back(m_dir + "/" + name);
        return m_files.back();
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string p = Path(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string m_dir;
    std::vector<std::string> m_files;
};

struct Format {
    const char* exporter;  // Assimp's exporter id, or "ours" for our writer of binary PLY
    const char* ext;
    enum { Materials, VertexColors, None } colors;
    bool bZUp = false;  // the format's up axis is z: the model is written turned
};

// Assimp 5.2's binary PLY exporter writes vertex colours as floats under a
// header of bytes, so binary PLY is written by our own writer.
const Format kFormats[] = {
    {"gltf2", "gltf", Format::Materials},  {"glb2", "glb", Format::Materials},    {"obj", "obj", Format::Materials},
    {"ours", "ply", Format::VertexColors}, {"ply", "ply", Format::VertexColors},  {"stlb", "stl", Format::None},
    {"stl", "stl", Format::None},          {"fbxa", "fbx", Format::Materials},     {"3ds", "3ds", Format::Materials, true},
    {"collada", "dae", Format::Materials},
};

TEST_F(ModelFiles, EveryFormatLoadsTheCubeAndTheHouseWithTheirTrianglesBoundsAndColours) {
    for (const TestModel& model : {Cube(), House()}) {
        for (const Format& fmt : kFormats) {
            SCOPED_TRACE(std::string(model.name) + " as " + fmt.exporter);
            const std::string path = Path(std::string(model.name) + "_" + fmt.exporter + "." + fmt.ext);
            if (std::string(fmt.exporter) == "ours") {
                std::string error;
                ASSERT_TRUE(refhost::WriteGenMesh(path, ToGenMesh(model), &error)) << error;
            } else {
                auto scene = ToAssimp(model, fmt.colors == Format::VertexColors);
                if (fmt.bZUp) {
                    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
                        for (unsigned v = 0; v < scene->mMeshes[m]->mNumVertices; ++v) {
                            aiVector3D& p = scene->mMeshes[m]->mVertices[v];
                            p = aiVector3D(p.x, -p.z, p.y);
                        }
                }
                Assimp::Exporter exporter;
                ASSERT_EQ(AI_SUCCESS, exporter.Export(scene.get(), fmt.exporter, path)) << exporter.GetErrorString();
            }

            CScene loaded;
            ModelInfo info;
            std::string error;
            ASSERT_TRUE(LoadModel(path, ModelLoadOptions(), loaded, &info, &error)) << error;
            EXPECT_EQ(TriangleCount(model), info.nTriangles);
            EXPECT_EQ(TriangleCount(model), loaded.TriangleCount());
            float lo[3], hi[3];
            loaded.ComputeBounds(lo, hi);
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(model.bmin[a], lo[a], 1e-4f) << "axis " << a;
                EXPECT_NEAR(model.bmax[a], hi[a], 1e-4f) << "axis " << a;
                EXPECT_EQ(lo[a], info.bmin[a]);
                EXPECT_EQ(hi[a], info.bmax[a]);
            }
            ASSERT_EQ(info.nTriangles, info.colors.size());
            std::map<COLORREF, size_t> colors;
            for (COLORREF c : info.colors) ++colors[c];
            EXPECT_EQ(ExpectedColors(model, fmt.colors != Format::None), colors);
            EXPECT_TRUE(info.Warnings().empty());
            EXPECT_EQ(fmt.bZUp ? 'z' : 'y', info.cUp);
        }
    }
}

// The village as glTF (what the web page opens) reads back as the built-in
// scene itself: every corner bit for bit, in the same order, with its colour,
// so picks on either land on the same triangles.
TEST_F(ModelFiles, TheVillageAsGltfIsTheBuiltinSceneCornerForCorner) {
    refhost::GenMesh mesh;
    ASSERT_TRUE(refhost::GenerateVillage(&mesh));
    std::string error;
    const std::string path = Path("village.glb");
    ASSERT_TRUE(refhost::WriteGenMesh(path, mesh, &error)) << error;
    CScene builtin;
    refhost::BuiltinSceneInfo builtinInfo;
    ASSERT_EQ(S_OK, refhost::BuildBuiltinScene(builtin, &builtinInfo));
    CScene loaded;
    ModelInfo info;
    ASSERT_TRUE(LoadModel(path, ModelLoadOptions(), loaded, &info, &error)) << error;
    ASSERT_EQ(builtin.TriangleCount(), loaded.TriangleCount());
    ASSERT_EQ(builtinInfo.colors.size(), info.colors.size());
    size_t nDifferent = 0;
    for (uint32_t i = 0; i < builtin.TriangleCount(); ++i) {
        float a[9], b[9];
        builtin.GetTriangle(i, a);
        loaded.GetTriangle(i, b);
        if (std::memcmp(a, b, sizeof a) != 0 || builtinInfo.colors[i] != info.colors[i]) ++nDifferent;
    }
    EXPECT_EQ(0u, nDifferent);
    EXPECT_EQ('y', info.cUp);
}

TEST_F(ModelFiles, TheUpAxisComesFromTheOptionOrTheFile) {
    // The house as written by our generator's glTF writer (y-up by definition) and as
    // binary PLY (which states no axis): --up z turns z to y, x to y, y stays.
    const refhost::GenMesh mesh = ToGenMesh(House());
    std::string error;
    struct Case {
        const char* ext;
        refhost::ModelUp up;
        char cUp;
        const char* source;
        float bmin[3], bmax[3];
    } cases[] = {
        {"glb", refhost::ModelUp::FromFile, 'y', "the file", {-4, 0, -3}, {4, 8.5f, 3}},
        {"ply", refhost::ModelUp::FromFile, 'y', "not stated", {-4, 0, -3}, {4, 8.5f, 3}},
        {"ply", refhost::ModelUp::Z, 'z', "--up", {-4, -3, -8.5f}, {4, 3, 0}},
        {"glb", refhost::ModelUp::X, 'x', "--up", {-8.5f, -4, -3}, {0, 4, 3}},
        {"glb", refhost::ModelUp::Y, 'y', "--up", {-4, 0, -3}, {4, 8.5f, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " up " + c.cUp);
        const std::string path = Path(std::string("house.") + c.ext);
        ASSERT_TRUE(refhost::WriteGenMesh(path, mesh, &error)) << error;
        CScene scene;
        ModelInfo info;
        ModelLoadOptions o;
        o.up = c.up;
        ASSERT_TRUE(LoadModel(path, o, scene, &info, &error)) << error;
        EXPECT_EQ(c.cUp, info.cUp);
        EXPECT_EQ(0u, info.upSource.find(c.source)) << info.upSource;
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(c.bmin[a], info.bmin[a], 1e-5f) << "axis " << a;
            EXPECT_NEAR(c.bmax[a], info.bmax[a], 1e-5f) << "axis " << a;
        }
        EXPECT_EQ(30u, info.nTriangles);
    }
}

TEST_F(ModelFiles, PicksOnALoadedHouseLandOnItsWallsAndRoof) {
    const TestModel house = House();
    const std::string path = Path("house.glb");
    Assimp::Exporter exporter;
    ASSERT_EQ(AI_SUCCESS, exporter.Export(ToAssimp(house, false).get(), "glb2", path));
    refhost::CReferenceHost host;
    ModelInfo info;
    std::string error;
    ASSERT_TRUE(LoadModel(path, ModelLoadOptions(), host.Scene(), &info, &error)) << error;
    ASSERT_EQ(S_OK, host.SetWindowSize(200, 200));
    // From the front (+z), level with each storey and the roof: the pick's point
    // is where the ray through the pixel meets the plane of that face.
    struct Case {
        float eyeY, targetY;
        float planeZ;     // the front wall, or 0 for the roof slope
        float normal[3];  // the face's normal, pointing away from the viewer
    } cases[] = {
        {1.5f, 1.5f, 3.0f, {0, 0, -1}},
        {4.5f, 4.5f, 3.0f, {0, 0, -1}},
        {7.2f, 7.2f, 0.0f, {0, -3.0f / std::sqrt(3.0f * 3.0f + 2.5f * 2.5f), -2.5f / std::sqrt(3.0f * 3.0f + 2.5f * 2.5f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eyeY);
        const float eye[3] = {0.5f, c.eyeY, 20}, target[3] = {0.5f, c.targetY, 0}, up[3] = {0, 1, 0};
        ASSERT_EQ(S_OK, host.SetCamera(eye, target, up));
        for (LONG px : {60L, 100L, 140L}) {
            float point[3], normal[3], o[3], d[3];
            ASSERT_EQ(S_OK, host.Pick(px, 100, point, normal));
            host.GetRay(px + 0.5, 100.5, o, d);
            if (c.planeZ != 0.0f) {
                const float t = (c.planeZ - o[2]) / d[2];
                EXPECT_NEAR(o[0] + t * d[0], point[0], 1e-3f);
                EXPECT_NEAR(o[1] + t * d[1], point[1], 1e-3f);
                EXPECT_NEAR(c.planeZ, point[2], 1e-3f);
            } else {
                // On the front slope: from the eave (y 6, z 3) to the ridge (y 8.5, z 0).
                EXPECT_NEAR(6.0f + (3.0f - point[2]) * 2.5f / 3.0f, point[1], 1e-3f);
            }
            for (int a = 0; a < 3; ++a) EXPECT_NEAR(c.normal[a], normal[a], 1e-4f);
        }
    }
}

// Binary PLY that declares byte colours but holds float ones (as Assimp 5.2's
// exporter writes them): one triangle.
std::string MisfitPly() {
    std::string s = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                    "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
                    "property uchar alpha\nelement face 1\nproperty list uchar int vertex_index\nend_header\n";
    const float v[3][7] = {{0, 0, 0, 1, 0, 0, 1}, {1, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 1, 0, 0, 1}};
    s.append(reinterpret_cast<const char*>(v), sizeof v);
    const uint32_t f[3] = {0, 1, 2};
    s.push_back(3);
    s.append(reinterpret_cast<const char*>(f), sizeof f);
    return s;
}

// Files that are refused with one line, and faces that are dropped and counted.
TEST_F(ModelFiles, BadFilesAreRefusedWithOneLineAndBadFacesAreDroppedAndCounted) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto gen = [&](const std::string& name, std::vector<float> v, std::vector<uint32_t> f) {
        refhost::GenMesh m;
        m.vertices = std::move(v);
        m.indices = std::move(f);
        m.colors.assign(m.vertices.size() / 3, Rgb(10, 20, 30));
        std::string error;
        const std::string p = Path(name);
        EXPECT_TRUE(refhost::WriteGenMesh(p, m, &error)) << error;
        return p;
    };
    // Two good triangles, one with a NaN corner, one with an infinite corner, two of zero area.
    const std::vector<float> mixed = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, nan, 0, 0, inf, 5, 5, 2, 2, 0};
    const std::vector<uint32_t> mixedFaces = {0, 1, 2, 1, 3, 2, 0, 1, 4, 5, 1, 2, 0, 0, 1, 0, 3, 6};
    std::string truncated;
    {
        std::ifstream in(gen("whole.ply", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}), std::ios::binary);
        truncated.assign(std::istreambuf_iterator<char>(in), {});
        truncated.resize(truncated.size() - 5);
    }
    struct Case {
        const char* what;
        std::string path;
        const char* error;   // a part of the line, or null when the model opens
        uint32_t nTriangles;
        uint64_t nNonFinite, nDegenerate;
    } cases[] = {
        {"missing file", m_dir + "/nothing-here.glb", "no such file", 0, 0, 0},
        {"a folder", m_dir, "a folder", 0, 0, 0},
        {"empty file", Write("empty.obj", ""), "empty", 0, 0, 0},
        {"unsupported format", Write("notes.xyz1", "these are notes, not a model\n"), "not a model file this demo reads", 0, 0, 0},
        {"corrupt binary glTF", Write("broken.glb", std::string("glTF\x02\0\0\0\xff\xff\0\0garbage", 20)), "not a readable glTF 2.0 (binary) file", 0, 0, 0},
        {"corrupt glTF text", Write("broken.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [ {"), "not a readable glTF 2.0 file", 0, 0, 0},
        {"truncated PLY", Write("cut.ply", truncated), "ends before", 0, 0, 0},
        {"binary PLY whose data does not fit its header", Write("floats.ply", MisfitPly()), "does not match", 0, 0, 0},
        {"PLY face past its vertices", gen("past.ply", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 7}), "vertex the file does not have", 0, 0, 0},
        {"model of vertices only", Write("points.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n"), "no faces", 0, 0, 0},
        {"model of lines only", Write("lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\n"), "points or lines but no faces", 0, 0, 0},
        {"every face NaN (PLY)", gen("allnan.ply", {nan, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 2, 1, 0}), "none of the model's 2 faces", 0, 0, 0},
        {"every face of zero area", gen("flat.glb", {0, 0, 0, 1, 1, 1, 2, 2, 2}, {0, 1, 2, 1, 1, 2}), "none of the model's 2 faces", 0, 0, 0},
        {"NaN, infinite and flat faces (PLY)", gen("mixed.ply", mixed, mixedFaces), nullptr, 2, 2, 2},
        {"NaN, infinite and flat faces (glTF)", gen("mixed.glb", mixed, mixedFaces), nullptr, 2, 2, 2},
        {"coordinates near the float limit", gen("huge.ply", {0, 0, 0, 3e38f, 0, 0, 0, 1, 0}, {0, 1, 2}), "too large to navigate", 0, 0, 0},
        {"coordinates just inside the limit", gen("large.glb", {0, 0, 0, 9e14f, 0, 0, 0, 9e14f, 0}, {0, 1, 2}), nullptr, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScene scene;
        const float keep[3] = {0, 0, 0}, keep2[3] = {1, 1, 1};
        ASSERT_EQ(S_OK, scene.AddBox(keep, keep2));  // what was there stays
        ModelInfo info;
        std::string error;
        const bool ok = LoadModel(c.path, ModelLoadOptions(), scene, &info, &error);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_NE(std::string::npos, error.find(c.error)) << error;
            EXPECT_EQ(std::string::npos, error.find('\n')) << error;
            EXPECT_EQ(12u, scene.TriangleCount());
        } else {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(12u + c.nTriangles, scene.TriangleCount());
            EXPECT_EQ(c.nTriangles, info.nTriangles);
            EXPECT_EQ(c.nNonFinite, info.nNonFinite);
            EXPECT_EQ(c.nDegenerate, info.nDegenerate);
            EXPECT_EQ((c.nNonFinite ? 1u : 0u) + (c.nDegenerate ? 1u : 0u), info.Warnings().size());
            // Bounds of the kept faces only: the NaN, infinite and far corners are gone.
            for (int a = 0; a < 3; ++a) EXPECT_TRUE(std::isfinite(info.bmin[a]) && std::isfinite(info.bmax[a]));
        }
    }
}

TEST_F(ModelFiles, TheGeneratorsScenesHaveTheirTrianglesInBothFormats) {
    for (refhost::GenKind kind : {refhost::GenKind::City, refhost::GenKind::Heightfield}) {
        const uint32_t side = refhost::GenGridSide(kind, 2000);
        refhost::GenMesh mesh;
        ASSERT_TRUE(refhost::Generate(kind, side, &mesh));
        ASSERT_EQ(refhost::GenTriangles(kind, side), mesh.indices.size() / 3);
        for (const char* ext : {"ply", "glb"}) {
            SCOPED_TRACE(std::string(kind == refhost::GenKind::City ? "city." : "heightfield.") + ext);
            const std::string path = Path(std::string("gen.") + ext);
            std::string error;
            ASSERT_TRUE(refhost::WriteGenMesh(path, mesh, &error)) << error;
            CScene scene;
            ModelInfo info;
            ASSERT_TRUE(LoadModel(path, ModelLoadOptions(), scene, &info, &error)) << error;
            EXPECT_EQ(mesh.indices.size() / 3, info.nTriangles);
            // Every face has the colour of its corners.
            for (size_t f = 0; f < info.nTriangles; f += 97) EXPECT_EQ(mesh.colors[mesh.indices[3 * f]], info.colors[f]);
            float lo[3], hi[3];
            scene.ComputeBounds(lo, hi);
            for (int a = 0; a < 3; ++a) {
                float gl = mesh.vertices[a], gh = mesh.vertices[a];
                for (size_t v = a; v < mesh.vertices.size(); v += 3) gl = std::min(gl, mesh.vertices[v]), gh = std::max(gh, mesh.vertices[v]);
                EXPECT_EQ(gl, lo[a]);
                EXPECT_EQ(gh, hi[a]);
            }
        }
    }
}

// ---- PLY files of every layout, and files that lie ----

template <typename T>
void Put(std::string& s, T v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A PLY file: "ply", the format, the header lines, "end_header", then body.
std::string Ply(const std::string& format, const std::vector<std::string>& lines, const std::string& body, const char* eol = "\n") {
    std::string s = std::string("ply") + eol + "format " + format + " 1.0" + eol;
    for (const std::string& l : lines) s += l + eol;
    return s + "end_header" + eol + body;
}

// Three corners of the triangle (0,0,0) (1,0,0) (0,1,0) as T, each followed by extra.
template <typename T>
std::string Corners(const std::string& extra = "") {
    std::string s;
    for (int v = 0; v < 3; ++v) {
        Put<T>(s, T(v == 1)), Put<T>(s, T(v == 2)), Put<T>(s, T(0));
        s += extra;
    }
    return s;
}

const std::vector<std::string> kXyzFloat = {"element vertex 3", "property float x", "property float y", "property float z"};
const std::vector<std::string> kXyzDouble = {"element vertex 3", "property double x", "property double y", "property double z"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Face(uint32_t a, uint32_t b, uint32_t c) {
    std::string s;
    Put<uint8_t>(s, 3), Put(s, a), Put(s, b), Put(s, c);
    return s;
}

// Each file opens with its one triangle, or is refused with one line; Assimp's
// reader runs in a child process, so one that crashes on a file or asks for
// gigabytes refuses it the same way, and this process goes on.
TEST_F(ModelFiles, PlyFilesOfEveryLayoutOpenOrAreRefusedWithOneLine) {
    const std::vector<std::string> faceInt = {"element face 1", "property list uchar int vertex_indices"};
    std::string ushortFace;
    Put<uint16_t>(ushortFace, 3), Put<uint32_t>(ushortFace, 0), Put<uint32_t>(ushortFace, 1), Put<uint32_t>(ushortFace, 2);
    std::string extraVertex;
    Put<float>(extraVertex, 0.5f), Put<uint8_t>(extraVertex, 200);
    std::string hugeList;  // one face that claims four billion corners
    Put<uint32_t>(hugeList, 0xFFFFFFF0u);
    hugeList += std::string(64, '\0');
    std::string garbageFaces(1, '\xff');  // a count of 255 over bytes that are no indices
    garbageFaces += std::string(40, '\x7f');
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;  // a part of the line, or null when the triangle opens
        const char* format;
    } cases[] = {
        {"our layout", Ply("binary_little_endian", Join(kXyzFloat, faceInt), Corners<float>() + Face(0, 1, 2)), nullptr, "PLY (binary)"},
        {"double coordinates", Ply("binary_little_endian", Join(kXyzDouble, faceInt), Corners<double>() + Face(0, 1, 2)), nullptr, "PLY"},
        {"a list of ushort and uint",
         Ply("binary_little_endian", Join(kXyzFloat, {"element face 1", "property list ushort uint vertex_indices"}), Corners<float>() + ushortFace),
         nullptr, "PLY"},
        {"extra properties",
         Ply("binary_little_endian", Join(Join(kXyzFloat, {"property float confidence", "property uchar alpha"}), faceInt),
             Corners<float>(extraVertex) + Face(0, 1, 2)),
         nullptr, "PLY (binary)"},
        {"extra properties of faces",
         Ply("binary_little_endian", Join(kXyzDouble, {"element face 1", "property list uchar int vertex_indices", "property uchar flags"}),
             Corners<double>() + Face(0, 1, 2) + "\x07"),
         nullptr, "PLY"},
        {"text", Ply("ascii", Join(kXyzFloat, faceInt), "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"), nullptr, "PLY"},
        // Assimp 5.2.5 fails an assertion on it: the reader's process ends, this one goes on.
        {"text without a last line end", Ply("ascii", Join(kXyzFloat, faceInt), "0 0 0 1 0 0 0 1 0 3 0 1 2"), "Assimp's reader aborted on it", nullptr},
        {"big-endian", Ply("binary_big_endian", Join(kXyzFloat, faceInt), [] {
             std::string s = Corners<float>() + Face(0, 1, 2);
             for (size_t i = 0; i < 36; i += 4) std::reverse(s.begin() + i, s.begin() + i + 4);
             for (size_t i = 37; i < 49; i += 4) std::reverse(s.begin() + i, s.begin() + i + 4);
             return s;
         }()), nullptr, "PLY"},
        {"CRLF header", Ply("binary_little_endian", Join(kXyzDouble, faceInt), Corners<double>() + Face(0, 1, 2), "\r\n"), nullptr, "PLY"},
        {"a header cut before end_header", "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n", "no end_header", nullptr},
        {"a header without a format", Ply("binary_little_endian", {}, "").substr(0, 4) + "element vertex 0\nend_header\n", "no format", nullptr},
        {"an unknown format", Ply("binary_middle_endian", kXyzFloat, Corners<float>()), "unknown format", nullptr},
        {"an unknown type", Ply("binary_little_endian", {"element vertex 3", "property float128 x"}, Corners<float>()), "no known type", nullptr},
        {"a list counted in floats", Ply("binary_little_endian", Join(kXyzFloat, {"element face 1", "property list float int v"}), Corners<float>()),
         "not an integer type", nullptr},
        {"a property before any element", Ply("binary_little_endian", {"property float x"}, ""), "before any element", nullptr},
        {"a negative count", Ply("binary_little_endian", {"element vertex -3", "property float x"}, ""), "without a count", nullptr},
        {"a billion vertices in 100 bytes", Ply("binary_little_endian", {"element vertex 1000000000", "property double x", "property double y", "property double z"}, std::string(100, '\0')),
         "only 100 bytes follow", nullptr},
        {"text that lies about its count", Ply("ascii", Join(kXyzFloat, faceInt), "0 0 0\n1 0\n"), "only 10 bytes follow", nullptr},
        {"four billion items without properties", Ply("binary_little_endian", Join(Join(kXyzFloat, faceInt), {"element junk 4000000000"}), Corners<float>() + Face(0, 1, 2)),
         "without properties", nullptr},
        {"a face past its vertices", Ply("binary_little_endian", Join(kXyzDouble, faceInt), Corners<double>() + Face(0, 1, 99)), "Validation failed: aiMesh::mFaces[0]::mIndices[2] is out of range", nullptr},
        {"a face of four billion corners", Ply("binary_little_endian", Join(kXyzDouble, {"element face 1", "property list uint int vertex_indices"}), Corners<double>() + hugeList),
         "Assimp's reader", nullptr},
        {"faces of garbage", Ply("binary_little_endian", Join(kXyzDouble, {"element face 4", "property list uchar int vertex_indices"}), Corners<double>() + garbageFaces),
         "is out of range", nullptr},  // crashed Assimp's triangulation before it validated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScene scene;
        ModelInfo info;
        std::string error;
        const bool ok = LoadModel(Write("case.ply", c.bytes), ModelLoadOptions(), scene, &info, &error);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_NE(std::string::npos, error.find(c.error)) << error;
            EXPECT_EQ(std::string::npos, error.find('\n')) << error;
            EXPECT_EQ(0u, scene.TriangleCount());
        } else {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(c.format, info.format);
            EXPECT_EQ(1u, info.nTriangles);
            EXPECT_EQ(0.0f, info.bmin[0]);
            EXPECT_EQ(1.0f, info.bmax[0]);
            EXPECT_EQ(1.0f, info.bmax[1]);
        }
    }
}

// Models as small or as large as floats hold: each opens with navigation
// defaults of its own size, or is refused at load with one line.
TEST_F(ModelFiles, TinyAndHugeModelsOpenWithTheirOwnScaleOrAreRefusedAtLoad) {
    struct Case {
        float size, offset;
        bool bOpens;
        const char* error;
    } cases[] = {
        {1e-9f, 0, false, "too small to navigate"}, {1e-7f, 0, false, "too small to navigate"}, {5e-6f, 0, false, "too small to navigate"},
        {2e-5f, 0, true, nullptr},                  {1.0f, 0, true, nullptr},                   {9e14f, 0, true, nullptr},
        {1e16f, 0, false, "too large to navigate"}, {3e38f, 0, false, "too large to navigate"},
        // Far from the origin a model needs float steps to be seen.
        {20.0f, 5e6f, true, nullptr},               {1e-3f, 1e3f, false, "too small to navigate there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " at " + std::to_string(c.offset));
        refhost::GenMesh m;
        const float o = c.offset, s = c.size;
        m.vertices = {o, o, o, o + s, o, o, o, o + s, o, o, o, o + s};
        m.indices = {0, 1, 2, 0, 2, 3, 0, 3, 1};
        m.colors.assign(4, kGrey);
        std::string error;
        const std::string path = Path("scaled.ply");
        ASSERT_TRUE(refhost::WriteGenMesh(path, m, &error)) << error;
        CScene scene;
        ModelInfo info;
        const bool ok = LoadModel(path, ModelLoadOptions(), scene, &info, &error);
        ASSERT_EQ(c.bOpens, ok) << error;
        if (!ok) {
            EXPECT_NE(std::string::npos, error.find(c.error)) << error;
            EXPECT_EQ(std::string::npos, error.find('\n')) << error;
            continue;
        }
        const refhost::NavDefaults d = refhost::NavDefaultsFor(info.bmin, info.bmax);
        for (float v : {d.fEyeHeight, d.fWalkSpeed, d.fCollisionDistance, d.fTerrainStep}) {
            EXPECT_TRUE(std::isfinite(v) && v > 0.0f) << v;
            EXPECT_LE(v, 2.5f * c.size) << v;
            EXPECT_GE(v, 1e-5f * c.size) << v;
        }
    }
}

// ---- readers in a child process ----

// AddressSanitizer's operator new never throws: out of memory, it reports and
// aborts whatever its options say, so there the greedy reader is an abort.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kSanitizedOutOfMemory = "Test's reader aborted on it (SIGABRT";
#else
constexpr const char* kSanitizedOutOfMemory = "Test's reader needs more than 256 MB";
#endif

// Whatever the reader does (test_model_reader's readers), this process gets
// the model or one line saying what happened, within the limits.
TEST(ModelChild, AReaderThatCrashesHangsOrAllocatesWithoutEndCostsOnlyOneLine) {
    refhost::ModelChildLimits limits;  // generous in time: the machine may be busy
    limits.dSeconds = 60.0;
    limits.dCpuSeconds = 60.0;
    limits.cbMemory = 256u << 20;
    refhost::ModelChildLimits shortWait = limits, shortWork = limits;
    shortWait.dSeconds = 2.0;
    shortWork.dCpuSeconds = 1.0;
    struct Case {
        const char* what;
        const char* mode;  // of test_model_reader
        const refhost::ModelChildLimits& limits;
        std::vector<const char*> lines;  // what the line may say (the sanitizers' build ends a crash itself)
    } cases[] = {
        {"a crash", "crash", limits, {"Test's reader crashed on it (SIGSEGV)", "Test's reader ended without an answer"}},
        {"an abort", "abort", limits, {"Test's reader aborted on it (SIGABRT"}},
        {"a hang", "sleep", shortWait, {"Test's reader did not finish within 2 s; given up"}},
        {"a loop", "spin", shortWork, {"Test's reader used more than 1 s of processor time on it; given up"}},
        {"no end of memory", "greedy", limits,
         {"Test's reader needs more than 256 MB of memory for it; given up", "Test's reader ended without an answer (out of memory",
          kSanitizedOutOfMemory}},
        {"memory it caught", "caught", limits, {"Test's reader needs more than 256 MB of memory for it; given up"}},
        {"a refusal", "refuse", limits, {"not a readable test file: bad magic"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refhost::RawModel raw;
        raw.format = "left over";
        std::string error;
        EXPECT_FALSE(refhost::ReadInChild({VANTOR_TEST_READER_PATH, c.mode}, "/dev/null", ModelLoadOptions(), c.limits, "Test", &raw, &error));
        bool bKnown = false;
        for (const char* line : c.lines) bKnown = bKnown || error.rfind(line, 0) == 0;
        EXPECT_TRUE(bKnown) << error;
        EXPECT_EQ(std::string::npos, error.find('\n')) << error;
        EXPECT_TRUE(raw.vertices.empty() && raw.format.empty());
    }
    // A reader that works hands back every part of its model, and its progress.
    ModelLoadOptions o;
    std::vector<std::string> phases;
    o.progress = [&](const char* phase, double, uint64_t) { phases.push_back(phase); };
    refhost::RawModel raw;
    std::string error;
    ASSERT_TRUE(refhost::ReadInChild({VANTOR_TEST_READER_PATH, "good"}, "/dev/null", o, limits, "Test", &raw, &error)) << error;
    EXPECT_EQ((std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}), raw.vertices);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2}), raw.indices);
    EXPECT_EQ((std::vector<COLORREF>{Rgb(1, 2, 3)}), raw.colors);
    EXPECT_EQ(4u, raw.nNonTriangles);
    EXPECT_EQ("test format", raw.format);
    EXPECT_EQ('z', raw.cUp);
    EXPECT_EQ(std::vector<std::string>{"reading"}, phases);
}

TEST(ModelNavDefaults, ScaleWithTheModelAndKeepAPersonsEyeForBuildingsAndTowns) {
    struct Case {
        float size, eye;
    } cases[] = {{2.0f, 0.2f}, {10.0f, 1.0f}, {17.0f, 1.7f}, {8000.0f, 1.7f}, {17000.0f, 1.7f}, {170000.0f, 17.0f}};
    for (const Case& c : cases) {
        const float lo[3] = {0, 0, 0}, hi[3] = {c.size, c.size / 4, c.size / 2};
        const refhost::NavDefaults d = refhost::NavDefaultsFor(lo, hi);
        EXPECT_NEAR(c.eye, d.fEyeHeight, c.eye * 1e-5f) << c.size;
        EXPECT_GT(d.fWalkSpeed, d.fEyeHeight);
        EXPECT_LT(d.fCollisionDistance, d.fEyeHeight);
        EXPECT_LT(d.fTerrainStep, d.fCollisionDistance);
    }
}

// The up axes of real files of each format (Debian's assimp-testmodels): what
// the reader already turned is not turned again, a format that states its axis
// is turned by it, and the model stands upright: a person is tallest along y,
// a spider flattest; the same scene as 3DS and as ASE (both z-up, both turned
// by the reader) and the same model as OBJ, PLY and STL get the same bounds.
// Units are those the file names (FBX), or the format's own (glTF, COLLADA).
TEST(RealModelFiles, TheUpAxisOfEachFormatStandsTheModelUpright) {
    const std::string root = "/usr/share/assimp/models/";
    if (access((root + "OBJ/spider.obj").c_str(), R_OK) != 0) GTEST_SKIP() << "assimp-testmodels is not installed";
    enum Shape { kAny, kTallestAlongY, kFlattestAlongY };
    struct Case {
        const char* file;
        char cUp;            // the up axis the loader reports
        const char* source;  // the start of what it says about it
        Shape shape;
        const char* sameAs;  // another file of the same model: the same bounds
        const char* units;   // the unit the loader reports (the file's, or the format's own)
    } cases[] = {
        {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", 'y', "the file", kAny, "glTF2/draco/2CylinderEngine.gltf", "m"},
        {"glTF2/BoxTextured-glTF/BoxTextured.gltf", 'y', "the file", kAny, "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", "m"},
        {"Collada/duck.dae", 'y', "the file", kAny, "Collada/duck.zae", "m"},
        {"FBX/spider.fbx", 'y', "the file", kFlattestAlongY, nullptr, "cm"},
        {"OBJ/spider.obj", 'y', "not stated", kFlattestAlongY, nullptr, ""},
        {"OBJ/WusonOBJ.obj", 'y', "not stated", kAny, "PLY/Wuson.ply", ""},
        {"STL/Wuson.stl", 'y', "not stated", kAny, "PLY/Wuson.ply", ""},
        {"3DS/CameraRollAnim.3ds", 'z', "the file (z-up", kFlattestAlongY, "ASE/CameraRollAnim.ase", ""},
        {"3DS/RotatingCube.3DS", 'z', "the file (z-up", kAny, "ASE/RotatingCube.ASE", ""},
        {"BLEND/HUMAN.blend", 'z', "the file", kTallestAlongY, nullptr, ""},
    };
    auto load = [](const std::string& path, ModelInfo* pInfo) {
        CScene scene;
        std::string error;
        const bool bOk = LoadModel(path, ModelLoadOptions(), scene, pInfo, &error);
        EXPECT_TRUE(bOk) << path << ": " << error;
        return bOk;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ModelInfo info;
        if (!load(root + c.file, &info)) continue;
        EXPECT_EQ(c.cUp, info.cUp);
        EXPECT_EQ(0u, info.upSource.find(c.source)) << info.upSource;
        EXPECT_EQ(c.units, info.units);
        const float size[3] = {info.bmax[0] - info.bmin[0], info.bmax[1] - info.bmin[1], info.bmax[2] - info.bmin[2]};
        if (c.shape == kTallestAlongY) {
            EXPECT_GT(size[1], std::max(size[0], size[2]));
        }
        if (c.shape == kFlattestAlongY) {
            EXPECT_LT(size[1], std::min(size[0], size[2]));
        }
        if (c.sameAs) {
            ModelInfo other;
            if (!load(root + c.sameAs, &other)) continue;
            for (int a = 0; a < 3; ++a) {
                EXPECT_NEAR(info.bmin[a], other.bmin[a], 1e-3f * size[a] + 1e-5f) << c.sameAs << " axis " << a;
                EXPECT_NEAR(info.bmax[a], other.bmax[a], 1e-3f * size[a] + 1e-5f) << c.sameAs << " axis " << a;
            }
        }
    }
}

}  // namespace
