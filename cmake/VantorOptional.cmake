# Optional parts of the build: each needs packages that a machine may lack.
#
#   vantor_optional(<var> <what> PACKAGES <find_package name>:<Debian package>...
#                   [TARGETS <imported target>:<Debian package>...] [ARGS <find_package args>...])
#
# Finds every package (quietly) and checks that each target named exists (for
# parts of a package that Debian ships separately). When all are there, <var> is set TRUE in the
# caller's scope; otherwise it is FALSE and one line says what is left out and
# which Debian packages bring it, e.g.
#   -- vantor-demo left out: install libsdl2-dev
# With VANTOR_REQUIRE_ALL on (the README's commands and CI) a missing package
# stops the configure instead, so CI never passes by building less.
#
#   vantor_left_out(<what> <reason>)
# prints the same line for a part that cannot build here at all (with the
# reason instead of a package), whatever VANTOR_REQUIRE_ALL says.
option(VANTOR_REQUIRE_ALL "Fail the configure when an optional part cannot be built" OFF)

function(vantor_left_out what reason)
  message(STATUS "${what} left out: ${reason}")
endfunction()

function(vantor_optional var what)
  cmake_parse_arguments(PARSE_ARGV 2 opt "" "" "PACKAGES;TARGETS;ARGS")
  set(missing)
  foreach(pair IN LISTS opt_PACKAGES)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 deb)
    if(NOT ${name}_FOUND)
      find_package(${name} ${opt_ARGS} QUIET)
    endif()
    if(NOT ${name}_FOUND)
      list(APPEND missing ${deb})
    endif()
    # Found packages stay visible to the caller (targets are visible anyway).
    set(${name}_FOUND ${${name}_FOUND} PARENT_SCOPE)
  endforeach()
  foreach(pair IN LISTS opt_TARGETS)
    string(REGEX MATCH "^(.*):([^:]+)$" pair "${pair}")
    if(NOT TARGET ${CMAKE_MATCH_1})
      list(APPEND missing ${CMAKE_MATCH_2})
    endif()
  endforeach()
  if(missing)
    list(REMOVE_DUPLICATES missing)
    list(JOIN missing " " missing)
    if(VANTOR_REQUIRE_ALL)
      message(FATAL_ERROR "${what} cannot be built: install ${missing} (or configure with -DVANTOR_REQUIRE_ALL=OFF)")
    endif()
    vantor_left_out("${what}" "install ${missing}")
    set(${var} FALSE PARENT_SCOPE)
  else()
    set(${var} TRUE PARENT_SCOPE)
  endif()
endfunction()
