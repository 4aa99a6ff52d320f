# What cmake --install puts in place beside the programs (whose rules stand where they are
# defined): everything a problem program is built from - the problem-definition header with
# every header it includes, the static libraries, the CMake package qiro - and the examples
# with their inputs, the sample input, the README with the documents of doc/ and the manual
# pages.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QIRO_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qiro)
set(QIRO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qiro)
set(QIRO_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/qiro)

# Sets OUT to the files given (paths below src/) and every file of src/ that they include,
# followed through every level. CMake runs again when one of them changes, so that the list
# stays complete.
function(qiro_included_files out)
  set(pending ${ARGN})
  set(found "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST found)
      continue()
    endif()
    list(APPEND found ${current})
    set(file "${PROJECT_SOURCE_DIR}/src/${current}")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${file}")
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      list(APPEND pending ${included})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# What qiro_add_problem_executable compiles: the program's entry, installed beside the
# package's files, and the problem file with the check of its definition, which include the
# headers below include/qiro; so a problem file's #include "problem/probdef.hpp" finds its
# header there.
qiro_included_files(compiled_files driver/main.cpp problem/probdef.hpp
                    problem/definition_check.hpp)
list(REMOVE_ITEM compiled_files driver/main.cpp)
foreach(header IN LISTS compiled_files)
  get_filename_component(room ${header} DIRECTORY)
  install(FILES src/${header} DESTINATION ${QIRO_INSTALL_INCLUDEDIR}/${room})
endforeach()
install(FILES src/driver/main.cpp DESTINATION ${QIRO_INSTALL_CMAKEDIR})

# The libraries of a problem program, exported as qiro::driver, qiro::solver, ..., qiro::base.
set(problem_program_libraries qiro_driver qiro_solver qiro_report qiro_kernels qiro_base)
foreach(library IN LISTS problem_program_libraries)
  string(REGEX REPLACE "^qiro_" "" export_name ${library})
  set_target_properties(${library} PROPERTIES EXPORT_NAME ${export_name})
endforeach()
install(TARGETS ${problem_program_libraries} EXPORT qiroTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${QIRO_INSTALL_INCLUDEDIR})
install(EXPORT qiroTargets NAMESPACE qiro:: DESTINATION ${QIRO_INSTALL_CMAKEDIR})

# The package: find_package(qiro) then qiro_add_problem_executable(<name> <file>).
configure_package_config_file(cmake/qiroConfig.cmake.in qiroConfig.cmake
  INSTALL_DESTINATION ${QIRO_INSTALL_CMAKEDIR})
write_basic_package_version_file(qiroConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/qiroConfig.cmake
  ${PROJECT_BINARY_DIR}/qiroConfigVersion.cmake
  cmake/qiro_problem_executable.cmake
  cmake/FindKLU.cmake
  cmake/qiro_archive_or_shared.cmake
  cmake/FindUMFPACK.cmake
  DESTINATION ${QIRO_INSTALL_CMAKEDIR})

# Every example folder holds its problem file and the input it runs with.
install(DIRECTORY examples/ DESTINATION ${QIRO_INSTALL_DATADIR}/examples
  PATTERN CMakeLists.txt EXCLUDE)
# The sample: the built-in problem's input, and its problem file for qiro-expr.
install(DIRECTORY sample/ DESTINATION ${QIRO_INSTALL_DATADIR}/sample)
if(TARGET qiro-expr)
  install(FILES src/problem_file/QIRO-PROBLEM.DAT DESTINATION ${QIRO_INSTALL_DATADIR}/sample)
endif()
# The README and, below it as in the source tree, every file of doc/ (the documents and their
# pictures), so that the links between them hold in the installed tree too.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY doc/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc)

# The manual pages carry the version and are installed compressed.
find_program(QIRO_GZIP gzip REQUIRED)
set(manual_pages qiro qiro-plot)
if(TARGET qiro-expr)
  list(APPEND manual_pages qiro-expr)
endif()
set(compressed_pages "")
foreach(page IN LISTS manual_pages)
  configure_file(man/${page}.1.in man/${page}.1 @ONLY)
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${QIRO_GZIP} -9 -n -f -k ${PROJECT_BINARY_DIR}/man/${page}.1
    DEPENDS ${PROJECT_BINARY_DIR}/man/${page}.1
    VERBATIM)
  list(APPEND compressed_pages ${compressed})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
