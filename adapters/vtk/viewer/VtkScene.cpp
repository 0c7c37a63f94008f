/*
 * Copies a reference scene into one VTK poly data, triangle by triangle, with no point shared
 * between triangles. The corner floats are written straight into VTK's array, then offsets and
 * connectivity describe the cells over them, and colours, when given, become cell scalars. An
 * allocation that throws on the way ends in a null result.
 */
#include "VtkScene.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkPoints.h>
#include <vtkUnsignedCharArray.h>

#include <new>

namespace vtkhost {

vtkSmartPointer<vtkPolyData> SceneToPolyData(const refhost::CScene& scene, const std::vector<COLORREF>* pColors) {
    try {
        const vtkIdType n = scene.TriangleCount();
        vtkNew<vtkFloatArray> coords;
        coords->SetNumberOfComponents(3);
        coords->SetNumberOfTuples(3 * n);
        float* p = coords->GetPointer(0);
        // A triangle fills nine floats, three corners of x, y and z, so triangle 2 starts at p +
        // 18.
        for (vtkIdType i = 0; i < n; ++i) scene.GetTriangle(static_cast<uint32_t>(i), p + 9 * i);
        vtkNew<vtkPoints> points;
        points->SetData(coords);
        // Cells as offsets and connectivity: triangle i is points 3i, 3i + 1, 3i + 2.
        vtkNew<vtkIdTypeArray> offsets, connectivity;
        // One offset more than cells, since the last one closes the last cell: two triangles give
        // 0, 3, 6.
        offsets->SetNumberOfValues(n + 1);
        connectivity->SetNumberOfValues(3 * n);
        for (vtkIdType i = 0; i <= n; ++i) offsets->SetValue(i, 3 * i);
        for (vtkIdType i = 0; i < 3 * n; ++i) connectivity->SetValue(i, i);
        vtkNew<vtkCellArray> polys;
        polys->SetData(offsets, connectivity);
        auto data = vtkSmartPointer<vtkPolyData>::New();
        data->SetPoints(points);
        data->SetPolys(polys);
        // A colour list of another length is ignored, and the mesh comes back without scalars.
        if (pColors && static_cast<vtkIdType>(pColors->size()) == n) {
            vtkNew<vtkUnsignedCharArray> rgb;
            rgb->SetName("colors");
            rgb->SetNumberOfComponents(3);
            rgb->SetNumberOfTuples(n);
            unsigned char* c = rgb->GetPointer(0);
            for (vtkIdType i = 0; i < n; ++i) {
                const COLORREF v = (*pColors)[static_cast<size_t>(i)];
                // COLORREF holds red in its low byte: 0x00302010 becomes 0x10, 0x20, 0x30.
                c[3 * i] = static_cast<unsigned char>(v & 0xff);
                c[3 * i + 1] = static_cast<unsigned char>((v >> 8) & 0xff);
                c[3 * i + 2] = static_cast<unsigned char>((v >> 16) & 0xff);
            }
            data->GetCellData()->SetScalars(rgb);
        }
        return data;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace vtkhost
