# What an engine team gets: `cmake --install build --prefix DIR` or the CPack
# ZIP (`cd build && cpack`) gives one folder:
#   bin/      the three driver DLLs and the compiler runtime DLLs they need;
#   include/  the interface headers an engine compiles against (IDriver and
#             its records, the engine-side 3D types, the sound interfaces,
#             the events);
#   bin/      also qxinfo.exe, the capability report of the drivers beside it;
#   lib/      the engine-side types' code (libqx3d.a, libqxmisc.a) for an
#             engine that uses CMaterial, CVertexBuffer, CEventServer, ...;
#             lib/import/ the import libraries of the DLLs;
#             lib/cmake/qxdrivers/ the CMake config package
#             (find_package(qxdrivers 65 CONFIG REQUIRED), qxdriversConfig.cmake.in);
#   share/doc/qxdrivers/  LICENSE, the README, the licences of the runtime
#             DLLs (licenses/) and the headers' reference (reference/, the
#             `docs` target's Doxygen HTML).
# Included by the top-level CMakeLists.txt on the cross build only.

# QX_RUNTIME_DLLS, the compiler runtime of this architecture, comes from the
# top-level CMakeLists.txt.
install(TARGETS qxdriver_opengl_r qxdriver_dsound_r qxdriver_openal_r EXPORT qxdriversTargets
  RUNTIME DESTINATION bin LIBRARY DESTINATION bin ARCHIVE DESTINATION lib/import)
foreach(dll ${QX_RUNTIME_DLLS})
  install(FILES ${CMAKE_BINARY_DIR}/bin/${dll} DESTINATION bin)
endforeach()
install(TARGETS qxinfo RUNTIME DESTINATION bin)
install(TARGETS qx3d qxmisc EXPORT qxdriversTargets ARCHIVE DESTINATION lib INCLUDES DESTINATION include)

# The headers: those the interfaces reach, the header of every file whose code
# is in libqx3d.a or libqxmisc.a, and every header these include (checked by
# the package test, which builds a host from the installed folder alone and
# compiles each installed header on its own).
set(QX_PUBLIC_HEADERS
  3d/driver.h 3d/index_block.h 3d/light.h 3d/material.h 3d/texture.h 3d/texture_cube.h
  3d/input_device.h 3d/types.h 3d/vertex_buffer.h 3d/vertex_program.h
  misc/bitmap.h misc/class_registry.h misc/debug.h misc/event_emitter.h misc/event_server.h
  misc/events.h misc/log.h misc/matrix.h misc/mutex.h misc/smart_ptr.h misc/stream.h
  misc/stream_inline.h misc/types.h misc/value_types.h misc/input_device.h misc/input_device_server.h
  sound/dsound/sound_buffer.h sound/dsound/sound_driver.h sound/dsound/sound_listener.h
  sound/dsound/sound_source.h sound/dsound/sound_types.h)

