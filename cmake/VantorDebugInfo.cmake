# Stripped binaries with their debug information in separate files.
#
# vantor_split_debug_info(<target>...): after each link the target's file is
# stripped and its debug information kept beside it in <file>.debug, which the
# stripped file names in its .gnu_debuglink section (gdb and valgrind look it
# up there; on Windows gdb does the same for the DLLs). On by default for
# Release and RelWithDebInfo, the builds that are shipped; Release compiles
# these targets with -g too (GCC's code is the same with and without it), so
# their .debug files describe them and not only the runtime linked in.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  set(VANTOR_SPLIT_DEBUG_DEFAULT ON)
else()
  set(VANTOR_SPLIT_DEBUG_DEFAULT OFF)
endif()
option(VANTOR_SPLIT_DEBUG_INFO "Strip the shipped binaries, keeping their debug information in .debug files"
       ${VANTOR_SPLIT_DEBUG_DEFAULT})

function(vantor_split_debug_info)
  if(NOT VANTOR_SPLIT_DEBUG_INFO)
    return()
  endif()
  if(NOT CMAKE_OBJCOPY OR NOT CMAKE_STRIP)
    message(FATAL_ERROR "objcopy and strip are needed to split the debug information (or -DVANTOR_SPLIT_DEBUG_INFO=OFF)")
  endif()
  foreach(t IN LISTS ARGN)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(mode --strip-all)
    else()
      set(mode --strip-unneeded)  # keeps the exported symbols
    endif()
    target_compile_options(${t} PRIVATE $<$<CONFIG:Release>:-g>)
    add_custom_command(TARGET ${t} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${t}> $<TARGET_FILE_NAME:${t}>.debug
      COMMAND ${CMAKE_STRIP} ${mode} $<TARGET_FILE_NAME:${t}>
      COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${t}>.debug $<TARGET_FILE_NAME:${t}>
      WORKING_DIRECTORY $<TARGET_FILE_DIR:${t}>
      COMMENT "Separating the debug information of ${t}"
      VERBATIM)
  endforeach()
endfunction()
