/*
 * Exports start and stop calls that do nothing, and a last error that is always success.
 */
#include "pdfium_interface.h"

extern "C" {

void FPDF_InitLibrary(void) {}
void FPDF_DestroyLibrary(void) {}
unsigned long FPDF_GetLastError(void) { return FPDF_ERR_SUCCESS; }

}
