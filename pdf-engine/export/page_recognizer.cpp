#include "export/page_recognizer.hpp"

namespace pdf_engine {

PageRecognizer default_page_recognizer() { return {}; }

}  // namespace pdf_engine
