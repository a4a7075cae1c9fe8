# The two ways Tarvo is installed, each an install component of its own:
#   system    the layout of a desktop program below any prefix (/usr, /usr/local, /app, a Nix
#             store path): bin/, the demo game in share/tarvo/games/demo/, desktop entry, icons,
#             metadata, man pages. A plain `cmake --install build --prefix /usr` gives it, as
#             distributions' recipes run it (with DESTDIR to stage it).
#   portable  a folder that runs from wherever it is moved: tarvo, the tools, the README, the
#             licence and the demo game side by side, the games beside the program. Asked for by
#             name: `cmake --install build --component portable --prefix ~/Tarvo`, or a build
#             configured with -DTARVO_PORTABLE=ON; `cpack` packs it as the .tar.gz.
# TARVO_INSTALL_LAYOUT is the layout that a plain `cmake --install` lays out; the other one is
# still there by name. The packages pick their own: the .deb holds a third component, `debian`,
# the system layout with the player in games/ as Debian's policy places a game (its tools for
# authors stay in bin/).
option(TARVO_PORTABLE "A plain cmake --install lays out the portable folder, not the system layout" OFF)
# Earlier builds kept the choice in the cache under this name, with the portable folder first.
unset(TARVO_INSTALL_LAYOUT CACHE)
if(TARVO_PORTABLE)
  set(TARVO_INSTALL_LAYOUT portable)
else()
  set(TARVO_INSTALL_LAYOUT system)
endif()

include(GNUInstallDirs)
# Where RetroArch looks for cores and their descriptions on Debian.
set(TARVO_LIBRETRO_DIR "${CMAKE_INSTALL_LIBDIR}/libretro" CACHE STRING "The libretro core folder, below the prefix (system layout)")
if(CMAKE_LIBRARY_ARCHITECTURE)
  set_property(CACHE TARVO_LIBRETRO_DIR PROPERTY VALUE "lib/${CMAKE_LIBRARY_ARCHITECTURE}/libretro")
endif()
set(TARVO_LIBRETRO_INFO_DIR "${CMAKE_INSTALL_DATADIR}/libretro/info" CACHE STRING "The libretro core descriptions, below the prefix (system layout)")

# tarvo_install(LAYOUT ARGS...): install(ARGS...) in that layout only (system: in the .deb too), e.g.
#   tarvo_install(system TARGETS tarvo_libretro LIBRARY DESTINATION ${TARVO_LIBRETRO_DIR})
#   tarvo_install(system FILES tarvo_libretro.info DESTINATION ${TARVO_LIBRETRO_INFO_DIR})
# Every install rule names its layout so: a rule without a component belongs to neither layout's
# package. In install(TARGETS), give one kind of file (RUNTIME, LIBRARY) a call.
function(tarvo_install layout)
  if(layout STREQUAL "system")
    set(components system debian)
  elseif(layout STREQUAL "portable")
    set(components portable)
  else()
    message(FATAL_ERROR "tarvo_install: the layout must be portable or system, not \"${layout}\"")
  endif()
  foreach(component ${components})
    tarvo_install_component(${component} ${ARGN})
  endforeach()
endfunction()

# tarvo_install_component(COMPONENT ARGS...): install(ARGS...) in one component (portable, system
# or debian), left out of a plain `cmake --install` unless it is the chosen layout.
function(tarvo_install_component component)
  set(chosen)
  if(NOT component STREQUAL TARVO_INSTALL_LAYOUT)
    set(chosen EXCLUDE_FROM_ALL)
  endif()
  install(${ARGN} COMPONENT ${component} ${chosen})
endfunction()
