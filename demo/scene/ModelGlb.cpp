// Binary glTF 2.0 of triangle meshes, the common case, read on several
// threads: positions, indices and vertex colours or the material's base colour,
// through the node hierarchy. Files with more than that (compression
// extensions, sparse or external data, strips, other attribute types) are left
// to Assimp. Every offset, length, count and index is checked against the
// file before it is used.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "scene/ModelInternal.h"

namespace refhost {
namespace {

// ---- JSON -----------------------------------------------------------------------

struct JValue {
    // A default-constructed value is Null, the same type a literal null gets, so callers tell a
    // missing member by the null pointer from Get and not by the type.
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    // Also carries a Bool, as 1 or 0; GetAccessor reads "normalized" that way.
    double number = 0.0;
    std::string text;
    std::vector<JValue> items;                            // Array
    // Kept in file order and searched linearly. A repeated key is stored twice, and Get returns
    // the first one.
    std::vector<std::pair<std::string, JValue>> members;  // Object

    // Gives nullptr both for a missing key and for a value that is not an object, so lookups need
    // no type check first. The pointer goes into the tree and lasts only while the tree is
    // unchanged.
    const JValue* Get(const char* key) const {
        if (type != Object) return nullptr;
        for (const auto& m : members)
            if (m.first == key) return &m.second;
        return nullptr;
    }
    const JValue* At(uint64_t i) const { return type == Array && i < items.size() ? &items[i] : nullptr; }
};

// A small recursive-descent reader; nesting is limited so that a hostile file
// cannot exhaust the stack.
class CJsonReader {
public:
    // Keeps pointers into the caller's bytes without copying them. The text need not end in a NUL,
    // which is why every step below compares with m_end before it reads.
    CJsonReader(const char* p, size_t n) : m_p(p), m_end(p + n) {}
    bool Read(JValue* pOut) {
        // The text must be exactly one value with nothing but space after it; trailing characters
        // make the whole document invalid.
        if (!Value(pOut, 0)) return false;
        Space();
        return m_p == m_end;
    }

private:
    // The outermost value has depth 0 and each array or object adds one, so a value at depth 64 is
    // read and one at depth 65 is refused.
    static constexpr int kMaxDepth = 64;
    // A NUL counts as space too, so a chunk filled up with zero bytes still passes the end test in
    // Read.
    void Space() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r' || *m_p == '\0')) ++m_p;
    }
    // Compares the remaining length first, so memcmp cannot run past the end. Letters following
    // the word, as in "truex", are rejected by whoever expects a comma, a bracket or the end next.
    bool Literal(const char* word) {
        const size_t n = std::strlen(word);
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0) return false;
        m_p += n;
        return true;
    }
    // Expects m_p on the opening quote and leaves it after the closing one. On failure *pOut may
    // hold part of the text, which does no harm because the whole parse is given up.
    bool Str(std::string* pOut) {
        if (m_p >= m_end || *m_p != '"') return false;
        ++m_p;
        while (m_p < m_end && *m_p != '"') {
            char c = *m_p++;
            // JSON allows control characters in strings only as escapes; a raw line break inside a
            // string is an error.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') {
                if (m_p >= m_end) return false;
                const char e = *m_p++;
                switch (e) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'u':
                    // Names this reader looks for are ASCII; others only need to stay distinct.
                    if (m_end - m_p < 4) return false;
                    for (int i = 0; i < 4; ++i)
                        if (!std::isxdigit(static_cast<unsigned char>(m_p[i]))) return false;
                    pOut->append("\\u");
                    pOut->append(m_p, 4);
                    m_p += 4;
                    continue;
                case '"':
                case '\\':
                case '/': c = e; break;
                default: return false;
                }
            }
            pOut->push_back(c);
        }
        // The loop also stops at the end of the text; without a closing quote the string is cut
        // off.
        if (m_p >= m_end) return false;
        ++m_p;
        return true;
    }
    // Gathers every character that can occur in a number and then requires strtod to consume all
    // of them: "1-2" is gathered whole, strtod stops after the 1, and the number is refused.
    // "1e999" becomes infinite and fails isfinite.
    bool Num(double* pOut) {
        const char* s = m_p;
        if (m_p < m_end && *m_p == '-') ++m_p;
        const char* digits = m_p;
        while (m_p < m_end && ((*m_p >= '0' && *m_p <= '9') || *m_p == '.' || *m_p == 'e' || *m_p == 'E' || *m_p == '+' || *m_p == '-'))
            ++m_p;
        if (m_p == digits || m_p - s > 64) return false;
        // A copy, because strtod needs a terminating NUL and the JSON text has none.
        const std::string t(s, m_p);
        char* end = nullptr;
        *pOut = std::strtod(t.c_str(), &end);
        return end == t.c_str() + t.size() && std::isfinite(*pOut);
    }
    // Reads one value at m_p and calls itself for nested ones. *v must be freshly constructed,
    // since members and items are appended; after false its content is incomplete and must not be
    // used.
    bool Value(JValue* v, int depth) {
        if (depth > kMaxDepth) return false;
        Space();
        if (m_p >= m_end) return false;
        switch (*m_p) {
        case '{': {
            ++m_p;
            v->type = JValue::Object;
            Space();
            // The empty object is handled before the loop because the loop insists on a member.
            // For the same reason a comma before the closing brace fails, in Str.
            if (m_p < m_end && *m_p == '}') return ++m_p, true;
            for (;;) {
                Space();
                std::pair<std::string, JValue> m;
                if (!Str(&m.first)) return false;
                Space();
                if (m_p >= m_end || *m_p++ != ':') return false;
                if (!Value(&m.second, depth + 1)) return false;
                v->members.push_back(std::move(m));
                Space();
                if (m_p >= m_end) return false;
                if (*m_p == ',') {
                    ++m_p;
                    continue;
                }
                if (*m_p++ != '}') return false;
                return true;
            }
        }
        case '[': {
            ++m_p;
            v->type = JValue::Array;
            Space();
            if (m_p < m_end && *m_p == ']') return ++m_p, true;
            for (;;) {
                // The element is read in place. The nested call only grows vectors inside that
                // element, so the reference from back() stays valid until the next emplace_back.
                v->items.emplace_back();
                if (!Value(&v->items.back(), depth + 1)) return false;
                Space();
                if (m_p >= m_end) return false;
                if (*m_p == ',') {
                    ++m_p;
                    continue;
                }
                if (*m_p++ != ']') return false;
                return true;
            }
        }
        case '"': v->type = JValue::String; return Str(&v->text);
        case 't': v->type = JValue::Bool, v->number = 1; return Literal("true");
        case 'f': v->type = JValue::Bool, v->number = 0; return Literal("false");
        case 'n': v->type = JValue::Null; return Literal("null");
        default: v->type = JValue::Number; return Num(&v->number);
        }
    }
    const char* m_p;
    const char* m_end;
};

