# The Windows program: wide entry point, embedded manifest and version, and checks of what it
# imports.
enable_language(RC)

# The resources carry the project's version; they are made in the build folder.
configure_file(res/ouo-patch.manifest.in ${CMAKE_BINARY_DIR}/res/ouo-patch.manifest @ONLY)
configure_file(res/ouo-patch.rc.in ${CMAKE_BINARY_DIR}/res/ouo-patch.rc @ONLY)
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} --codepage=65001")

target_sources(ouo-patch PRIVATE ${CMAKE_BINARY_DIR}/res/ouo-patch.rc)
target_link_options(ouo-patch PRIVATE -municode)
target_compile_definitions(ouo_core PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
set_source_files_properties(${CMAKE_BINARY_DIR}/res/ouo-patch.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/res/ouo-patch.manifest)
