# The Debian package: cpack -G DEB in the build directory makes qiro_<version>_<arch>.deb,
# holding what cmake --install installs, below /usr. Its dependencies are those of the
# programs' shared libraries, as dpkg-shlibdeps finds them (Debian: dpkg-dev, file).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qiro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "linear boundary value problems for systems of ODEs by integral collocation")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "qiro solves a linear boundary value problem for a system of ordinary"
    "differential equations of mixed orders by integral collocation, and writes"
    "the solution and its derivatives at equally spaced nodes as a fixed-format"
    "text report. With it come qiro-expr, which reads the problem in mathematical"
    "notation from a text file, qiro-plot, which draws the solution, and what a"
    "problem of one's own is built from as a program: the problem-definition"
    "header, the libraries and a CMake package (find_package(qiro) and"
    "qiro_add_problem_executable), and the Python module qiro (import qiro), which"
    "calls the solver in the process with NumPy arrays in and out.")
set(CPACK_PACKAGE_CONTACT "qiro developers" CACHE STRING
    "Maintainer of the Debian package, as: Name <address>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs load METIS and the serial OpenBLAS when a multifrontal solve first needs them
# (cmake/FindUMFPACK.cmake), which dpkg-shlibdeps does not see: the packages that hold their
# files are added to the dependencies that it finds.
if(QIRO_LIBRARIES_ON_DEMAND)
  find_program(QIRO_DPKG_QUERY dpkg-query)
  set(loaded_packages "")
  foreach(file IN LISTS QIRO_FILES_ON_DEMAND)
    if(QIRO_DPKG_QUERY)
      execute_process(COMMAND ${QIRO_DPKG_QUERY} -S "${file}" OUTPUT_VARIABLE owner
                      RESULT_VARIABLE failed ERROR_QUIET)
      if(NOT failed AND owner MATCHES "^([^:,]+)")
        list(APPEND loaded_packages ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
  list(JOIN loaded_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()
# Building a problem program of one's own takes CMake, the C++ compiler and the libraries
# that the solver library links, to link with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "cmake (>= 3.20), g++, libsuitesparse-dev, libmetis-dev, libopenblas-serial-dev")
# The Python module (below /usr/lib/python3/dist-packages) needs the interpreter it was built
# for and NumPy; qiro.Solution.plot needs matplotlib. The programs need none of them.
if(TARGET qiro_python)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
      "${CPACK_DEBIAN_PACKAGE_RECOMMENDS}, python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}.99), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-matplotlib")
endif()
include(CPack)