// ---- the file -------------------------------------------------------------------

struct FdCloser {
    // Owned: closed when the struct goes out of scope, which covers every early return of
    // ReadFastGlb. Copying an FdCloser would close the descriptor twice.
    int fd;
    ~FdCloser() {
        if (fd >= 0) close(fd);
    }
};


constexpr uint32_t kMagic = 0x46546C67u;  // "glTF"
// Chunk types, compared with words copied straight from the file, so these constants assume a
// little-endian machine, as kMagic does.
constexpr uint32_t kJsonChunk = 0x4E4F534Au;
constexpr uint32_t kBinChunk = 0x004E4942u;
// Cannot be mistaken for a value from the file, because Index refuses numbers above 1e15.
constexpr uint64_t kUnset = UINT64_MAX;

// Why a file is not read here: Leave sends it to Assimp, Damaged refuses it.
struct Refusal {
    // True makes ReadFastGlb return -1 with the reason in the error text; false makes it return 0,
    // and the reason is dropped.
    bool bDamaged;
    std::string why;
};

// A non-negative integer member (kUnset when absent); false for anything else.
bool Index(const JValue& o, const char* key, uint64_t* pOut) {
    const JValue* v = o.Get(key);
    *pOut = kUnset;
    // Absence is a success here; each caller decides whether kUnset means a default, a refusal or
    // nothing to do.
    if (!v) return true;
    // Up to 1e15 a double holds each integer exactly and the cast is well defined. 3 passes, while
    // 3.5, -1 and the string "3" are malformed.
    if (v->type != JValue::Number || v->number < 0 || v->number > 1e15 || v->number != std::floor(v->number)) return false;
    *pOut = static_cast<uint64_t>(v->number);
    return true;
}

// A view into the file's bytes, filled by GetAccessor once all checks have passed. It owns
// nothing, so the file buffer must outlive it. Element i, for i below count, starts at p + i *
// stride.
struct Accessor {
    const uint8_t* p;  // first element
    // In bytes from one element to the next; at least the size of an element, more when attributes
    // are interleaved.
    uint64_t stride;
    uint64_t count;
    uint32_t componentType;
    int nComponents;
    bool bNormalized;
};

