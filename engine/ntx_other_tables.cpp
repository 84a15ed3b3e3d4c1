/*
 * Goes through the .dbf files beside a table and leaves each one out, lists it open, or lists it
 * with the reason it would not open.
 */
#include "ntx_other_tables.h"

#include "index_files.h"
#include "table_path.h"

namespace ace::ntx {

Status OpenOtherTables(FileSystem& fs, Table& table, std::vector<OtherTable>* others) {
  others->clear();
  FileIdentity own;
  ACE_RETURN_IF_ERROR(table.FileIdentityOf(&own));
  std::vector<std::string> names;
  ACE_RETURN_IF_ERROR(ListFilesBeside(fs, table.FilePath(), ".dbf", &names));
  const std::string directory = DirectoryOf(table.FilePath());
  OpenOptions readOnly;
  readOnly.readOnly = true;
  readOnly.checkRights = false;
  for (const std::string& name : names) {
    OtherTable other{name, nullptr, {}};
    Status opened = Table::Open(fs, JoinPath(directory, name), readOnly, &other.table);
    // Other failures, such as one with a sysErrno, still give an entry, with no table and the
    // message.
    if (!opened.ok()) {
      // The header checks refuse a file that is no table: no index is its.
      if (opened.code() == AE_CANNOT_OPEN && opened.error().sysErrno == 0) continue;
      other.table.reset();
      other.unreadable = opened.error().message;
    } else {
      // A table whose identity cannot be read stays listed.
      FileIdentity identity;
      if (other.table->FileIdentityOf(&identity).ok() && identity == own) continue;
    }
    others->push_back(std::move(other));
  }
  return Status::Ok();
}

}  // namespace ace::ntx
