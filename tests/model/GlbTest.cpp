// Binary glTF written here byte by byte: a small model with node transforms,
// a base colour and vertex colours is read as the file says; damaged files
// (offsets, lengths, counts and indices that reach past what the file holds)
// are refused with one line and leave the scene as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "reference/Scene.h"
#include "scene/Model.h"

namespace {

// Two triangles of positions (6 vertices, float), their indices (uint16) and
// vertex colours (uint8 RGBA): 72 + 12 + 24 bytes in one buffer.
std::string Bin() {
    // Vertices 0 to 2 form a triangle in the z = 0 plane and 3 to 5 one in the x = 0 plane, so a
    // test can tell from the coordinates which mesh a triangle came from.
    const float p[18] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0};
    // Starts at byte 72, two bytes each. The index accessor takes just the first three, so bytes
    // 74 and 75 hold the second index of mesh 0, which a damaged case overwrites.
    const uint16_t i[6] = {0, 1, 2, 3, 4, 5};
    // Starts at byte 84, four bytes per colour: three reds, then three blues. The colour accessor
    // begins 8 bytes in, at the third colour, and so reads red, blue, blue.
    const uint8_t c[24] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::string b(reinterpret_cast<const char*>(p), sizeof p);
    b.append(reinterpret_cast<const char*>(i), sizeof i);
    b.append(reinterpret_cast<const char*>(c), sizeof c);
    return b;
}

// Placeholders in the JSON below, replaced one at a time by the damaged cases.
struct Json {
    // Node 0 is a bare parent of node 1 (mesh 0, moved) and node 2 (mesh 1, scaled). Accessor 0 is
    // vertices 0 to 2 and accessor 1 their indices. Accessor 2 starts at byte 36 = 3 vertices x 12
    // bytes, so it is vertices 3 to 5, drawn without indices. Accessor 3 holds the colours that go
    // with accessor 2. The order of the entries matters, because Replace changes the first match.
    std::string text =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],)"
        R"("nodes":[{"children":[1,2]},{"mesh":0,"translation":[10,0,0]},{"mesh":1,"scale":[2,2,2]}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]},)"
        R"({"primitives":[{"attributes":{"POSITION":2,"COLOR_0":3}}]}],)"
        R"("materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0,1,0,1]}}],)"
        R"("buffers":[{"byteLength":108}],)"
        R"("bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":72},{"buffer":0,"byteOffset":72,"byteLength":12},)"
        R"({"buffer":0,"byteOffset":84,"byteLength":24}],)"
        R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
        R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"},)"
        R"({"bufferView":0,"byteOffset":36,"componentType":5126,"count":3,"type":"VEC3"},)"
        R"({"bufferView":2,"byteOffset":8,"componentType":5121,"normalized":true,"count":3,"type":"VEC4"}]})";
    // Changes only the first match, so a pattern that occurs twice hits the earlier entry: the
    // VEC3 count pattern changes accessor 0, not accessor 2. Returning the object lets a case
    // chain from a temporary and take its text in one expression.
    Json& Replace(const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        // EXPECT rather than ASSERT, because gtest's fatal macros return without a value and this
        // function returns one. A pattern that is not found fails the test here and leaves the
        // text as it was.
        EXPECT_NE(std::string::npos, at) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return *this;
    }
};

// The four bytes in the machine's own order. glTF is little-endian, so this, like the raw copies
// in Bin, relies on a little-endian machine.
std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Wraps JSON and binary data in a container whose lengths are worked out from what it is given, so
// a case that edits the JSON damages only what it edited. Spaces pad the JSON to the multiple of 4
// that chunks need. The binary data is not padded, so callers pass a multiple of 4, as 108 is.
std::string Glb(std::string json, const std::string& bin, bool bBinChunk = true) {
    while (json.size() % 4) json.push_back(' ');
    // Twelve bytes of header: magic, version and total length, the last left at 0 until the size
    // is known. The JSON chunk's length therefore lies at byte 12 and its type at byte 16, the
    // places the damaged cases overwrite.
    std::string out = U32(0x46546C67u) + U32(2) + U32(0);
    out += U32(static_cast<uint32_t>(json.size())) + U32(0x4E4F534Au) + json;
    if (bBinChunk) out += U32(static_cast<uint32_t>(bin.size())) + U32(0x004E4942u) + bin;
    const std::string length = U32(static_cast<uint32_t>(out.size()));
    // Bytes 8 to 11 are the total length, header included.
    out.replace(8, 4, length);
    return out;
}