// Bytes per component for glTF's type codes: 8-bit, 16-bit, then 32-bit integers and floats. 0
// marks an unknown code and also a missing one, which arrives as kUnset.
int ComponentSize(uint64_t type) {
    switch (type) {
    case 5120: case 5121: return 1;
    case 5122: case 5123: return 2;
    case 5125: case 5126: return 4;
    default: return 0;
    }
}

// Resolves accessor numbers to checked pointers by way of accessor, buffer view, buffer and binary
// chunk. It holds a reference to the JSON tree and a pointer into the file data, so both must
// outlive it.
class CGlb {
public:
    CGlb(const JValue& root, const uint8_t* pBin, uint64_t cbBin) : m_root(root), m_pBin(pBin), m_cbBin(cbBin) {}

    // The accessor, checked to lie within its buffer view and the file.
    bool GetAccessor(uint64_t index, Accessor* pOut, Refusal* pWhy) const {
        const JValue* accessors = m_root.Get("accessors");
        // A missing accessors array and a number beyond its end both give nullptr here, and so the
        // same refusal.
        const JValue* a = accessors ? accessors->At(index) : nullptr;
        if (!a || a->type != JValue::Object) return Damaged(pWhy, "an accessor the file does not have");
        if (a->Get("sparse")) return Leave(pWhy, "sparse accessor");
        uint64_t view, offset, count, componentType;
        if (!Index(*a, "bufferView", &view) || !Index(*a, "byteOffset", &offset) || !Index(*a, "count", &count) ||
            !Index(*a, "componentType", &componentType))
            return Damaged(pWhy, "an accessor with a malformed number");
        if (view == kUnset) return Leave(pWhy, "accessor without data");
        if (offset == kUnset) offset = 0;
        // Refusing zero here keeps count - 1 below from wrapping round, and gives Read at least
        // one vertex per primitive.
        if (count == kUnset || count == 0) return Damaged(pWhy, "an accessor without a count");
        const JValue* type = a->Get("type");
        int nComponents = 0;
        if (type && type->type == JValue::String) {
            if (type->text == "SCALAR") nComponents = 1;
            if (type->text == "VEC2") nComponents = 2;
            if (type->text == "VEC3") nComponents = 3;
            if (type->text == "VEC4") nComponents = 4;
        }
        const int cbComponent = ComponentSize(componentType);
        if (!nComponents || !cbComponent) return Leave(pWhy, "accessor of another type");
        const JValue* views = m_root.Get("bufferViews");
        const JValue* bv = views ? views->At(view) : nullptr;
        if (!bv || bv->type != JValue::Object) return Damaged(pWhy, "a buffer view the file does not have");
        uint64_t buffer, viewOffset, viewLength, stride;
        if (!Index(*bv, "buffer", &buffer) || !Index(*bv, "byteOffset", &viewOffset) || !Index(*bv, "byteLength", &viewLength) ||
            !Index(*bv, "byteStride", &stride))
            return Damaged(pWhy, "a buffer view with a malformed number");
        if (viewOffset == kUnset) viewOffset = 0;
        if (viewLength == kUnset) return Damaged(pWhy, "a buffer view without a length");
        // Only buffer 0 without a uri is the binary chunk; any other buffer has its data
        // elsewhere.
        if (buffer != 0) return Leave(pWhy, "data outside the file");
        const JValue* buffers = m_root.Get("buffers");
        const JValue* b0 = buffers ? buffers->At(0) : nullptr;
        if (!b0 || b0->type != JValue::Object) return Damaged(pWhy, "a buffer the file does not have");
        if (b0->Get("uri")) return Leave(pWhy, "data outside the file");
        uint64_t bufferLength;
        if (!Index(*b0, "byteLength", &bufferLength) || bufferLength == kUnset) return Damaged(pWhy, "a buffer without a length");
        // The chunk may be longer than the buffer, since chunks are padded to a multiple of four
        // bytes, but never shorter.
        if (!m_pBin || bufferLength > m_cbBin) return Damaged(pWhy, "the binary chunk is shorter than its buffer");
        // Written as a subtraction after viewOffset has been checked, so that the sum of two large
        // numbers cannot overflow.
        if (viewOffset > bufferLength || viewLength > bufferLength - viewOffset)
            return Damaged(pWhy, "a buffer view reaches past its buffer");
        const uint64_t cbElement = uint64_t(cbComponent) * nComponents;
        // Without byteStride the elements are packed: 12 bytes apart for three floats.
        if (stride == kUnset) stride = cbElement;
        // The stride is at least cbElement and so never zero, which the division below depends on.
        if (stride < cbElement || stride > 252 || stride % cbComponent != 0) return Damaged(pWhy, "a buffer view with an impossible stride");
        if (offset % cbComponent != 0) return Damaged(pWhy, "a misaligned accessor");
        // The last element must end within the view: offset + (count - 1) * stride + element size.
        if (offset > viewLength || count - 1 > (viewLength - offset) / stride ||
            (count - 1) * stride + cbElement > viewLength - offset)
            return Damaged(pWhy, "an accessor reaches past its buffer view");
        const JValue* normalized = a->Get("normalized");
        // The checks have shown that the last element ends within the view, the view within the
        // buffer and the buffer within the chunk. In a view of 36 bytes with offset 0, three
        // packed float triples end at 36 and pass; a fourth would end at 48 and is refused.
        pOut->p = m_pBin + viewOffset + offset;
        pOut->stride = stride;
        pOut->count = count;
        pOut->componentType = static_cast<uint32_t>(componentType);
        pOut->nComponents = nComponents;
        pOut->bNormalized = normalized && normalized->type == JValue::Bool && normalized->number != 0;
        return true;
    }