# qx_library_headers(VAR TARGET...): the tree headers named like the targets'
# sources (a "_win32" suffix dropped).
function(qx_library_headers var)
  set(out)
  foreach(target ${ARGN})
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(src ${sources})
      get_filename_component(src ${src} ABSOLUTE BASE_DIR ${dir})
      string(REGEX REPLACE "(_win32)?\\.cpp$" ".h" h ${src})
      file(RELATIVE_PATH h ${CMAKE_SOURCE_DIR} ${h})
      if(EXISTS ${CMAKE_SOURCE_DIR}/${h})
        list(APPEND out ${h})
      endif()
    endforeach()
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# qx_header_closure(VAR HEADER...): the headers and every tree header they
# include, directly or not.
function(qx_header_closure var)
  set(todo ${ARGN})
  set(done)
  while(todo)
    list(POP_FRONT todo h)
    if(h IN_LIST done OR NOT EXISTS ${CMAKE_SOURCE_DIR}/${h})
      continue()
    endif()
    list(APPEND done ${h})
    file(STRINGS ${CMAKE_SOURCE_DIR}/${h} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
      list(APPEND todo ${inc})
    endforeach()
  endwhile()
  list(SORT done)
  set(${var} ${done} PARENT_SCOPE)
endfunction()

qx_library_headers(QX_LIBRARY_HEADERS qx3d qxmisc)
qx_header_closure(QX_INSTALLED_HEADERS ${QX_PUBLIC_HEADERS} ${QX_LIBRARY_HEADERS})
foreach(h ${QX_INSTALLED_HEADERS})
  get_filename_component(dir ${h} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${h} DESTINATION include/${dir})
endforeach()

# The CMake config package: the build's targets as exported
# (qxdriversTargets.cmake), the runtime DLLs as imported targets and the
# version file (65.x answers find_package(qxdrivers 65); another pointer size
# does not).  The runtime DLLs' import libraries travel with them, so that
# the runtime targets can be linked and an engine gets them from
# $<TARGET_RUNTIME_DLLS:...>.
set(QX_PACKAGE_VERSION 65.3)
set(QX_RUNTIME_IMPORTS)
foreach(dll ${QX_RUNTIME_DLLS})
  string(REGEX REPLACE "(_dw2|_seh|_sjlj)?-[0-9]+\\.dll$" "" name ${dll})
  set(implib)
  foreach(candidate ${name}.dll.a ${name}.a)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${candidate}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
      set(implib ${path})
      break()
    endif()
  endforeach()
  if(NOT implib)
    message(FATAL_ERROR "no import library for the runtime ${dll}")
  endif()
  install(FILES ${implib} DESTINATION lib/import)
  get_filename_component(implib ${implib} NAME)
  list(APPEND QX_RUNTIME_IMPORTS "${name}|${dll}|${implib}")
endforeach()
include(CMakePackageConfigHelpers)
set(QX_CONFIG_DIR lib/cmake/qxdrivers)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/qxdriversConfig.cmake.in
  ${CMAKE_BINARY_DIR}/qxdriversConfig.cmake INSTALL_DESTINATION ${QX_CONFIG_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/qxdriversConfigVersion.cmake
  VERSION ${QX_PACKAGE_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/qxdriversConfig.cmake ${CMAKE_BINARY_DIR}/qxdriversConfigVersion.cmake
  DESTINATION ${QX_CONFIG_DIR})
install(EXPORT qxdriversTargets NAMESPACE qxdrivers:: DESTINATION ${QX_CONFIG_DIR})

# Licences: ours, and those of the compiler runtime shipped in bin/.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/qxdrivers)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/licenses/ DESTINATION share/doc/qxdrivers/licenses)

# The reference: Doxygen over the installed headers, their // comments read
# through tools/doxygen_filter.py.  `docs` is part of the build (a few
# seconds); docs_test runs Doxygen again into a directory of its own and fails
# on any warning (tools/docs_check.sh).
find_program(QX_DOXYGEN doxygen REQUIRED)
find_program(QX_DOXYGEN_PYTHON python3 REQUIRED)
list(TRANSFORM QX_INSTALLED_HEADERS PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE QX_DOXYGEN_HEADER_PATHS)
list(JOIN QX_DOXYGEN_HEADER_PATHS " " QX_DOXYGEN_INPUT)
foreach(kind docs docs-test)
  set(QX_DOXYGEN_OUTPUT ${CMAKE_BINARY_DIR}/${kind})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/Doxyfile.in ${CMAKE_BINARY_DIR}/Doxyfile-${kind} @ONLY)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/docs/html/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/docs/html
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/docs
  COMMAND ${QX_DOXYGEN} ${CMAKE_BINARY_DIR}/Doxyfile-docs
  DEPENDS ${QX_DOXYGEN_HEADER_PATHS} ${CMAKE_SOURCE_DIR}/cmake/Doxyfile.in ${CMAKE_SOURCE_DIR}/tools/doxygen_filter.py
  COMMENT "Doxygen reference of the installed headers")
add_custom_target(docs ALL DEPENDS ${CMAKE_BINARY_DIR}/docs/html/index.html)
install(DIRECTORY ${CMAKE_BINARY_DIR}/docs/html/ DESTINATION share/doc/qxdrivers/reference)
add_test(NAME docs_test
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/docs_check.sh ${QX_DOXYGEN} ${CMAKE_BINARY_DIR}/Doxyfile-docs-test
          ${CMAKE_BINARY_DIR}/docs-test)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qxdrivers)
set(CPACK_PACKAGE_VERSION ${QX_PACKAGE_VERSION})
set(CPACK_SYSTEM_NAME ${QX_ARCH})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)

# The package test: installs into build/package-test, builds the engine
# project host/package_host (host/package_host_main.cpp) with
# find_package(qxdrivers) pointed at the installed folder alone, and runs it
# beside the DLLs its build copied from there.
add_test(NAME package_host_test
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/package_check.sh ${CMAKE_BINARY_DIR} ${CMAKE_CXX_COMPILER}
          ${CMAKE_SOURCE_DIR}/host/package_host)
# Alone: the installed qxinfo acquires the DirectInput devices (as qxinfo_win32_test).
set_tests_properties(package_host_test PROPERTIES TIMEOUT 600 RESOURCE_LOCK qx_dsound RUN_SERIAL TRUE
  ENVIRONMENT "QELT_IGNORE_ASSERT=1")
