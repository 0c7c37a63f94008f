// Binary PLY of triangles, the layout of large generated scenes, read on
// several threads: vertices and faces have fixed sizes, so every thread can
// find its share without parsing what comes before it.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scene/ModelInternal.h"

namespace refhost {
namespace {

// Knows both the old names (uchar, int) and the sized ones (uint8, int32). The 0 for any other
// word is what ReadPlyHeader tests to refuse a type.
int ScalarSize(const std::string& t) {
    if (t == "char" || t == "uchar" || t == "int8" || t == "uint8") return 1;
    if (t == "short" || t == "ushort" || t == "int16" || t == "uint16") return 2;
    if (t == "int" || t == "uint" || t == "float" || t == "int32" || t == "uint32" || t == "float32") return 4;
    if (t == "double" || t == "float64") return 8;
    return 0;
}

// Deleter that closes the file on every early return of ReadFastPly; unique_ptr does not call it
// for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// One header line. For a list, type and size describe the items, and countSize being nonzero is
// what marks it as a list.
struct PlyProperty {
    std::string name, type;
    int size = 0;       // of the value, or of each item of a list
    int countSize = 0;  // of a list's count; 0 for a single value
};

// Properties stay in header order, which is also their byte order in the data, so offsets can be
// found by adding up sizes.
struct PlyElement {
    std::string name;
    uint64_t count = 0;
    std::vector<PlyProperty> properties;
};

struct PlyHeader {
    std::string format;  // ascii, binary_little_endian or binary_big_endian
    std::vector<PlyElement> elements;
};

// A header line fit for a message: printable, at most 40 characters.
std::string Quoted(const std::string& line) {
    std::string s;
    // Bytes of 0x80 and above become '?' whether char is signed or not: as negative values they
    // fail the first test, as large ones the second.
    for (char c : line.substr(0, 40)) s += (c >= 0x20 && c < 0x7F) ? c : '?';
    return "\"" + s + (line.size() > 40 ? "...\"" : "\"");
}

// Reads the header of any PLY file and checks that the file can hold what it
// declares, so that no reader sizes anything from a count the file cannot
// back. 1 when sound (f then stands at the data), 0 when the file is not PLY,
// -1 with *pError when the header is broken or lies.
int ReadPlyHeader(FILE* f, PlyHeader* pHeader, std::string* pError) {
    char magic[4] = {};
    // A file shorter than four bytes counts as not PLY rather than as damaged, so another reader
    // still gets its turn.
    if (std::fread(magic, 1, 4, f) != 4 || std::memcmp(magic, "ply", 3) != 0 || (magic[3] != '\n' && magic[3] != '\r')) return 0;
    if (magic[3] == '\r' && std::fgetc(f) != '\n') return 0;
    std::vector<std::string> lines;
    std::string line;
    size_t nHeader = 4;
    for (bool bEnd = false; !bEnd;) {
        const int c = std::fgetc(f);
        // The cap keeps a file without end_header from being collected into memory whole.
        if (c == EOF || ++nHeader > 65536) {
            *pError = "the PLY header is cut short: no end_header line " + std::string(c == EOF ? "before the end of the file" : "in its first 64 KB");
            return -1;
        }
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        // Lines may end in CR LF; with the CR left on, "end_header" would never match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The loop ends right after this line's newline, which leaves f at the first data byte.
        bEnd = line == "end_header";
        if (!bEnd) lines.push_back(line);
        line.clear();
    }
    for (const std::string& l : lines) {
        std::istringstream words(l);
        std::string w;
        words >> w;
        if (w.empty() || w == "comment" || w == "obj_info") continue;
        if (w == "format") {
            std::string version;
            words >> pHeader->format >> version;
            if (pHeader->format != "ascii" && pHeader->format != "binary_little_endian" && pHeader->format != "binary_big_endian") {
                *pError = "the PLY header names an unknown format: " + Quoted(l);
                return -1;
            }
        } else if (w == "element") {
            PlyElement e;
            std::string count;
            words >> e.name >> count;
            char* pEnd = nullptr;
            // strtoull sets errno on overflow but does not clear it on success, so an older error
            // would otherwise refuse a good count.
            errno = 0;
            e.count = std::strtoull(count.c_str(), &pEnd, 10);
            // strtoull accepts "-1" and wraps it to a huge number, hence the separate look at the
            // sign; *pEnd catches trailing characters as in "12x".
            if (e.name.empty() || count.empty() || count[0] == '-' || *pEnd != '\0' || errno != 0) {
                *pError = "the PLY header has an element without a count: " + Quoted(l);
                return -1;
            }
            pHeader->elements.push_back(e);
        } else if (w == "property") {
            if (pHeader->elements.empty()) {
                *pError = "the PLY header has a property before any element: " + Quoted(l);
                return -1;
            }
            PlyProperty p;
            words >> p.type;
            // "property list uchar int vertex_indices" ends up with countSize 1, type "int", size
            // 4 and name "vertex_indices".
            if (p.type == "list") {
                std::string countType;
                words >> countType >> p.type;
                p.countSize = ScalarSize(countType);
                if (!p.countSize || countType == "float" || countType == "float32" || countType == "double" || countType == "float64") {
                    *pError = "the PLY header has a list whose count is not an integer type: " + Quoted(l);
                    return -1;
                }
            }
            p.size = ScalarSize(p.type);
            // A list of lists fails here too, as "list" is no scalar type, and so does a property
            // without a name.
            if (!p.size || !(words >> p.name)) {
                *pError = "the PLY header has a property of no known type: " + Quoted(l);
                return -1;
            }
            pHeader->elements.back().properties.push_back(p);
        }
        // Other lines (some writers put a note without "comment") are skipped, as readers do.
    }
    if (pHeader->format.empty()) {
        *pError = "the PLY header names no format";
        return -1;
    }
    // The least the data takes: every value of a binary file its size (a list
    // its count), of a text file a digit and a separator.
    const long start = std::ftell(f);
    // The seek to the end is undone because the caller takes the start of the data from the
    // stream's position.
    std::fseek(f, 0, SEEK_END);
    const long end = std::ftell(f);
    std::fseek(f, start, SEEK_SET);
    if (start < 0 || end < start) {
        *pError = "the PLY file cannot be measured";
        return -1;
    }
    const bool bText = pHeader->format == "ascii";
    // Floating point, since a count near 2^64 times an item size would wrap in 64 bits: 2^62 items
    // of 4 bytes would come out as 0 and pass.
    long double least = 0;
    for (const PlyElement& e : pHeader->elements) {
        // Items without properties take no bytes, so the size test below would let any count of
        // them through.
        if (e.count && e.properties.empty()) {
            *pError = "the PLY header declares " + std::to_string(e.count) + " " + e.name + " items without properties";
            return -1;
        }
        long double each = 0;
        // A list may be empty, so only its count is certain. In binary, 8 vertices of three floats
        // and 12 faces with a uchar count need at least 8 * 12 + 12 * 1 = 108 bytes.
        for (const PlyProperty& p : e.properties) each += bText ? 2 : (p.countSize ? p.countSize : p.size);
        least += each * static_cast<long double>(e.count);
    }
    if (bText && least > 0) least -= 1;  // the last value needs no separator after it
    if (least > static_cast<long double>(end - start)) {
        std::string what;
        for (const PlyElement& e : pHeader->elements) what += (what.empty() ? "" : ", ") + std::to_string(e.count) + " " + e.name;
        char bytes[96];
        std::snprintf(bytes, sizeof bytes, " (at least %.0Lf bytes), but only %ld bytes follow it", least, end - start);
        *pError = "the PLY header declares " + what + bytes;
        return -1;
    }
    return 1;
}

}  // namespace

// Loads all the data into one buffer, settles where each triangle lies, then converts in two
// parallel passes. Vertices go first because the face pass averages their colours. On -1 pRaw may
// already be partly filled and must not be used.
int ReadFastPly(const std::string& path, const ModelLoadOptions& options, RawModel* pRaw, std::string* pError) {
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        *pError = std::string("cannot open the file: ") + std::strerror(errno);
        return -1;
    }
    PlyHeader header;
    const int r = ReadPlyHeader(f.get(), &header, pError);
    if (r <= 0) return r;
    // The layout read here: binary little-endian, vertices of float x, y, z (and
    // uchar red, green, blue), then faces of one "list uchar int|uint".
    if (header.format != "binary_little_endian" || header.elements.size() != 2 || header.elements[0].name != "vertex" ||
        header.elements[1].name != "face" || header.elements[1].properties.size() != 1)
        return 0;
    const uint64_t nVertices = header.elements[0].count;
    uint64_t nFaces = header.elements[1].count;
    // Offsets within a vertex, -1 until the property is seen. Float x, y, z followed by uchar red,
    // green, blue gives 0, 4, 8 and 12, 13, 14, with a vertexSize of 15.
    int vertexSize = 0, xyz[3] = {-1, -1, -1}, rgb[3] = {-1, -1, -1};
    for (const PlyProperty& p : header.elements[0].properties) {
        // A list would make vertices differ in size, and v * vertexSize would no longer find
        // vertex v.
        if (p.countSize) return 0;
        const char* axes[3] = {"x", "y", "z"};
        const char* channels[3] = {"red", "green", "blue"};
        for (int a = 0; a < 3; ++a) {
            if (p.name == axes[a]) {
                if (p.type != "float" && p.type != "float32") return 0;
                xyz[a] = vertexSize;
            }
            if (p.name == channels[a]) {
                if (p.size != 1) return 0;
                rgb[a] = vertexSize;
            }
        }
        // Properties of other names are not read, but they still move the offsets of those after
        // them.
        vertexSize += p.size;
    }
    const PlyProperty& list = header.elements[1].properties[0];
    if (list.countSize != 1 || (list.type != "int" && list.type != "uint" && list.type != "int32" && list.type != "uint32")) return 0;
    const int indexSize = 4;
    if (xyz[0] < 0 || xyz[1] < 0 || xyz[2] < 0) return 0;
    const bool bColors = rgb[0] >= 0 && rgb[1] >= 0 && rgb[2] >= 0;
    // A triangle is its count byte and three indices, 13 bytes.
    const uint64_t faceSize = 1 + 3 * uint64_t(indexSize);
    const long start = std::ftell(f.get());
    std::fseek(f.get(), 0, SEEK_END);
    const long end = std::ftell(f.get());
    if (start < 0 || end < start) return 0;
    // Keeps three indices per declared face within 32 bits, and the 64-bit size products below
    // from wrapping.
    if (nVertices > 0xFFFFFFF0u || nFaces > 0xFFFFFFF0u / 3) {
        *pError = "the file declares more vertices or faces than the scene can number";
        return -1;
    }
    const uint64_t have = uint64_t(end - start);
    const uint64_t cbVertices = nVertices * uint64_t(vertexSize);
    // Only one byte a face can be demanded here: the counts are not read yet, and a face of fewer
    // than three corners is shorter than 13 bytes.
    if (have < cbVertices + nFaces) {
        *pError = "the file ends before its " + std::to_string(nVertices) + " vertices and " + std::to_string(nFaces) +
                  " faces (truncated?)";
        return -1;
    }
    std::unique_ptr<char[]> data(new char[have ? have : 1]);
    // The offset is passed explicitly because the stream itself now stands at the end of the file.
    if (!ReadOnThreads(fileno(f.get()), uint64_t(start), data.get(), have, ModelThreads(options.nThreads))) {
        *pError = "the file could not be read to its end (or changed while it was read)";
        return -1;
    }
    f.reset();
    const char* pV = data.get();
    const char* pF = pV + cbVertices;
    const uint64_t cbFaces = have - cbVertices;
    // The total size alone proves nothing: a quad (17 bytes) and an edge (9) take 26 bytes, as two
    // triangles do. So each count is checked as well, and the equal size keeps those reads inside
    // the buffer.
    bool bAllTriangles = cbFaces == nFaces * faceSize;
    for (uint64_t i = 0; bAllTriangles && i < nFaces; ++i) bAllTriangles = static_cast<unsigned char>(pF[i * faceSize]) == 3;
    // Polygons: faces of different sizes, read in order and cut into fans.
    std::vector<uint32_t> polygons;
    if (!bAllTriangles) {
        uint64_t at = 0;
        for (uint64_t i = 0; i < nFaces; ++i) {
            const unsigned n = at < cbFaces ? static_cast<unsigned char>(pF[at]) : 0;
            // The whole face must fit before any of its indices is read.
            if (at >= cbFaces || at + 1 + 4ull * n > cbFaces) {
                *pError = "the file ends before its " + std::to_string(nFaces) + " faces (truncated?)";
                return -1;
            }
            uint32_t first = 0, prev = 0;
            for (unsigned k = 0; k < n; ++k) {
                uint32_t v;
                std::memcpy(&v, pF + at + 1 + 4 * k, 4);
                if (k == 0) first = v;
                // Corners 5, 6, 7, 8 become the triangles 5, 6, 7 and 5, 7, 8: each new corner
                // joins the first and the previous one.
                if (k >= 2) polygons.insert(polygons.end(), {first, prev, v});
                prev = v;
            }
            // Points and edges add no triangle and are only counted.
            if (n < 3) ++pRaw->nNonTriangles;
            at += 1 + 4ull * n;
        }
        // Bytes left over mean that the faces were not laid out as the header says.
        if (at != cbFaces) {
            *pError = "the data after the header does not match it (" + std::to_string(nVertices) + " vertices of " +
                      std::to_string(vertexSize) + " bytes and " + std::to_string(nFaces) + " faces)";
            return -1;
        }
        // From here on nFaces counts triangles, not the file's faces.
        nFaces = polygons.size() / 3;
    }

