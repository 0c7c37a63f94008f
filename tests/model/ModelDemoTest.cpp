// vantor-demo with a model file: bad files are refused with one line and exit
// code 2 before anything is written; a tour of a small model runs the steps
// that work on any model and names the ones it skips.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scene/SceneGen.h"

namespace {

// What one run of the demo left behind; code stays -1 unless the command exited normally.
struct Result {
    int code = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ModelDemo : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char tmpl[] = "/tmp/vantor-model-demo-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_dir = tmpl;
    }
    void TearDown() override { ASSERT_EQ(0, std::system(("rm -rf '" + m_dir + "'").c_str())); }

    Result Run(const std::string& args, const std::string& prefix = "") {
        const std::string cmd = "VANTOR_REGISTRY='" + m_dir + "/registry.reg' " + prefix + "'" VANTOR_DEMO_PATH "' " + args + " >'" + m_dir +
                                "/out.txt' 2>'" + m_dir + "/err.txt'";
        Result r;
        const int status = std::system(cmd.c_str());
        // A signal is no exit code (the shell reports one as 128 and its number).
        r.code = WIFEXITED(status) && WEXITSTATUS(status) < 128 ? WEXITSTATUS(status) : -1;
        r.out = ReadAll(m_dir + "/out.txt");
        r.err = ReadAll(m_dir + "/err.txt");
        return r;
    }
    bool Exists(const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0;
    }
    std::string m_dir;
};

TEST_F(ModelDemo, BadFilesGiveOneLineAndExitCode2AndWriteNothing) {
    // The length is given because the data holds zero bytes: 4 + 4 + 7 = 15. Without it the string
    // would end after five. The temporary stream closes the file at the end of the statement,
    // before the demo reads it.
    std::ofstream(m_dir + "/broken.glb", std::ios::binary) << std::string("glTF\x02\0\0\0garbage", 15);
    std::ofstream(m_dir + "/points.obj") << "v 0 0 0\nv 1 0 0\n";
    std::ofstream(m_dir + "/notes.txt1") << "not a model\n";
    struct Case {
        std::string args, line;
    } cases[] = {
        {"tour --model '" + m_dir + "/missing.glb'", m_dir + "/missing.glb: no such file"},
        {"tour --model '" + m_dir + "/broken.glb'", m_dir + "/broken.glb: not a readable glTF 2.0 (binary) file"},
        {"tour --model '" + m_dir + "/points.obj'", m_dir + "/points.obj: the model has no faces"},
        {"tour --model '" + m_dir + "/notes.txt1'", m_dir + "/notes.txt1: not a model file this demo reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args + " --out '" + m_dir + "/tour'");
        EXPECT_EQ(2, r.code);
        // Position 0 means the output starts with this text; the rest of the line is free.
        EXPECT_EQ(0u, r.err.find("vantor-demo: " + c.line)) << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_FALSE(Exists(m_dir + "/tour"));
        EXPECT_FALSE(Exists(m_dir + "/registry.reg"));
    }
    // --up without a model, and a wrong axis, are usage errors.
    EXPECT_EQ(2, Run("tour --up z").code);
    EXPECT_EQ(2, Run("tour --model x.glb --up w").code);
}

// Files that once crashed the demo inside Assimp, asked it for gigabytes or
// left a tour half done (a reader that crashes: tests/model/ModelTest.cpp), under a limit on the demo's address space: each
// opens or gives one line and exit code 2, never a signal.
TEST_F(ModelDemo, HostileModelFilesOpenOrGiveOneLineWithinAMemoryLimit) {
    auto put = [](std::string& s, const auto& v) { s.append(reinterpret_cast<const char*>(&v), sizeof v); };
    const std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty double x\nproperty double y\nproperty double z\n";
    std::string corners;
    for (int v = 0; v < 3; ++v) put(corners, double(v == 1)), put(corners, double(v == 2)), put(corners, 0.0);
    std::string face;
    put(face, uint8_t(3)), put(face, int32_t(0)), put(face, int32_t(1)), put(face, int32_t(2));
    std::string huge;
    put(huge, uint32_t(0xFFFFFFF0u));
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(m_dir + "/" + name, std::ios::binary) << bytes;
        return name;
    };
    // A box of 1e-8 units: its tour once ended with ViewAll refused three times.
    auto scaled = [&](float size) {
        std::string s = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                        "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
        for (int v = 0; v < 3; ++v) put(s, float(v == 1) * size), put(s, float(v == 2) * size), put(s, 0.0f);
        return s + face;
    };
    struct Case {
        std::string file;
        int code;
        std::string line;  // the start of stderr's only line, or of the load report
    } cases[] = {
        {write("double.ply", header + "element face 1\nproperty list uchar int vertex_indices\nend_header\n" + corners + face), 0,
         "Loaded " + m_dir + "/double.ply: PLY, 1 triangles"},
        // Once a crash in Assimp's triangulation: now refused by its validation.
        {write("garbage.ply", header + "element face 4\nproperty list uchar int vertex_indices\nend_header\n" + corners + "\xff" + std::string(40, '\x7f')), 2,
         m_dir + "/garbage.ply: not a readable PLY file: Validation failed: "},
        {write("greedy.ply", header + "element face 1\nproperty list uint int vertex_indices\nend_header\n" + corners + huge + std::string(64, '\0')), 2,
         m_dir + "/greedy.ply: Assimp's reader "},
        // Assimp fails an assertion on a text PLY without its last line end.
        {write("abort.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                            "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0 1 0 0 0 1 0 3 0 1 2"),
         2, m_dir + "/abort.ply: Assimp's reader aborted on it (SIGABRT"},
        {write("lies.ply", header.substr(0, 36) + "element vertex 2000000000\nproperty double x\nend_header\n" + corners), 2,
         m_dir + "/lies.ply: the PLY header declares 2000000000 vertex"},
        {write("cut.ply", header), 2, m_dir + "/cut.ply: the PLY header is cut short"},
        {write("tiny.ply", scaled(1e-8f)), 2, m_dir + "/tiny.ply: the model is 1e-08 across: too small to navigate"},
        {write("small.ply", scaled(2e-5f)), 0, "Loaded " + m_dir + "/small.ply: PLY (binary), 1 triangles"},
        {write("huge.ply", scaled(9e14f)), 0, "Loaded " + m_dir + "/huge.ply: PLY (binary), 1 triangles"},
        {write("beyond.ply", scaled(1e16f)), 2, m_dir + "/beyond.ply: coordinates reach 1e+16, too large to navigate"},
    };
    std::ofstream(m_dir + "/one.log") << "vantor-record 1\n1 Vantor.Timer\n";
#if defined(__SANITIZE_ADDRESS__)
    const std::string limit;  // the sanitizers reserve terabytes of address space
#else
    const std::string limit = "prlimit --as=" + std::to_string(512u << 20) + " -- ";
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Result r = Run("replay '" + m_dir + "/one.log' --size 64x48 --model '" + m_dir + "/" + c.file + "'", limit);
        ASSERT_EQ(c.code, r.code) << r.err;
        if (c.code == 0) {
            EXPECT_EQ(0u, r.out.find(c.line)) << r.out;
            // The whole tour works at the model's scale: no call of it is refused
            // (without the limit: the renderer's threads reserve their stacks).
            const Result tour = Run("tour --model '" + m_dir + "/" + c.file + "' --size 48x32 --no-progress --out '" + m_dir + "/tour-" + c.file + "'");
            EXPECT_EQ(0, tour.code) << tour.err;
            EXPECT_EQ(std::string::npos, tour.err.find("failed")) << tour.err;
            continue;
        }
        EXPECT_EQ(0u, r.err.find("vantor-demo: " + c.line)) << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    }
}

