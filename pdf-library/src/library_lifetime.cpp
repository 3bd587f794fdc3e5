#include "pdfium_interface.h"

extern "C" {

FPDF_EXPORT void FPDF_InitLibrary(void) {}
FPDF_EXPORT void FPDF_DestroyLibrary(void) {}
FPDF_EXPORT unsigned long FPDF_GetLastError(void) { return 0; }

}