// Gives each test a fresh directory of its own and removes it afterwards with the files written
// through Write.
class GlbFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp puts the name it chose in place of the X's.
        char tmpl[] = "/tmp/vantor-glb-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        m_dir = tmpl;
    }
    void TearDown() override {
        // The files go first, because rmdir removes only an empty directory. A name written
        // several times is listed several times; the later removals find nothing and do no harm.
        for (const std::string& p : m_files) std::remove(p.c_str());
        rmdir(m_dir.c_str());
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = m_dir + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned. An existing file of that name is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        m_files.push_back(path);
        return path;
    }
    std::string m_dir;
    std::vector<std::string> m_files;
};

TEST_F(GlbFiles, NodesMaterialsAndVertexColoursAreReadAsTheFileSays) {
    refhost::CScene scene;
    refhost::ModelInfo info;
    std::string error;
    ASSERT_TRUE(refhost::LoadModel(Write("two.glb", Glb(Json().text, Bin())), refhost::ModelLoadOptions(), scene, &info, &error)) << error;
    EXPECT_EQ("glTF 2.0 (binary)", info.format);
    ASSERT_EQ(2u, info.nTriangles);
    ASSERT_EQ(2u, scene.TriangleCount());
    // Mesh 0 moved 10 along x, green from its material; mesh 1 doubled, red and blue corners.
    float t[9];
    // Triangles come in the order of the parent's children: node 1 first, then node 2.
    scene.GetTriangle(0, t);
    const float moved[9] = {10, 0, 0, 11, 0, 0, 10, 1, 0};
    for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(moved[k], t[k]) << k;
    scene.GetTriangle(1, t);
    const float doubled[9] = {0, 0, 0, 0, 0, 2, 0, 2, 0};
    for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(doubled[k], t[k]) << k;
    ASSERT_EQ(2u, info.colors.size());
    // Red is the lowest byte, then green, then blue, so the base colour 0,1,0 gives 0x0000FF00.
    EXPECT_EQ(0x0000FF00u, info.colors[0]);
    // The mean of the corners red, blue, blue: 255 / 3 = 85 = 0x55 for red and 510 / 3 = 170 =
    // 0xAA for blue.
    EXPECT_EQ(0x00AA0055u, info.colors[1]);  // a third red, two thirds blue
    EXPECT_FLOAT_EQ(0.0f, info.bmin[0]);
    // The bounds are taken after the node transforms: x reaches 10 + 1 from the moved mesh, y
    // reaches 1 x 2 from the doubled one.
    EXPECT_FLOAT_EQ(11.0f, info.bmax[0]);
    EXPECT_FLOAT_EQ(2.0f, info.bmax[1]);
}

