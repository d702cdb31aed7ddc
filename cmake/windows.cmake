# What the Windows build takes instead of the Linux packages (see cmake/mingw-w64-x86_64.cmake).

# nlohmann-json is header-only: its headers alone, not the rest of /usr/include.
set(json_include ${CMAKE_BINARY_DIR}/windows-include)
file(MAKE_DIRECTORY ${json_include})
file(CREATE_LINK /usr/include/nlohmann ${json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${json_include})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# GoogleTest from the sources Debian ships, built with this compiler.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# It defines GTest::gtest, GTest::gmock and GTest::gtest_main itself.

set(VELTRANE_ICU_LIBRARIES "")
set(VELTRANE_HTTP_LIBRARIES winhttp)
# Static runtime: the executables run without the compiler's DLLs beside them.
add_link_options(-static -static-libgcc -static-libstdc++)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# Folders not yet ported: their code and tests stay out of the Windows test binary. Five files of
# src/workspace (folder_listing, text_file, project_entry, addons, project_search) still call
# POSIX directly; git, terminal, auth, lsp and app build (see veltrane_windows_compile_check) but
# link against the workspace, and their tests need the whole program.
set(VELTRANE_WINDOWS_PENDING workspace git auth terminal app watch search lsp)
# Tests elsewhere that need the whole command table (the app folder).
set(VELTRANE_WINDOWS_PENDING_TESTS ai/ai_commands_test commands/command_table_test
                                    streams/stream_commands_test)
set(VELTRANE_TESTED_LIBRARIES veltrane_base veltrane_commands veltrane_ai veltrane_auth veltrane_streams)
link_libraries(ws2_32)
set(VELTRANE_TEST_OPTIONS -include ${CMAKE_SOURCE_DIR}/src/base/test_environment_win32.h)

# Compiles the folders that build for Windows but cannot link yet (they need src/workspace), so
# that their Windows ports stay compiling.
function(veltrane_windows_compile_check)
  set(sources)
  foreach(folder git terminal auth lsp app)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cc)
    list(APPEND sources ${found})
  endforeach()
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/workspace/*.cc)
  list(FILTER found INCLUDE REGEX "/(project_root|lower_case|lower_case_win32|ignore_rules|project_tree|command_runner|workspace_commands)\\.cc$")
  list(APPEND sources ${found})
  list(FILTER sources EXCLUDE REGEX "_test\\.cc$|_fuzz\\.cc$|_posix\\.cc$")
  add_library(veltrane_windows_compile_check OBJECT ${sources})
  target_include_directories(veltrane_windows_compile_check PRIVATE ${CMAKE_SOURCE_DIR}/src
                             ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(veltrane_windows_compile_check PRIVATE nlohmann_json::nlohmann_json)
endfunction()
# GCC 12 for mingw warns falsely inside libstdc++'s inlined strings at -O2 ("text" + std::string:
# GCC bug 105329; strings in arrays of test cases "may be used uninitialized"): those two warnings
# are left out so that -Werror keeps its meaning.
add_compile_options(-Wno-restrict -Wno-maybe-uninitialized)
