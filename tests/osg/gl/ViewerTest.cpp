// vantor-osgviewer as a user runs it: models of every format the plugins are
// asked to read, the built-in scene, and clear refusals of bad input.
#include <gtest/gtest.h>

#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "../OsgRig.h"

namespace {

struct ViewerRun {
    int code = -1;
    std::string output;
};

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// env: a prefix of the command (assignments, or env -u NAME).
ViewerRun Viewer(const std::string& args, const std::string& env = "") {
    ViewerRun r;
    // In the sanitizer build the viewer's own leak check is off: Mesa's driver is
    // unloaded before it runs, so its allocations show as frames of no module that no
    // suppression can name (test_osg_gl keeps the driver loaded and checks the host
    // in process), and OSG's .osgt reader leaks on a damaged file.
    const std::string cmd = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" " + env + " " + Quote(VANTOR_OSGVIEWER_PATH) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A scratch folder removed at the end.
struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/vantor-osgviewer-XXXXXX";
        path = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    ~TempDir() { (void)std::system(("rm -rf " + Quote(path)).c_str()); }
    std::string path;
};

// The target the viewer reports at start ("camera start eye ... target x y z ...").
bool StartTarget(const std::string& out, float* t) {
    const size_t at = out.find("camera start ");
    if (at == std::string::npos) return false;
    const size_t tt = out.find("target ", at);
    return tt != std::string::npos && std::sscanf(out.c_str() + tt, "target %f %f %f", &t[0], &t[1], &t[2]) == 3;
}

const float kMin[3] = {4, 1, -4}, kMax[3] = {6, 3, -2};  // centre (5, 2, -3)

void WritePly(const std::string& path) {
    std::ofstream f(path);
    f << "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 12\nproperty list uchar int vertex_indices\nend_header\n";
    for (int i = 0; i < 8; ++i) f << ((i & 1) ? kMax[0] : kMin[0]) << ' ' << ((i & 2) ? kMax[1] : kMin[1]) << ' ' << ((i & 4) ? kMax[2] : kMin[2]) << '\n';
    const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                              {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& t : faces) f << "3 " << t[0] << ' ' << t[1] << ' ' << t[2] << '\n';
}

TEST(OsgViewer, OpensEveryFormatAndFramesTheModel) {
    TempDir dir;
    osg::ref_ptr<osg::Geode> box = osghost::MakeBox(kMin, kMax, RGB(200, 120, 40), osghost::Shading::Lit);
    for (const char* ext : {"osgt", "osgb", "obj", "3ds", "stl", "ply"}) {
        SCOPED_TRACE(ext);
        const std::string file = dir.path + "/box." + ext;
        if (std::string(ext) == "ply")
            WritePly(file);  // the plugin reads PLY but writes none
        else
            ASSERT_TRUE(osgDB::writeNodeFile(*box, file)) << "OpenSceneGraph cannot write " << file;
        const ViewerRun r = Viewer("--frames 2 --print-camera --size 200x150 " + Quote(file));
        ASSERT_EQ(0, r.code) << r.output;
        float t[3];
        ASSERT_TRUE(StartTarget(r.output, t)) << r.output;
        // 3DS is z-up: the viewer turns what its plugin gives, z to y, so the
        // box written with our y up comes back turned: (x, y, z) to (x, z, -y).
        const bool bZUp = std::string(ext) == "3ds";
        EXPECT_NEAR(5.0f, t[0], 0.01f) << r.output;
        EXPECT_NEAR(bZUp ? -3.0f : 2.0f, t[1], 0.01f) << r.output;
        EXPECT_NEAR(bZUp ? -2.0f : -3.0f, t[2], 0.01f) << r.output;
    }
}

// One triangle, the corners of the box's diagonal plane, as glTF: its buffer
// (positions, then three 16-bit indices) and the JSON that names it.
std::string TriangleBuffer() {
    const float v[9] = {kMin[0], kMin[1], kMin[2], kMax[0], kMin[1], kMin[2], 0.5f * (kMin[0] + kMax[0]), kMax[1], kMax[2]};
    const uint16_t idx[4] = {0, 1, 2, 0};  // the last one pads to 4 bytes
    std::string bin(reinterpret_cast<const char*>(v), sizeof v);
    bin.append(reinterpret_cast<const char*>(idx), sizeof idx);
    return bin;
}

std::string TriangleJson(const std::string& uri) {
    char min[96], max[96];
    std::snprintf(min, sizeof min, "[%g, %g, %g]", kMin[0], kMin[1], kMin[2]);
    std::snprintf(max, sizeof max, "[%g, %g, %g]", kMax[0], kMax[1], kMax[2]);
    return std::string("{\"asset\": {\"version\": \"2.0\"}, \"scene\": 0, \"scenes\": [{\"nodes\": [0]}], \"nodes\": [{\"mesh\": 0}],"
                       " \"meshes\": [{\"primitives\": [{\"attributes\": {\"POSITION\": 0}, \"indices\": 1}]}],"
                       " \"buffers\": [{\"byteLength\": 44") + uri + "}],"
                       " \"bufferViews\": [{\"buffer\": 0, \"byteOffset\": 0, \"byteLength\": 36, \"target\": 34962},"
                       " {\"buffer\": 0, \"byteOffset\": 36, \"byteLength\": 6, \"target\": 34963}],"
                       " \"accessors\": [{\"bufferView\": 0, \"componentType\": 5126, \"count\": 3, \"type\": \"VEC3\", \"min\": " +
           min + ", \"max\": " + max + "}, {\"bufferView\": 1, \"componentType\": 5123, \"count\": 3, \"type\": \"SCALAR\"}]}";
}

void WriteGltf(const std::string& dir) {
    std::ofstream(dir + "/tri.bin", std::ios::binary) << TriangleBuffer();
    std::ofstream(dir + "/tri.gltf") << TriangleJson(", \"uri\": \"tri.bin\"");
}

void WriteGlb(const std::string& path) {
    std::string json = TriangleJson("");
    while (json.size() % 4) json += ' ';
    const std::string bin = TriangleBuffer();
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    std::ofstream(path, std::ios::binary) << u32(0x46546C67) << u32(2) << u32(static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size()))
                                          << u32(static_cast<uint32_t>(json.size())) << u32(0x4E4F534A) << json
                                          << u32(static_cast<uint32_t>(bin.size())) << u32(0x004E4942) << bin;
}

