// path_field.h - the field whose paths a run moves and an undo puts back.
#ifndef VELLAMOR_APP_RUN_PATH_FIELD_H
#define VELLAMOR_APP_RUN_PATH_FIELD_H

#include <string_view>

// Looked up by name without regard to letter case (TAdsTable::FieldByName).
inline constexpr std::string_view kPathField = "datei";

#endif
