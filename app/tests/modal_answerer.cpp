// The reliability tests compile this file instead of linking the `modal_answerer` library (see
// modal_answerer.h); every other test links the library and does not build this file.
#include "../../widgets/tests/modal_answerer.cpp"