    // Returns false so that a caller can record the reason and fail in one statement. Collect and
    // MaterialColor use it too.
    static bool Damaged(Refusal* pWhy, const char* why) {
        *pWhy = {true, why};
        return false;
    }
    static bool Leave(Refusal* pWhy, const char* why) {
        *pWhy = {false, why};
        return false;
    }

private:
    const JValue& m_root;
    const uint8_t* m_pBin;
    uint64_t m_cbBin;
};

// Column-major 4 x 4, as glTF stores it.
struct Mat4 {
    // Starts as the identity; the element in a given row and column is m[column * 4 + row].
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The product a * b applies b first and then a, so Collect passes the parent as a and the node's
// own transform as b.
Mat4 Mul(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
            r.m[c * 4 + row] = s;
        }
    return r;
}

bool Numbers(const JValue* v, size_t n, float* pOut) {
    // An absent member leaves the caller's defaults in pOut and succeeds, so pOut must be filled
    // beforehand. After a failure it may be partly overwritten.
    if (!v) return true;
    if (v->type != JValue::Array || v->items.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (v->items[i].type != JValue::Number) return false;
        pOut[i] = static_cast<float>(v->items[i].number);
    }
    return true;
}

// The node's own transform: its matrix, or translation * rotation * scale.
bool LocalTransform(const JValue& node, Mat4* pOut) {
    Mat4 m;
    // A matrix takes precedence, and translation, rotation and scale are then not looked at.
    if (node.Get("matrix")) return Numbers(node.Get("matrix"), 16, pOut->m);
    float t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
    if (!Numbers(node.Get("translation"), 3, t) || !Numbers(node.Get("rotation"), 4, q) || !Numbers(node.Get("scale"), 3, s)) return false;
    // The quaternion is stored x, y, z, w. With z = w = 0.7071, a quarter turn about z, the first
    // column of r comes out as (0, 1, 0): the x axis turns onto y.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
                        2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
                        2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    // r is column-major as well. Multiplying a whole column by s[c] scales along the node's own
    // axes before the rotation.
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) m.m[c * 4 + row] = r[c * 3 + row] * s[c];
    m.m[12] = t[0], m.m[13] = t[1], m.m[14] = t[2];
    *pOut = m;
    return true;
}

// One for each visit to a node with a mesh. A mesh used by two nodes gives two instances, and its
// geometry is written out twice.
struct Instance {
    uint64_t mesh;
    Mat4 transform;
};

// Walks the node tree depth first and appends an instance, with the transform up to the scene's
// root, for each mesh on the way. On false *pWhy is set, and pOut may already hold some instances.
bool Collect(const JValue& root, uint64_t nodeIndex, const Mat4& parent, unsigned depth, std::vector<Instance>* pOut, Refusal* pWhy) {
    const JValue* nodes = root.Get("nodes");
    const JValue* node = nodes ? nodes->At(nodeIndex) : nullptr;
    if (!node || node->type != JValue::Object) return CGlb::Damaged(pWhy, "a node the file does not have");
    // No visited set is kept: a cycle simply goes deeper until this test ends it.
    if (depth > 256) return CGlb::Damaged(pWhy, "nodes nested too deeply (or in a cycle)");
    Mat4 local;
    if (!LocalTransform(*node, &local)) return CGlb::Damaged(pWhy, "a node with a malformed transform");
    const Mat4 t = Mul(parent, local);
    uint64_t mesh;
    if (!Index(*node, "mesh", &mesh)) return CGlb::Damaged(pWhy, "a node with a malformed mesh number");
    // The mesh number is only recorded here; Read checks that the mesh exists.
    if (mesh != kUnset) pOut->push_back({mesh, t});
    // Children may be shared, so a small file can multiply its instances: when each node lists the
    // next one twice, 20 levels already give 1,048,576.
    if (pOut->size() > 1000000) return CGlb::Leave(pWhy, "more mesh instances than this reader takes");
    if (const JValue* children = node->Get("children")) {
        if (children->type != JValue::Array) return CGlb::Damaged(pWhy, "a node with malformed children");
        for (const JValue& c : children->items) {
            if (c.type != JValue::Number || c.number < 0 || c.number != std::floor(c.number))
                return CGlb::Damaged(pWhy, "a node with malformed children");
            if (!Collect(root, static_cast<uint64_t>(c.number), t, depth + 1, pOut, pWhy)) return false;
        }
    }
    return true;
}