TEST_F(ModelDemo, TheTourOfAModelRunsTheGeneralStepsAndNamesTheSkippedOnes) {
    refhost::GenMesh mesh;
    ASSERT_TRUE(refhost::Generate(refhost::GenKind::City, 2, &mesh));
    std::string error;
    ASSERT_TRUE(refhost::WriteGenMesh(m_dir + "/city.glb", mesh, &error)) << error;
    // Three steps and tiny frames keep the run short.
    const Result r = Run("tour --model '" + m_dir + "/city.glb' --size 64x48 --steps start,seek,walk --no-progress --out '" + m_dir + "/tour'");
    ASSERT_EQ(0, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("Loaded " + m_dir + "/city.glb: glTF 2.0 (binary), 648 triangles")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("navigation: eye height 1.7,")) << r.out;
    // The skipped steps are listed even though --steps asks for none of them.
    EXPECT_NE(std::string::npos, r.out.find("Skipped on this model (they need the built-in scene): seek-normal, fly, terrain, acceleration"))
        << r.out;
    // Steps keep their numbers from the full tour, so these three print as 1, 6 and 11, not 1, 2
    // and 3.
    for (const char* step : {" 1 start ", " 6 seek ", "11 walk "}) EXPECT_NE(std::string::npos, r.out.find(step)) << step;
    EXPECT_TRUE(Exists(m_dir + "/tour/frames/frame_00001.png"));
    // The seek found the model near the centre of the view.
    EXPECT_EQ(std::string::npos, r.out.find("nothing to seek to"));
    EXPECT_NE(std::string::npos, ReadAll(m_dir + "/tour/steps.tsv").find("pixel=")) << ReadAll(m_dir + "/tour/steps.tsv");
}

}  // namespace
