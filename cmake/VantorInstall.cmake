# The host kit that `cmake --install` writes, and the packages cpack makes of it.
#
#   include/vantor/     the public headers (with the generated version.h)
#   lib/ (bin/ on Windows)  the component, the platform library (Linux), the
#                       class-registration library, Vantor.dll's import library
#   bin/vantor-regsvr   registration on Linux; bin/vantor.tlb on Windows
#   lib/cmake/Vantor/   find_package(Vantor): Vantor::vantor (headers and COM,
#                       to create the object with CoCreateInstance),
#                       Vantor::component (links the component itself),
#                       Vantor::kit (the host kit, a static library) and
#                       Vantor::regsvr (the registration program, Linux)
#   lib/pkgconfig/vantor.pc   the same as Vantor::vantor, for pkg-config;
#                       vantor-kit.pc the same as Vantor::kit
#
# Components: runtime (what runs), development (what builds a host), debug
# (the .debug files of the stripped binaries).
include(CMakePackageConfigHelpers)

set(VANTOR_SHIPPED_LIBRARIES vantor ovixcomcreate)
if(NOT WIN32)
  list(APPEND VANTOR_SHIPPED_LIBRARIES vantorplatform)
endif()
set(VANTOR_SHIPPED_PROGRAMS)
if(TARGET vantor-regsvr)
  list(APPEND VANTOR_SHIPPED_PROGRAMS vantor-regsvr)
  set_target_properties(vantor-regsvr PROPERTIES INSTALL_RPATH "$ORIGIN/${VANTOR_BIN_TO_LIB}" EXPORT_NAME regsvr)
endif()

install(TARGETS ${VANTOR_SHIPPED_LIBRARIES} vantor_host vantorkit EXPORT VantorTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
if(VANTOR_SHIPPED_PROGRAMS)
  install(TARGETS ${VANTOR_SHIPPED_PROGRAMS} EXPORT VantorTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()

vantor_split_debug_info(${VANTOR_SHIPPED_LIBRARIES})  # the programs in their own folders
if(VANTOR_SPLIT_DEBUG_INFO)
  foreach(t IN LISTS VANTOR_SHIPPED_LIBRARIES VANTOR_SHIPPED_PROGRAMS)
    get_target_property(type ${t} TYPE)
    if(WIN32 OR type STREQUAL "EXECUTABLE")
      set(dest ${CMAKE_INSTALL_BINDIR})
    else()
      set(dest ${CMAKE_INSTALL_LIBDIR})
    endif()
    install(FILES $<TARGET_FILE:${t}>.debug DESTINATION ${dest} COMPONENT debug)
  endforeach()
endif()

file(GLOB VANTOR_PUBLIC_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/vantor/*.h)
install(FILES ${VANTOR_PUBLIC_HEADERS} ${PROJECT_BINARY_DIR}/include/vantor/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantor COMPONENT development)
file(GLOB VANTOR_KIT_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/vantor/kit/*.h)
install(FILES ${VANTOR_KIT_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantor/kit COMPONENT development)

if(WIN32)
  install(FILES ${VANTOR_RES_DIR}/vantor.tlb DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/INSTALL-windows.txt.in ${PROJECT_BINARY_DIR}/INSTALL.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/INSTALL.txt DESTINATION . COMPONENT runtime)
endif()

# The CMake package.
set(VANTOR_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vantor)
install(EXPORT VantorTargets NAMESPACE Vantor:: DESTINATION ${VANTOR_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VantorConfig.cmake.in ${PROJECT_BINARY_DIR}/VantorConfig.cmake
                              INSTALL_DESTINATION ${VANTOR_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VantorConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VantorConfig.cmake ${PROJECT_BINARY_DIR}/VantorConfigVersion.cmake
        DESTINATION ${VANTOR_CMAKE_DIR} COMPONENT development)

# vantor.pc, with its prefix found from its own place, so the tree can move.
file(RELATIVE_PATH VANTOR_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" VANTOR_PC_TO_PREFIX "${VANTOR_PC_TO_PREFIX}")
if(WIN32)
  set(VANTOR_PC_LIBS "-lole32 -loleaut32 -luuid")
else()
  set(VANTOR_PC_LIBS "-L\${libdir} -lvantorplatform")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/vantor.pc.in ${PROJECT_BINARY_DIR}/vantor.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/vantor-kit.pc.in ${PROJECT_BINARY_DIR}/vantor-kit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vantor.pc ${PROJECT_BINARY_DIR}/vantor-kit.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# A project that adds Vantor with add_subdirectory keeps its own packaging.
if(PROJECT_IS_TOP_LEVEL)
  include(VantorPackage)
endif()
