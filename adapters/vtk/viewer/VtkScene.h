// The reference host's triangles as VTK poly data, for vantor-vtkviewer (the
// built-in scene, the models VTK has no reader for) and the tests that put the
// same scene in both hosts.
#pragma once

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <vector>

#include "reference/Scene.h"

namespace vtkhost {

// Every triangle of the scene with its own three points; with colours (one
// COLORREF a triangle, as many as triangles) as the cells' RGB scalars.
// Null when memory runs out.
vtkSmartPointer<vtkPolyData> SceneToPolyData(const refhost::CScene& scene, const std::vector<COLORREF>* pColors);

}  // namespace vtkhost
