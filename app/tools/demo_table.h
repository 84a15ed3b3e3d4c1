// demo_table.h - the sample table `vellamor.dbf` that `make run` and the benchmarks open: a dBase
// III data file of the kind that goes with Clipper NTX indexes, character data in OEM code page
// 850, with realistic German file paths (umlauts, "ß") in the field DATEI.
//
// Structure, in header order:
//   DATEI     C(120)  the stored path
//   NR        N(8,0)  the record's number
//   DATUM     D       when the document was filed
//   GEPRUEFT  L       whether somebody has checked it
#ifndef VELLAMOR_APP_TOOLS_DEMO_TABLE_H
#define VELLAMOR_APP_TOOLS_DEMO_TABLE_H

#include <cstdint>
#include <string>
#include <vector>

// The paths of the first records, as UTF-8 text; further records repeat them with a number.
const std::vector<std::string>& DemoTablePaths();

// The DATEI text of record `recno` (from 1), as UTF-8.
std::string DemoTablePathOf(std::uint32_t recno);

// Writes vellamor.dbf with `records` records into `directory` (UTF-8), replacing a file of that
// name; the directory must exist. Throws std::runtime_error naming the directory when the file
// cannot be written.
void WriteDemoTable(const std::string& directory, std::uint32_t records);

#endif
