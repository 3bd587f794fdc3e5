# Text replacement: the driver with its before-and-after check, and its attempts; part of
# folvane_pdf_engine.
set(FOLVANE_REPLACE_DIR ${CMAKE_CURRENT_LIST_DIR})
target_sources(folvane_pdf_engine PRIVATE
  ${FOLVANE_REPLACE_DIR}/block_letters.cpp
  ${FOLVANE_REPLACE_DIR}/block_over.cpp
  ${FOLVANE_REPLACE_DIR}/drawn_block.cpp
  ${FOLVANE_REPLACE_DIR}/drawn_line.cpp
  ${FOLVANE_REPLACE_DIR}/drawn_words.cpp
  ${FOLVANE_REPLACE_DIR}/edit_band.cpp
  ${FOLVANE_REPLACE_DIR}/font_chars.cpp
  ${FOLVANE_REPLACE_DIR}/font_fallback.cpp
  ${FOLVANE_REPLACE_DIR}/following_runs.cpp
  ${FOLVANE_REPLACE_DIR}/hidden_text.cpp
  ${FOLVANE_REPLACE_DIR}/kept_runs.cpp
  ${FOLVANE_REPLACE_DIR}/letter_choice.cpp
  ${FOLVANE_REPLACE_DIR}/letters_layout.cpp
  ${FOLVANE_REPLACE_DIR}/line_canvas.cpp
  ${FOLVANE_REPLACE_DIR}/line_over.cpp
  ${FOLVANE_REPLACE_DIR}/line_room.cpp
  ${FOLVANE_REPLACE_DIR}/line_spacing.cpp
  ${FOLVANE_REPLACE_DIR}/line_picture_placing.cpp
  ${FOLVANE_REPLACE_DIR}/middle_fallback.cpp
  ${FOLVANE_REPLACE_DIR}/new_text_check.cpp
  ${FOLVANE_REPLACE_DIR}/object_colours.cpp
  ${FOLVANE_REPLACE_DIR}/page_letters_store.cpp
  ${FOLVANE_REPLACE_DIR}/page_glyphs.cpp
  ${FOLVANE_REPLACE_DIR}/page_objects.cpp
  ${FOLVANE_REPLACE_DIR}/paper_cover.cpp
  ${FOLVANE_REPLACE_DIR}/picked_block.cpp
  ${FOLVANE_REPLACE_DIR}/picked_block_check.cpp
  ${FOLVANE_REPLACE_DIR}/replace_attempts.cpp
  ${FOLVANE_REPLACE_DIR}/replace_driver.cpp
  ${FOLVANE_REPLACE_DIR}/rewrite_in_place.cpp
  ${FOLVANE_REPLACE_DIR}/scanned_words.cpp
  ${FOLVANE_REPLACE_DIR}/unchanged_lines.cpp
  ${FOLVANE_REPLACE_DIR}/word_weight.cpp)

folvane_add_test(NAME pdf_replace_tests
  SOURCES
    ${FOLVANE_REPLACE_DIR}/block_over_test.cpp
    ${FOLVANE_REPLACE_DIR}/column_edit_test.cpp
    ${FOLVANE_REPLACE_DIR}/covered_line_test.cpp
    ${FOLVANE_REPLACE_DIR}/edit_band_test.cpp
    ${FOLVANE_REPLACE_DIR}/face_of_new_words_test.cpp
    ${FOLVANE_REPLACE_DIR}/following_runs_test.cpp
    ${FOLVANE_REPLACE_DIR}/font_kinds_test.cpp
    ${FOLVANE_REPLACE_DIR}/hidden_text_test.cpp
    ${FOLVANE_REPLACE_DIR}/in_place_reading_test.cpp
    ${FOLVANE_REPLACE_DIR}/installed_font_attempts_test.cpp
    ${FOLVANE_REPLACE_DIR}/line_room_test.cpp
    ${FOLVANE_REPLACE_DIR}/line_picture_placing_test.cpp
    ${FOLVANE_REPLACE_DIR}/middle_fallback_test.cpp
    ${FOLVANE_REPLACE_DIR}/missing_characters_test.cpp
    ${FOLVANE_REPLACE_DIR}/new_text_check_test.cpp
    ${FOLVANE_REPLACE_DIR}/page_objects_test.cpp
    ${FOLVANE_REPLACE_DIR}/picked_block_check_test.cpp
    ${FOLVANE_REPLACE_DIR}/real_page_alignment_test.cpp
    ${FOLVANE_REPLACE_DIR}/repeat_after_undo_test.cpp
    ${FOLVANE_REPLACE_DIR}/replace_driver_test.cpp
    ${FOLVANE_REPLACE_DIR}/rewrite_in_place_test.cpp
    ${FOLVANE_REPLACE_DIR}/right_to_left_lines_test.cpp
    ${FOLVANE_REPLACE_DIR}/replace_test_pages.cpp
    ${FOLVANE_REPLACE_DIR}/text_landing_test.cpp
    ${FOLVANE_REPLACE_DIR}/type3_sizes_test.cpp
    ${FOLVANE_REPLACE_DIR}/unchanged_lines_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../testing/engine_fixture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../testing/line_read_back.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../testing/line_read_back_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../testing/new_glyph_ink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../testing/new_glyph_ink_test.cpp
  LIBS folvane_pdf_engine folvane_app_core)
