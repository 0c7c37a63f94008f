// Scene pieces for the OpenSceneGraph host: triangle meshes as OSG geometry,
// and the conversion of a reference-host scene (the demo's built-in scene).
#pragma once

#include <osg/Geode>
#include <osg/ref_ptr>

#include <cstdint>
#include <string>
#include <vector>

#include "reference/Scene.h"
#include "vantor/com.h"

namespace osghost {

// How a mesh is shaded: lit by the view's headlight with face normals, or its
// flat colours exactly (for tests that classify read-back pixels by colour).
enum class Shading { Lit, Flat };

// An axis-aligned box, 12 triangles facing outward.
osg::ref_ptr<osg::Geode> MakeBox(const float* pMin, const float* pMax, COLORREF color, Shading shading);

// Every triangle of a reference-host scene with its colour (by triangle index;
// white where colors is short; one colour for all when it holds one), as
// geometries of up to 512 Ki triangles each, converted on up to 8 threads.
// Triangles do not share vertices, so each keeps its own colour and face
// normal. Each geometry gets a KdTree for fast picking when bKdTree is set.
// Throws std::bad_alloc when memory runs out.
osg::ref_ptr<osg::Geode> MakeFromScene(const refhost::CScene& scene, const std::vector<COLORREF>& colors, Shading shading,
                                       bool bKdTree = true);

// A model read by an OpenSceneGraph plugin (file extension ext, lower case)
// made to stand up for a camera whose up is +y: the plugins of z-up results
// (3DS keeps the file's z-up; the COLLADA plugin turns the file's up axis to z)
// get a turn of z to y above them; the others are returned as they are (OBJ
// read with "noRotation", PLY, STL and OpenSceneGraph's own files keep their axes).
osg::ref_ptr<osg::Node> StandUp(osg::Node* pNode, const std::string& ext);
// The same with the up axis given ('x', 'y' or 'z': --up), turned to +y.
osg::ref_ptr<osg::Node> StandUp(osg::Node* pNode, char up);
// The up axis of what the plugin for ext gives: 'z' or 'y'.
char PluginUpAxis(const std::string& ext);

}  // namespace osghost
