# muParser, the evaluator of problem files, for qiro-expr's language. Debian ships muParser as a
# shared library only, which brings the shared C++ runtime and libgomp into every start of
# qiro-expr: the loader maps four libraries more and binds some 2,400 symbols, 2 ms of a small
# run (doc/performance.md, the start of qiro-expr). So the language is linked with a static
# muParser compiled here from Debian's source of the version that libmuparser-dev installs
# (2.3.3), with muParser's own settings (OpenMP on, as Debian builds it); the evaluation is the
# same code, and every value the same bits.
#
# The source is QIRO_MUPARSER_SOURCE where given (a directory with muParser's src/ and
# include/, such as an unpacked muparser_2.3.3.orig.tar.gz); otherwise Debian's original
# tarball, downloaded once into the build directory from the archive or its snapshot and
# taken only when its SHA-256 is the one of Debian's source package. Without either (no
# network, say), and under the sanitizers, whose interception expects the shared runtimes, the
# shared library of libmuparser-dev, as before.
#
# qiro_muparser(VARIABLE): sets VARIABLE to the target that the language links (qiro_muparser,
# or muparser::muparser for the shared library), or to nothing when there is neither; the
# source it was compiled from stays in QIRO_MUPARSER_SOURCE_DIR, for the tests that configure
# this tree again.
set(QIRO_MUPARSER_SOURCE "" CACHE PATH
    "muParser's source (src/ and include/) to build it static for qiro-expr; empty: Debian's")

set(QIRO_MUPARSER_VERSION 2.3.3)
set(QIRO_MUPARSER_TARBALL muparser_${QIRO_MUPARSER_VERSION}.orig.tar.gz)
set(QIRO_MUPARSER_SHA256 91d26d8274ae9cd9c776ee58250aeddc6b574f369eafd03b25045b858a2b8177)
set(QIRO_MUPARSER_URLS
    "http://deb.debian.org/debian/pool/main/m/muparser/${QIRO_MUPARSER_TARBALL}"
    "http://snapshot.debian.org/archive/debian/20250520T000000Z/pool/main/m/muparser/${QIRO_MUPARSER_TARBALL}")

# Sets VARIABLE to the directory of Debian's muParser source, unpacked in the build directory
# (downloaded the first time), or to nothing when no download gives the tarball of that hash.
function(qiro_debian_muparser_source variable)
  set(base "${PROJECT_BINARY_DIR}/muparser-${QIRO_MUPARSER_VERSION}")
  set(tarball "${base}/${QIRO_MUPARSER_TARBALL}")
  set(${variable} "" PARENT_SCOPE)
  if(EXISTS "${tarball}")
    file(SHA256 "${tarball}" found)
  endif()
  foreach(url IN LISTS QIRO_MUPARSER_URLS)
    if(found STREQUAL QIRO_MUPARSER_SHA256)
      break()
    endif()
    file(DOWNLOAD "${url}" "${tarball}.part" STATUS status TIMEOUT 120 INACTIVITY_TIMEOUT 30)
    list(GET status 0 code)
    set(found "")
    if(code EQUAL 0)
      file(SHA256 "${tarball}.part" found)
    endif()
    if(found STREQUAL QIRO_MUPARSER_SHA256)
      file(RENAME "${tarball}.part" "${tarball}")
    else()
      file(REMOVE "${tarball}.part")
      message(STATUS "muParser's source: nothing of SHA-256 ${QIRO_MUPARSER_SHA256} at ${url}")
    endif()
  endforeach()
  if(NOT found STREQUAL QIRO_MUPARSER_SHA256)
    return()
  endif()
  set(unpacked "${base}/source")
  if(NOT EXISTS "${unpacked}/${found}")
    file(REMOVE_RECURSE "${unpacked}")
    file(ARCHIVE_EXTRACT INPUT "${tarball}" DESTINATION "${unpacked}")
    file(TOUCH "${unpacked}/${found}")
  endif()
  file(GLOB top "${unpacked}/*/include/muParser.h")
  if(top)
    list(GET top 0 header)
    get_filename_component(include "${header}" DIRECTORY)
    get_filename_component(source "${include}" DIRECTORY)
    set(${variable} "${source}" PARENT_SCOPE)
  endif()
endfunction()

function(qiro_muparser variable)
  find_package(muparser CONFIG QUIET)
  set(shared "")
  if(TARGET muparser::muparser)
    set(shared muparser::muparser)
  endif()
  if(QIRO_SANITIZE)
    set(${variable} "${shared}" PARENT_SCOPE)
    return()
  endif()
  set(source "${QIRO_MUPARSER_SOURCE}")
  if(NOT source)
    qiro_debian_muparser_source(source)
  endif()
  if(source AND NOT EXISTS "${source}/include/muParser.h")
    set(source "")
  endif()
  set(QIRO_MUPARSER_SOURCE_DIR "${source}" CACHE INTERNAL
      "muParser's source that qiro_muparser is built from")
  if(NOT source)
    message(STATUS "qiro-expr links the shared muParser (no source of muParser "
                   "${QIRO_MUPARSER_VERSION} to build it static): its start is 2 ms longer")
    set(${variable} "${shared}" PARENT_SCOPE)
    return()
  endif()
  # The parser, its byte code, its callbacks, its errors and its reader of tokens: what the
  # language calls (not the C interface, the integer parser or the self-test).
  set(units muParser muParserBase muParserBytecode muParserCallback muParserError
            muParserTokenReader)
  list(TRANSFORM units PREPEND "${source}/src/")
  list(TRANSFORM units APPEND ".cpp")
  add_library(qiro_muparser STATIC ${units})
  target_include_directories(qiro_muparser SYSTEM PUBLIC "${source}/include")
  target_compile_definitions(qiro_muparser PUBLIC MUPARSER_STATIC PRIVATE MUP_USE_OPENMP)
  # Its own code, not the house's: compiled without the house's warnings.
  target_compile_options(qiro_muparser PRIVATE -w)
  target_link_libraries(qiro_muparser PRIVATE OpenMP::OpenMP_CXX)
  set_target_properties(qiro_muparser PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # Its licence asks that a program built with it carry its notice.
  include(GNUInstallDirs)
  install(FILES "${source}/LICENSE" DESTINATION ${CMAKE_INSTALL_DOCDIR}
          RENAME muparser-LICENSE)
  set(${variable} qiro_muparser PARENT_SCOPE)
endfunction()
