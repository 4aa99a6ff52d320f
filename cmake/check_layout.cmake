# Checks that the includes of src/ follow the house: each room includes only itself and the
# rooms below it; the problem-file language is included by no other room but the Python
# module's and by nothing outside src/ but the tests; companion programs in tools/ include only headers that need nothing but
# the standard library. Run as: cmake -DSOURCE_DIR=<tree> -P check_layout.cmake
cmake_minimum_required(VERSION 3.20)
set(allowed_base "base")
set(allowed_kernels "kernels;base")
set(allowed_report "report;kernels;base")
set(allowed_problem "problem;base")
set(allowed_problem_file "problem_file;problem;base")
set(allowed_solver "solver;problem;report;kernels;base")
set(allowed_driver "driver;solver;problem;report;kernels;base")
# The Python module is a front end beside the driver: it calls the solver's seam and reads
# problem texts itself, and it knows nothing of the program's console and exit codes; of the
# program's files it reads the one --csv writes, as --guess does, through the driver's reader.
set(allowed_python "python;driver;solver;problem_file;problem;report;kernels;base")

set(violations "")
foreach(room base kernels report problem problem_file solver driver python)
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${room}/*.cpp" "${SOURCE_DIR}/src/${room}/*.hpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" target "${line}")
      if(NOT target IN_LIST allowed_${room})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        string(APPEND violations "  ${shown}: ${line} (${room} may include ${allowed_${room}})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# The solve paths stand side by side in the solver, each entered by one routine: neither
# includes the other.
set(solve_paths global_matrix local_rules)
foreach(path IN LISTS solve_paths)
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/solver/${path}/*.cpp"
       "${SOURCE_DIR}/src/solver/${path}/*.hpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include \"solver/[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"solver/([a-z_]+)/.*" "\\1" target "${line}")
      if(NOT target STREQUAL path)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        string(APPEND violations "  ${shown}: ${line} (solve paths include no other path)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Outside src/, only the tests and the fuzz targets include the problem-file language: qiro-expr's
# problem definition (src/problem_file/file_problem.cpp) is its one entry from a program.
file(GLOB_RECURSE outside_files "${SOURCE_DIR}/examples/*.cpp" "${SOURCE_DIR}/examples/*.hpp"
     "${SOURCE_DIR}/bench/*.cpp" "${SOURCE_DIR}/bench/*.hpp" "${SOURCE_DIR}/tools/*.cpp"
     "${SOURCE_DIR}/tools/*.hpp")
foreach(file IN LISTS outside_files)
  file(STRINGS "${file}" includes REGEX "^#include \"problem_file/")
  foreach(line IN LISTS includes)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
    string(APPEND violations "  ${shown}: ${line} (only the tests and the fuzz targets include problem_file)\n")
  endforeach()
endforeach()

# Companion programs share the report's texts and the data-model limits with the program, and
# nothing else of it; those headers need nothing but the standard library.
set(companion_headers "report/report_texts.hpp;base/limits.hpp")
file(GLOB_RECURSE companion_files "${SOURCE_DIR}/tools/*.cpp" "${SOURCE_DIR}/tools/*.hpp")
foreach(file IN LISTS companion_files)
  file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header IN_LIST companion_headers)
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
      string(APPEND violations
             "  ${shown}: ${line} (companions include only ${companion_headers})\n")
    endif()
  endforeach()
endforeach()
foreach(header IN LISTS companion_headers)
  file(STRINGS "${SOURCE_DIR}/src/${header}" includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(APPEND violations
           "  src/${header}: ${line} (companions include it: standard library only)\n")
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes that point up the house:\n${violations}")
endif()
