// A stand-in PDF library for the binding's tests: exports every bound function, each doing
// nothing and answering zero.
#include "pdfium_interface.h"

#define FOLVANE_FAKE_PDFIUM_FUNCTION(ret, name, params) \
  extern "C" FPDF_EXPORT ret name params { return static_cast<ret>(0); }
FOLVANE_PDFIUM_FUNCTIONS(FOLVANE_FAKE_PDFIUM_FUNCTION)
