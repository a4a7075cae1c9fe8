# The Windows build: the core and the tools as files that need nothing but Windows' own DLLs
# (FFmpeg and FreeType from scripts/deps.sh, the C and C++ runtimes linked in), and their tests,
# run under wine. Every file lands at the top of the build folder.
set(tarvo_windows_static -static -static-libgcc -static-libstdc++)
if(NOT TARGET tarvo_av)
  message(FATAL_ERROR "FFmpeg's libraries for Windows are missing from ${TARVO_WINDOWS_DEPS}: "
                      "bash scripts/deps.sh windows ${CMAKE_BINARY_DIR} builds them")
endif()
add_subdirectory(src/tools)
foreach(tool tarvo-check tarvo-sim)
  target_link_options(${tool} PRIVATE ${tarvo_windows_static})
  set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
endforeach()

if(NOT TARGET tarvo_libretro)
  message(FATAL_ERROR "The core for Windows needs libretro.h (Debian's libretro-dev) and FreeType for Windows")
endif()
target_link_options(tarvo_libretro PRIVATE ${tarvo_windows_static})
set_target_properties(tarvo_libretro PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
                                                RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

if(TARVO_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
