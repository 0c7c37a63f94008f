// Model files through Assimp: every mesh of every node, with the node's
// transform, as triangles with one colour each.
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>

#include "scene/ModelInternal.h"

namespace refhost {
namespace {

// Passes Assimp's progress on as the "reading" phase. It keeps a reference, so the options must
// outlive the importer that owns it.
class CProgressRelay final : public Assimp::ProgressHandler {
public:
    explicit CProgressRelay(const ModelLoadOptions& o) : m_o(o) {}
    bool Update(float percentage) override {
        if (m_o.progress && percentage >= 0.0f) m_o.progress("reading", std::min(1.0f, percentage), 0);
        // Returning false would ask Assimp to abort the import.
        return true;
    }

private:
    const ModelLoadOptions& m_o;
};

inline uint32_t Channel(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    // Clamps, then rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint32_t>(std::min(1.0f, v) * 255.0f + 0.5f);
}
// COLORREF keeps red in the low byte: (1, 0.5, 0) becomes 0x0080FF.
inline COLORREF ToColor(float r, float g, float b) { return Channel(r) | (Channel(g) << 8) | (Channel(b) << 16); }

COLORREF MaterialColor(const aiMaterial* m) {
    if (!m) return kModelDefaultColor;
    aiString name;
    // The readers' stand-in for a file without materials.
    if (m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS && std::strcmp(name.C_Str(), AI_DEFAULT_MATERIAL_NAME) == 0)
        return kModelDefaultColor;
    aiColor4D c;
    // Base colour, which physically based materials carry, wins over the diffuse colour.
    if (m->Get(AI_MATKEY_BASE_COLOR, c) == AI_SUCCESS || m->Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS)
        return ToColor(c.r, c.g, c.b);
    return kModelDefaultColor;
}

// One placement of a mesh by a node. A mesh used by two nodes gets two instances, each with its
// own vertices and faces in the output. The mesh pointer belongs to the importer's scene and is
// valid only while that lives.
struct Instance {
    const aiMesh* mesh;
    aiMatrix4x4 transform;
    uint64_t firstVertex, firstFace;
    uint64_t nFaces;  // triangles of the mesh
};

// The scene index of a mesh's vertex; out of range (refused later) for an index past the mesh's vertices.
inline uint32_t Index(const Instance& in, unsigned i) {
    // The sum fits in 32 bits because ReadWithAssimp refuses larger vertex totals before it calls
    // this.
    return i < in.mesh->mNumVertices ? static_cast<uint32_t>(in.firstVertex + i) : UINT32_MAX;
}

// Walks the node tree depth first and appends an instance for each valid mesh reference. The
// offsets and face count stay 0 until ReadWithAssimp fills them in.
void Collect(const aiScene* s, const aiNode* node, const aiMatrix4x4& parent, std::vector<Instance>& out, unsigned depth) {
    // The depth limit bounds the recursion on a file with extremely deep nesting; nodes below it
    // are left out.
    if (!node || depth > 256) return;
    // Parent on the left: a vertex goes through its own node's transform first, then through the
    // ancestors'.
    const aiMatrix4x4 t = parent * node->mTransformation;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        if (node->mMeshes[i] >= s->mNumMeshes) continue;
        out.push_back({s->mMeshes[node->mMeshes[i]], t, 0, 0, 0});
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i) Collect(s, node->mChildren[i], t, out, depth + 1);
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values, which a plain char may hold for non-ASCII bytes.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string FormatName(const std::string& ext) {
    if (ext == "gltf") return "glTF 2.0";
    if (ext == "glb") return "glTF 2.0 (binary)";
    if (ext == "obj") return "OBJ";
    if (ext == "ply") return "PLY";
    if (ext == "stl") return "STL";
    if (ext == "fbx") return "FBX";
    if (ext == "3ds") return "3DS";
    if (ext == "dae" || ext == "zae") return "COLLADA";
    if (ext == "ase") return "3DS ASCII (ASE)";
    if (ext == "blend") return "Blender";
    return ext.empty() ? "model" : ext;
}

// Assimp's messages can run over several lines; the first says what failed.
std::string OneLine(std::string s) {
    const size_t nl = s.find_first_of("\r\n");
    if (nl != std::string::npos) s.resize(nl);
    while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s;
}

}  // namespace

bool ReadWithAssimp(const std::string& path, const ModelLoadOptions& options, RawModel* pRaw, std::string* pError) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    const std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : Lower(path.substr(dot + 1));
    Assimp::Importer importer;
    // The importer owns and deletes its progress handler.
    importer.SetProgressHandler(new CProgressRelay(options));
    // Validation first: indices past their mesh's vertices and the like are refused before
    // triangulation would read through them.
    const aiScene* s = importer.ReadFile(path, aiProcess_ValidateDataStructure | aiProcess_Triangulate);
    const std::string message = importer.GetErrorString();
    // Validation refuses a mesh without faces (points only) as a damaged file.
    if (!s && (message.find("No meshes") != std::string::npos || message.find("contains no faces") != std::string::npos)) {
        *pError = "the model has no faces";
        return false;
    }
    if (!s || !s->mRootNode) {
        if (!importer.IsExtensionSupported("." + ext))
            *pError = "not a model file this demo reads (" + (ext.empty() ? std::string("no extension") : "." + ext) +
                      "; it reads glTF, OBJ, PLY, STL, FBX, 3DS, COLLADA and the other formats of Assimp)";
        else
            *pError = "not a readable " + FormatName(ext) + " file: " + OneLine(message);
        return false;
    }
    pRaw->format = FormatName(ext);

