# Packages of the installed kit (run cpack in the build folder):
#   Linux: libvantor_<version>_<arch>.deb (runtime: libraries, vantor-regsvr),
#          libvantor-dev_... (headers, CMake package, vantor.pc) and
#          libvantor-dbg_... (the .debug files),
#          libvantor-vtk-dev_... (Vantor::vtk, when VTK was found),
#          libvantor-osg-dev_... (Vantor::osg, when OpenSceneGraph was found)
#   Windows (MinGW build): Vantor-<version>-win64.zip (DLLs, vantor.tlb,
#          headers, import library, CMake package, INSTALL.txt) and
#          Vantor-<version>-win64-debug.zip
set(CPACK_PACKAGE_NAME Vantor)
set(CPACK_PACKAGE_VENDOR "Vantor")
set(CPACK_PACKAGE_CONTACT "Vantor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/packages)
set(CPACK_COMPONENTS_ALL runtime development debug)
set(CPACK_STRIP_FILES OFF)  # stripped already, with the debug information kept apart

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  set(CPACK_ARCHIVE_KIT_FILE_NAME Vantor-${PROJECT_VERSION}-win64)
  set(CPACK_ARCHIVE_DEBUG_FILE_NAME Vantor-${PROJECT_VERSION}-win64-debug)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING IGNORE)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvantor)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvantor-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libvantor (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME libvantor-dbg)
  set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
  set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "libvantor (= ${PROJECT_VERSION})")
  if(TARGET vantorvtk)
    list(APPEND CPACK_COMPONENTS_ALL vtk)
    set(CPACK_DEBIAN_VTK_PACKAGE_NAME libvantor-vtk-dev)
    set(CPACK_DEBIAN_VTK_PACKAGE_SECTION libdevel)
    set(CPACK_DEBIAN_VTK_PACKAGE_DEPENDS "libvantor-dev (= ${PROJECT_VERSION}), libvtk9-dev")
  endif()
  if(TARGET vantorosg)
    list(APPEND CPACK_COMPONENTS_ALL osg)
    set(CPACK_DEBIAN_OSG_PACKAGE_NAME libvantor-osg-dev)
    set(CPACK_DEBIAN_OSG_PACKAGE_SECTION libdevel)
    set(CPACK_DEBIAN_OSG_PACKAGE_DEPENDS "libvantor-dev (= ${PROJECT_VERSION}), libopenscenegraph-dev")
  endif()
endif()

include(CPack)
cpack_add_component_group(kit)
cpack_add_component_group(debug)
cpack_add_component(runtime DISPLAY_NAME "Vantor runtime" GROUP kit
  DESCRIPTION "The component, its libraries and its registration")
cpack_add_component(development DISPLAY_NAME "Vantor development files" GROUP kit DEPENDS runtime
  DESCRIPTION "Headers, CMake package and pkg-config file for building hosts")
if(TARGET vantorvtk)
  cpack_add_component(vtk DISPLAY_NAME "Vantor for VTK" GROUP kit DEPENDS development
    DESCRIPTION "vtkVantorInteractorStyle: Vantor's navigation as a VTK interactor style (Vantor::vtk)")
endif()
if(TARGET vantorosg)
  cpack_add_component(osg DISPLAY_NAME "Vantor for OpenSceneGraph" GROUP kit DEPENDS development
    DESCRIPTION "vantor::osg::Manipulator: Vantor's navigation as an osgGA camera manipulator (Vantor::osg)")
endif()
cpack_add_component(debug DISPLAY_NAME "Vantor debug information" GROUP debug DEPENDS runtime
  DESCRIPTION "Debug information of the stripped libraries and programs")