inline uint32_t Channel(float v) {
    // Written as a negated comparison because every comparison with NaN is false; the cast below
    // then gets only numbers from 0.5 to 255.5.
    if (!(v > 0.0f)) return 0;  // NaN too
    // Clamps at 1 and rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint32_t>(std::min(1.0f, v) * 255.0f + 0.5f);
}

// Component c of element i as a float (normalized integers to 0..1).
inline float ReadFloat(const Accessor& a, uint64_t i, int c) {
    // The index i is not checked here; Read has already held it against the number of positions,
    // which equals the number of colours.
    const uint8_t* p = a.p + i * a.stride;
    switch (a.componentType) {
    case 5126: {
        float f;
        // Copied with memcpy because nothing guarantees that the address is aligned for a float.
        std::memcpy(&f, p + 4 * c, 4);
        return f;
    }
    case 5121: return p[c] / 255.0f;
    case 5123: {
        uint16_t u;
        std::memcpy(&u, p + 2 * c, 2);
        return u / 65535.0f;
    }
    // Not reached for colours Read accepts: it admits only floats and normalized 8-bit or 16-bit
    // integers.
    default: return 0.0f;
    }
}

inline uint32_t ReadIndex(const Accessor& a, uint64_t i) {
    const uint8_t* p = a.p + i * a.stride;
    switch (a.componentType) {
    case 5121: return p[0];
    case 5123: {
        uint16_t u;
        std::memcpy(&u, p, 2);
        return u;
    }
    // The 32-bit type, the only one left after Read has checked componentType.
    default: {
        uint32_t u;
        std::memcpy(&u, p, 4);
        return u;
    }
    }
}

// One primitive of one instance, fully checked, with its place in the output. Read gathers all of
// them first, so that the arrays can be sized once and then filled in parallel.
struct Primitive {
    Accessor position, indices, color;
    bool bIndexed, bColored;
    // Used for every face when bColored is false.
    COLORREF material;
    Mat4 transform;
    // Running totals over the earlier primitives. They give each primitive its own range of the
    // output arrays, so threads write without locks.
    uint64_t firstVertex, firstFace, nFaces;
};

// Reports failure through *pOk, because every COLORREF is a possible colour; the returned 0 means
// nothing then.
COLORREF MaterialColor(const JValue& root, uint64_t material, Refusal* pWhy, bool* pOk) {
    *pOk = true;
    if (material == kUnset) return kModelDefaultColor;
    const JValue* materials = root.Get("materials");
    const JValue* m = materials ? materials->At(material) : nullptr;
    if (!m || m->type != JValue::Object) {
        *pOk = CGlb::Damaged(pWhy, "a material the file does not have");
        return 0;
    }
    // glTF's default base colour is white, so a material without a factor gives white, whereas a
    // primitive without any material gets kModelDefaultColor.
    float c[4] = {1, 1, 1, 1};
    const JValue* pbr = m->Get("pbrMetallicRoughness");
    if (pbr && !Numbers(pbr->Get("baseColorFactor"), 4, c)) {
        *pOk = CGlb::Damaged(pWhy, "a material with a malformed colour");
        return 0;
    }
    // Red goes in the lowest byte and alpha is dropped: (1, 0.5, 0) becomes 255 | 128 << 8, or
    // 0x0080FF.
    return Channel(c[0]) | (Channel(c[1]) << 8) | (Channel(c[2]) << 16);
}

// These two do what CGlb's functions of the same names do, but return the result codes of Read.
int Damaged(Refusal* pWhy, const char* why) {
    *pWhy = {true, why};
    return -1;
}
int Leave(Refusal* pWhy, const char* why) {
    *pWhy = {false, why};
    return 0;
}