// vantor-demo's formats no OpenSceneGraph plugin reads go through its reader:
// glTF with its .bin, binary glTF, and FBX (Debian's assimp-testmodels, when
// installed); each opens and frames the model.
TEST(OsgViewer, OpensTheDemosFormatsThroughItsReader) {
    TempDir dir;
    WriteGltf(dir.path);
    WriteGlb(dir.path + "/tri.glb");
    for (const char* file : {"tri.gltf", "tri.glb"}) {
        SCOPED_TRACE(file);
        const ViewerRun r = Viewer("--frames 2 --print-camera --size 200x150 " + Quote(dir.path + "/" + file));
        ASSERT_EQ(0, r.code) << r.output;
        float t[3];
        ASSERT_TRUE(StartTarget(r.output, t)) << r.output;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(0.5f * (kMin[i] + kMax[i]), t[i], 0.01f) << r.output;
    }
    const std::string fbx = "/usr/share/assimp/models/FBX/box.fbx";
    if (access(fbx.c_str(), R_OK) != 0) GTEST_SKIP() << "assimp-testmodels is not installed";
    const ViewerRun r = Viewer("--frames 2 --print-camera --size 200x150 " + Quote(fbx));
    EXPECT_EQ(0, r.code) << r.output;
    EXPECT_NE(std::string::npos, r.output.find("camera start")) << r.output;
}

// --up overrides what the format says: the PLY box (y-up by default) read as
// z-up or x-up turns so that axis is +y.
TEST(OsgViewer, UpAxisTurnsTheModelUpright) {
    TempDir dir;
    WritePly(dir.path + "/box.ply");
    const struct {
        const char* file;
        const char* up;
        float target[3];
    } cases[] = {
        {"box.ply", "z", {5, -3, -2}},  // (x, y, z) to (x, z, -y)
        {"box.ply", "x", {-2, 5, -3}},  // (x, y, z) to (-y, x, z)
        {"box.ply", "y", {5, 2, -3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " --up " + c.up);
        const ViewerRun r = Viewer(std::string("--frames 2 --print-camera --size 200x150 --up ") + c.up + " " + Quote(dir.path + "/" + c.file));
        ASSERT_EQ(0, r.code) << r.output;
        float t[3];
        ASSERT_TRUE(StartTarget(r.output, t)) << r.output;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.target[i], t[i], 0.01f) << r.output;
    }
}

