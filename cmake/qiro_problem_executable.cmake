# How a problem program is built. The source tree and the installed CMake package
# (find_package(qiro)) both include this file, so that a problem file gives the same program
# wherever it is built: the same build type, language level, options, sources and libraries.
#
# The includer sets QIRO_COMPILE_OPTIONS and QIRO_LINK_OPTIONS (the source tree from its
# switches, the package to the values the installed libraries were built with) and
# QIRO_MAIN_SOURCE (the program's entry, driver/main.cpp), and provides the target
# qiro::driver: the driver with everything below it.

# A build that names no type of its own is optimised.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# Sets OUT to the source through which the program NAME compiles PROBLEM_FILE (a path relative
# to the current source directory, or absolute): the problem file itself, without the warning
# for unused parameters (a problem need not read every argument of PROBDEF), followed by the
# check that the file's PROBDEF is the one problem/probdef.hpp declares, which fails naming the
# file.
# A path that holds a '"' or a line end cannot be named by an #include: it is refused.
function(qiro_problem_source out name problem_file)
  get_filename_component(problem_file "${problem_file}" ABSOLUTE
                         BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(problem_file MATCHES "[\"\r\n]")
    message(FATAL_ERROR "${name}: the path of the problem file holds a '\"' or a line end, "
            "which an #include cannot name; rename or move the file: ${problem_file}")
  endif()
  string(REPLACE "\\" "\\\\" quoted_file "${problem_file}")
  string(REPLACE "\"" "\\\"" quoted_file "${quoted_file}")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}-problem.cpp")
  file(CONFIGURE OUTPUT "${source}" @ONLY CONTENT [=[
// The problem file of @name@, checked against the declaration of PROBDEF.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "@problem_file@"
#include "problem/definition_check.hpp"
static_assert(qiro::definition_check::OnePROBDEFInQiro<int>,
              "@quoted_file@: PROBDEF must be declared as in problem/probdef.hpp, "
              "argument by argument");
static_assert(!qiro::definition_check::OnePROBDEFInQiro<int> ||
                  qiro_definition_check::NoPROBDEFOutsideQiro<int>,
              "@quoted_file@: PROBDEF must be defined in namespace qiro");
]=])
  set(${out} "${source}" PARENT_SCOPE)
endfunction()

# Builds the program NAME with PROBLEM_FILE as its problem definition; --version shows NAME.
# READS names the files of the working directory that the problem definition reads beside
# QIRO-INPUT.DAT, which the program then never writes (no output may name them, nor the report
# be one of them).
function(qiro_add_problem_executable name problem_file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "READS")
  qiro_problem_source(problem_source ${name} "${problem_file}")
  add_executable(${name} "${QIRO_MAIN_SOURCE}" "${problem_source}")
  target_compile_definitions(${name} PRIVATE QIRO_PROGRAM_NAME="${name}")
  if(arg_READS)
    set(read_files "")
    foreach(file IN LISTS arg_READS)
      list(APPEND read_files "\"${file}\"")
    endforeach()
    list(JOIN read_files "," read_files)
    target_compile_definitions(${name} PRIVATE QIRO_PROBLEM_FILES=${read_files})
  endif()
  set_target_properties(${name} PROPERTIES
    CXX_STANDARD 20
    CXX_STANDARD_REQUIRED ON
    CXX_EXTENSIONS OFF
    NO_SYSTEM_FROM_IMPORTED ON)
  target_compile_options(${name} PRIVATE ${QIRO_COMPILE_OPTIONS})
  target_link_options(${name} PRIVATE ${QIRO_LINK_OPTIONS})
  target_link_libraries(${name} PRIVATE qiro::driver)
endfunction()
