/* The C interface of Folvane's PDF library: the PDFium functions that the engine calls, with
 * PDFium's names, types and meanings, implemented by pdf-library/ on MuPDF.
 *
 * FOLVANE_PDFIUM_FUNCTIONS lists every function the engine binds at run time: the engine
 * resolves exactly this list with dlsym, and the library must export each entry. Add a
 * function here, in the library, and nowhere else. */
#ifndef FOLVANE_PDFIUM_INTERFACE_H
#define FOLVANE_PDFIUM_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FPDF_EXPORT __attribute__((visibility("default")))

/* Opaque handles. */
typedef struct fpdf_document_t__* FPDF_DOCUMENT;
typedef struct fpdf_page_t__* FPDF_PAGE;
typedef struct fpdf_pageobject_t__* FPDF_PAGEOBJECT;
typedef struct fpdf_bitmap_t__* FPDF_BITMAP;
typedef struct fpdf_textpage_t__* FPDF_TEXTPAGE;
typedef struct fpdf_form_handle_t__* FPDF_FORMHANDLE;
typedef struct fpdf_font_t__* FPDF_FONT;

typedef int FPDF_BOOL;
typedef unsigned long FPDF_DWORD;
typedef const char* FPDF_BYTESTRING;
typedef unsigned short FPDF_WCHAR; /* one UTF-16LE code unit */

typedef struct _FS_MATRIX_ { float a, b, c, d, e, f; } FS_MATRIX;
typedef struct _FS_SIZEF { float width, height; } FS_SIZEF;
typedef struct _FS_QUADPOINTSF { float x1, y1, x2, y2, x3, y3, x4, y4; } FS_QUADPOINTSF;
typedef struct _FS_RECTF_ { float left, top, right, bottom; } FS_RECTF;
typedef struct _FS_POINTF { float x, y; } FS_POINTF;

/* The caller's block writer for saving: WriteBlock returns nonzero on success. */
typedef struct FPDF_FILEWRITE_ {
  int version;
  int (*WriteBlock)(struct FPDF_FILEWRITE_* pThis, const void* pData, unsigned long size);
} FPDF_FILEWRITE;

/* Random access to a file's bytes: m_GetBlock returns nonzero on success. */
typedef struct {
  unsigned long m_FileLen;
  int (*m_GetBlock)(void* param, unsigned long position, unsigned char* pBuf, unsigned long size);
  void* m_Param;
} FPDF_FILEACCESS;

/* Form-fill set-up. The engine zero-fills it and sets version; no callback is required. */
typedef struct _FPDF_FORMFILLINFO {
  int version;
  void* reserved[64];
} FPDF_FORMFILLINFO;

/* FPDF_GetLastError codes. */
#define FPDF_ERR_SUCCESS 0
#define FPDF_ERR_UNKNOWN 1
#define FPDF_ERR_FILE 2
#define FPDF_ERR_FORMAT 3
#define FPDF_ERR_PASSWORD 4
#define FPDF_ERR_SECURITY 5
#define FPDF_ERR_PAGE 6
/* Ours: the last render or change went over the library's memory cap, or over the time one
   render may take; the document stays open and usable. */
#define FPDF_ERR_MEMORY_BUDGET 20
#define FPDF_ERR_TIME_BUDGET 21
/* Ours: the document is too damaged to be written as a sound file; nothing was handed out. */
#define FPDF_ERR_UNSOUND_SAVE 22
/* Ours: reading a page's content into objects, or writing it again, took longer than one change
   may take; the page is as it was. */
#define FPDF_ERR_CHANGE_TIME_BUDGET 23
/* Ours: reading a page's characters took longer than drawing the page may take. */
#define FPDF_ERR_TEXT_TIME_BUDGET 24

/* Page object types. */
#define FPDF_PAGEOBJ_UNKNOWN 0
#define FPDF_PAGEOBJ_TEXT 1
#define FPDF_PAGEOBJ_PATH 2
#define FPDF_PAGEOBJ_IMAGE 3
#define FPDF_PAGEOBJ_SHADING 4
#define FPDF_PAGEOBJ_FORM 5

