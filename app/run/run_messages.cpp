// run_messages.cpp - the reports' sentences.
#include "run_messages.h"

std::string ChangeLine(std::uint32_t recno, std::string_view from, std::string_view to) {
  std::string line = "Satz " + std::to_string(recno) + ": ";
  line.append(from);
  line += " -> ";
  line.append(to);
  return line;
}
