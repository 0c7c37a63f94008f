# Registers the installed component, runs the minimal host (by CLSID, then by
# ProgID) and checks what its camera did, unregisters, and checks that the host
# then cannot create the object any more.
#   cmake -DREGSVR="<registration command>" -DEMULATOR="<wine or empty>" -DHOST=<program>
#         -DLIBRARY=<the installed component> -DREGISTRY=<registry file (Linux)> -P RunHost.cmake
foreach(var REGSVR HOST LIBRARY REGISTRY)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunHost.cmake needs -D${var}=...")
  endif()
endforeach()
# A registry of the test's own on Linux; Wine keeps its registry in the prefix.
set(ENV{VANTOR_REGISTRY} ${REGISTRY})
file(REMOVE ${REGISTRY})
set(library ${LIBRARY})
if(EMULATOR)
  execute_process(COMMAND winepath -w ${LIBRARY} OUTPUT_VARIABLE library OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()

function(run_checked what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# The distance of the camera printed for a step: "<step> eye x y z distance d".
function(distance_of output step var)
  if(NOT output MATCHES "${step} +eye ([-0-9.]+) ([-0-9.]+) ([-0-9.]+) distance ([-0-9.]+)")
    message(FATAL_ERROR "the host printed no '${step}' line:\n${output}")
  endif()
  set(${var} ${CMAKE_MATCH_4} PARENT_SCOPE)
  set(${var}_eye "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3}" PARENT_SCOPE)
endfunction()

function(check_run how)
  run_checked("the minimal host (${how})" ${EMULATOR} ${HOST} ${ARGN})
  distance_of("${output}" start d0)
  distance_of("${output}" orbit d1)
  distance_of("${output}" zoom-in d2)
  distance_of("${output}" zoom-out d3)
  # Ten Examine(0.025, 0, 0) steps turn the eye 10 x 5 degrees about the up axis at
  # the same distance (z = 5 cos 50); a zoom by z sets the distance to 5 / (2 z + 1).
  if(NOT d1 STREQUAL "5.0000" OR NOT d1_eye MATCHES "^-?3\\.8302 -?0\\.0000 3\\.2139$")
    message(FATAL_ERROR "${how}: the orbit did not turn the eye 50 degrees about the target:\n${output}")
  endif()
  if(NOT d0 STREQUAL "5.0000" OR NOT d2 STREQUAL "2.5000" OR NOT d3 STREQUAL "3.3333")
    message(FATAL_ERROR "${how}: the zoom distances are not 5, 2.5 and 3.3333:\n${output}")
  endif()
  if(NOT output MATCHES "host objects alive: 0\n")
    message(FATAL_ERROR "${how}: host objects outlived the component:\n${output}")
  endif()
  message(STATUS "${how}: ok\n${output}")
endfunction()

run_checked("registration" ${REGSVR} /s ${library})
check_run("by CLSID")
check_run("by ProgID" --progid)
run_checked("unregistration" ${REGSVR} /u /s ${library})
execute_process(COMMAND ${EMULATOR} ${HOST} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc STREQUAL "0" OR NOT err MATCHES "CoCreateInstance failed")
  message(FATAL_ERROR "after unregistration the host still created the object (${rc}):\n${out}${err}")
endif()
message(STATUS "unregistered: the host cannot create the object (${err})")
