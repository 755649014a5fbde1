# Shared build settings and helpers. Each folder globs its own sources, so adding a file needs no
# edit here; the glob re-runs on every build.

add_library(kuvo_options INTERFACE)
target_compile_options(kuvo_options INTERFACE
  -Wall -Wextra -Werror -Wno-unused-parameter)
target_include_directories(kuvo_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)

# Relative relocations packed (DT_RELR): a program's relocation table shrinks to a few hundred
# bytes, and with it the pages of it that stay in memory after start (some 70 KB for Kuvo).
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" KUVO_LINKER_PACKS_RELOCATIONS)
if(KUVO_LINKER_PACKS_RELOCATIONS)
  target_link_options(kuvo_options INTERFACE -Wl,-z,pack-relative-relocs)
endif()

if(KUVO_SANITIZE)
  target_compile_options(kuvo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kuvo_options INTERFACE -fsanitize=address,undefined)
endif()
if(KUVO_FUZZ)
  # Every library is instrumented for coverage, so the fuzz targets explore the code they link.
  # Warnings stay on but do not stop this clang build: the GCC builds hold the -Werror line.
  target_compile_options(kuvo_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -Wno-error)
  target_link_options(kuvo_options INTERFACE -fsanitize=address,undefined)
endif()
if(KUVO_TSAN)
  target_compile_options(kuvo_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(kuvo_options INTERFACE -fsanitize=thread)
endif()

# The sources of one folder (recursively), minus the given sub-folders.
function(kuvo_glob_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER files EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A GoogleTest binary made of every *_test.cpp under tests/<name>, registered with CTest.
function(kuvo_add_test_folder name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  if(NOT files)
    return()
  endif()
  add_executable(${name}_tests ${files})
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} kuvo_options GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# A static library of every source under dir (an interface library while the folder has none yet).
function(kuvo_add_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBS" ${ARGN})
  kuvo_glob_sources(files ${dir} EXCLUDE ${ARG_EXCLUDE})
  if(files)
    add_library(${name} STATIC ${files})
    target_link_libraries(${name} PUBLIC kuvo_options ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE kuvo_options ${ARG_LIBS})
  endif()
endfunction()
