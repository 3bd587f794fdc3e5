# Text in pictures: ink analysis, text recognition with Tesseract, measured lines, letters cut
# from the page; part of folvane_pdf_engine.
set(FOLVANE_OCR_DIR ${CMAKE_CURRENT_LIST_DIR})
find_package(OpenMP REQUIRED COMPONENTS CXX)
target_sources(folvane_pdf_engine PRIVATE
  ${FOLVANE_OCR_DIR}/../raster/ink_analysis.cpp
  ${FOLVANE_OCR_DIR}/ocr_words.cpp
  ${FOLVANE_OCR_DIR}/recognition_languages.cpp
  ${FOLVANE_OCR_DIR}/text_recognition.cpp
  ${FOLVANE_OCR_DIR}/measured_lines.cpp
  ${FOLVANE_OCR_DIR}/page_letters.cpp
  ${FOLVANE_OCR_DIR}/picture_pick.cpp
  # Matching text read from a picture to an installed family by rendering it.
  ${FOLVANE_OCR_DIR}/../fonts/glyph_rasteriser.cpp
  ${FOLVANE_OCR_DIR}/../fonts/ink_measures.cpp
  ${FOLVANE_OCR_DIR}/../fonts/font_matching.cpp)
target_link_libraries(folvane_pdf_engine PUBLIC PkgConfig::TESSERACT OpenMP::OpenMP_CXX PkgConfig::FREETYPE)

folvane_add_test(NAME pdf_ocr_tests
  SOURCES
    ${FOLVANE_OCR_DIR}/../raster/ink_analysis_test.cpp
    ${FOLVANE_OCR_DIR}/ocr_words_test.cpp
    ${FOLVANE_OCR_DIR}/../testing/ocr_test_pages.cpp
    ${FOLVANE_OCR_DIR}/text_recognition_test.cpp
    ${FOLVANE_OCR_DIR}/rendered_lines_test.cpp
    ${FOLVANE_OCR_DIR}/picture_pick_test.cpp
    ${FOLVANE_OCR_DIR}/../fonts/font_matching_test.cpp
    ${FOLVANE_OCR_DIR}/../fonts/ink_measures_test.cpp
    ${FOLVANE_OCR_DIR}/producer_scans_test.cpp
    ${FOLVANE_OCR_DIR}/../testing/engine_fixture.cpp
  LIBS folvane_pdf_engine folvane_app_core PNG::PNG ZLIB::ZLIB
  LABELS ocr)
add_dependencies(pdf_ocr_tests pdfium producer_pdfs)
# Scans made from corpus pages are kept between runs.
target_compile_definitions(pdf_ocr_tests PRIVATE FOLVANE_OCR_TEST_CACHE="${PROJECT_BINARY_DIR}/test-cache/ocr")
