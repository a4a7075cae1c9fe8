# The icon: the drawing in tarvo.svg, and PNG renderings of it for the hicolor theme's fixed
# sizes, made at build time with rsvg-convert.
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian: librsvg2-bin) is needed to render the icon; scripts/setup.sh installs it")
endif()
set(icons)
foreach(size 16 22 24 32 48 64 128 256)
  set(png "${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}/${TARVO_APP_ID}.png")
  add_custom_command(OUTPUT "${png}"
                     COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/icons/${size}x${size}"
                     COMMAND "${RSVG_CONVERT}" --width ${size} --height ${size} --output "${png}"
                             "${CMAKE_CURRENT_SOURCE_DIR}/tarvo.svg"
                     DEPENDS tarvo.svg VERBATIM)
  list(APPEND icons "${png}")
  tarvo_install(system FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(tarvo_icons ALL DEPENDS ${icons})
tarvo_install(system FILES tarvo.svg DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
              RENAME ${TARVO_APP_ID}.svg)