add_dependencies(pdf_replace_tests pdfium producer_pdfs)

# Drawing new text in letters cut from the page: pure pixel work, no PDF library.
folvane_add_test(NAME pdf_drawn_text_tests
  SOURCES
    ${FOLVANE_REPLACE_DIR}/block_letters_test.cpp
    ${FOLVANE_REPLACE_DIR}/letter_choice_test.cpp
    ${FOLVANE_REPLACE_DIR}/line_canvas_test.cpp
    ${FOLVANE_REPLACE_DIR}/letters_layout_test.cpp
  LIBS folvane_pdf_engine)

# The letters of a whole page: cut from real scans through the recogniser, and kept or dropped as
# the document changes.
folvane_add_test(NAME pdf_page_letters_tests
  SOURCES
    ${FOLVANE_REPLACE_DIR}/drawn_line_test.cpp
    ${FOLVANE_REPLACE_DIR}/page_letters_store_test.cpp
    ${FOLVANE_REPLACE_DIR}/replace_test_pages.cpp
    ${FOLVANE_REPLACE_DIR}/../testing/ocr_test_pages.cpp
    ${FOLVANE_REPLACE_DIR}/../testing/engine_fixture.cpp
  LIBS folvane_pdf_engine folvane_app_core PNG::PNG ZLIB::ZLIB
  LABELS ocr)
add_dependencies(pdf_page_letters_tests pdfium)
target_compile_definitions(pdf_page_letters_tests PRIVATE FOLVANE_OCR_TEST_CACHE="${PROJECT_BINARY_DIR}/test-cache/ocr")

# Replacing text read from a picture: the block's attempts on made pages, and pick and replace
# end to end on scans of corpus pages and on Tesseract's own PDF, read back by the recogniser
# and pdftotext.
folvane_add_test(NAME pdf_drawn_replace_tests
  SOURCES
    ${FOLVANE_REPLACE_DIR}/drawn_block_test.cpp
    ${FOLVANE_REPLACE_DIR}/drawn_replace_test.cpp
    ${FOLVANE_REPLACE_DIR}/kept_scan_words_test.cpp
    ${FOLVANE_REPLACE_DIR}/producer_scan_letters_test.cpp
    ${FOLVANE_REPLACE_DIR}/replace_test_pages.cpp
    ${FOLVANE_REPLACE_DIR}/../testing/ocr_test_pages.cpp
    ${FOLVANE_REPLACE_DIR}/../testing/engine_fixture.cpp
    ${FOLVANE_REPLACE_DIR}/../testing/dispatch_fixture.cpp
    ${FOLVANE_REPLACE_DIR}/../testing/kept_words_measure.cpp
    ${FOLVANE_REPLACE_DIR}/../testing/line_read_back.cpp
  LIBS folvane_pdf_engine folvane_app_core PNG::PNG ZLIB::ZLIB
  LABELS ocr)
add_dependencies(pdf_drawn_replace_tests pdfium producer_pdfs)
target_compile_definitions(pdf_drawn_replace_tests PRIVATE FOLVANE_OCR_TEST_CACHE="${PROJECT_BINARY_DIR}/test-cache/ocr")

