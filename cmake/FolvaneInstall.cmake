# Installed layout: the program in bin, its resources folder lib/folvane beside bin. The program
# loads the PDF library from there, and the About dialog sends the user there for the notices.
set(FOLVANE_RESOURCES_DESTINATION lib/folvane)
install(TARGETS folvane RUNTIME DESTINATION bin)
install(TARGETS pdfium LIBRARY DESTINATION ${FOLVANE_RESOURCES_DESTINATION})
install(FILES ${PROJECT_SOURCE_DIR}/resources/NOTICES.txt ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${FOLVANE_RESOURCES_DESTINATION})

if(BUILD_TESTING)
  add_test(NAME install_layout
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DPREFIX=${PROJECT_BINARY_DIR}/install-layout-test
      -DRESOURCES=${FOLVANE_RESOURCES_DESTINATION} -P ${PROJECT_SOURCE_DIR}/cmake/check_install_layout.cmake)
endif()
