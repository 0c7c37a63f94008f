# Warning flags for Vantor's own targets only. A project that adds Vantor with
# add_subdirectory keeps its own flags, and gets -Werror on Vantor's targets
# only if it asks for it (VANTOR_WERROR defaults to ON only when Vantor is the
# top-level project; the README's commands and CI turn it on explicitly).
option(VANTOR_WERROR "Treat warnings as errors in Vantor's own targets" ${PROJECT_IS_TOP_LEVEL})

set(VANTOR_WARNING_FLAGS -Wall -Wextra -Wpedantic)
if(VANTOR_WERROR)
  list(APPEND VANTOR_WARNING_FLAGS -Werror)
endif()

# vantor_apply_warnings(): gives the warning flags to every target built from
# this source tree (directories added with add_subdirectory under it), and to
# none from elsewhere (GoogleTest built from its sources for Windows, for one).
# Called once at the end of the top-level CMakeLists.txt, so targets added by
# any subdirectory get them without a call of their own.
function(vantor_apply_warnings)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND dirs ${subdirs})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${dir}" NORMALIZE ours)
    # Sources fetched into a build folder inside the tree are not ours either.
    set(fetched FALSE)
    if(NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
      cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${dir}" NORMALIZE fetched)
    endif()
    if(NOT ours OR fetched)
      continue()
    endif()
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        target_compile_options(${t} PRIVATE ${VANTOR_WARNING_FLAGS})
      endif()
    endforeach()
  endwhile()
endfunction()
