#include <dlfcn.h>
#include <gtest/gtest.h>

#include "pdfium_interface.h"

// The engine loads the library by path at run time and binds its functions by name.
TEST(PdfLibraryFile, LoadsAndExportsLifetimeFunctions) {
  void* lib = dlopen(FOLVANE_PDFIUM_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : {"FPDF_InitLibrary", "FPDF_DestroyLibrary", "FPDF_GetLastError"}) {
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  }
  dlclose(lib);
}
