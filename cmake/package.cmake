# What an engine team gets: `cmake --install build --prefix DIR` or the CPack
# ZIP (`cd build && cpack`) gives one folder:
#   bin/      the three driver DLLs and the compiler runtime DLLs they need;
#   include/  the interface headers an engine compiles against (IDriver and
#             its records, the engine-side 3D types, the sound interfaces,
#             the events);
#   lib/      the engine-side types' code (libqx3d.a, libqxmisc.a) for an
#             engine that uses CMaterial, CVertexBuffer, CEventServer, ...
# Included by the top-level CMakeLists.txt on the cross build only.

set(QX_RUNTIME_DLLS libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)

install(TARGETS qxdriver_opengl_r qxdriver_dsound_r qxdriver_openal_r
  RUNTIME DESTINATION bin LIBRARY DESTINATION bin ARCHIVE DESTINATION lib/import)
foreach(dll ${QX_RUNTIME_DLLS})
  install(FILES ${CMAKE_BINARY_DIR}/bin/${dll} DESTINATION bin)
endforeach()
install(TARGETS qx3d qxmisc ARCHIVE DESTINATION lib)

# The headers the interfaces reach (checked by the package test, which builds
# a host from these alone).
set(QX_PUBLIC_HEADERS
  3d/driver.h 3d/index_block.h 3d/light.h 3d/material.h 3d/texture.h 3d/texture_cube.h
  3d/input_device.h 3d/types.h 3d/vertex_buffer.h 3d/vertex_program.h
  misc/bitmap.h misc/class_registry.h misc/debug.h misc/event_emitter.h misc/event_server.h
  misc/events.h misc/log.h misc/matrix.h misc/mutex.h misc/smart_ptr.h misc/stream.h
  misc/stream_inline.h misc/types.h misc/value_types.h misc/input_device.h misc/input_device_server.h
  sound/dsound/sound_buffer.h sound/dsound/sound_driver.h sound/dsound/sound_listener.h
  sound/dsound/sound_source.h sound/dsound/sound_types.h)
foreach(h ${QX_PUBLIC_HEADERS})
  get_filename_component(dir ${h} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${h} DESTINATION include/${dir})
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qxdrivers)
set(CPACK_PACKAGE_VERSION 65.3)
set(CPACK_SYSTEM_NAME win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)

# The package test: installs into build/package-test, builds
# host/package_host_main.cpp against the installed folder alone (its include/
# and lib/, not this tree) and runs it beside the installed DLLs.
add_test(NAME package_host_test
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/package_check.sh ${CMAKE_BINARY_DIR} ${CMAKE_CXX_COMPILER}
          ${CMAKE_SOURCE_DIR}/host/package_host_main.cpp)
set_tests_properties(package_host_test PROPERTIES TIMEOUT 600 RESOURCE_LOCK qx_dsound
  ENVIRONMENT "QELT_IGNORE_ASSERT=1")
