/* The C interface of Folvane's PDF library: PDFium's function names and semantics,
 * implemented on MuPDF. Written from what the engine calls; grows with it. */
#ifndef FOLVANE_PDFIUM_INTERFACE_H
#define FOLVANE_PDFIUM_INTERFACE_H

#ifdef __cplusplus
extern "C" {
#endif

#define FPDF_EXPORT __attribute__((visibility("default")))

FPDF_EXPORT void FPDF_InitLibrary(void);
FPDF_EXPORT void FPDF_DestroyLibrary(void);
FPDF_EXPORT unsigned long FPDF_GetLastError(void);

#ifdef __cplusplus
}
#endif

#endif