/* Text render modes (Tr); FPDFTextObj_GetTextRenderMode answers -1 when it cannot tell. */
#define FPDF_TEXTRENDERMODE_UNKNOWN -1
#define FPDF_TEXTRENDERMODE_FILL 0
#define FPDF_TEXTRENDERMODE_INVISIBLE 3

/* Whether a character of a text page shows (FolvaneText_GetCharHiding). */
#define FOLVANE_CHAR_SHOWN 0
#define FOLVANE_CHAR_COVERED 1
#define FOLVANE_CHAR_CLIPPED 2

/* Font descriptor flags (FPDFFont_GetFlags). */
#define FPDF_FONT_FIXEDPITCH 1
#define FPDF_FONT_SERIF 2
#define FPDF_FONT_ITALIC 64
#define FPDF_FONT_FORCEBOLD 262144

/* Bitmap formats. */
#define FPDFBitmap_Unknown 0
#define FPDFBitmap_Gray 1
#define FPDFBitmap_BGR 2
#define FPDFBitmap_BGRx 3
#define FPDFBitmap_BGRA 4

/* Rendering flags. */
#define FPDF_ANNOT 0x01
#define FPDF_LCD_TEXT 0x02
#define FPDF_GRAYSCALE 0x08
#define FPDF_REVERSE_BYTE_ORDER 0x10

/* Path fill modes. */
#define FPDF_FILLMODE_NONE 0
#define FPDF_FILLMODE_ALTERNATE 1
#define FPDF_FILLMODE_WINDING 2

/* Save flags. */
#define FPDF_INCREMENTAL 1
#define FPDF_NO_INCREMENTAL 2
#define FPDF_REMOVE_SECURITY 3

/* Font types of FPDFText_LoadFont. */
#define FPDF_FONT_TYPE1 1
#define FPDF_FONT_TRUETYPE 2

/* Text render modes (Tr); FPDFTextObj_GetTextRenderMode answers -1 when it cannot tell. */
#define FPDF_TEXTRENDERMODE_UNKNOWN -1
#define FPDF_TEXTRENDERMODE_FILL 0
#define FPDF_TEXTRENDERMODE_INVISIBLE 3

/* Form types. */
#define FORMTYPE_NONE 0
#define FORMTYPE_ACRO_FORM 1
#define FORMTYPE_XFA_FULL 2
#define FORMTYPE_XFA_FOREGROUND 3