// 1 read, 0 left to Assimp, -1 damaged (*pWhy says why either way).
int Read(const JValue& root, const uint8_t* pBin, uint64_t cbBin, const ModelLoadOptions& options, RawModel* pRaw, Refusal* pWhy) {
    if (root.type != JValue::Object) return Damaged(pWhy, "the JSON chunk is not an object");
    // Only required extensions matter. Those a file merely uses are ignored, as glTF lets a reader
    // do.
    if (const JValue* req = root.Get("extensionsRequired"))
        if (req->type != JValue::Array || !req->items.empty()) return Leave(pWhy, "required extensions");
    const JValue* scenes = root.Get("scenes");
    uint64_t sceneIndex;
    if (!Index(root, "scene", &sceneIndex)) return Damaged(pWhy, "a malformed scene number");
    // Without a default scene the first one is read.
    if (sceneIndex == kUnset) sceneIndex = 0;
    const JValue* scene = scenes ? scenes->At(sceneIndex) : nullptr;
    if (!scene || scene->type != JValue::Object) return Leave(pWhy, "no scene");
    std::vector<Instance> instances;
    if (const JValue* roots = scene->Get("nodes")) {
        if (roots->type != JValue::Array) return Damaged(pWhy, "a scene with malformed nodes");
        for (const JValue& r : roots->items) {
            if (r.type != JValue::Number || r.number < 0 || r.number != std::floor(r.number))
                return Damaged(pWhy, "a scene with malformed nodes");
            // Collect returns only a bool; whether the file is damaged or left to Assimp has to be
            // taken from *pWhy.
            if (!Collect(root, static_cast<uint64_t>(r.number), Mat4(), 0, &instances, pWhy)) return pWhy->bDamaged ? -1 : 0;
        }
    }
    const CGlb glb(root, pBin, cbBin);
    const JValue* meshes = root.Get("meshes");
    std::vector<Primitive> prims;
    uint64_t nVertices = 0, nFaces = 0;
    for (const Instance& in : instances) {
        const JValue* mesh = meshes ? meshes->At(in.mesh) : nullptr;
        if (!mesh || mesh->type != JValue::Object) return Damaged(pWhy, "a mesh the file does not have");
        const JValue* primitives = mesh->Get("primitives");
        if (!primitives || primitives->type != JValue::Array) return Damaged(pWhy, "a mesh without primitives");
        for (const JValue& p : primitives->items) {
            if (p.type != JValue::Object) return Damaged(pWhy, "a malformed primitive");
            uint64_t mode, indices, material, position = kUnset, color = kUnset;
            if (!Index(p, "mode", &mode) || !Index(p, "indices", &indices) || !Index(p, "material", &material))
                return Damaged(pWhy, "a primitive with a malformed number");
            // Mode 4 is a triangle list, which is also glTF's default when the member is absent.
            if (mode != kUnset && mode != 4) return Leave(pWhy, "points, lines or strips");
            if (p.Get("targets")) return Leave(pWhy, "morph targets");
            const JValue* attributes = p.Get("attributes");
            if (!attributes || !Index(*attributes, "POSITION", &position) || !Index(*attributes, "COLOR_0", &color))
                return Damaged(pWhy, "a primitive with malformed attributes");
            if (position == kUnset) return Leave(pWhy, "a primitive without positions");
            // Value-initialised, so the accessors of an unindexed or uncoloured primitive are zero
            // and not indeterminate.
            Primitive pr{};
            pr.transform = in.transform;
            if (!glb.GetAccessor(position, &pr.position, pWhy)) return pWhy->bDamaged ? -1 : 0;
            if (pr.position.componentType != 5126 || pr.position.nComponents != 3) return Leave(pWhy, "positions not of floats");
            pr.bIndexed = indices != kUnset;
            if (pr.bIndexed) {
                if (!glb.GetAccessor(indices, &pr.indices, pWhy)) return pWhy->bDamaged ? -1 : 0;
                if (pr.indices.nComponents != 1 || (pr.indices.componentType != 5121 && pr.indices.componentType != 5123 &&
                                                    pr.indices.componentType != 5125))
                    return Damaged(pWhy, "indices of a type glTF does not allow");
            }
            // Without indices, each three consecutive positions form a triangle.
            const uint64_t nCorners = pr.bIndexed ? pr.indices.count : pr.position.count;
            if (nCorners % 3 != 0) return Damaged(pWhy, "a triangle list whose length is not a multiple of 3");
            pr.bColored = color != kUnset;
            if (pr.bColored) {
                if (!glb.GetAccessor(color, &pr.color, pWhy)) return pWhy->bDamaged ? -1 : 0;
                const bool bFloat = pr.color.componentType == 5126;
                // Integers must be marked as normalized, since ReadFloat divides by 255 or 65535
                // without looking at the flag.
                const bool bUnorm = (pr.color.componentType == 5121 || pr.color.componentType == 5123) && pr.color.bNormalized;
                if ((!bFloat && !bUnorm) || pr.color.nComponents < 3) return Leave(pWhy, "colours of another type");
                // The filling loop checks an index against the position count only; equal counts
                // make that check hold for the colours too.
                if (pr.color.count != pr.position.count) return Damaged(pWhy, "colours and positions of different counts");
            }
            bool ok;
            pr.material = MaterialColor(root, material, pWhy, &ok);
            if (!ok) return -1;
            // If the first primitive has 8 vertices and 12 faces, the second starts at vertex 8
            // and face 12, and its index 3 is written as 11.
            pr.firstVertex = nVertices;
            pr.firstFace = nFaces;
            pr.nFaces = nCorners / 3;
            nVertices += pr.position.count;
            nFaces += pr.nFaces;
            // Tested after each addition, so the totals cannot wrap. It keeps every vertex number,
            // and the count of 3 * nFaces indices, within 32 bits.
            if (nVertices > 0xFFFFFFF0u || nFaces > 0xFFFFFFF0u / 3)
                return Damaged(pWhy, "more vertices or faces than the scene can number");
            prims.push_back(pr);
        }
    }
    const unsigned nThreads = ModelThreads(options.nThreads);
    // All arrays get their final size before the loops start; a later resize could move memory
    // that the threads are writing to.
    ResizeOnThreads(pRaw->vertices, 3 * nVertices, nThreads);
    ResizeOnThreads(pRaw->indices, 3 * nFaces, nThreads);
    ResizeOnThreads(pRaw->colors, nFaces, nThreads);
    pRaw->format = "glTF 2.0 (binary)";
    pRaw->cUp = 'y';
    // Set by any worker and read after the last loop. A bad index does not stop the work; the
    // finished model is discarded instead.
    std::atomic<bool> bBadIndex{false};
    uint64_t nDone = 0;
    for (const Primitive& pr : prims) {
        const float* m = pr.transform.m;
        ParallelFor(pr.position.count, nThreads, [&](uint64_t b, uint64_t e) {
            for (uint64_t v = b; v < e; ++v) {
                float p[3];
                std::memcpy(p, pr.position.p + v * pr.position.stride, 12);
                float* out = &pRaw->vertices[3 * (pr.firstVertex + v)];
                // Applies the three upper rows of the column-major matrix with w taken as 1; m[12]
                // to m[14] are the translation.
                for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
            }
        });
        const uint64_t nV = pr.position.count;
        ParallelFor(pr.nFaces, nThreads, [&](uint64_t b, uint64_t e) {
            // Kept local and passed on once at the end of the range, so threads do not contend for
            // the shared flag in the inner loop.
            bool bBad = false;
            for (uint64_t f = b; f < e; ++f) {
                uint32_t c[3];
                for (int k = 0; k < 3; ++k) {
                    c[k] = pr.bIndexed ? ReadIndex(pr.indices, 3 * f + k) : static_cast<uint32_t>(3 * f + k);
                    // The index is replaced by 0 because the colour lookup below still uses it.
                    // Vertex 0 exists, as GetAccessor refuses empty accessors.
                    if (c[k] >= nV) bBad = true, c[k] = 0;
                }
                uint32_t* out = &pRaw->indices[3 * (pr.firstFace + f)];
                for (int k = 0; k < 3; ++k) out[k] = static_cast<uint32_t>(pr.firstVertex + c[k]);
                if (pr.bColored) {
                    // The model keeps one colour per face, so the three corners are averaged as
                    // floats and rounded once. Red values of 1, 0 and 0 give a third, stored as
                    // 85.
                    float rgb[3];
                    for (int a = 0; a < 3; ++a)
                        rgb[a] = (ReadFloat(pr.color, c[0], a) + ReadFloat(pr.color, c[1], a) + ReadFloat(pr.color, c[2], a)) / 3;
                    pRaw->colors[pr.firstFace + f] = Channel(rgb[0]) | (Channel(rgb[1]) << 8) | (Channel(rgb[2]) << 16);
                } else {
                    pRaw->colors[pr.firstFace + f] = pr.material;
                }
            }
            if (bBad) bBadIndex = true;
        });
        nDone += pr.nFaces;
        // Called between the parallel loops, on the thread that runs Read, so the callback need
        // not cope with calls from the workers of these loops.
        if (options.progress) options.progress("reading", nFaces ? double(nDone) / double(nFaces) : 1.0, nDone);
    }
    if (bBadIndex) return Damaged(pWhy, "a face refers to a vertex its mesh does not have");
    return 1;
}

}  // namespace

