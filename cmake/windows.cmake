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

# PCRE2 for Search all: Debian builds none for mingw-w64, so scripts/test-windows.sh builds it
# from Debian's source package as a static library and passes its install prefix here.
set(VELTRANE_PCRE2_PREFIX "" CACHE PATH "Install prefix of a static mingw-w64 PCRE2 (8-bit)")
find_path(VELTRANE_PCRE2_INCLUDE_DIR pcre2.h PATHS ${VELTRANE_PCRE2_PREFIX}/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_library(VELTRANE_PCRE2_LIBRARY NAMES libpcre2-8.a PATHS ${VELTRANE_PCRE2_PREFIX}/lib
             NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT VELTRANE_PCRE2_INCLUDE_DIR OR NOT VELTRANE_PCRE2_LIBRARY)
  message(FATAL_ERROR "No static PCRE2 under VELTRANE_PCRE2_PREFIX (\"${VELTRANE_PCRE2_PREFIX}\"): "
                      "scripts/test-windows.sh builds one and passes it.")
endif()
add_library(veltrane_pcre2 STATIC IMPORTED)
set_target_properties(veltrane_pcre2 PROPERTIES
  IMPORTED_LOCATION ${VELTRANE_PCRE2_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${VELTRANE_PCRE2_INCLUDE_DIR}
  # Without it pcre2.h declares the functions as imported from a DLL.
  INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)
set(VELTRANE_PCRE2_LIBRARIES veltrane_pcre2)

# Folders not yet ported: their code and tests stay out of the Windows build.
set(VELTRANE_WINDOWS_PENDING)
# Language servers start no process on Windows yet (a stub refuses): their process tests stay out.
set(VELTRANE_WINDOWS_PENDING_TESTS lsp/lsp_commands_test)
set(VELTRANE_TESTED_LIBRARIES veltrane_app)
link_libraries(ws2_32 shell32)
set(VELTRANE_TEST_OPTIONS -include ${CMAKE_SOURCE_DIR}/src/base/test_environment_win32.h)

# GCC 12 for mingw warns falsely inside libstdc++'s inlined strings at -O2 ("text" + std::string:
# GCC bug 105329; strings in arrays of test cases "may be used uninitialized"): those two warnings
# are left out so that -Werror keeps its meaning.
add_compile_options(-Wno-restrict -Wno-maybe-uninitialized)
