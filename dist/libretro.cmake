# The libretro core and its description: beside tarvo in the portable folder, where RetroArch
# looks for cores in the system layout and the .deb. Stripped where they are installed, as the
# programs are (a whole strip keeps the entry points, which are dynamic symbols).
if(NOT TARGET tarvo_libretro)
  return()
endif()
set(core_info "${CMAKE_BINARY_DIR}/core/tarvo_libretro.info")
foreach(place "portable;.;.;--strip-debug" "system;${TARVO_LIBRETRO_DIR};${TARVO_LIBRETRO_INFO_DIR};${strip_all}"
              "debian;${TARVO_LIBRETRO_DIR};${TARVO_LIBRETRO_INFO_DIR};${strip_all}")
  list(POP_FRONT place component core_folder info_folder)
  string(JOIN " " strip "${CMAKE_STRIP}" ${place})
  tarvo_install_component(${component} TARGETS tarvo_libretro LIBRARY DESTINATION "${core_folder}")
  tarvo_install_component(${component} FILES "${core_info}" DESTINATION "${info_folder}")
  tarvo_install_component(${component} CODE "
    set(core \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${core_folder}/tarvo_libretro.so\")
    execute_process(COMMAND ${strip} \"\${core}\" RESULT_VARIABLE rc)
    if(rc)
      message(FATAL_ERROR \"cannot strip \${core}\")
    endif()")
endforeach()