TEST_F(GlbFiles, DamagedFilesAreRefusedWithOneLine) {
    const std::string good = Glb(Json().text, Bin());
    // These three are damaged after Glb has filled in correct lengths, each in one header field:
    // the total length, the first chunk's length and the first chunk's type.
    std::string longHeader = good, shortChunk = good, jsonSecond = good;
    longHeader.replace(8, 4, U32(static_cast<uint32_t>(good.size() + 4)));
    shortChunk.replace(12, 4, U32(0x7FFFFFF0u));
    jsonSecond.replace(16, 4, U32(0x004E4942u));
    // Balanced brackets, so the text is well-formed JSON and only its depth can get it refused.
    std::string deep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    // Most cases miss by a little. A count of 7 needs 7 x 12 = 84 bytes of a 72-byte view; offset
    // 40 plus 3 x 12 gives 76; a view at 84 of 28 bytes ends at 112 in a buffer of 108. Index 3 is
    // one past a mesh of three vertices, though the buffer holds six. A stride of 8 is less than
    // the 12 bytes of a VEC3. The error is a fragment, looked for anywhere in the message.
    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"header length not the file's", longHeader, "its header gives a length of"},
        {"chunk past the end", shortChunk, "a chunk reaches past the end of the file"},
        {"binary chunk first", jsonSecond, "the first chunk is not the JSON chunk"},
        {"cut off inside a chunk header", U32(0x46546C67u) + U32(2) + U32(16) + U32(4), "a chunk header is cut off"},
        {"malformed JSON", Glb(Json().Replace("\"scene\":0,", "\"scene\":0,,").text, Bin()), "its JSON chunk is malformed"},
        {"JSON nested too deeply", Glb(deep, Bin()), "its JSON chunk is malformed"},
        {"accessor count past its view",
         Glb(Json().Replace(R"("componentType":5126,"count":3,"type":"VEC3"},)", R"("componentType":5126,"count":7,"type":"VEC3"},)").text, Bin()),
         "an accessor reaches past its buffer view"},
        {"accessor offset past its view",
         Glb(Json().Replace(R"("byteOffset":36,)", R"("byteOffset":40,)").text, Bin()), "an accessor reaches past its buffer view"},
        {"huge accessor offset",
         Glb(Json().Replace(R"("byteOffset":36,)", R"("byteOffset":999999999999996,)").text, Bin()), "an accessor reaches past its buffer view"},
        {"view past its buffer",
         Glb(Json().Replace(R"("byteOffset":84,"byteLength":24)", R"("byteOffset":84,"byteLength":28)").text, Bin()),
         "a buffer view reaches past its buffer"},
        {"buffer longer than the binary chunk", Glb(Json().Replace(R"("byteLength":108})", R"("byteLength":112})").text, Bin()),
         "the binary chunk is shorter than its buffer"},
        {"no binary chunk", Glb(Json().text, "", false), "the binary chunk is shorter than its buffer"},
        {"index past the mesh's vertices", Glb(Json().text, Bin().replace(74, 2, U32(3).substr(0, 2))),
         "a face refers to a vertex its mesh does not have"},
        {"accessor the file does not have", Glb(Json().Replace(R"("POSITION":0)", R"("POSITION":9)").text, Bin()),
         "an accessor the file does not have"},
        {"buffer view the file does not have", Glb(Json().Replace(R"("bufferView":1,)", R"("bufferView":5,)").text, Bin()),
         "a buffer view the file does not have"},
        {"negative count", Glb(Json().Replace(R"("count":3,"type":"SCALAR")", R"("count":-3,"type":"SCALAR")").text, Bin()),
         "an accessor with a malformed number"},
        {"fractional offset", Glb(Json().Replace(R"("byteOffset":36,)", R"("byteOffset":3.5,)").text, Bin()),
         "an accessor with a malformed number"},
        {"stride shorter than an element",
         Glb(Json().Replace(R"("byteOffset":0,"byteLength":72})", R"("byteOffset":0,"byteLength":72,"byteStride":8})").text, Bin()),
         "a buffer view with an impossible stride"},
        {"index count not a multiple of 3", Glb(Json().Replace(R"("count":3,"type":"SCALAR")", R"("count":2,"type":"SCALAR")").text, Bin()),
         "not a multiple of 3"},
        {"colours and positions of different counts",
         Glb(Json().Replace(R"("normalized":true,"count":3)", R"("normalized":true,"count":2)").text, Bin()),
         "colours and positions of different counts"},
        {"node in a cycle", Glb(Json().Replace(R"({"children":[1,2]})", R"({"children":[0]})").text, Bin()), "nested too deeply"},
        {"node the file does not have", Glb(Json().Replace(R"("children":[1,2])", R"("children":[1,7])").text, Bin()),
         "a node the file does not have"},
        {"material the file does not have", Glb(Json().Replace(R"("material":0)", R"("material":4)").text, Bin()),
         "a material the file does not have"},
        {"malformed colour", Glb(Json().Replace("[0,1,0,1]", "[0,1]").text, Bin()), "a material with a malformed colour"},
        {"mesh the file does not have", Glb(Json().Replace(R"("mesh":1,)", R"("mesh":3,)").text, Bin()), "a mesh the file does not have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refhost::CScene scene;
        const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
        // A box is 12 triangles, the count expected again after the refusal.
        ASSERT_EQ(S_OK, scene.AddBox(lo, hi));  // what was there stays
        refhost::ModelInfo info;
        std::string error;
        EXPECT_FALSE(refhost::LoadModel(Write("damaged.glb", c.bytes), refhost::ModelLoadOptions(), scene, &info, &error));
        // Position 0: the message must begin with this text, not merely contain it.
        EXPECT_EQ(0u, error.find("not a readable glTF 2.0 (binary) file: ")) << error;
        EXPECT_NE(std::string::npos, error.find(c.error)) << error;
        EXPECT_EQ(std::string::npos, error.find('\n')) << error;
        EXPECT_EQ(12u, scene.TriangleCount());
    }
}

}  // namespace