// Pixels of the text's black outline (the status line, messages and help are
// white on black; the lit scene has no black).
int TextPixels(const osg::Image& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = image.data(x, y);
            n += p[0] < 40 && p[1] < 40 && p[2] < 40;
        }
    return n;
}

// The window shows the status line always and the help overlay when asked
// (--help-overlay, as H does), read back from the frame the viewer wrote.
TEST(OsgViewer, ShowsTheStatusLineAndTheHelpInTheWindow) {
    TempDir dir;
    WritePly(dir.path + "/box.ply");
    int help[2] = {0, 0};
    for (int shown = 0; shown < 2; ++shown) {
        const std::string shot = dir.path + "/shot" + std::to_string(shown) + ".png";
        const ViewerRun r = Viewer(std::string("--frames 3 --size 640x480 --screenshot ") + Quote(shot) + (shown ? " --help-overlay " : " ") +
                                   Quote(dir.path + "/box.ply"));
        ASSERT_EQ(0, r.code) << r.output;
        osg::ref_ptr<osg::Image> image = osgDB::readImageFile(shot);
        ASSERT_TRUE(image && image->s() == 640 && image->t() == 480) << shot;
        // Row 0 is the bottom of the window: the status line is there, and nothing else is white.
        const int status = TextPixels(*image, 0, 0, 640, 28);
        EXPECT_GT(status, 100) << "the status line is missing";
        if (!shown) {
            EXPECT_EQ(0, TextPixels(*image, 0, 28, 640, 480)) << "text above the status line without help";
        }
        help[shown] = TextPixels(*image, 0, 28, 640, 450);
    }
    EXPECT_GT(help[1], 2000) << "the help overlay is missing";
}

// Where the model is in a frame: the box of the pixels that are not the sky,
// above the status line (row 0 is the bottom), and how many there are.
struct ModelPixels {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, n = 0;
};
ModelPixels FindModel(const osg::Image& image) {
    ModelPixels m;
    for (int y = 28; y < image.t(); ++y)
        for (int x = 0; x < image.s(); ++x) {
            const unsigned char* p = image.data(x, y);
            if (std::abs(p[0] - 158) + std::abs(p[1] - 184) + std::abs(p[2] - 217) < 12) continue;
            m.x0 = std::min(m.x0, x), m.x1 = std::max(m.x1, x), m.y0 = std::min(m.y0, y), m.y1 = std::max(m.y1, y);
            ++m.n;
        }
    return m;
}

// Debian's assimp-testmodels: the COLLADA regression model (up_axis Z_UP, in
// millimetres), the 3DS rock (z by definition), and the Wuson as OBJ, PLY and
// STL (y). Each opens upright: the start view's target is the centre of the
// file's box turned so that its up axis is +y, (x, y, z) to (x, z, -y) for
// z-up files, the centre the same file read with another --up is not; and the
// frame shows the model whole, clear of the edges and of the status line.
TEST(OsgViewer, OpensTheTestModelsUprightAndFramedWhole) {
    const std::string models = "/usr/share/assimp/models/";
    if (access((models + "PLY/Wuson.ply").c_str(), R_OK) != 0) GTEST_SKIP() << "assimp-testmodels is not installed";
    const struct {
        const char* file;
        float centre[3];  // of the box the file's corners span, turned up
        float size;       // its diagonal, for the tolerance
        const char* across;  // an --up that lays the model on its side
    } cases[] = {
        // x -5.1 .. 7.8, y -4.2 .. 0, z 0 .. 16.2 millimetres
        {"Collada/regr01.dae", {0.00135f, 0.00810f, 0.00210f}, 0.021f, "z"},
        // x -2.22 .. 1.28, y -3.08 .. 0.12, z -2.56 .. 2.12
        {"3DS/fels.3ds", {-0.47f, -0.22f, 1.48f}, 6.7f, "z"},
        // x -0.46 .. 0.46, y 0 .. 1.52, z -1.62 .. 1.62
        {"OBJ/WusonOBJ.obj", {0.0f, 0.757f, 0.0f}, 3.7f, "z"},
        {"PLY/Wuson.ply", {0.0f, 0.757f, 0.0f}, 3.7f, "z"},
        {"STL/Wuson.stl", {0.0f, 0.757f, 0.0f}, 3.7f, "x"},
    };
    TempDir dir;
    const int kSize = 320;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string shot = dir.path + "/shot.png";
        ViewerRun r = Viewer("--frames 2 --print-camera --size 320x320 --screenshot " + Quote(shot) + " " + Quote(models + c.file));
        ASSERT_EQ(0, r.code) << r.output;
        float t[3];
        ASSERT_TRUE(StartTarget(r.output, t)) << r.output;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.centre[i], t[i], 0.01f * c.size) << "axis " << i << "\n" << r.output;
        osg::ref_ptr<osg::Image> image = osgDB::readImageFile(shot);
        ASSERT_TRUE(image && image->s() == kSize && image->t() == kSize) << shot;
        const ModelPixels m = FindModel(*image);
        EXPECT_GT(m.n, kSize * kSize / 20) << "too little of the frame shows the model";
        EXPECT_GT(m.x0, 0) << "cut at the left";
        EXPECT_LT(m.x1, kSize - 1) << "cut at the right";
        EXPECT_LT(m.y1, kSize - 1) << "cut at the top";
        EXPECT_GT(m.y0, 28) << "down into the status line";
        // Turned the other way, the centre moves: the check would see a model on its side.
        r = Viewer(std::string("--frames 1 --print-camera --size 320x320 --up ") + c.across + " " + Quote(models + c.file));
        ASSERT_EQ(0, r.code) << r.output;
        float u[3];
        ASSERT_TRUE(StartTarget(r.output, u)) << r.output;
        EXPECT_GT(std::fabs(u[0] - t[0]) + std::fabs(u[1] - t[1]) + std::fabs(u[2] - t[2]), 0.1f * c.size) << r.output;
    }
}

