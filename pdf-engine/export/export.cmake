# Text export; part of folvane_pdf_engine.
set(FOLVANE_EXPORT_DIR ${CMAKE_CURRENT_LIST_DIR})
target_sources(folvane_pdf_engine PRIVATE
  ${FOLVANE_EXPORT_DIR}/page_recognizer.cpp
  ${FOLVANE_EXPORT_DIR}/text_export.cpp)

folvane_add_test(NAME pdf_export_tests
  SOURCES
    ${FOLVANE_EXPORT_DIR}/text_export_test.cpp
    ${FOLVANE_PICTURES_DIR}/picture_export_test.cpp
    ${FOLVANE_PICTURES_DIR}/pdf_from_pictures_test.cpp
    ${FOLVANE_PICTURES_DIR}/test_pictures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../testing/dispatch_fixture.cpp
  LIBS folvane_pdf_engine folvane_app_core PNG::PNG)
add_dependencies(pdf_export_tests pdfium)
