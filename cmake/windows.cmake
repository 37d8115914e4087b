# The Windows program: wide entry point, embedded manifest, and checks of what it imports.
enable_language(RC)

target_sources(ouo-patch PRIVATE res/ouo-patch.rc)
target_link_options(ouo-patch PRIVATE -municode)
target_compile_definitions(ouo_core PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
set_source_files_properties(res/ouo-patch.rc PROPERTIES
  OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/res/ouo-patch.manifest)