    pRaw->format = "PLY (binary)";
    const unsigned nThreads = ModelThreads(options.nThreads);
    ResizeOnThreads(pRaw->vertices, 3 * nVertices, nThreads);
    ResizeOnThreads(pRaw->indices, 3 * nFaces, nThreads);
    ResizeOnThreads(pRaw->colors, nFaces, nThreads);
    std::vector<COLORREF> vertexColors;
    ResizeOnThreads(vertexColors, bColors ? nVertices : 0, nThreads);
    std::atomic<uint64_t> nDone{0};
    const uint64_t nWork = nVertices + nFaces;
    auto report = [&](uint64_t n) {
        // The addition returns this block's own new total, so blocks finishing together report
        // different values. With 100 vertices and 200 faces, a total of 150 reports 0.5 and 50
        // triangles. The progress callback runs on whichever thread finished the block.
        const uint64_t done = nDone += n;
        if (options.progress) options.progress("reading", double(done) / double(std::max<uint64_t>(1, nWork)), done > nVertices ? done - nVertices : 0);
    };
    ParallelFor(nVertices, nThreads, [&](uint64_t b, uint64_t e) {
        for (uint64_t v = b; v < e; ++v) {
            const char* p = pV + v * vertexSize;
            // Copied bytewise because a stride such as 15 leaves floats unaligned; the file's
            // little-endian bytes are taken as they are.
            for (int a = 0; a < 3; ++a) std::memcpy(&pRaw->vertices[3 * v + a], p + xyz[a], 4);
            if (bColors) {
                // Without the unsigned cast a channel of 0x80 or more could be sign-extended and
                // spill into the other channels.
                const auto c = [&](int k) { return uint32_t(static_cast<unsigned char>(p[rgb[k]])); };
                // Red goes in the lowest byte: 255, 128, 0 becomes 0x000080FF.
                vertexColors[v] = c(0) | (c(1) << 8) | (c(2) << 16);
            }
        }
        report(e - b);
    });
    std::atomic<bool> bBadIndex{false};
    ParallelFor(nFaces, nThreads, [&](uint64_t b, uint64_t e) {
        // Kept per block, so that the shared flag is written at most once a block.
        bool bBad = false;
        for (uint64_t i = b; i < e; ++i) {
            uint32_t t[3];
            if (bAllTriangles)
                std::memcpy(t, pF + i * faceSize + 1, 12);
            else
                std::memcpy(t, &polygons[3 * i], 12);
            for (int k = 0; k < 3; ++k) {
                // A signed index of -1 reads as 0xFFFFFFFF, above any vertex count accepted
                // earlier, and is caught here too.
                bBad = bBad || t[k] >= nVertices;
                pRaw->indices[3 * i + k] = t[k];
            }
            COLORREF c = kModelDefaultColor;
            // bBad stays set for the rest of the block, so vertexColors is never read with an
            // index out of range; the default colours given instead do not matter, as the load
            // then fails.
            if (bColors && !bBad) {
                uint32_t r = 0, g = 0, bl = 0;
                for (int k = 0; k < 3; ++k) {
                    const COLORREF vc = vertexColors[t[k]];
                    r += vc & 0xFF, g += (vc >> 8) & 0xFF, bl += (vc >> 16) & 0xFF;
                }
                // Adding 1 before dividing rounds the mean to the nearest value: a sum of 254
                // gives 85, 253 gives 84, and the largest, 765, gives 255.
                c = ((r + 1) / 3) | (((g + 1) / 3) << 8) | (((bl + 1) / 3) << 16);
            }
            pRaw->colors[i] = c;
        }
        if (bBad) bBadIndex = true;
        report(e - b);
    });
    if (bBadIndex) {
        *pError = "a face refers to a vertex the file does not have";
        return -1;
    }
    return 1;
}

}  // namespace refhost
