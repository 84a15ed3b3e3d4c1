// modal_answerer.h - the GUI tests' answerer of modal windows lives in widgets/tests; this
// header forwards to it for the reliability tests, whose build names this folder's files.
#ifndef VELLAMOR_APP_TESTS_MODAL_ANSWERER_H
#define VELLAMOR_APP_TESTS_MODAL_ANSWERER_H

#include "../../widgets/tests/modal_answerer.h"

#endif