namespace {

// A file cut short and made whole again over and over while it is read: no
// read may crash (a mapped file that shrinks under its reader would); each
// refuses the file with a line saying why or gives a model of at most the
// file's triangles (a read that meets a rewrite in the same tick of the file
// system's clock can see part of a page not yet written again).
TEST_F(GlbFiles, AFileThatShrinksWhileItIsReadIsReadWholeOrRefused) {
    // Without indices each triangle has three vertices of its own, 36 bytes, so the binary chunk
    // is 1,440,000 bytes and the JSON a tiny part of the file. A cut at half the file thus falls
    // in the vertex data.
    constexpr uint32_t kTriangles = 40000;
    std::string bin;
    for (uint32_t t = 0; t < kTriangles; ++t) {
        const float x = static_cast<float>(t % 200), z = static_cast<float>(t / 200);
        const float p[9] = {x, 0, z, x + 1, 0, z, x, 1, z};
        bin.append(reinterpret_cast<const char*>(p), sizeof p);
    }
    const std::string n = std::to_string(bin.size()), count = std::to_string(3 * kTriangles);
    const std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
                             R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"buffers":[{"byteLength":)" + n +
                             R"(}],"bufferViews":[{"buffer":0,"byteLength":)" + n +
                             R"(}],"accessors":[{"bufferView":0,"componentType":5126,"count":)" + count + R"(,"type":"VEC3"}]})";
    const std::string bytes = Glb(json, bin);
    const std::string path = Write("shrinking.glb", bytes);
    {
        // The whole file must load first; otherwise the refusals below could come from a badly
        // built file instead of the cuts.
        refhost::CScene scene;
        refhost::ModelInfo info;
        std::string error;
        ASSERT_TRUE(refhost::LoadModel(path, refhost::ModelLoadOptions(), scene, &info, &error)) << error;
        ASSERT_EQ(kTriangles, info.nTriangles);
    }
    // Opened without O_TRUNC, so the file is still whole when the thread starts.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::atomic<bool> bDone{false};
    std::atomic<int> nCuts{0};
    // Cuts the file to half, waits, writes the missing half back and waits again. bDone is looked
    // at only before a cut, so a stop request never leaves a cut unrepaired. A failed call ends
    // the thread, and the reads go on without it.
    std::thread cutter([&] {
        const off_t half = static_cast<off_t>(bytes.size() / 2);
        while (!bDone) {
            if (ftruncate(fd, half) != 0) break;
            ++nCuts;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            if (pwrite(fd, bytes.data() + half, bytes.size() - half, half) != static_cast<ssize_t>(bytes.size() - half)) break;
            std::this_thread::sleep_for(std::chrono::microseconds(700));
        }
    });
    int nRead = 0, nRefused = 0;
    // At least 8 reads and at most 40; between those it stops once 20 cuts have been made. If 12
    // cuts are done after the eighth read, it goes on reading.
    for (int i = 0; i < 40 && (i < 8 || nCuts < 20); ++i) {
        refhost::CScene scene;
        refhost::ModelInfo info;
        refhost::ModelLoadOptions o;
        o.nThreads = 4;
        std::string error;
        if (refhost::LoadModel(path, o, scene, &info, &error)) {
            ++nRead;
            // At most, not exactly, since a read may have met the file half restored. What is
            // reported must still match what the scene received.
            EXPECT_LE(info.nTriangles, kTriangles);
            EXPECT_EQ(info.nTriangles, scene.TriangleCount());
        } else {
            ++nRefused;
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(std::string::npos, error.find('\n')) << error;
            EXPECT_EQ(0u, scene.TriangleCount());
        }
    }
    // Set before the join, which would otherwise wait for a thread that keeps looping. The
    // descriptor is closed only after the join because the thread still uses it.
    bDone = true;
    cutter.join();
    close(fd);
    // Without a single cut the reads would have shown nothing about a shrinking file.
    EXPECT_GT(nCuts.load(), 0);
    EXPECT_GE(nRead + nRefused, 8);
    // How the reads divide depends on timing, so the two numbers are recorded in the test report
    // and not checked.
    RecordProperty("reads", nRead);
    RecordProperty("refusals", nRefused);
}

}  // namespace