    // FBX names its up axis; glTF is y-up by definition; the COLLADA reader
    // turns the file's up_axis to y itself (y when the file names none).
    if (ext == "fbx" && s->mMetaData) {
        // FBX names its unit as a number of centimetres.
        double dUnit = 0.0;
        float fUnit = 0.0f;
        if (!s->mMetaData->Get("UnitScaleFactor", dUnit) && s->mMetaData->Get("UnitScaleFactor", fUnit)) dUnit = fUnit;
        const struct {
            double cm;
            const char* name;
        } kUnits[] = {{0.1, "mm"}, {1.0, "cm"}, {2.54, "in"}, {30.48, "ft"}, {100.0, "m"}, {100000.0, "km"}};
        for (const auto& u : kUnits)
            if (std::fabs(dUnit - u.cm) <= 1e-6 * u.cm) pRaw->units = u.name;
        int32_t axis = 1, sign = 1;
        if (s->mMetaData->Get("UpAxis", axis)) {
            s->mMetaData->Get("UpAxisSign", sign);
            if (axis >= 0 && axis <= 2) pRaw->cUp = static_cast<char>((sign < 0 ? 'X' : 'x') + axis);
        }
    } else if (ext == "gltf" || ext == "glb") {
        pRaw->cUp = 'y';
    } else if (ext == "dae" || ext == "zae") {
        pRaw->cTurnedByReader = 'y';
        // The reader scales the file's unit to COLLADA's own, the metre.
        pRaw->units = "m";
    } else if (ext == "3ds" || ext == "ase") {
        // 3DS and its text form are z-up; their reader turns the scene to y-up
        // (a root node turned about x), so it is not turned again here.
        pRaw->cTurnedByReader = 'z';
    } else if (ext == "blend") {
        // Blender is z-up and its reader keeps the file's axes.
        pRaw->cUp = 'z';
    }

    std::vector<Instance> instances;
    Collect(s, s->mRootNode, aiMatrix4x4(), instances, 0);
    uint64_t nVertices = 0, nFaces = 0;
    for (Instance& in : instances) {
        in.firstVertex = nVertices;
        in.firstFace = nFaces;
        uint64_t n = 0;
        for (unsigned f = 0; f < in.mesh->mNumFaces; ++f) n += in.mesh->mFaces[f].mNumIndices == 3;
        pRaw->nNonTriangles += in.mesh->mNumFaces - n;
        in.nFaces = n;
        nVertices += in.mesh->mNumVertices;
        nFaces += n;
    }
    if (nVertices > 0xFFFFFFF0u) {
        *pError = "the model has more vertices than the scene can number";
        return false;
    }
    pRaw->vertices.resize(3 * nVertices);
    pRaw->indices.resize(3 * nFaces);
    pRaw->colors.resize(nFaces);

    const unsigned nThreads = ModelThreads(options.nThreads);
    std::atomic<uint64_t> nDone{0};
    for (const Instance& in : instances) {
        const aiMesh* m = in.mesh;
        const aiMatrix4x4 t = in.transform;
        ParallelFor(m->mNumVertices, nThreads, [&](uint64_t b, uint64_t e) {
            for (uint64_t v = b; v < e; ++v) {
                const aiVector3D p = t * m->mVertices[v];
                float* out = &pRaw->vertices[3 * (in.firstVertex + v)];
                out[0] = p.x, out[1] = p.y, out[2] = p.z;
            }
        });
        const COLORREF material = m->mMaterialIndex < s->mNumMaterials ? MaterialColor(s->mMaterials[m->mMaterialIndex]) : kModelDefaultColor;
        const aiColor4D* vc = m->HasVertexColors(0) ? m->mColors[0] : nullptr;
        uint64_t face = in.firstFace;
        // Faces that are not triangles (points and lines left in a mixed mesh) are skipped.
        if (in.nFaces == m->mNumFaces) {
            ParallelFor(m->mNumFaces, nThreads, [&](uint64_t b, uint64_t e) {
                for (uint64_t f = b; f < e; ++f) {
                    const aiFace& fc = m->mFaces[f];
                    uint32_t* out = &pRaw->indices[3 * (in.firstFace + f)];
                    for (int k = 0; k < 3; ++k) out[k] = Index(in, fc.mIndices[k]);
                    if (vc && out[0] != UINT32_MAX && out[1] != UINT32_MAX && out[2] != UINT32_MAX) {
                        const aiColor4D& a = vc[fc.mIndices[0]];
                        const aiColor4D& b2 = vc[fc.mIndices[1]];
                        const aiColor4D& c = vc[fc.mIndices[2]];
                        pRaw->colors[in.firstFace + f] = ToColor((a.r + b2.r + c.r) / 3, (a.g + b2.g + c.g) / 3, (a.b + b2.b + c.b) / 3);
                    } else {
                        pRaw->colors[in.firstFace + f] = material;
                    }
                }
            });
        } else {
            for (unsigned f = 0; f < m->mNumFaces; ++f) {
                const aiFace& fc = m->mFaces[f];
                if (fc.mNumIndices != 3) continue;
                uint32_t* out = &pRaw->indices[3 * face];
                for (int k = 0; k < 3; ++k) out[k] = Index(in, fc.mIndices[k]);
                pRaw->colors[face] = material;
                ++face;
            }
        }
        nDone += in.nFaces;
        if (options.progress) options.progress("converting", nFaces ? double(nDone) / double(nFaces) : 1.0, nDone);
    }
    return true;
}

}  // namespace refhost
