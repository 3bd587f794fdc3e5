#include <dlfcn.h>
#include <gtest/gtest.h>

#include "pdfium_interface.h"

// The engine loads the library by path at run time and binds every function of the list by name.
TEST(PdfLibraryFile, LoadsAndExportsEveryBoundFunction) {
  void* lib = dlopen(FOLVANE_PDFIUM_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
#define FOLVANE_EXPECT_EXPORTED(ret, name, params) EXPECT_NE(dlsym(lib, #name), nullptr) << #name;
  FOLVANE_PDFIUM_FUNCTIONS(FOLVANE_EXPECT_EXPORTED)
#undef FOLVANE_EXPECT_EXPORTED
  dlclose(lib);
}