TEST(OsgViewer, StartsOnTheBuiltInSceneInEitherProjection) {
    for (const char* extra : {"", "--ortho"}) {
        const ViewerRun r = Viewer(std::string("--frames 3 --print-camera --size 320x200 ") + extra);
        ASSERT_EQ(0, r.code) << r.output;
        EXPECT_NE(std::string::npos, r.output.find("camera start eye 170.0000 75.0000 215.0000 target 0.0000 4.0000 0.0000 up "))
            << r.output;
        EXPECT_NE(std::string::npos, r.output.find("first frame after ")) << r.output;
    }
}

TEST(OsgViewer, RefusesBadInputWithOneClearLine) {
    TempDir dir;
    const std::string garbage = dir.path + "/broken.osgt", unknown = dir.path + "/model.xyz", empty = dir.path + "/empty.obj";
    std::ofstream(garbage) << "this is not a scene graph\n\x01\x02\x03";
    std::ofstream(unknown) << "v 0 0 0\n";
    std::ofstream(empty) << "# no geometry\n";
    const struct {
        std::string args;
        int code;
        const char* says;
        std::string env;
    } cases[] = {
        // No display, or one nobody serves: one line, exit 2, before the files are looked at.
        {Quote(dir.path + "/missing.obj"), 2, "no display (DISPLAY is not set)", "env -u DISPLAY"},
        {Quote(dir.path + "/missing.obj"), 2, "no display (DISPLAY=:9871 cannot be opened)", "DISPLAY=:9871"},
        {"--up w", 2, "--up wants x, y or z", ""},
        {"--up", 2, "--up wants x, y or z", ""},
        {Quote(dir.path + "/missing.obj"), 1, "missing.obj: no such file", ""},
        {Quote(dir.path), 1, ": not a file", ""},
        {Quote(unknown), 1, "no OpenSceneGraph plugin reads .xyz files", ""},
        {Quote(garbage), 1, "broken.osgt: cannot read it", ""},
        {Quote(empty), 1, "empty.obj: not a readable OBJ file", ""},
        {"--size 10x10", 2, "--size wants WIDTHxHEIGHT", ""},
        {"--size 300", 2, "--size wants WIDTHxHEIGHT", ""},
        {"--frames 0", 2, "--frames wants a number", ""},
        {"--wobble", 2, "unknown option --wobble", ""},
        {"--screenshot", 2, "--screenshot wants an image file name", ""},
        {"--screenshot shot.xyz", 2, "--screenshot: no OpenSceneGraph plugin writes .xyz files", ""},
    };
    for (const auto& c : cases) {
        const ViewerRun r = Viewer(c.args, c.env);
        EXPECT_EQ(c.code, r.code) << c.args << "\n" << r.output;
        EXPECT_NE(std::string::npos, r.output.find(c.says)) << c.args << "\n" << r.output;
        EXPECT_EQ(std::string::npos, r.output.find("camera start")) << c.args;
    }
}

}  // namespace
