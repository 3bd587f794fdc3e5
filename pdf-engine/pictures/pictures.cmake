# Picture codecs, scaling and writing; part of folvane_pdf_engine.
set(FOLVANE_PICTURES_DIR ${CMAKE_CURRENT_LIST_DIR})
target_sources(folvane_pdf_engine PRIVATE
  ${FOLVANE_PICTURES_DIR}/decoded_picture.cpp
  ${FOLVANE_PICTURES_DIR}/picture_format.cpp
  ${FOLVANE_PICTURES_DIR}/picture_orientation.cpp
  ${FOLVANE_PICTURES_DIR}/codec_limits.cpp
  ${FOLVANE_PICTURES_DIR}/png_codec.cpp
  ${FOLVANE_PICTURES_DIR}/jpeg_codec.cpp
  ${FOLVANE_PICTURES_DIR}/gif_codec.cpp
  ${FOLVANE_PICTURES_DIR}/webp_codec.cpp
  ${FOLVANE_PICTURES_DIR}/tiff_codec.cpp
  ${FOLVANE_PICTURES_DIR}/bmp_codec.cpp
  ${FOLVANE_PICTURES_DIR}/picture_read.cpp
  ${FOLVANE_PICTURES_DIR}/picture_scale.cpp
  ${FOLVANE_PICTURES_DIR}/picture_write.cpp
  ${FOLVANE_PICTURES_DIR}/picture_prepare.cpp
  ${FOLVANE_PICTURES_DIR}/picture_export.cpp
  ${FOLVANE_PICTURES_DIR}/image_objects.cpp
  ${FOLVANE_PICTURES_DIR}/pdf_from_pictures.cpp
  ${FOLVANE_PICTURES_DIR}/private_folder.cpp)
target_link_libraries(folvane_pdf_engine PUBLIC
  PNG::PNG JPEG::JPEG PkgConfig::WEBP PkgConfig::TIFF ${GIF_LIBRARY})

folvane_add_test(NAME pictures_tests
  SOURCES
    ${FOLVANE_PICTURES_DIR}/test_pictures.cpp
    ${FOLVANE_PICTURES_DIR}/picture_read_test.cpp
    ${FOLVANE_PICTURES_DIR}/picture_orientation_test.cpp
    ${FOLVANE_PICTURES_DIR}/picture_scale_test.cpp
    ${FOLVANE_PICTURES_DIR}/picture_write_test.cpp
    ${FOLVANE_PICTURES_DIR}/picture_prepare_test.cpp
    ${FOLVANE_PICTURES_DIR}/private_folder_test.cpp
  LIBS folvane_pdf_engine)

# The resampler's inner loops are written for the vectoriser.
set_source_files_properties(${FOLVANE_PICTURES_DIR}/picture_scale.cpp PROPERTIES COMPILE_OPTIONS "-O3")
