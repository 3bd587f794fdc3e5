# Installed layout: the program in bin, its resources folder lib/folvane beside bin. The program
# loads the PDF library from there, and the About dialog sends the user there for the notices.
set(FOLVANE_RESOURCES_DESTINATION lib/folvane)
install(TARGETS folvane RUNTIME DESTINATION bin)
install(TARGETS pdfium LIBRARY DESTINATION ${FOLVANE_RESOURCES_DESTINATION})
install(FILES ${PROJECT_SOURCE_DIR}/resources/NOTICES.txt ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${FOLVANE_RESOURCES_DESTINATION})

# Where a Linux desktop looks for the program: its entry among the applications, named after the
# application id, and its icon in the hicolor theme at each drawn size and as a drawing.
set(FOLVANE_ICON_SIZES 16 24 32 48 64 128 256)
foreach(size ${FOLVANE_ICON_SIZES})
  install(FILES ${PROJECT_SOURCE_DIR}/desktop/icons/${size}x${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME com.folvane.app.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/desktop/icons/folvane.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME com.folvane.app.svg)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/com.folvane.app.desktop DESTINATION share/applications)

if(BUILD_TESTING)
  find_program(FOLVANE_DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
  string(REPLACE ";" "," icon_sizes "${FOLVANE_ICON_SIZES}")
  add_test(NAME install_layout
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DPREFIX=${PROJECT_BINARY_DIR}/install-layout-test
      -DRESOURCES=${FOLVANE_RESOURCES_DESTINATION} -DICON_SIZES=${icon_sizes}
      -DDESKTOP_FILE_VALIDATE=${FOLVANE_DESKTOP_FILE_VALIDATE}
      -P ${PROJECT_SOURCE_DIR}/cmake/check_install_layout.cmake)
endif()
