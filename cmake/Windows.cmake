# The Windows build (MinGW-w64): Vantor.dll with its exports, resources and type
# library, OvixComCreate.dll, and GoogleTest built for the target. Included from
# the top-level CMakeLists.txt once the vantor and ovixcomcreate targets exist.

# Programs and DLLs side by side, so a test program finds the DLLs it loads.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set_target_properties(vantor ovixcomcreate PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# The system IDL files and stdole2.tlb that the type library imports (Debian's libwine-dev and wine64).
set(VANTOR_IDL_INCLUDE_DIR /usr/include/wine/wine/windows CACHE PATH "Folder of unknwn.idl and oaidl.idl")
set(VANTOR_TLB_LIBRARY_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows CACHE PATH "Folder of stdole2.tlb")
find_program(VANTOR_WIDL widl REQUIRED)
if(NOT EXISTS ${VANTOR_IDL_INCLUDE_DIR}/oaidl.idl)
  message(FATAL_ERROR "oaidl.idl not found in ${VANTOR_IDL_INCLUDE_DIR}: install libwine-dev or set VANTOR_IDL_INCLUDE_DIR")
endif()
if(NOT EXISTS ${VANTOR_TLB_LIBRARY_DIR}/stdole2.tlb)
  message(FATAL_ERROR "stdole2.tlb not found in ${VANTOR_TLB_LIBRARY_DIR}: install wine64 or set VANTOR_TLB_LIBRARY_DIR")
endif()

set(VANTOR_SERVER_DIR ${PROJECT_SOURCE_DIR}/src/server)
set(VANTOR_RES_DIR ${PROJECT_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${VANTOR_RES_DIR})

add_custom_command(
  OUTPUT ${VANTOR_RES_DIR}/vantor.tlb
  COMMAND ${VANTOR_WIDL} --win64 -t -I ${VANTOR_IDL_INCLUDE_DIR} -L ${VANTOR_TLB_LIBRARY_DIR}
          -o ${VANTOR_RES_DIR}/vantor.tlb ${VANTOR_SERVER_DIR}/vantor.idl
  DEPENDS ${VANTOR_SERVER_DIR}/vantor.idl
  COMMENT "Compiling the type library vantor.tlb"
  VERBATIM)

# The resource script is compiled here rather than as an RC source of the target,
# so that the C++ warning flags never reach windres and its inputs are tracked.
add_custom_command(
  OUTPUT ${VANTOR_RES_DIR}/Vantor.res.obj
  COMMAND ${CMAKE_RC_COMPILER} -I ${VANTOR_SERVER_DIR} -I ${VANTOR_RES_DIR} -I ${PROJECT_BINARY_DIR}/include -O coff
          -i ${VANTOR_SERVER_DIR}/Vantor.rc -o ${VANTOR_RES_DIR}/Vantor.res.obj
  DEPENDS ${VANTOR_SERVER_DIR}/Vantor.rc ${VANTOR_SERVER_DIR}/resource.h ${VANTOR_SERVER_DIR}/Vantor.rgs
          ${VANTOR_RES_DIR}/vantor.tlb ${PROJECT_BINARY_DIR}/include/vantor/version.h
  COMMENT "Compiling the resources of Vantor.dll"
  VERBATIM)
set_source_files_properties(${VANTOR_RES_DIR}/Vantor.res.obj PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)

set_target_properties(vantor PROPERTIES OUTPUT_NAME Vantor PREFIX "")
target_sources(vantor PRIVATE ${VANTOR_SERVER_DIR}/Vantor.def ${VANTOR_RES_DIR}/Vantor.res.obj)
target_link_libraries(vantor PRIVATE user32 ole32 oleaut32 uuid advapi32)
# M_PI and friends, which MinGW's math.h hides in strict C++17 (glibc's g++ shows them).
target_compile_definitions(vantor PRIVATE _USE_MATH_DEFINES)
add_compile_definitions(_USE_MATH_DEFINES)

set_target_properties(ovixcomcreate PROPERTIES OUTPUT_NAME OvixComCreate PREFIX "")
target_link_libraries(ovixcomcreate PRIVATE ole32 oleaut32 uuid)

# GoogleTest from Debian's sources (/usr/src/googletest), built for the target.
# find_package(GTest) in tests/ then finds these targets.
set(VANTOR_HAVE_WINDOWS_GTEST FALSE)
if(VANTOR_BUILD_TESTS)
  set(VANTOR_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
  if(NOT EXISTS ${VANTOR_GTEST_SOURCE_DIR}/CMakeLists.txt)
    if(VANTOR_REQUIRE_ALL)
      message(FATAL_ERROR "GoogleTest sources not found in ${VANTOR_GTEST_SOURCE_DIR}: install googletest")
    endif()
    vantor_left_out("tests" "install googletest (its sources in ${VANTOR_GTEST_SOURCE_DIR})")
  else()
    include(FetchContent)
    FetchContent_Declare(GTest SOURCE_DIR ${VANTOR_GTEST_SOURCE_DIR} OVERRIDE_FIND_PACKAGE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    FetchContent_MakeAvailable(GTest)
    foreach(lib gtest gtest_main gmock gmock_main)
      if(NOT TARGET GTest::${lib})
        add_library(GTest::${lib} ALIAS ${lib})
      endif()
    endforeach()
    set(VANTOR_HAVE_WINDOWS_GTEST TRUE)
  endif()
endif()

# vantor_drop_linux_test_sources(VAR): removes from the list VAR the test sources
# that need the Linux platform library's own calls (the manual clock, pixel
# windows, the registry file) or POSIX, directly or through a header of the tests
# tree. Under Wine, tests/windows checks those behaviours with the system's own
# registry, real time and real windows.
function(vantor_drop_linux_test_sources var)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.h)
  set(needing vantor_platform.h dlfcn.h unistd.h spawn.h sys/wait.h)
  set(grew TRUE)
  while(grew)
    set(grew FALSE)
    foreach(h ${headers})
      get_filename_component(name ${h} NAME)
      if(name IN_LIST needing)
        continue()
      endif()
      file(STRINGS ${h} includes REGEX "^[ \t]*#[ \t]*include")
      foreach(n ${needing})
        string(REPLACE "." "[.]" pattern ${n})
        if(includes MATCHES "[\"/<]${pattern}[\">]")
          list(APPEND needing ${name})
          set(grew TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(kept)
  foreach(src ${${var}})
    file(STRINGS ${src} includes REGEX "^[ \t]*#[ \t]*include")
    set(drop FALSE)
    foreach(n ${needing})
      string(REPLACE "." "[.]" pattern ${n})
      if(includes MATCHES "[\"/<]${pattern}[\">]")
        set(drop TRUE)
        break()
      endif()
    endforeach()
    if(NOT drop)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