/* X(return type, name, parameter list) for every bound function. */
#define FOLVANE_PDFIUM_FUNCTIONS(X)                                                              \
  /* library */                                                                                  \
  X(void, FPDF_InitLibrary, (void))                                                              \
  X(void, FPDF_DestroyLibrary, (void))                                                           \
  X(unsigned long, FPDF_GetLastError, (void))                                                    \
  /* documents */                                                                                \
  X(FPDF_DOCUMENT, FPDF_LoadMemDocument64, (const void* data_buf, size_t size, FPDF_BYTESTRING password)) \
  X(FPDF_DOCUMENT, FPDF_LoadMemDocument, (const void* data_buf, int size, FPDF_BYTESTRING password)) \
  X(FPDF_DOCUMENT, FPDF_CreateNewDocument, (void))                                               \
  X(void, FPDF_CloseDocument, (FPDF_DOCUMENT document))                                          \
  X(int, FPDF_GetPageCount, (FPDF_DOCUMENT document))                                            \
  /* ours: what opening mended. Pages that could be read only in part (their indices when the  \
     document was opened; writes up to `length`, answers how many), page-tree entries that      \
     named no page that could be read at all, which were left out, and pages found in the file  \
     outside a page tree that lost them, which were put back where the tree lost them. */       \
  X(int, FPDF_GetPagesKeptInPart, (FPDF_DOCUMENT document, int* pages, int length))             \
  X(int, FPDF_GetPagesLeftOut, (FPDF_DOCUMENT document))                                         \
  X(int, FPDF_GetPagesFoundOutsideTree, (FPDF_DOCUMENT document))                                \
  X(FPDF_BOOL, FPDF_SaveAsCopy, (FPDF_DOCUMENT document, FPDF_FILEWRITE* file_write, FPDF_DWORD flags)) \
  X(FPDF_BOOL, FPDF_ImportPagesByIndex, (FPDF_DOCUMENT dest_doc, FPDF_DOCUMENT src_doc, const int* page_indices, unsigned long length, int index)) \
  X(FPDF_BOOL, FPDF_MovePages, (FPDF_DOCUMENT document, const int* page_indices, unsigned long page_indices_len, int dest_page_index)) \
  X(FPDF_PAGE, FPDFPage_New, (FPDF_DOCUMENT document, int page_index, double width, double height)) \
  X(void, FPDFPage_Delete, (FPDF_DOCUMENT document, int page_index))                             \
  /* forms */                                                                                    \
  X(FPDF_FORMHANDLE, FPDFDOC_InitFormFillEnvironment, (FPDF_DOCUMENT document, FPDF_FORMFILLINFO* form_info)) \
  X(void, FPDFDOC_ExitFormFillEnvironment, (FPDF_FORMHANDLE form))                               \
  X(int, FPDF_GetFormType, (FPDF_DOCUMENT document))                                             \
  X(void, FPDF_FFLDraw, (FPDF_FORMHANDLE form, FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate, int flags)) \
  X(void, FPDF_SetFormFieldHighlightColor, (FPDF_FORMHANDLE form, int field_type, unsigned long color)) \
  X(void, FPDF_SetFormFieldHighlightAlpha, (FPDF_FORMHANDLE form, unsigned char alpha))          \
  /* pages and geometry */                                                                       \
  X(FPDF_PAGE, FPDF_LoadPage, (FPDF_DOCUMENT document, int page_index))                          \
  X(void, FPDF_ClosePage, (FPDF_PAGE page))                                                      \
  X(FPDF_BOOL, FPDF_GetPageSizeByIndexF, (FPDF_DOCUMENT document, int page_index, FS_SIZEF* size)) \
  X(float, FPDF_GetPageWidthF, (FPDF_PAGE page))                                                 \
  X(float, FPDF_GetPageHeightF, (FPDF_PAGE page))                                                \
  X(int, FPDFPage_GetRotation, (FPDF_PAGE page))                                                 \
  X(void, FPDFPage_SetRotation, (FPDF_PAGE page, int rotate))                                    \
  X(FPDF_BOOL, FPDFPage_GetMediaBox, (FPDF_PAGE page, float* left, float* bottom, float* right, float* top)) \
  X(FPDF_BOOL, FPDFPage_GetCropBox, (FPDF_PAGE page, float* left, float* bottom, float* right, float* top)) \
  /* bitmaps and rendering */                                                                    \
  X(FPDF_BITMAP, FPDFBitmap_CreateEx, (int width, int height, int format, void* first_scan, int stride)) \
  X(void, FPDFBitmap_Destroy, (FPDF_BITMAP bitmap))                                              \
  X(FPDF_BOOL, FPDFBitmap_FillRect, (FPDF_BITMAP bitmap, int left, int top, int width, int height, FPDF_DWORD color)) \
  X(void*, FPDFBitmap_GetBuffer, (FPDF_BITMAP bitmap))                                           \
  X(int, FPDFBitmap_GetStride, (FPDF_BITMAP bitmap))                                             \
  X(int, FPDFBitmap_GetWidth, (FPDF_BITMAP bitmap))                                              \
  X(int, FPDFBitmap_GetHeight, (FPDF_BITMAP bitmap))                                             \
  X(int, FPDFBitmap_GetFormat, (FPDF_BITMAP bitmap))                                             \
  X(void, FPDF_RenderPageBitmap, (FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate, int flags)) \
  /* page objects */                                                                             \
  X(int, FPDFPage_CountObjects, (FPDF_PAGE page))                                                \
  X(FPDF_PAGEOBJECT, FPDFPage_GetObject, (FPDF_PAGE page, int index))                            \
  X(void, FPDFPage_InsertObject, (FPDF_PAGE page, FPDF_PAGEOBJECT page_object))                  \
  X(FPDF_BOOL, FPDFPage_InsertObjectAtIndex, (FPDF_PAGE page, FPDF_PAGEOBJECT page_object, size_t index)) \
  X(FPDF_BOOL, FPDFPage_RemoveObject, (FPDF_PAGE page, FPDF_PAGEOBJECT page_object))             \
  X(void, FPDFPageObj_Destroy, (FPDF_PAGEOBJECT page_object))                                    \
  X(int, FPDFPageObj_GetType, (FPDF_PAGEOBJECT page_object))                                     \
  X(FPDF_BOOL, FPDFPageObj_GetMatrix, (FPDF_PAGEOBJECT page_object, FS_MATRIX* matrix))          \
  X(void, FPDFPageObj_Transform, (FPDF_PAGEOBJECT page_object, double a, double b, double c, double d, double e, double f)) \
  X(FPDF_BOOL, FPDFPageObj_GetBounds, (FPDF_PAGEOBJECT page_object, float* left, float* bottom, float* right, float* top)) \
  X(FPDF_BOOL, FPDFPageObj_GetRotatedBounds, (FPDF_PAGEOBJECT page_object, FS_QUADPOINTSF* quad_points)) \
  /* Folvane's own: the rectangle (page space) a path object paints opaquely over what was drawn \
   * before it: one upright rectangle, filled in a plain colour at full opacity with normal     \
   * blending, cut to the rectangles that clip it. False for every other object, and when that \
   * cannot be told for certain (a clip of another shape, a soft mask, optional content). */    \
  X(FPDF_BOOL, FolvanePageObj_GetOpaqueRect, (FPDF_PAGEOBJECT page_object, FS_RECTF* rect))      \
  X(FPDF_BOOL, FPDFPageObj_GetFillColor, (FPDF_PAGEOBJECT page_object, unsigned int* R, unsigned int* G, unsigned int* B, unsigned int* A)) \
  X(FPDF_BOOL, FPDFPageObj_SetFillColor, (FPDF_PAGEOBJECT page_object, unsigned int R, unsigned int G, unsigned int B, unsigned int A)) \
  X(FPDF_BOOL, FPDFPageObj_GetStrokeColor, (FPDF_PAGEOBJECT page_object, unsigned int* R, unsigned int* G, unsigned int* B, unsigned int* A)) \
  X(FPDF_BOOL, FPDFPageObj_SetStrokeColor, (FPDF_PAGEOBJECT page_object, unsigned int R, unsigned int G, unsigned int B, unsigned int A)) \
  X(FPDF_BOOL, FPDFPageObj_SetStrokeWidth, (FPDF_PAGEOBJECT page_object, float width))           \
  /* Folvane's own: how wide the object's strokes paint on the page, in page points: its line  \
   * width (which FPDFPageObj_SetStrokeWidth sets, in the object's own space) through its    \
   * matrix to the page. A text object's text matrix does not scale it. */                   \
  X(FPDF_BOOL, FolvanePageObj_GetShownStrokeWidth, (FPDF_PAGEOBJECT page_object, float* width)) \
  X(void, FPDFPageObj_SetBlendMode, (FPDF_PAGEOBJECT page_object, FPDF_BYTESTRING blend_mode))   \
  X(FPDF_PAGEOBJECT, FPDFPageObj_CreateNewPath, (float x, float y))                              \
  X(FPDF_BOOL, FPDFPath_MoveTo, (FPDF_PAGEOBJECT path, float x, float y))                        \
  X(FPDF_BOOL, FPDFPath_LineTo, (FPDF_PAGEOBJECT path, float x, float y))                        \
  X(FPDF_BOOL, FPDFPath_Close, (FPDF_PAGEOBJECT path))                                           \
  X(FPDF_BOOL, FPDFPath_SetDrawMode, (FPDF_PAGEOBJECT path, int fillmode, FPDF_BOOL stroke))     \
  X(FPDF_PAGEOBJECT, FPDFPageObj_NewImageObj, (FPDF_DOCUMENT document))                          \
  X(FPDF_BOOL, FPDFImageObj_SetBitmap, (FPDF_PAGE* pages, int count, FPDF_PAGEOBJECT image_object, FPDF_BITMAP bitmap)) \
  X(FPDF_BOOL, FPDFImageObj_LoadJpegFileInline, (FPDF_PAGE* pages, int count, FPDF_PAGEOBJECT image_object, FPDF_FILEACCESS* file_access)) \
  X(FPDF_BOOL, FPDFPage_GenerateContent, (FPDF_PAGE page))                                       \
  /* fonts and new text */                                                                       \
  X(FPDF_FONT, FPDFText_LoadStandardFont, (FPDF_DOCUMENT document, FPDF_BYTESTRING font))        \
  X(FPDF_FONT, FPDFText_LoadFont, (FPDF_DOCUMENT document, const unsigned char* data, unsigned int size, int font_type, FPDF_BOOL cid)) \
  X(void, FPDFFont_Close, (FPDF_FONT font))                                                      \
  /* Folvane's own, beside PDFium's: one subset per installed font in a document. LoadSubsetFont \
   * loads a subset as LoadFont (TrueType, cid) does, names it tag "+" its PostScript name (tag: \
   * six capitals) and marks it as cut from `source` (the caller's name for the installed font:  \
   * 1 to 64 printable ASCII characters without blanks); FindSubsetFont gives a new handle on the \
   * document's font marked so, or null; ReplaceSubset puts a subset of the same font with the   \
   * same glyph ids in place of a marked font's program, under its own tag, so that the text     \
   * already written with the font draws and reads from the new program. */                      \
  X(FPDF_FONT, FolvaneText_LoadSubsetFont, (FPDF_DOCUMENT document, const unsigned char* data, unsigned int size, FPDF_BYTESTRING tag, FPDF_BYTESTRING source)) \
  X(FPDF_FONT, FolvaneText_FindSubsetFont, (FPDF_DOCUMENT document, FPDF_BYTESTRING source))     \
  X(FPDF_BOOL, FolvaneFont_ReplaceSubset, (FPDF_FONT font, const unsigned char* data, unsigned int size, FPDF_BYTESTRING tag)) \
  X(FPDF_PAGEOBJECT, FPDFPageObj_CreateTextObj, (FPDF_DOCUMENT document, FPDF_FONT font, float font_size)) \
  X(FPDF_BOOL, FPDFText_SetText, (FPDF_PAGEOBJECT text_object, const FPDF_WCHAR* text))          \
  X(FPDF_BOOL, FPDFTextObj_SetTextRenderMode, (FPDF_PAGEOBJECT text, int render_mode))           \
  /* text objects and their fonts: FPDFTextObj_GetText gives UTF-16LE bytes with a terminating  \
   * NUL and answers the length needed; FPDFFont_Get*Name give UTF-8 with a NUL, likewise.     \
   * FPDFFont_GetFlags reads 0 when it cannot tell; FPDFFont_GetWeight reads -1. */             \
  X(unsigned long, FPDFTextObj_GetText, (FPDF_PAGEOBJECT text_object, FPDF_TEXTPAGE text_page, FPDF_WCHAR* buffer, unsigned long length)) \
  X(FPDF_FONT, FPDFTextObj_GetFont, (FPDF_PAGEOBJECT text))                                      \
  X(FPDF_BOOL, FPDFTextObj_GetFontSize, (FPDF_PAGEOBJECT text, float* size))                     \
  X(int, FPDFTextObj_GetTextRenderMode, (FPDF_PAGEOBJECT text))                                  \
  /* where a horizontal text object's advances run on its baseline, in page space: from its     \
   * first glyph's origin to the end of its last glyph's advance; and the advance of its font's  \
   * space at its size, measured along its baseline in page space (false: the font has none) */ \
  X(FPDF_BOOL, FPDFTextObj_GetAdvanceSpan, (FPDF_PAGEOBJECT text, FS_POINTF* start, FS_POINTF* end)) \
  X(FPDF_BOOL, FPDFTextObj_GetSpaceWidth, (FPDF_PAGEOBJECT text, float* width))                  \
  X(size_t, FPDFFont_GetBaseFontName, (FPDF_FONT font, char* buffer, size_t length))             \
  X(size_t, FPDFFont_GetFamilyName, (FPDF_FONT font, char* buffer, size_t length))               \
  X(int, FPDFFont_GetFlags, (FPDF_FONT font))                                                    \
  X(int, FPDFFont_GetWeight, (FPDF_FONT font))                                                   \
  X(int, FPDFFont_GetIsEmbedded, (FPDF_FONT font))                                               \
  /* the embedded program's bytes: answers the length in *needed, copies when buffer is long   \
   * enough; false for a font the file does not carry */                                         \
  X(FPDF_BOOL, FPDFFont_GetFontData, (FPDF_FONT font, uint8_t* buffer, size_t length, size_t* needed)) \
  /* Folvane's own, beside PDFium's: a text object's character and word spacing (Tc and Tw, in   \
   * unscaled text space units), and setting its text with the glyphs written anew spaced by   \
   * the given values instead of the object's own (the glyphs it keeps stay as they were); it  \
   * fails, leaving the object as it was, when the font cannot draw a character of the text. */ \
  X(FPDF_BOOL, FolvaneTextObj_GetSpacing, (FPDF_PAGEOBJECT text, float* char_spacing, float* word_spacing)) \
  /* Folvane's own: the size a text object's text shows, in unscaled text space units: its font  \
   * size, and for a Type 3 font that size times the em its glyphs show through the FontMatrix  \
   * (its font size alone says little: at 58 a font with a small matrix may show 9 points). */  \
  X(FPDF_BOOL, FolvaneTextObj_GetShownSize, (FPDF_PAGEOBJECT text, float* size))                 \
  X(FPDF_BOOL, FolvaneText_SetTextSpaced, (FPDF_PAGEOBJECT text_object, const FPDF_WCHAR* text, float char_spacing, float word_spacing)) \
  /* the same, with every typed blank made a move of `blank_em` of the font's em (a line whose  \
   * words stand apart by moves); 0 leaves blanks to the font and the object's own shows.      */ \
  X(FPDF_BOOL, FolvaneText_SetTextBlanks, (FPDF_PAGEOBJECT text_object, const FPDF_WCHAR* text, float char_spacing, float word_spacing, float blank_em)) \
  /* Folvane's own: cuts a horizontal text object in two before the character at `char_index` of  \
   * its text (UTF-16 units, as FPDFTextObj_GetText reads it). The object keeps the glyphs     \
   * before it; the new object, the caller's until it is inserted into a page, shows the rest  \
   * where they were, in the same font and state. NULL, and nothing cut, when the index leaves \
   * nothing on one side or falls inside a glyph's characters, and for vertical or clip text. */ \
  X(FPDF_PAGEOBJECT, FolvaneTextObj_SplitAt, (FPDF_PAGEOBJECT text_object, int char_index))      \
  /* text page */                                                                                \
  X(FPDF_TEXTPAGE, FPDFText_LoadPage, (FPDF_PAGE page))                                          \
  X(void, FPDFText_ClosePage, (FPDF_TEXTPAGE text_page))                                         \
  X(int, FPDFText_CountChars, (FPDF_TEXTPAGE text_page))                                         \
  X(unsigned int, FPDFText_GetUnicode, (FPDF_TEXTPAGE text_page, int index))                    \
  /* where a character stands, in page space: its origin on the baseline, its size, and its   \
   * advance from the font's descender to its ascender; false for the "\r\n" between lines */ \
  X(FPDF_BOOL, FPDFText_GetCharOrigin, (FPDF_TEXTPAGE text_page, int index, double* x, double* y)) \
  X(double, FPDFText_GetFontSize, (FPDF_TEXTPAGE text_page, int index))                          \
  X(FPDF_BOOL, FPDFText_GetLooseCharBox, (FPDF_TEXTPAGE text_page, int index, FS_RECTF* rect)) \
  /* Folvane's own: whether a character of the text page shows. 0: it shows (and for the "\r\n" \
   * between lines); 1: a later opaque fill of the page covers its glyph wholly; 2: its glyph   \
   * lies wholly outside the clipping path it is drawn in. -1 when the text cannot be read. */  \
  X(int, FolvaneText_GetCharHiding, (FPDF_TEXTPAGE text_page, int index))

#define FOLVANE_DECLARE_PDFIUM_FUNCTION(ret, name, params) FPDF_EXPORT ret name params;
FOLVANE_PDFIUM_FUNCTIONS(FOLVANE_DECLARE_PDFIUM_FUNCTION)
#undef FOLVANE_DECLARE_PDFIUM_FUNCTION

#ifdef __cplusplus
}
#endif

#endif
