// ntx_other_tables.h - the other tables in the folder of a table, opened read-only, against
// which an index is checked to tell whose it is: nothing in an .ntx names its table, and a
// folder of a Clipper application holds many tables (copies among them) and their indexes side
// by side.
#ifndef VELLAMOR_ENGINE_NTX_OTHER_TABLES_H
#define VELLAMOR_ENGINE_NTX_OTHER_TABLES_H

#include <memory>
#include <string>
#include <vector>

#include "engine_error.h"
#include "file_system.h"
#include "table.h"

namespace ace::ntx {

struct OtherTable {
  std::string name;              // the file name, UTF-8 as on disk
  std::unique_ptr<Table> table;  // null when it could not be opened
  std::string unreadable;        // then why: another program has it exclusively, no rights, ...
};

// Every *.dbf in the folder of `table` but the table itself (told by its file: another name of
// it is no other table), opened shared and read-only; a file that is no table at all is left
// out. A failure to list the folder is the Status.
Status OpenOtherTables(FileSystem& fs, Table& table, std::vector<OtherTable>* others);

}  // namespace ace::ntx

#endif
