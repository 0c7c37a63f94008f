# Optional parts of the build: each needs packages that a machine may lack.
#
#   vantor_optional(<var> <what> PACKAGES <find_package name>:<Debian package>...
#                   [TARGETS <imported target>:<Debian package>...]
#                   [MODULES <pkg-config module>:<Debian package>...]
#                   [PROGRAMS <program>:<Debian package>...] [ARGS <find_package args>...])
#
# Finds every package (quietly), checks that each target named exists (for
# parts of a package that Debian ships separately), each pkg-config module and
# each program. When all are there, <var> is set TRUE in the
# caller's scope; otherwise it is FALSE and one line says what is left out and
# which Debian packages bring it, e.g.
#   -- vantor-demo left out: install libsdl2-dev
# With VANTOR_REQUIRE_ALL on (the README's commands and CI) a missing package
# stops the configure instead, so CI never passes by building less.
#
# Every Debian package named here is written to <build>/vantor-packages.txt at
# the end of the configure, and what is looked for (find_package names,
# pkg-config modules, programs) to <build>/vantor-finds.txt, and the parts
# vantor_left_out named to <build>/vantor-left-out.txt. The test
# packages_listed (scripts/check-packages.sh) fails when one of those packages
# is not in VANTOR_PACKAGES (scripts/common.sh), which both README commands
# install, and when a find_package or pkg_check_modules call marked REQUIRED
# looks for something no vantor_optional call declared. So a new dependency
# goes into a vantor_optional call and into that list.
#
#   vantor_left_out(<what> <reason>)
# prints the same line for a part that cannot build here at all (with the
# reason instead of a package), whatever VANTOR_REQUIRE_ALL says.
option(VANTOR_REQUIRE_ALL "Fail the configure when an optional part cannot be built" OFF)

function(vantor_left_out what reason)
  message(STATUS "${what} left out: ${reason}")
  set_property(GLOBAL APPEND PROPERTY VANTOR_LEFT_OUT "${what}")
endfunction()

function(vantor_optional var what)
  cmake_parse_arguments(PARSE_ARGV 2 opt "" "" "PACKAGES;TARGETS;MODULES;PROGRAMS;ARGS")
  set(missing)
  set(named)
  set(sought)
  foreach(pair IN LISTS opt_PACKAGES)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 deb)
    list(APPEND named ${deb})
    list(APPEND sought ${name})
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
    list(APPEND named ${CMAKE_MATCH_2})
    if(NOT TARGET ${CMAKE_MATCH_1})
      list(APPEND missing ${CMAKE_MATCH_2})
    endif()
  endforeach()
  if(opt_MODULES)
    list(APPEND named pkg-config)
    list(APPEND sought PkgConfig)
    find_package(PkgConfig QUIET)
  endif()
  foreach(pair IN LISTS opt_MODULES)
    string(REGEX MATCH "^(.*):([^:]+)$" pair "${pair}")
    set(module ${CMAKE_MATCH_1})
    set(deb ${CMAKE_MATCH_2})
    list(APPEND named ${deb})
    list(APPEND sought ${module})
    string(MAKE_C_IDENTIFIER "VANTOR_PC_${module}" prefix)
    if(NOT PKG_CONFIG_FOUND)
      list(APPEND missing pkg-config ${deb})
    else()
      pkg_check_modules(${prefix} QUIET ${module})
      if(NOT ${prefix}_FOUND)
        list(APPEND missing ${deb})
      endif()
    endif()
  endforeach()
  foreach(pair IN LISTS opt_PROGRAMS)
    string(REGEX MATCH "^(.*):([^:]+)$" pair "${pair}")
    set(program ${CMAKE_MATCH_1})
    set(deb ${CMAKE_MATCH_2})
    list(APPEND named ${deb})
    list(APPEND sought ${program})
    string(MAKE_C_IDENTIFIER "VANTOR_PROGRAM_${program}" cachevar)
    find_program(${cachevar} ${program})
    if(NOT ${cachevar})
      list(APPEND missing ${deb})
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VANTOR_DEBIAN_PACKAGES ${named})
  set_property(GLOBAL APPEND PROPERTY VANTOR_SOUGHT ${sought})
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

# Writes what the configure's vantor_optional calls named, one a line, once
# every directory has been read.
function(vantor_write_package_list)
  foreach(kind IN ITEMS DEBIAN_PACKAGES:packages SOUGHT:finds LEFT_OUT:left-out)
    string(REPLACE ":" ";" kind "${kind}")
    list(GET kind 0 property)
    list(GET kind 1 file)
    get_property(items GLOBAL PROPERTY VANTOR_${property})
    list(REMOVE_DUPLICATES items)
    list(SORT items)
    list(JOIN items "\n" text)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/vantor-${file}.txt CONTENT "${text}\n" @ONLY)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vantor_write_package_list)