// Returns 1 with *pRaw filled, 0 when the file should go to Assimp, or -1 with *pError set. *pRaw
// changes only on 1. The order is header, whole file, chunks, JSON, then geometry, each step
// relying on the sizes checked before it.
int ReadFastGlb(const std::string& path, const ModelLoadOptions& options, RawModel* pRaw, std::string* pError) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *pError = std::string("cannot open the file: ") + std::strerror(errno);
        return -1;
    }
    const FdCloser closer{fd};
    struct stat st;
    uint32_t header[3];
    // A file that is too short or begins differently is simply not this format, so it yields 0 and
    // no error. pread leaves the file position alone.
    if (fstat(fd, &st) != 0 || pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) || header[0] != kMagic) return 0;
    const std::string prefix = "not a readable glTF 2.0 (binary) file: ";
    const uint64_t cbFile = static_cast<uint64_t>(st.st_size);
    if (header[1] != 2) return 0;  // another version: Assimp says what it makes of it
    // The header's length has 32 bits, so a file of 4 GiB or more can never match and is refused
    // here.
    if (header[2] != cbFile) {
        *pError = prefix + "its header gives a length of " + std::to_string(header[2]) + " bytes, the file has " + std::to_string(cbFile);
        return -1;
    }
    // Uninitialised: the threads reading the file are the first to touch it.
    const std::unique_ptr<uint8_t[]> data(new uint8_t[cbFile]);
    const uint8_t* file = data.get();
    if (!ReadOnThreads(fd, 0, data.get(), cbFile, ModelThreads(options.nThreads))) {
        *pError = prefix + "the file changed while it was read";
        return -1;
    }
    // The header was judged before the bulk read. Comparing it again makes sure that the version
    // and length tested are those of the bytes now in memory.
    if (std::memcmp(file, header, sizeof header) != 0) {
        *pError = prefix + "the file changed while it was read";
        return -1;
    }
    // Chunks: the JSON first, then at most one binary chunk.
    const uint8_t* pJson = nullptr;
    const uint8_t* pBin = nullptr;
    uint64_t cbJson = 0, cbBin = 0;
    // Chunks begin after the 12-byte header. Each has a length and a type of four bytes each,
    // followed by its data.
    for (uint64_t at = 12; at < cbFile;) {
        uint32_t chunk[2];
        if (cbFile - at < 8) {
            *pError = prefix + "a chunk header is cut off";
            return -1;
        }
        std::memcpy(chunk, file + at, 8);
        // Compared with what is left after the 8-byte chunk header, which the test above has shown
        // to be there, so the subtraction cannot wrap.
        if (chunk[0] > cbFile - at - 8) {
            *pError = prefix + "a chunk reaches past the end of the file";
            return -1;
        }
        if (at == 12 && chunk[1] != kJsonChunk) {
            *pError = prefix + "the first chunk is not the JSON chunk";
            return -1;
        }
        // Only the chunk at offset 12 is taken as JSON. Later chunks of other types, and a second
        // binary chunk, are stepped over.
        if (at == 12) {
            pJson = file + at + 8, cbJson = chunk[0];
        } else if (chunk[1] == kBinChunk && !pBin) {
            pBin = file + at + 8, cbBin = chunk[0];
        }
        // Widened to 64 bits before adding, so a length near 4 GiB cannot wrap and send the loop
        // backwards.
        at += 8 + uint64_t(chunk[0]);
    }
    // Happens when the file is nothing but its 12-byte header, as the loop then never runs.
    if (!pJson) {
        *pError = prefix + "no JSON chunk";
        return -1;
    }
    JValue root;
    if (!CJsonReader(reinterpret_cast<const char*>(pJson), cbJson).Read(&root)) {
        *pError = prefix + "its JSON chunk is malformed";
        return -1;
    }
    // Filled apart from *pRaw, so a file that fails or is left halfway hands no partial model to
    // the caller. The accessors point into data, which lives until this function returns.
    RawModel raw;
    Refusal why{false, ""};
    const int r = Read(root, pBin, cbBin, options, &raw, &why);
    if (r < 0) {
        *pError = prefix + why.why;
        return -1;
    }
    if (r == 0) return 0;
    *pRaw = std::move(raw);
    return 1;
}

}  // namespace refhost
